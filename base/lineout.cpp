// SPDX-License-Identifier: MIT
// A line of its own on a descriptor: the error line and the hints that
// follow it, the usage text, the prompt.  Each goes out in one write (a
// longer one in one writev), never through the report's buffer.  Only an
// error, a start-up or a prompt comes here: a cold file (CMakeLists.txt).
#include <errno.h>
#include <poll.h>
#include <string.h>
#include <sys/uio.h>
#include <unistd.h>

#include "base/report.h"

// The line of an rline(fd): error lines, the usage text, the prompt.
static char linebuf[4096];

// writeall for the pieces of one line: one writev, and more only after a
// short write.
static int writevall(int fd, struct iovec *iov, int n)
{
    while (n > 0) {
        ssize_t w = writev(fd, iov, n);
        if (w < 0) {
            int e = retryio(fd, POLLOUT);
            if (e != 0)
                return e;
            continue;
        }
        if (w == 0)
            return EIO;
        size_t left = (size_t)w;
        while (n > 0 && left >= iov->iov_len) {
            left -= iov->iov_len;
            iov++;
            n--;
        }
        if (n > 0) {
            iov->iov_base = (char *)iov->iov_base + left;
            iov->iov_len -= left;
        }
    }
    return 0;
}

rline::rline(int fd)
    : rep_(nullptr), p_(linebuf), end_(linebuf + sizeof linebuf), fd_(fd), niov_(0), seg_(linebuf)
{
}

int rline::putline(void)
{
    int e;
    if (niov_ == 0) {
        e = writeall(fd_, linebuf, (size_t)(p_ - linebuf));
    } else {
        if (p_ != seg_)
            iov_[niov_++] = {seg_, (size_t)(p_ - seg_)};
        e = writevall(fd_, iov_, niov_);
    }
    p_ = seg_ = linebuf;
    niov_ = 0;
    return e;
}

// A text that does not fit in the rest of the line buffer joins the line
// as a piece of its own, not copied.
rline &rline::longtext(const char *s, size_t n)
{
    if (niov_ > (int)(sizeof iov_ / sizeof iov_[0]) - 3)
        putline();
    if (p_ != seg_)
        iov_[niov_++] = {seg_, (size_t)(p_ - seg_)};
    iov_[niov_++] = {(void *)s, n};
    seg_ = p_;
    return *this;
}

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

pendinghint pending;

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
