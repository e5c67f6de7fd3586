// SPDX-License-Identifier: MIT
// The script line reader: one command line at a time, continuation lines
// joined, a line too long for the buffer refused whole.  Physical lines are
// read as fgets reads them: up to the room left, up to and including the
// newline.
#include "base/lines.h"

#include "base/cold.h"

#include <errno.h>
#include <poll.h>
#include <unistd.h>

#include "base/report.h"

void openscript(scriptin *in, int fd)
{
    in->fd = fd;
    in->err = 0;
    in->eof = false;
    in->stoplong = false;
    in->nlines = 0;
    in->pos = in->end = in->buf;
}

// More input into the empty buffer: false at the end of input or on a read
// error, and from then on.
static bool fill(scriptin *in)
{
    if (in->eof || in->err != 0)
        return false;
    for (;;) {
        ssize_t n = read(in->fd, in->buf, sizeof in->buf);
        if (n > 0) {
            in->pos = in->buf;
            in->end = in->buf + n;
            return true;
        }
        if (n == 0) {
            in->eof = true;
        } else {
            int e = retryio(in->fd, POLLIN);
            if (e == 0)
                continue;
            in->err = e;
        }
        return false;
    }
}

// One character, or -1 at the end of input or on a read error.
static int getbyte(scriptin *in)
{
    if (in->pos == in->end && !fill(in))
        return -1;
    return (unsigned char)*in->pos++;
}

// getbyte for the reader's rare paths: Thumb code of its own, so that the
// reader keeps its own copy inline.
MURV_COLD __attribute__((noinline)) static int getbytecold(scriptin *in) { return getbyte(in); }

// Up to max characters into w, up to and including a newline: how many.
// *len: how many come before the first NUL byte among them (a NUL ends the
// text of its line), found in the same pass as the newline.
static size_t readpart(scriptin *in, char *w, size_t max, size_t *len)
{
    char *start = w, *wend = w + max, *nul = nullptr;
    while (w != wend) {
        if (in->pos == in->end && !fill(in))
            break;
        char *p = in->pos;
        char *lim = in->end;
        if ((size_t)(lim - p) > (size_t)(wend - w))
            lim = p + (wend - w);
        while (p != lim) {
            char c = *p++;
            *w++ = c;
            if ((unsigned char)c <= '\n') {   // one test for both, both rare
                if (c == '\n') {
                    in->nlines++;
                    in->pos = p;
                    *len = (size_t)((nul ? nul : w) - start);
                    return (size_t)(w - start);
                }
                if (c == '\0' && !nul)
                    nul = w - 1;
            }
        }
        in->pos = p;
    }
    *len = (size_t)((nul ? nul : w) - start);
    return (size_t)(w - start);
}

// Reads and drops the rest of a physical line that did not fit, from its
// character c on, up to its newline, and the physical lines that a
// backslash before that newline joins to it.  Only a refused line comes
// here: Thumb code, out of the reader's way.
MURV_COLD __attribute__((noinline)) static void droprest(scriptin *in, int c)
{
    int prev = c;
    while ((c = getbytecold(in)) >= 0) {
        if (c == '\n') {
            in->nlines++;
            if (prev != '\\')
                return;
        }
        prev = c;
    }
}

// A NUL byte in the physical line `line` that ends at end, the last of
// its command line: flagged (f) for the caller.
MURV_COLD __attribute__((noinline)) static void nulmark(scriptin *in, const char *end, unsigned line,
                                                        unsigned f, unsigned *flags)
{
    *flags |= f;
    in->nulline = line;
    in->nulend = end;
}

// A command line that the end of input cuts off: none of it runs.
static char *cutoffat(bool *cutoff)
{
    if (cutoff)
        *cutoff = true;
    return nullptr;
}

enum nextstep { JOIN, LINE, NOLINE };

// After a physical line that filled the room and held a NUL byte (c: the
// character after the room; end: the room's end): the command line ends
// there, flagged, over-long unless a newline or the end of input came
// next.  With stoplong the rest of an over-long one is left for the next
// reads, c included, as lines of their own: a check reads them, to tell
// padding from text (elsewhere the script ends there).  Rare: Thumb code, out of the reader's way.
MURV_COLD __attribute__((noinline)) static bool nulpast(scriptin *in, const char *end, unsigned *flags)
{
    int c = getbytecold(in);
    if (c < 0 && in->err != 0)
        return false;
    unsigned line = in->nlines + 1, f = LINE_NUL;
    if (c == '\n') {
        in->nlines++;
    } else if (c >= 0) {
        f |= LINE_TOOLONG;
        if (in->stoplong)
            in->pos--;   // c is still in the buffer: getbyte has just taken it
        else
            droprest(in, c);
    }
    nulmark(in, end, line, f, flags);
    return true;
}

// The room for the command line is used up before the physical line's
// newline (with room 1, before any of it; len characters of w were read,
// up to the first NUL byte).  The line fits only when its newline, or the
// end of input, comes next.  Anything else: the command line is refused
// whole.  Returns whether to join the next physical line (the line read
// ends in a backslash, perhaps), to return the line, or to return none.
// Rare: Thumb code, out of the reader's way (measured, 224 B less of the
// board binary for 1 instruction more a script item).
MURV_COLD __attribute__((noinline)) static nextstep pastroom(scriptin *in, const char *w, int room,
                                                             size_t len, unsigned *flags, bool *cutoff)
{
    if (room > 1 && len != (size_t)room - 1)
        return nulpast(in, w + room - 1, flags) ? LINE : NOLINE;
    int c = getbytecold(in);
    if (c < 0) {
        if (in->err != 0)
            return NOLINE;
        // The input's last line, without a newline: it ends the command
        // line, unless it ends in a backslash, which the end cuts off.
        if (room > 1 && w[len - 1] != '\\')
            return LINE;
        cutoffat(cutoff);   // continued, then the end
        return NOLINE;
    }
    if (c != '\n') {
        if (!in->stoplong)
            droprest(in, c);
        *flags |= LINE_TOOLONG;
        return LINE;
    }
    in->nlines++;
    if (len == 0)
        return LINE;   // empty
    return JOIN;
}

char *getcmdline(char *buf, int size, scriptin *in, unsigned *flags, bool *cutoff)
{
    *flags = 0;
    if (cutoff)
        *cutoff = false;
    char *w = buf;
    int room = size;
    for (;;) {
        size_t len = 0, k = 0;
        bool full = true;   // the room is used up before the line's newline
        if (room > 1) {
            k = readpart(in, w, (size_t)room - 1, &len);
            if (in->err != 0)
                return nullptr;   // the caller reports the failed read
            // The end of input; after a backslash-newline it cuts the
            // command line off.
            if (k == 0)
                return w != buf ? cutoffat(cutoff) : nullptr;
            w[k] = '\0';
            full = k == (size_t)room - 1 && w[k - 1] != '\n';
        } else {
            w[0] = '\0';
        }
        if (full) {
            nextstep step = pastroom(in, w, room, len, flags, cutoff);
            if (step != JOIN)
                return step == LINE ? buf : nullptr;
        } else {
            // The last line without a newline, or one cut by a NUL byte:
            // a backslash at the end of the last line would continue it.
            if (len == 0 || w[len - 1] != '\n') {
                if (len != k)
                    nulmark(in, w + k, in->nlines + (w[k - 1] != '\n'), LINE_NUL, flags);
                return len == k && w[len - 1] == '\\' ? cutoffat(cutoff) : buf;
            }
            w[--len] = '\0';
            if (len == 0)
                return buf;
        }
        if (w[len - 1] != '\\')
            return buf;
        // Continuation: the backslash becomes a blank and the next physical
        // line is read where the newline was.
        w[len - 1] = ' ';
        room -= (int)len;
        w += len;
    }
}
