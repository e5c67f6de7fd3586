// SPDX-License-Identifier: MIT
// The case-insensitive word matchers of the command language: white space,
// and command words, field names and on/off words compared as the C locale
// compares them, whatever locale the process has.
#ifndef MURV_WORDS_H
#define MURV_WORDS_H

#include <stddef.h>

// White space of command items and numbers: the C locale's six, spelt
// out so that no locale can widen them.  Always inlined, also into the
// value parser built for size: measured, a call there cost 7 instructions
// a script item more than the tests.
__attribute__((always_inline)) inline bool isws(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// Command words, field names and on/off words are compared without regard
// to case, as strncasecmp and strcasecmp do in the C locale: a letter of the
// lower-case word matches either case, anything else only itself.
inline bool foldeq(char c, char lower)
{
    return c == lower || (lower >= 'a' && lower <= 'z' && (char)(c | 0x20) == lower);
}

// Whether the first n characters of s spell the first n of word.
inline bool wordeq(const char *s, const char *word, size_t n)
{
    for (size_t i = 0; i < n; i++)
        if (!foldeq(s[i], word[i]))
            return false;
    return true;
}

// Whether s is word, whole.
inline bool nameeq(const char *s, const char *word)
{
    for (;; s++, word++) {
        if (!foldeq(*s, *word))
            return false;
        if (*word == '\0')
            return true;
    }
}

// strnlen, for error paths: musl's takes its memchr along, 260 B of the
// board binary for texts of a few dozen characters.
inline size_t textlen(const char *s, size_t max)
{
    size_t n = 0;
    while (n < max && s[n] != '\0')
        n++;
    return n;
}

#endif
