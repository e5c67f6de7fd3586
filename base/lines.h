// SPDX-License-Identifier: MIT
// The script line reader of murv: command lines from a descriptor through a
// buffer of its own, with read(2).
#ifndef MURV_LINES_H
#define MURV_LINES_H

#include <stddef.h>

// The script reader's one line buffer: a command line, continuation lines
// included, holds at most 2047 characters and its NUL.
#define MURV_LINE_MAX 2048

// A script being read.  A terminal's read returns a line at a time, so the
// reader never waits for more than the line it is asked for.
struct scriptin {
    int fd;
    int err;    // errno of a failed read, or 0; reading then stops
    bool eof;   // a read returned nothing: the input has ended
    // An over-long line ends the reading: its rest is not read (a file or
    // pipe, whose script ends there anyway; /dev/zero has no line end).
    // Otherwise (a terminal) the rest is read and dropped.
    bool stoplong;
    unsigned nlines;   // the newlines read: the next line is line nlines + 1
    char *pos;         // the part of buf read but not yet taken
    char *end;
    char buf[4096];
};

// Starts reading the script on descriptor fd.
void openscript(scriptin *in, int fd);

// Reads one command line into buf (size bytes, MURV_LINE_MAX for a script):
// the physical lines that backslash-newline joins, each such backslash a
// blank, without the newline; null at the end of input or on a read error.
// A line that does not fit in the buffer is refused: *toolong (when given)
// says so, and buf holds its start; its rest is read and dropped, unless
// in->stoplong.  A continued line that the end of input cuts off (the last
// line ends in a backslash, with its newline or without one) is dropped:
// null, and *cutoff (when given) says so, with buf holding what was read
// of it.  A descriptor left non-blocking is waited on with
// poll(2).
char *getcmdline(char *buf, int size, scriptin *in, bool *toolong = nullptr, bool *cutoff = nullptr);

#endif
