// SPDX-License-Identifier: MIT
// The run state for the few that change it: start-up (setname, parseopts,
// openreport), the write item (dowrite), the commands that leave a change
// unwritten, the reset, and the tests and fuzz targets that set a run up.
// Everything else includes base/state.h alone and reads run.
#ifndef MURV_RUNSET_H
#define MURV_RUNSET_H

#include "base/state.h"

constexpr runstate &changerun(void) { return runrecord::state; }

#endif
