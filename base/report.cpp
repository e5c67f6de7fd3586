// SPDX-License-Identifier: MIT
// The report and a line of its own on write(2): the report's buffer, its
// flush, the cut-back of a report file, a line's one write or writev, and
// the pieces an rline appends.  Every item runs through it.  Its cold
// functions (the report's set-up, the cut-back, a full buffer's spill, a
// text of unknown length, a line of its own) share the report's private
// state and the line buffer, so they stay here, marked MURV_COLD; the
// error line and the hints are base/errline.h, the retry rule
// base/retry.cpp.
#include "base/report.h"

#include "base/cold.h"
#include "base/lines.h"
#include "base/state.h"
#include "base/words.h"

#include <errno.h>
#include <poll.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

static char reportbuf[4096];
reportfile fout = {STDOUT_FILENO, false, false, false, false, reportbuf, reportbuf + sizeof reportbuf,
                   reportbuf};

static int reporterr;   // errno of the first failed report write, or 0

// Where the report file holds the current item's report: the offset of its
// first byte (-1: nothing of it written yet, -2: another appender's data
// lies inside it), and the end of murv's last write.  itemcut: the item's
// report was cut off the file; the rest of it is not written.
static off_t itemstart = -1, ourend;
static bool itemcut;

MURV_COLD void setreport(int fd, bool tty)
{
    fout.fd = fd;
    fout.tty = tty;
    fout.cut = false;
    fout.end = fout.buf;
    markcut();
}

unsigned reportmarks;

MURV_COLD void markcut(void)
{
    reportmarks++;
    // Held items of a script begin the part that a failed write cuts off.
    if (fout.end == fout.buf)
        itemstart = -1;
    // A muted report drops each item's report as a cut one's rest is
    // dropped: the flush stays as it is (a test of its own there made the
    // compiler copy it into its callers, 1.2 KB of the ARM binary).
    itemcut = fout.mute;
}

int writeall(int fd, const char *s, size_t n)
{
    while (n > 0) {
        ssize_t w = write(fd, s, n);
        if (w < 0) {
            int e = retryio(fd, POLLOUT);
            if (e != 0)
                return e;
            continue;
        }
        if (w == 0)
            return EIO;
        s += w;
        n -= (size_t)w;
    }
    return 0;
}

// writeall for the report file that may be cut back: each write's place
// in the file noted (O_APPEND puts it at the end, whole, so it ends at the
// offset the write leaves and begins its length before).
static int writecuttable(const char *s, size_t n)
{
    while (n > 0) {
        ssize_t w = write(fout.fd, s, n);
        if (w < 0) {
            int e = retryio(fout.fd, POLLOUT);
            if (e != 0)
                return e;
            continue;
        }
        if (w == 0)
            return EIO;
        off_t end = lseek(fout.fd, 0, SEEK_CUR);
        if (end < 0 || itemstart == -2)
            itemstart = -2;
        else if (itemstart == -1)
            itemstart = end - w;
        else if (end - w != ourend)
            itemstart = -2;
        ourend = end;
        s += w;
        n -= (size_t)w;
    }
    return 0;
}

// A report file that a failed write left ending in part of an item would
// replay that part as a command (a field value cut to its first digits):
// the file goes back to where the item's report began, so that it holds
// whole items only.  Only while it still ends where murv's own write
// ended: another appender's data is never cut.
MURV_COLD static void cutitem(void)
{
    struct stat st;
    if (itemstart >= 0 && fstat(fout.fd, &st) == 0 && st.st_size == ourend &&
        ftruncate(fout.fd, itemstart) == 0)
        itemcut = true;
}

// A failed report write: its errno stays the run's, unless an earlier
// one's already does.
__attribute__((noinline)) static int reportfailed(int e)
{
    if (reporterr == 0)
        reporterr = e;
    return reporterr;
}

// The flush of a report file that may be cut back: a call of its own.
__attribute__((noinline)) static int flushcut(size_t n)
{
    int e = writecuttable(fout.buf, n);
    if (e == 0)
        return reporterr;
    cutitem();
    return reportfailed(e);
}

// Out of line, so that every caller's call of it stays one call; the cut
// file's and the failure's paths are calls of their own, so that the
// plain write needs no stack frame for them (measured, 26 instructions of
// status-all less on the board's core, for 64 B).
__attribute__((noinline)) int flushreport(void)
{
    size_t n = (size_t)(fout.end - fout.buf);
    fout.end = fout.buf;
    if (n == 0 || itemcut)
        return reporterr;
    if (fout.cut)
        return flushcut(n);
    int e = writeall(fout.fd, fout.buf, n);
    if (e != 0)
        return reportfailed(e);
    return reporterr;
}

// The first item whose report is held, copied when its report is held
// past its end (null: none held).  A failed write keeps it for its error
// line; a write that went out forgets it.
static const char *held;
static char helditem[MURV_LINE_MAX];

MURV_COLD __attribute__((noinline)) static void keepitem(const char *item)
{
    size_t n = textlen(item, sizeof helditem - 1);
    memcpy(helditem, item, n);
    helditem[n] = '\0';
    held = helditem;
}

int flushheld(void)
{
    int e = flushreport();
    if (e == 0)
        held = nullptr;
    return e;
}

int endreport(bool now, const char *item)
{
    if (fout.hold && !now && run.dummy && fout.lim - fout.end >= MURV_REPORT_HOLD) {
        if (!held)
            keepitem(item);
        return reporterr;
    }
    return flushheld();
}

static bool regular(int fd)
{
    struct stat st;
    return fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
}

MURV_COLD void holdreport(int scriptfd)
{
    fout.hold = scriptfd >= 0 && regular(fout.fd) && regular(scriptfd);
    held = nullptr;
}

MURV_COLD const char *reportmissing(const char *item) { return held ? held : item; }

// The line of an rline(fd): error lines, the usage text, the prompt.
static char linebuf[4096];

// writeall for the pieces of one line: one writev, and more only after a
// short write.
MURV_COLD static int writevall(int fd, struct iovec *iov, int n)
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

MURV_COLD rline::rline(int fd)
    : rep_(nullptr), p_(linebuf), end_(linebuf + sizeof linebuf), fd_(fd), niov_(0), seg_(linebuf)
{
}

void (*stdguard)(int fd);

MURV_COLD int rline::putline(void)
{
    // Standard output or error that is the memory device ends the run
    // before its first line (the guard start-up sets, base/errline.h).
    if ((fd_ == STDOUT_FILENO || fd_ == STDERR_FILENO) && stdguard)
        stdguard(fd_);
    // A report held back goes first: report and error lines stay in the
    // order made (both may be one file).
    if (fout.hold)
        flushheld();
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
MURV_COLD rline &rline::longtext(const char *s, size_t n)
{
    if (niov_ > (int)(sizeof iov_ / sizeof iov_[0]) - 3)
        putline();
    if (p_ != seg_)
        iov_[niov_++] = {seg_, (size_t)(p_ - seg_)};
    iov_[niov_++] = {(void *)s, n};
    seg_ = p_;
    return *this;
}

// The buffer is full: the report goes out and the piece goes on in the
// emptied buffer; a line of its own goes out as far as it is made (only a
// line of more than 4 KiB of short pieces comes to this).
MURV_COLD void rline::spill(void)
{
    if (rep_) {
        rep_->end = p_;
        flushreport();
        p_ = rep_->buf;
    } else {
        putline();
    }
}

MURV_COLD rline &rline::str(const char *s)
{
    const char *s0 = s;
    char *p = p_;
    for (;;) {
        while (p != end_) {
            if ((*p = *s++) == '\0')
                return done(p);
            p++;
        }
        if (!rep_)
            return longtext(s0, strlen(s0));   // p_ still where the text began
        p_ = p;
        spill();
        p = p_;
    }
}

namespace {

// One word or halfword of a text, at i characters before the ends e and t
// of the place and the text, both aligned there to its size: one load and
// one store.
template <typename T> inline void copyunit(char *e, const char *t, size_t i)
{
    T v;
    __builtin_memcpy(&v, __builtin_assume_aligned(t - i, sizeof(T)), sizeof v);
    __builtin_memcpy(__builtin_assume_aligned(e - i, sizeof(T)), &v, sizeof v);
}

// n characters (up to MURV_SHORTTEXT) of a text to a place, both
// word-aligned, by the ends e and t of the two: the words, then the last
// one to three characters by a halfword and a byte, so that nothing past
// the end of the text is read.
// The cases are keyed by the length, each falling through to the length
// four less, so that no count of words is made.
inline void copywords(char *e, const char *t, size_t n)
{
    switch (n) {
    case 24: copyunit<uint32_t>(e, t, 24); [[fallthrough]];
    case 20: copyunit<uint32_t>(e, t, 20); [[fallthrough]];
    case 16: copyunit<uint32_t>(e, t, 16); [[fallthrough]];
    case 12: copyunit<uint32_t>(e, t, 12); [[fallthrough]];
    case 8: copyunit<uint32_t>(e, t, 8); [[fallthrough]];
    case 4: copyunit<uint32_t>(e, t, 4); break;
    case 21: copyunit<uint32_t>(e, t, 21); [[fallthrough]];
    case 17: copyunit<uint32_t>(e, t, 17); [[fallthrough]];
    case 13: copyunit<uint32_t>(e, t, 13); [[fallthrough]];
    case 9: copyunit<uint32_t>(e, t, 9); [[fallthrough]];
    case 5: copyunit<uint32_t>(e, t, 5); [[fallthrough]];
    case 1: e[-1] = t[-1]; break;
    case 22: copyunit<uint32_t>(e, t, 22); [[fallthrough]];
    case 18: copyunit<uint32_t>(e, t, 18); [[fallthrough]];
    case 14: copyunit<uint32_t>(e, t, 14); [[fallthrough]];
    case 10: copyunit<uint32_t>(e, t, 10); [[fallthrough]];
    case 6: copyunit<uint32_t>(e, t, 6); [[fallthrough]];
    case 2: copyunit<uint16_t>(e, t, 2); break;
    case 23: copyunit<uint32_t>(e, t, 23); [[fallthrough]];
    case 19: copyunit<uint32_t>(e, t, 19); [[fallthrough]];
    case 15: copyunit<uint32_t>(e, t, 15); [[fallthrough]];
    case 11: copyunit<uint32_t>(e, t, 11); [[fallthrough]];
    case 7: copyunit<uint32_t>(e, t, 7); [[fallthrough]];
    case 3:
        copyunit<uint16_t>(e, t, 3);
        e[-1] = t[-1];
        break;
    default: break;
    }
}

// The same for places aligned to halfwords, n up to MURV_SHORTTEXT.
inline void copyhalves(char *e, const char *t, size_t n)
{
    switch (n) {
    case 24: copyunit<uint16_t>(e, t, 24); [[fallthrough]];
    case 22: copyunit<uint16_t>(e, t, 22); [[fallthrough]];
    case 20: copyunit<uint16_t>(e, t, 20); [[fallthrough]];
    case 18: copyunit<uint16_t>(e, t, 18); [[fallthrough]];
    case 16: copyunit<uint16_t>(e, t, 16); [[fallthrough]];
    case 14: copyunit<uint16_t>(e, t, 14); [[fallthrough]];
    case 12: copyunit<uint16_t>(e, t, 12); [[fallthrough]];
    case 10: copyunit<uint16_t>(e, t, 10); [[fallthrough]];
    case 8: copyunit<uint16_t>(e, t, 8); [[fallthrough]];
    case 6: copyunit<uint16_t>(e, t, 6); [[fallthrough]];
    case 4: copyunit<uint16_t>(e, t, 4); [[fallthrough]];
    case 2: copyunit<uint16_t>(e, t, 2); break;
    case 23: copyunit<uint16_t>(e, t, 23); [[fallthrough]];
    case 21: copyunit<uint16_t>(e, t, 21); [[fallthrough]];
    case 19: copyunit<uint16_t>(e, t, 19); [[fallthrough]];
    case 17: copyunit<uint16_t>(e, t, 17); [[fallthrough]];
    case 15: copyunit<uint16_t>(e, t, 15); [[fallthrough]];
    case 13: copyunit<uint16_t>(e, t, 13); [[fallthrough]];
    case 11: copyunit<uint16_t>(e, t, 11); [[fallthrough]];
    case 9: copyunit<uint16_t>(e, t, 9); [[fallthrough]];
    case 7: copyunit<uint16_t>(e, t, 7); [[fallthrough]];
    case 5: copyunit<uint16_t>(e, t, 5); [[fallthrough]];
    case 3: copyunit<uint16_t>(e, t, 3); [[fallthrough]];
    case 1: e[-1] = t[-1]; break;
    default: break;
    }
}

}   // namespace

// Most pieces are a few characters, and musl's memcpy takes its slow
// unaligned path for them: copied by hand up to MURV_SHORTTEXT, they save
// 1,709 instructions of status-all on the board's core.  That path needs
// no register saved and no stack (the rest is a call of its own): 237
// instructions of status-all less again.  The texts are literals, which
// the compiler places on word boundaries in ARM code: where the report's
// place is one too (or a halfword boundary), they go by words or
// halfwords (measured, 396 instructions of status-all and 9 a script item
// less on the board's core, for 370 B more of the board binary).
static_assert(MURV_SHORTTEXT == 24, "the copies' cases are the lengths 1 to 24");
rline &rline::bytes(const char *s, size_t n)
{
    char *p = p_;
    if (n > MURV_SHORTTEXT || n > (size_t)(end_ - p))
        return longbytes(s, n);
    // Each path copies by the ends of the two: the cases keyed by the
    // length fall through to the shorter ones with no count made.
    char *e = p + n;
    const char *t = s + n;
    p_ = e;
    uintptr_t both = (uintptr_t)s | (uintptr_t)p;
    if ((both & 1u) == 0) {
        if ((both & 2u) == 0)
            copywords(e, t, n);
        else
            copyhalves(e, t, n);
        return *this;
    }
    switch (n) {
    case 24: e[-24] = t[-24]; [[fallthrough]];
    case 23: e[-23] = t[-23]; [[fallthrough]];
    case 22: e[-22] = t[-22]; [[fallthrough]];
    case 21: e[-21] = t[-21]; [[fallthrough]];
    case 20: e[-20] = t[-20]; [[fallthrough]];
    case 19: e[-19] = t[-19]; [[fallthrough]];
    case 18: e[-18] = t[-18]; [[fallthrough]];
    case 17: e[-17] = t[-17]; [[fallthrough]];
    case 16: e[-16] = t[-16]; [[fallthrough]];
    case 15: e[-15] = t[-15]; [[fallthrough]];
    case 14: e[-14] = t[-14]; [[fallthrough]];
    case 13: e[-13] = t[-13]; [[fallthrough]];
    case 12: e[-12] = t[-12]; [[fallthrough]];
    case 11: e[-11] = t[-11]; [[fallthrough]];
    case 10: e[-10] = t[-10]; [[fallthrough]];
    case 9: e[-9] = t[-9]; [[fallthrough]];
    case 8: e[-8] = t[-8]; [[fallthrough]];
    case 7: e[-7] = t[-7]; [[fallthrough]];
    case 6: e[-6] = t[-6]; [[fallthrough]];
    case 5: e[-5] = t[-5]; [[fallthrough]];
    case 4: e[-4] = t[-4]; [[fallthrough]];
    case 3: e[-3] = t[-3]; [[fallthrough]];
    case 2: e[-2] = t[-2]; [[fallthrough]];
    case 1: e[-1] = t[-1]; [[fallthrough]];
    default: break;
    }
    return *this;
}

// A long piece, or one that does not fit in the rest of the buffer.
__attribute__((noinline)) rline &rline::longbytes(const char *s, size_t n)
{
    for (;;) {
        size_t room = (size_t)(end_ - p_);
        if (n <= room) {
            memcpy(p_, s, n);
            p_ += n;
            return *this;
        }
        if (!rep_)
            return longtext(s, n);
        memcpy(p_, s, room);
        p_ += room;
        s += room;
        n -= room;
        spill();
    }
}

// Numbers are made in place, from the last digit back: the buffer is
// spilt first when it has less room than the longest number.
char *rline::room(size_t n)
{
    if ((size_t)(end_ - p_) < n)
        spill();
    char *p = p_;
    p_ += n;
    return p;
}

static const char digitpairs[] = "00010203040506070809"
                                 "10111213141516171819"
                                 "20212223242526272829"
                                 "30313233343536373839"
                                 "40414243444546474849"
                                 "50515253545556575859"
                                 "60616263646566676869"
                                 "70717273747576777879"
                                 "80818283848586878889"
                                 "90919293949596979899";

// Most fields have one or two digits, made here without a register saved
// or a stack frame; longer numbers, and a buffer short of room, take the
// call below.
rline &rline::dec(int v)
{
    char *p = p_;
    if ((unsigned)v < 10u && p != end_) {
        *p = (char)('0' + v);
        p_ = p + 1;
        return *this;
    }
    if ((unsigned)v < 100u && end_ - p >= 2) {
        // The pair from the table: no division by 10 (measured, with
        // decnl's, 18 instructions of status-all and 64 B of the board
        // binary less).
        p[0] = digitpairs[2u * (unsigned)v];
        p[1] = digitpairs[2u * (unsigned)v + 1u];
        p_ = p + 2;
        return *this;
    }
    return longdec(v, false);
}

// A field's line ends in its value: the number and the newline in one
// room check (measured, 61 instructions of status-all less on the board's
// core).
rline &rline::decnl(int v)
{
    char *p = p_;
    if ((unsigned)v < 10u && end_ - p >= 2) {
        p[0] = (char)('0' + v);
        p[1] = '\n';
        p_ = p + 2;
        return *this;
    }
    if ((unsigned)v < 100u && end_ - p >= 3) {
        p[0] = digitpairs[2u * (unsigned)v];
        p[1] = digitpairs[2u * (unsigned)v + 1u];
        p[2] = '\n';
        p_ = p + 3;
        return *this;
    }
    // The rest as a tail call, the newline made with the digits (measured,
    // 22 instructions of status-all and 96 B of the board binary less).
    return longdec(v, true);
}

__attribute__((noinline)) rline &rline::longdec(int v, bool nl)
{
    // Three to six digits (the frequencies have five and six) with room
    // for them: two digits a step from the pair table, no loop, no room
    // check and no register saved, the rest a call of its own (measured,
    // 177 instructions of status-all less on the board's core, for 176 B).
    uint32_t u = (uint32_t)v;
    char *q = p_;
    if (u - 100u < 1000000u - 100u && end_ - q >= 7) {
        size_t n = u < 10000u ? (u < 1000u ? 3 : 4) : u < 100000u ? 5 : 6;
        char *e = q + n;
        p_ = e + nl;
        if (nl)
            *e = '\n';
        uint32_t hi = u / 100u, lo = u - hi * 100u;
        e[-1] = digitpairs[2u * lo + 1u];
        e[-2] = digitpairs[2u * lo];
        if (n >= 5) {
            lo = hi;
            hi = lo / 100u;
            lo -= hi * 100u;
            e[-3] = digitpairs[2u * lo + 1u];
            e[-4] = digitpairs[2u * lo];
            e -= 2;
        }
        if (n & 1u) {
            e[-3] = (char)('0' + hi);
        } else {
            e[-3] = digitpairs[2u * hi + 1u];
            e[-4] = digitpairs[2u * hi];
        }
        return *this;
    }
    return slowdec(v, nl);
}

// The rest, rare (a sign, seven digits or more, a buffer short of room):
// one digit a step, counted first.
__attribute__((noinline)) rline &rline::slowdec(int v, bool nl)
{
    // The magnitude in unsigned arithmetic, so that INT_MIN needs no
    // special case.
    uint32_t m = v < 0 ? 0u - (uint32_t)v : (uint32_t)v;
    size_t n = 1;
    for (uint32_t t = m; t >= 10u; t /= 10u)
        n++;
    size_t len = n + (v < 0);
    char *p = room(len + nl) + len;
    if (nl)
        *p = '\n';
    do {
        *--p = (char)('0' + m % 10u);
        m /= 10u;
    } while (m != 0);
    if (v < 0)
        *--p = '-';
    return *this;
}

static const char upperhex[] = "0123456789ABCDEF";

// With room for all eight digits, hardly a register is saved and no stack
// frame made (measured, 28 instructions of status-all less); a buffer
// short of room is spilt first, by a call of its own.
rline &rline::hex8(uint32_t v)
{
    if (end_ - p_ < 8)
        return spilthex8(v);
    p_ = hex8at(p_, v);
    return *this;
}

__attribute__((noinline)) rline &rline::spilthex8(uint32_t v)
{
    spill();
    return hex8(v);
}

// Only the chip id's line has one, once a run: Thumb code (measured, 152 B
// less of the board binary for 13 instructions of status-all more).
MURV_COLD rline &rline::hexup(uint32_t v)
{
    size_t n = 1;
    while (n < 8 && (v >> (4 * n)) != 0)
        n++;
    char *p = room(n) + n;
    do {
        *--p = upperhex[v & 15u];
        v >>= 4;
    } while (v != 0);
    return *this;
}

MURV_COLD void mutereport(bool on)
{
    fout.end = fout.buf;
    fout.mute = on;
    // What follows is an item of its own, cut back whole should it fail.
    markcut();
}

MURV_COLD void resetreport(void)
{
    fout.mute = false;   // before setreport, whose mark reads it
    holdreport(-1);
    setreport(STDOUT_FILENO, false);
    reporterr = 0;
}
