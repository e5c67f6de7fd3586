// SPDX-License-Identifier: MIT
// The error line and the hints that follow it on standard error.  Only an
// error comes here: a cold file (CMakeLists.txt).
#include <errno.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include "base/errline.h"
#include "base/state.h"

pendinghint pending;

rline &rline::tag(void) { return ch('[').text(run.sys).text("] "); }

int err_rptline(int code, const char *context) { return err_rptwhy(code, context, nullptr); }

int err_rptwhy(int code, const char *name, const char *why)
{
    // Codes travel as signed 16-bit numbers.
    int n = code & 0xFFFF;
    if (n >= 0x8000)
        n -= 0x10000;
    if (n == 0)
        return 0;
    rline out(STDERR_FILENO);
    out.tag().text(strerror(n)).text(" : ").text(name);
    if (why)
        out.text(": ").text(why);
    out.text("\n").put();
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

// The standard descriptors found not to be the memory device: bit fd.
static unsigned stdclean;

void resetstdguard(void) { stdclean = 0; }

// Whether fd is the memory device: the character device 1:1 under any
// name, or the very file that /dev/mem names (found with stat by name, as
// the page mapping may not have opened it yet; on a test board an image
// file bound there).
static bool intomem(int fd)
{
    struct stat st, mem;
    if (fstat(fd, &st) != 0)
        return false;
    if (ismemdev(st))
        return true;
    return stat("/dev/mem", &mem) == 0 && st.st_ino == mem.st_ino && st.st_dev == mem.st_dev;
}

void guardstd(int fd)
{
    if (stdclean & (1u << fd))
        return;
    if (!intomem(fd)) {
        stdclean |= 1u << fd;
        return;
    }
    // Not a byte goes to it.  Standard error is told of standard output
    // (unless it is the memory device too, when nothing can be told); the
    // report so far is written where it goes: a report in the memory
    // device holds nothing yet (nothing runs before the mapping, which
    // refuses it).
    if (fd == STDOUT_FILENO)
        err_rpt(EINVAL, "stdout is the memory device: use a file");
    flushreport();
    exit(EINVAL);
}
