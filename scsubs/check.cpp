// SPDX-License-Identifier: MIT
// The end of a check: what the items asked of the switches and clock
// registers, against what the board holds, as a script that makes the board
// match.  Once a run: a cold file (CMakeLists.txt).
#include <errno.h>
#include <unistd.h>

#include "base/errline.h"
#include "base/report.h"
#include "base/state.h"
#include "scsubs/scsubs.h"

int docheck(void)
{
    int asked = 0, differ = 0;
    rline out(fout);
    int rc = checkswitches(out, &asked, &differ);
    if (rc != 0)
        return rc;
    checkclkset1(out, &asked, &differ);
    checkclkset2(out, &asked, &differ);
    // A check that compared nothing (no items, or only items that set
    // nothing: usb, clkset1.write, write=on; a profile of blank lines,
    // comments or NUL bytes) cannot say that the board matches: it fails
    // with a status of its own, which the boot restore tells apart.
    if (asked == 0) {
        int n = err_rpt(ENOMSG, "-c compared no setting");
        rline(STDERR_FILENO)
            .tag()
            .text("a check needs settings to compare with the board, such as usb=on, or -i with a "
                  "saved report\n")
            .put();
        return n;
    }
    if (differ == 0)
        out.text("# the board matches\n");
    else
        out.text("# ").dec(differ).text(" of ").dec(asked).text(" settings differ\n");
    out.put();
    return differ == 0 ? 0 : MURV_DIFFERS;
}
