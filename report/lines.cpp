// SPDX-License-Identifier: MIT
// The script line reader: one command line at a time, continuation lines
// joined, a line too long for the buffer refused whole.
#include "report/lines.h"

#include <string.h>

// Reads and drops the rest of a physical line that did not fit, from its
// character c on, up to its newline, and the physical lines that a
// backslash before that newline joins to it.
static void droprest(FILE *in, int c)
{
    int prev = c;
    while ((c = getc(in)) != EOF) {
        if (c == '\n' && prev != '\\')
            return;
        prev = c;
    }
}

char *getcmdline(char *buf, int size, FILE *in, bool *toolong)
{
    if (toolong)
        *toolong = false;
    char *w = buf;
    int room = size;
    for (;;) {
        size_t len = 0;
        bool full = true;   // the room is used up before the line's newline
        if (room > 1) {
            w[room - 1] = '\1';   // fgets writes its NUL here only when it fills the room
            if (!fgets(w, room, in))
                return nullptr;   // also drops a continued line cut by end of input
            len = strlen(w);
            full = w[room - 1] == '\0' && w[room - 2] != '\n';
        } else {
            w[0] = '\0';
        }
        if (full) {
            // The line fits only when its newline, or the end of input,
            // comes next.  Anything else: the command line is refused whole.
            int c = getc(in);
            if (c == EOF)
                return room > 1 ? buf : nullptr;
            if (c != '\n') {
                droprest(in, c);
                if (toolong)
                    *toolong = true;
                return buf;
            }
            if (len == 0 || len != (size_t)room - 1)
                return buf;   // empty, or cut short by a NUL byte
        } else {
            if (len == 0 || w[len - 1] != '\n')
                return buf;   // last line without newline, or cut by a NUL byte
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
