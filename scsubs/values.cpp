// SPDX-License-Identifier: MIT
// Value parsing shared by the register commands.
#include <errno.h>
#include <stdint.h>

#include "base/report.h"
#include "base/words.h"
#include "scsubs/scsubs.h"

int chkonoff(const char *text)
{
    if (nameeq(text, "on"))
        return 1;
    if (nameeq(text, "off"))
        return 0;
    return -1;
}

__attribute__((always_inline)) static inline int digitval(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'z')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'Z')
        return c - 'A' + 10;
    return 99;
}

// One conversion with the rules of strtol for the base: white space, an
// optional sign, in base 16 an optional 0x, then the longest run of digits.
// The magnitude is kept in 64 bits and stops growing past 2^32, so the
// outcome is the same whatever the width of long.  Returns where the
// conversion ended (the start of the text when it found no digit).
static const char *convert(const char *s, int base, bool *neg, uint64_t *mag)
{
    const char *start = s;
    while (isws(*s))
        s++;
    *neg = false;
    if (*s == '+' || *s == '-')
        *neg = (*s++ == '-');
    if (base == 16 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X') && digitval(s[2]) < 16)
        s += 2;
    *mag = 0;
    const char *digits = s;
    while (digitval(*s) < base) {
        if (*mag <= UINT64_C(0x100000000))
            *mag = *mag * (unsigned)base + (unsigned)digitval(*s);
        s++;
    }
    if (s == digits) {
        *mag = 0;
        return start;
    }
    return s;
}

int getint(const char *text, int *value)
{
    const char *s = text;
    while (isws(*s))
        s++;
    if (*s >= '0' && *s <= '9') {
        // Never octal: one leading 0 is stepped over and then the next
        // character picks decimal, 0x hexadecimal or 0b binary.
        if (*s == '0')
            s++;
        bool neg = false;
        uint64_t mag = 0;
        if (*s >= '0' && *s <= '9')
            s = convert(s, 10, &neg, &mag);
        else if (*s == 'x' || *s == 'X')
            s = convert(s + 1, 16, &neg, &mag);
        else if (*s == 'b' || *s == 'B')
            s = convert(s + 1, 2, &neg, &mag);
        while (isws(*s))
            s++;
        // Any text whose value fits 32 bits is taken, signed or unsigned:
        // a whole register value such as 0xF00C6273 stores its bit pattern.
        bool fits = neg ? mag <= UINT64_C(0x80000000) : mag <= UINT64_C(0xFFFFFFFF);
        if (*s == '\0' && fits) {
            uint32_t bits = (uint32_t)mag;
            if (neg)
                bits = 0u - bits;
            *value = (int)bits;
            return 0;
        }
    } else {
        int onoff = chkonoff(s);
        if (onoff >= 0) {
            *value = onoff;
            return 0;
        }
    }
    rline(STDERR_FILENO).text("\"").text(text).text("\" number expected\n").put();
    return EINVAL;
}
