// SPDX-License-Identifier: MIT
// Front end of murv: usage, status-all, dispatcher, script reader.
#ifndef MURV_H
#define MURV_H

#include <stdio.h>

#include "murv/report.h"
#include "murv/version.h"

#define MURV_LINE_MAX 2048

int help(int code);
// The --help text on standard output; returns 0.
int longhelp(void);
int dostatusall(void);

int docmd(char *item);
int doargs(char **items, int count);

int docmdfile(const char *name);
// Reads one command line.  A line that does not fit in the buffer is read
// to its end and dropped; *toolong (when given) then says so.
char *getcmdline(char *buf, int size, FILE *in, bool *toolong = nullptr);
// The script (fd: its open descriptor, or -1 to look up the name) is the
// report file: reports it and returns EINVAL; otherwise 0.
int scriptisreport(const char *name, int fd);
int docmdline(char *line);

#endif
