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

static int reporterr;   // errno of the first failed report write, or 0

void rline::spill(void)
{
    if (p_ != buf_)
        fwrite(buf_, 1, (size_t)(p_ - buf_), to_);
    p_ = buf_;
}

void rline::put(void) { spill(); }

rline &rline::text(const char *s)
{
    for (;;) {
        char *p = p_;
        char *end = buf_ + sizeof buf_;
        while (p != end) {
            char c = *s++;
            if (c == '\0') {
                p_ = p;
                return *this;
            }
            *p++ = c;
        }
        p_ = p;
        spill();
    }
}

rline &rline::dec(int v)
{
    // Ten digits and a sign at most; the magnitude in unsigned arithmetic,
    // so that INT_MIN needs no special case.
    char digits[12];
    char *d = digits + sizeof digits;
    *--d = '\0';
    uint32_t m = v < 0 ? 0u - (uint32_t)v : (uint32_t)v;
    do {
        *--d = (char)('0' + m % 10u);
        m /= 10u;
    } while (m != 0);
    if (v < 0)
        *--d = '-';
    return text(d);
}

static const char lowerhex[] = "0123456789abcdef";
static const char upperhex[] = "0123456789ABCDEF";

rline &rline::hex8(uint32_t v)
{
    char digits[9];
    for (int i = 7; i >= 0; i--, v >>= 4)
        digits[i] = lowerhex[v & 15u];
    digits[8] = '\0';
    return text(digits);
}

rline &rline::hexup(uint32_t v)
{
    char digits[9];
    char *d = digits + sizeof digits;
    *--d = '\0';
    do {
        *--d = upperhex[v & 15u];
        v >>= 4;
    } while (v != 0);
    return text(d);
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

void flushreport(void)
{
    if (fflush(fout) == EOF && reporterr == 0)
        reporterr = errno ? errno : EIO;
}

int reportstatus(void)
{
    flushreport();
    if (reporterr == 0 && ferror(fout))
        reporterr = EIO;
    return reporterr;
}
