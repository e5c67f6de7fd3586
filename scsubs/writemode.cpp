// SPDX-License-Identifier: MIT
// The write command: the run's write mode, shown and switched.  A profile
// has it once, at its start: a cold file (CMakeLists.txt).
#include <errno.h>

#include "base/errline.h"
#include "base/report.h"
#include "base/runset.h"
#include "scsubs/scsubs.h"

int dowrite(const char *value)
{
    int rc = 0;
    if (*value != '\0') {
        switch (chkonoff(value)) {
        // A check writes nothing, whatever a profile says.
        case 1:
            if (!run.check)
                changerun().dummy = false;
            break;
        case 0: changerun().dummy = true; break;
        default:
            rc = EINVAL;
            hint("write", " takes on or off");
            break;
        }
    }
    if (run.dummy)
        rline(fout).text("#\n# write disabled, changes will NOT be actioned.\nwrite=off\n").put();
    else
        rline(fout).text("#\n# WARNING: write enabled, changes will be actioned.\nwrite=on\n").put();
    return rc;
}
