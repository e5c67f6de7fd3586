// SPDX-License-Identifier: MIT
// The error line and the hints that follow it on standard error.  Only an
// error comes here: a cold file (CMakeLists.txt).
#include <string.h>
#include <unistd.h>

#include "base/errline.h"
#include "base/state.h"

pendinghint pending;

rline &rline::tag(void) { return ch('[').text(run.sys).text("] "); }

int err_rptline(int code, const char *context)
{
    // Codes travel as signed 16-bit numbers.
    int n = code & 0xFFFF;
    if (n >= 0x8000)
        n -= 0x10000;
    if (n != 0)
        rline(STDERR_FILENO).tag().text(strerror(n)).text(" : ").text(context).text("\n").put();
    return n;
}

void hint(const char *what, size_t n, const char *rest, size_t m)
{
    pending = {what, rest, n, m, false, 0, 0};
}

void hintrange(const char *what, size_t n, int lo, int hi) { pending = {what, "", n, 0, true, lo, hi}; }

void puthint(void)
{
    if (!pending.what)
        return;
    rline out(STDERR_FILENO);
    out.tag().bytes(pending.what, pending.n).bytes(pending.rest, pending.m);
    if (pending.range)
        out.text(" takes ").dec(pending.lo).text(" to ").dec(pending.hi);
    out.text("\n").put();
    nohint();
}
