// SPDX-License-Identifier: MIT
// Cold code is code that runs at most once a run (start-up, options, usage,
// page mapping, the end of a check) or only on an error path (error lines,
// hints).  It is a property of the file: CMakeLists.txt lists the files
// that are cold as a whole (MURV_COLD_SOURCES), builds them for size, on ARM
// as Thumb code, and the board binary's link lays their code out together,
// apart from the code every item runs (cmake/layout.ld.in), so that a run
// reads fewer of the binary's pages.  Thumb code is about two thirds the
// size of ARM code: the ARMv4T core then calls between the two instruction
// sets, which works because every function of the program, of musl and of
// libgcc returns with bx (interworking), and the linker puts a veneer on
// each call that crosses over.
//
// An inline function that a cold file does not inline is emitted there as
// Thumb code, and the linker keeps the first copy it meets (main.cpp comes
// first): no hot path calls such a copy (rline::text, rline::put and
// err_rpt out of line are the check's and the error lines' own), as
// objdump shows, and a -d or -v line costs a veneer at most.
//
// The marker here is for the exceptions only, each use with its reason:
// MURV_COLD marks a cold function in a hot file (it shares that file's
// private types or state): built the same way, and laid out with the cold
// files' code (its section is .text.unlikely).
#ifndef MURV_COLD_H
#define MURV_COLD_H

#if defined(__arm__) && !defined(__thumb__)
#define MURV_COLD __attribute__((cold, target("thumb")))
#else
#define MURV_COLD __attribute__((cold))
#endif

#endif
