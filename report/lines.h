// SPDX-License-Identifier: MIT
// The script line reader of murv.
#ifndef MURV_LINES_H
#define MURV_LINES_H

#include <stdio.h>

// The script reader's one line buffer: a command line, continuation lines
// included, holds at most 2047 characters and its NUL.
#define MURV_LINE_MAX 2048

// Reads one command line.  A line that does not fit in the buffer is read
// to its end and dropped; *toolong (when given) then says so.
char *getcmdline(char *buf, int size, FILE *in, bool *toolong = nullptr);

#endif
