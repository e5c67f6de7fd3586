// SPDX-License-Identifier: MIT
// For the clock editors until they read the run state as run.dummy and
// run.check, record an unwritten commit through changerun() and include
// base/errline.h for the error line and the hints: their names of old for
// those three members, force-included into scsubs/clkset.cpp alone
// (CMakeLists.txt).  Constant references, so every use is still a direct
// access.
#ifndef MURV_CLKRUN_H
#define MURV_CLKRUN_H

#include "base/errline.h"
#include "base/runset.h"

static constexpr const bool &dummy = run.dummy;
static constexpr const bool &check = run.check;
static constexpr bool &unwritten = changerun().unwritten;

#endif
