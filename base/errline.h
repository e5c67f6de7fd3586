// SPDX-License-Identifier: MIT
// The error line of murv and the hints that follow it, on standard error:
// the bottom floor's reporter, above the report plumbing (base/report.h)
// whose rline writes them.
#ifndef MURV_ERRLINE_H
#define MURV_ERRLINE_H

#include <stddef.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>

#include "base/report.h"

// The error line: the code narrowed to a signed 16-bit number and, when
// that is not 0, "[murv] <its text> : <context>" on standard error.
// Returns the narrowed code.
int err_rptline(int code, const char *context);
// Most calls pass 0, the code of an item that succeeded: that case is
// settled here, without a call (measured, 42 instructions less a script
// item on the board's core).
inline int err_rpt(int code, const char *context) { return code == 0 ? 0 : err_rptline(code, context); }
// The error line of a named file refused for a reason: its context is
// "<name>: <why>" ("[murv] Invalid argument : prof: the script is also the
// report"), put together in the line itself, however long the name; with
// why null, err_rptline's line.
int err_rptwhy(int code, const char *name, const char *why);

// What a rejected item takes, said in one line after the item's error line:
// "[murv] clkset1.pll1_ps takes 0 to 3".  The command that rejects a value
// leaves the hint here; the dispatcher prints it right after its own error
// line for the item and forgets it, so that the script reader's further
// error lines for the same item repeat none of it.  The texts are not
// copied: they are literals or parts of the item, which outlives the
// dispatcher's call.
void hint(const char *what, size_t n, const char *rest, size_t m);
inline void hint(const rtext &what, const rtext &rest) { hint(what.s, what.n, rest.s, rest.n); }
// "<what> takes lo to hi"
void hintrange(const char *what, size_t n, int lo, int hi);
// Prints the hint left since the last call, if any, and forgets it.
void puthint(void);
// The hint left and not yet printed.
struct pendinghint {
    const char *what, *rest;   // what is null when there is none
    size_t n, m;
    bool range;
    int lo, hi;
};
extern pendinghint pending;
// Forgets a hint without printing it: one store, made in place (the
// dispatcher does it for every item).
inline void nohint(void) { pending.what = nullptr; }

// Standard output or standard error (fd 1 or 2) that is the memory device
// takes none of murv's bytes: its first line, before it is written, ends
// the run with EINVAL (22), standard output's with an error line on
// standard error.  Tested once a descriptor, where it is first written: a
// line of its own (rline::putline) and the --help text, the cold paths;
// the report has its own refusal once /dev/mem is mapped.
void guardstd(int fd);
// Whether a file's status is the memory character device, 1:1: the streams'
// guard and the report's refusal alike, so that the glibc build imports its
// makedev only, not major and minor (measured, 128 B less of the ARM glibc
// binary's code, 32 B less of the board binary).
inline bool ismemdev(const struct stat &st)
{
    return S_ISCHR(st.st_mode) && st.st_rdev == makedev(1, 1);
}
// Forgets what guardstd found (part of resetbase).
void resetstdguard(void);

#endif
