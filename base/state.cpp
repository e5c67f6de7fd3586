// SPDX-License-Identifier: MIT
// The run state and its reset.  The initial values are the reset's: a
// process starts with them, and main makes no call of resetbase.
#include "base/state.h"

#include "base/errline.h"
#include "base/report.h"

// As a process starts: a dry run, reported on standard output.
static constexpr runstate atstart = {"murv", false, false, true, nullptr, false, false};

runstate runrecord::state = atstart;

void resetbase(void)
{
    runrecord::state = atstart;
    resetreport();
    nohint();
    resetstdguard();
}
