// SPDX-License-Identifier: MIT
// Run state of murv and its report and error plumbing: the bottom of the
// program above the board I/O layer.  The register commands use this and
// nothing else of the front end.
#ifndef MURV_REPORT_H
#define MURV_REPORT_H

#include <stddef.h>
#include <stdint.h>
#include <stdio.h>

extern const char *sys;     // program name for error and version lines
extern int debug;           // -d: dispatcher and script trace
extern int vflg;            // -v: verbose banner
extern int dummy;           // 1: dry run, 0: writing enabled
extern const char *outfile; // report file name, "stdout" once open
extern FILE *fout;          // the report stream
extern int unwritten;       // a dry run left a requested change unwritten

// White space of command items and numbers: the C locale's six, spelt
// out so that no locale can widen them.
inline bool isws(char c)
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

int err_rpt(int code, const char *context);
// Flushes the report stream and returns 0, or the errno of the first
// failed report write (kept: once a write failed, every later call returns
// it too).
int flushreport(void);
// Flushes the report and returns the errno of its first failed write, or 0.
int reportstatus(void);

// A text of a report table whose length is known when compiled.
struct rtext {
    constexpr rtext() : s(""), n(0) {}
    template <size_t N>
    constexpr rtext(const char (&lit)[N]) : s(lit), n(N - 1) {}
    const char *s;
    size_t n;
};

// What a rejected item takes, said in one line after the item's error line:
// "[murv] clkset1.pll1_ps takes 0 to 3".  The command that rejects a value
// leaves the hint here; the dispatcher prints it right after its own error
// line for the item and forgets it, so that the script reader's further
// error lines for the same item repeat none of it.  The texts are not
// copied: they are literals or parts of the item, which outlives the
// dispatcher's call.
void hint(const char *what, size_t n, const char *rest, size_t m);
inline void hint(const rtext &what, const rtext &rest) { hint(what.s, what.n, rest.s, rest.n); }
// "<what> takes lo to hi"
void hintrange(const char *what, size_t n, int lo, int hi);
// Prints the hint left since the last call, if any, and forgets it.
void puthint(void);
// Forgets a hint without printing it.
void nohint(void);

// A report line (or a few) put together without a format string: texts,
// decimal numbers and hexadecimal numbers are appended to a small buffer on
// the caller's stack, and put() hands it to the stream in one call.  The
// bytes are those printf gives for %s, %d, %08x and %X; a text longer than
// the buffer goes out in several calls, the same bytes in the same order.
class rline {
public:
    explicit rline(FILE *to) : to_(to), p_(buf_) {}
    rline(const rline &) = delete;
    rline &operator=(const rline &) = delete;

    // A literal's length is known when compiled, and it goes in as a block.
    rline &text(const char *s)
    {
        if (__builtin_constant_p(__builtin_strlen(s))) {
            if (__builtin_strlen(s) == 1)
                return ch(s[0]);
            return bytes(s, __builtin_strlen(s));
        }
        return str(s);
    }
    rline &ch(char c)
    {
        if (p_ == buf_ + sizeof buf_)
            spill();
        *p_++ = c;
        return *this;
    }
    rline &text(const rtext &t) { return bytes(t.s, t.n); }
    rline &bytes(const char *s, size_t n);   // n characters of s
    rline &dec(int v);          // %d
    rline &hex8(uint32_t v);    // %08x
    rline &hexup(uint32_t v);   // %X
    // Writes what is buffered and starts again with an empty buffer.
    void put(void);

private:
    void spill(void);
    char *room(size_t n);
    rline &str(const char *s);
    // The end of a text copied with its NUL: the NUL is not kept.
    rline &done(char *nul)
    {
        p_ = nul;
        return *this;
    }

    FILE *to_;
    char *p_;
    char buf_[256];
};

#endif
