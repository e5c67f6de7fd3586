// SPDX-License-Identifier: MIT
// The run state and its reset.
#include "base/state.h"

#include "base/report.h"

const char *sys = "murv";
int debug;
int vflg;
int dummy = 1;
const char *outfile;
int unwritten;
int check;

void resetbase(void)
{
    sys = "murv";
    debug = 0;
    vflg = 0;
    dummy = 1;
    outfile = nullptr;
    unwritten = 0;
    check = 0;
    resetreport();
}
