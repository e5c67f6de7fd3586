// SPDX-License-Identifier: MIT
// Run state, the error reporter and the report stream's failure memory.
#include "murv/report.h"

#include <errno.h>
#include <stdio.h>
#include <string.h>

const char *sys;
int debug;
int vflg;
int dummy;
const char *outfile;
FILE *fout;

static int reporterr;   // errno of the first failed report write, or 0

int err_rpt(int code, const char *context)
{
    // Codes travel as signed 16-bit numbers.
    int n = code & 0xFFFF;
    if (n >= 0x8000)
        n -= 0x10000;
    if (n != 0)
        fprintf(stderr, "[%s] %s : %s\n", sys, strerror(n), context);
    return n;
}

void flushreport(void)
{
    if (fflush(fout) == EOF && reporterr == 0)
        reporterr = errno ? errno : EIO;
}

int reportstatus(void)
{
    flushreport();
    if (reporterr == 0 && ferror(fout))
        reporterr = EIO;
    return reporterr;
}
