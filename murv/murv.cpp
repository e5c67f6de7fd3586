// Run state, the error reporter, the usage text and the status-all mode.
#include "murv/murv.h"

#include <errno.h>
#include <stdint.h>
#include <stdio.h>
#include <string.h>

#include "scsubs/scsubs.h"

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

int help(int code)
{
    fprintf(stderr, "# %s version %s\n", sys, MURV_VERSION);
    fputs("\nmurv - command line program to turn on/off parts of the QV5810/EP9301\n"
          "       and to alter things like the CPU freq.\n\n", stdout);
    printf("Usage:   %s [-v] [-w] [-i file] [-o file] [commands]\n\n"
           " -v    verbose flag\n"
           " -w    commit changes specified in commands\n\n"
           "This program is dangerous! It can change many system registers\n"
           "that control the way the EP930x processor and its subsystems operate.\n"
           "The program can read and decode many of system registers, using names\n"
           "as used in the Cirrus EP930x user manual. It is urged that this program\n"
           "be used in conjunctionwith the processor user manual - available from\n"
           "Cirrus web site.\n",
           sys);
    return code;
}

int dostatusall(void)
{
    // Each command prints its own lines and errors; only the last result
    // decides the run.
    doether("");
    dousb("");
    doirda("");
    douart("");
    dodma("");
    doclkset1("", "");
    doclkset2("", "");
    return dochipid("");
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
