// SPDX-License-Identifier: MIT
// Run state of murv and its report and error plumbing: the bottom of the
// program above the board I/O layer.  The register commands use this and
// nothing else of the front end.
#ifndef MURV_REPORT_H
#define MURV_REPORT_H

#include <stdio.h>

extern const char *sys;     // program name for error and version lines
extern int debug;           // -d: dispatcher and script trace
extern int vflg;            // -v: verbose banner
extern int dummy;           // 1: dry run, 0: writing enabled
extern const char *outfile; // report file name, "stdout" once open
extern FILE *fout;          // the report stream

// White space of command items and numbers: the C locale's six, spelt
// out so that no locale can widen them.
inline bool isws(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

int err_rpt(int code, const char *context);
// Flushes the report stream, remembering the first failure.
void flushreport(void);
// Flushes the report and returns the errno of its first failed write, or 0.
int reportstatus(void);

#endif
