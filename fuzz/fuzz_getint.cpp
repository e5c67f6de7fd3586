// SPDX-License-Identifier: MIT
// getint and chkonoff against a model of the number rules, written here on
// its own: same verdict, same number, the variable untouched and the
// number-expected message on a failure, the text unchanged.  The input is
// the text up to its first NUL.
//
// The rules: skip white space; a decimal digit starts a number: one leading
// "0" is stepped over, then a digit converts in base 10 from there, "x" or
// "X" in base 16 and "b" or "B" in base 2 from the character after it, and
// anything else is the number 0 ending there.  A conversion goes as strtol
// goes for its base: white space, a sign, in base 16 a "0x" only when a hex
// digit follows, the longest run of digits; without a digit it is 0 and ends
// where its text began.  Only white space may follow.  Any value from
// -2147483648 to 4294967295 is taken as its 32-bit pattern; others fail.
// Text not starting with a digit must be exactly on or off, in any case.
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <strings.h>
#include <sys/mman.h>
#include <unistd.h>

#include <sanitizer/common_interface_defs.h>

#include <string>

#include "scsubs/scsubs.h"

namespace {

int msgfd = -1;     // what getint wrote to standard error
int realerr = -1;   // standard error itself, for findings and sanitizer reports

void finding(const char *text, const char *what, long long a, long long b)
{
    fprintf(stderr, "\n*** getint finding for [%s]: %s (program %lld, model %lld)\n", text, what, a, b);
    abort();
}

bool ws(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

int digit(char c, int base)
{
    int d = c >= '0' && c <= '9'   ? c - '0'
            : c >= 'a' && c <= 'z' ? c - 'a' + 10
            : c >= 'A' && c <= 'Z' ? c - 'A' + 10
                                   : 99;
    return d < base ? d : -1;
}

// Magnitudes are capped well above every accepted value, so a long run of
// digits cannot wrap.
const uint64_t kCap = UINT64_C(1) << 40;

// strtol's rules for one base; returns the index where the conversion ended.
size_t conv(const char *t, size_t i0, int base, bool *neg, uint64_t *mag)
{
    size_t i = i0;
    while (ws(t[i]))
        i++;
    bool minus = false;
    if (t[i] == '+' || t[i] == '-')
        minus = t[i++] == '-';
    if (base == 16 && t[i] == '0' && (t[i + 1] == 'x' || t[i + 1] == 'X') && digit(t[i + 2], 16) >= 0)
        i += 2;
    if (digit(t[i], base) < 0) {
        *neg = false;
        *mag = 0;
        return i0;
    }
    uint64_t m = 0;
    for (; digit(t[i], base) >= 0; i++)
        m = m >= kCap ? kCap : m * (uint64_t)base + (uint64_t)digit(t[i], base);
    *neg = minus;
    *mag = m;
    return i;
}

// Returns whether the text is a number, and its 32-bit pattern.
bool model(const char *t, uint32_t *bits)
{
    size_t i = 0;
    while (ws(t[i]))
        i++;
    if (!(t[i] >= '0' && t[i] <= '9')) {
        if (strcasecmp(t + i, "on") == 0 || strcasecmp(t + i, "off") == 0) {
            *bits = strcasecmp(t + i, "on") == 0 ? 1 : 0;
            return true;
        }
        return false;
    }
    if (t[i] == '0')
        i++;
    bool neg = false;
    uint64_t mag = 0;
    char c = t[i];
    if (c >= '0' && c <= '9')
        i = conv(t, i, 10, &neg, &mag);
    else if (c == 'x' || c == 'X')
        i = conv(t, i + 1, 16, &neg, &mag);
    else if (c == 'b' || c == 'B')
        i = conv(t, i + 1, 2, &neg, &mag);
    while (ws(t[i]))
        i++;
    if (t[i] != '\0')
        return false;
    if (neg ? mag > UINT64_C(0x80000000) : mag > UINT64_C(0xFFFFFFFF))
        return false;
    *bits = neg ? (uint32_t)(0 - mag) : (uint32_t)mag;
    return true;
}

}   // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    msgfd = memfd_create("getint-message", MFD_CLOEXEC);
    realerr = dup(2);
    if (msgfd < 0 || realerr < 0)
        abort();
    __sanitizer_set_report_fd((void *)(intptr_t)realerr);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    std::string text((const char *)data, strnlen((const char *)data, size));
    const std::string orig = text;
    const int sentinel = (int)(0x5EED0000u ^ (uint32_t)size);
    int var = sentinel;

    // getint's message goes to standard error; catch it.
    if (ftruncate(msgfd, 0) != 0 || lseek(msgfd, 0, SEEK_SET) != 0)
        abort();
    dup2(msgfd, 2);
    int rc = getint(text.c_str(), &var);
    dup2(realerr, 2);
    std::string said((size_t)lseek(msgfd, 0, SEEK_END), '\0');
    if (pread(msgfd, &said[0], said.size(), 0) != (ssize_t)said.size())
        abort();

    uint32_t bits = 0;
    bool ok = model(orig.c_str(), &bits);
    const char *t = orig.c_str();
    if (text != orig)
        finding(t, "text changed", 0, 0);
    if (ok) {
        if (rc != 0)
            finding(t, "rejected a number", rc, 0);
        if ((uint32_t)var != bits)
            finding(t, "wrong number", (uint32_t)var, bits);
        if (!said.empty())
            finding(t, "message for a number", 0, 0);
    } else {
        if (rc != 22)
            finding(t, "accepted a non-number", rc, 22);
        if (var != sentinel)
            finding(t, "variable changed on failure", var, sentinel);
        if (said != "\"" + orig + "\" number expected\n")
            finding(t, "wrong message", 0, 0);
    }

    int want = strcasecmp(t, "on") == 0 ? 1 : strcasecmp(t, "off") == 0 ? 0 : -1;
    if (chkonoff(t) != want)
        finding(t, "chkonoff", chkonoff(t), want);
    return 0;
}
