// SPDX-License-Identifier: MIT
// Code that runs at most once a run (start-up, options, usage, page
// mapping) or only on an error path (error lines, hints).  Marked so, it is
// built for size and kept apart from the code every item runs, so that a
// run reads fewer of the binary's pages.  On ARM it is Thumb code, about two
// thirds the size of ARM code: the ARMv4T core then calls between the two
// instruction sets, which works because every function of the program, of
// musl and of libgcc returns with bx (interworking), and the linker puts a
// veneer on each call that crosses over.  Thumb-1 has no long multiply:
// there a division, even by a constant, or a 64-bit product becomes a call
// of libgcc (300 B and more, and slow), so such arithmetic stays in ARM
// code.
#ifndef MURV_COLD_H
#define MURV_COLD_H

#if defined(__arm__) && !defined(__thumb__)
#define MURV_COLD __attribute__((cold, target("thumb")))
#else
#define MURV_COLD __attribute__((cold))
#endif

#endif
