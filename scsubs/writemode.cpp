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
    showwritemode(true);
    return rc;
}

void showwritemode(bool item)
{
    static constexpr rtext head[2] = {"#\n# WARNING: write enabled, changes will be actioned.\n",
                                      "#\n# write disabled, changes will NOT be actioned.\n"};
    static constexpr rtext mode[2] = {"write=on\n", "write=off\n"};
    rline out(fout);
    out.text(head[run.dummy]);
    if (!item)
        out.text("# ");
    out.text(mode[run.dummy]).put();
}
