// SPDX-License-Identifier: MIT
// Front end of murv: usage, status-all, dispatcher, script reader.
#ifndef MURV_H
#define MURV_H

#include "base/errline.h"
#include "base/lines.h"
#include "base/report.h"
#include "base/state.h"
#include "murv/version.h"

int help(int code);
// The --help text on standard output: 0, or the error of its write.
int longhelp(void);
int dostatusall(void);

int docmd(char *item);
int doargs(char **items, int count);
// The hints after an item's error line: for a word that selects no
// command, and for a write that gave up waiting for the lock of /dev/mem.
void wordhint(const char *name);
void lockhint(void);

int docmdfile(const char *name);
// The script (fd: its open descriptor, or -1 to look up the name) is the
// report file: reports it and returns EINVAL; otherwise 0.
int scriptisreport(const char *name, int fd);
int docmdline(char *line);
// The script reader's edges (murv/scriptedges.cpp): opening the script,
// the prompt's descriptor, a line refused whole, the hint naming a failing
// line, and the result once the input has ended.
int openscriptfile(const char *name, int *fd, bool *interactive);
// The descriptor a terminal session's prompt goes to, or -1 for none.
int promptto(void);
int refuseline(int code, const char *line);
void linehint(const char *name, unsigned line);
int scriptend(const scriptin &in, const char *name, const char *line, bool cutoff, unsigned start,
              int result);

#endif
