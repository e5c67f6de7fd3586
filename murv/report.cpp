// SPDX-License-Identifier: MIT
// Run state, the error reporter and the report stream's failure memory.
#include "murv/report.h"

#include <errno.h>
#include <stdio.h>
#include <string.h>

const char *sys;
int debug;
int vflg;
int dummy;
const char *outfile;
FILE *fout;
int unwritten;

static int reporterr;   // errno of the first failed report write, or 0

void rline::spill(void)
{
    if (p_ != buf_)
        fwrite(buf_, 1, (size_t)(p_ - buf_), to_);
    p_ = buf_;
}

void rline::put(void) { spill(); }

rline &rline::str(const char *s)
{
    for (;;) {
        // Four characters a round while there is room for them: most of a
        // report is text, and this loop is most of its cost.
        char *p = p_;
        char *end4 = buf_ + sizeof buf_ - 4;
        while (p <= end4) {
            if ((p[0] = s[0]) == '\0')
                return done(p);
            if ((p[1] = s[1]) == '\0')
                return done(p + 1);
            if ((p[2] = s[2]) == '\0')
                return done(p + 2);
            if ((p[3] = s[3]) == '\0')
                return done(p + 3);
            p += 4;
            s += 4;
        }
        while (p != buf_ + sizeof buf_) {
            if ((*p = *s++) == '\0')
                return done(p);
            p++;
        }
        p_ = p;
        spill();
    }
}

rline &rline::bytes(const char *s, size_t n)
{
    for (;;) {
        size_t room = (size_t)(buf_ + sizeof buf_ - p_);
        if (n <= room) {
            // Most pieces are a few characters: copied by hand they cost
            // a fraction of a call of memcpy.
            char *p = p_;
            p_ = p + n;
            switch (n) {
            case 24: p[23] = s[23]; [[fallthrough]];
            case 23: p[22] = s[22]; [[fallthrough]];
            case 22: p[21] = s[21]; [[fallthrough]];
            case 21: p[20] = s[20]; [[fallthrough]];
            case 20: p[19] = s[19]; [[fallthrough]];
            case 19: p[18] = s[18]; [[fallthrough]];
            case 18: p[17] = s[17]; [[fallthrough]];
            case 17: p[16] = s[16]; [[fallthrough]];
            case 16: p[15] = s[15]; [[fallthrough]];
            case 15: p[14] = s[14]; [[fallthrough]];
            case 14: p[13] = s[13]; [[fallthrough]];
            case 13: p[12] = s[12]; [[fallthrough]];
            case 12: p[11] = s[11]; [[fallthrough]];
            case 11: p[10] = s[10]; [[fallthrough]];
            case 10: p[9] = s[9]; [[fallthrough]];
            case 9: p[8] = s[8]; [[fallthrough]];
            case 8: p[7] = s[7]; [[fallthrough]];
            case 7: p[6] = s[6]; [[fallthrough]];
            case 6: p[5] = s[5]; [[fallthrough]];
            case 5: p[4] = s[4]; [[fallthrough]];
            case 4: p[3] = s[3]; [[fallthrough]];
            case 3: p[2] = s[2]; [[fallthrough]];
            case 2: p[1] = s[1]; [[fallthrough]];
            case 1: p[0] = s[0]; [[fallthrough]];
            case 0: break;
            default: memcpy(p, s, n); break;
            }
            return *this;
        }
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
    if ((size_t)(buf_ + sizeof buf_ - p_) < n)
        spill();
    char *p = p_;
    p_ += n;
    return p;
}

static const uint32_t pow10[10] = {1u, 10u, 100u, 1000u, 10000u, 100000u, 1000000u,
                                   10000000u, 100000000u, 1000000000u};

rline &rline::dec(int v)
{
    // Most fields have one or two digits.
    if ((unsigned)v < 10u) {
        *room(1) = (char)('0' + v);
        return *this;
    }
    if ((unsigned)v < 100u) {
        char *p = room(2);
        p[0] = (char)('0' + (unsigned)v / 10u);
        p[1] = (char)('0' + (unsigned)v % 10u);
        return *this;
    }
    // The magnitude in unsigned arithmetic, so that INT_MIN needs no
    // special case.
    uint32_t m = v < 0 ? 0u - (uint32_t)v : (uint32_t)v;
    size_t n = 1;
    while (n < 10 && m >= pow10[n])
        n++;
    char *p = room(n + (v < 0));
    if (v < 0)
        *p++ = '-';
    p += n;
    do {
        *--p = (char)('0' + m % 10u);
        m /= 10u;
    } while (m != 0);
    return *this;
}

static const char lowerhex[] = "0123456789abcdef";
static const char upperhex[] = "0123456789ABCDEF";

rline &rline::hex8(uint32_t v)
{
    char *p = room(8) + 8;
    for (int i = 0; i < 8; i++, v >>= 4)
        *--p = lowerhex[v & 15u];
    return *this;
}

rline &rline::hexup(uint32_t v)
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

int err_rpt(int code, const char *context)
{
    // Codes travel as signed 16-bit numbers.
    int n = code & 0xFFFF;
    if (n >= 0x8000)
        n -= 0x10000;
    if (n != 0)
        rline(stderr).text("[").text(sys).text("] ").text(strerror(n)).text(" : ").text(context).text("\n").put();
    return n;
}

namespace {

struct pendinghint {
    const char *what, *rest;
    size_t n, m;
    bool range;
    int lo, hi;
};
pendinghint pending;   // what is null when there is none

}  // namespace

void hint(const char *what, size_t n, const char *rest, size_t m)
{
    pending = {what, rest, n, m, false, 0, 0};
}

void hintrange(const char *what, size_t n, int lo, int hi)
{
    pending = {what, "", n, 0, true, lo, hi};
}

void nohint(void) { pending.what = nullptr; }

void puthint(void)
{
    if (!pending.what)
        return;
    rline out(stderr);
    out.text("[").text(sys).text("] ").bytes(pending.what, pending.n).bytes(pending.rest, pending.m);
    if (pending.range)
        out.text(" takes ").dec(pending.lo).text(" to ").dec(pending.hi);
    out.text("\n").put();
    nohint();
}

int flushreport(void)
{
    if (fflush(fout) == EOF && reporterr == 0)
        reporterr = errno ? errno : EIO;
    return reporterr;
}

int reportstatus(void)
{
    flushreport();
    if (reporterr == 0 && ferror(fout))
        reporterr = EIO;
    return reporterr;
}
