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
// A line the reader flagged (flags: LINE_TOOLONG, LINE_NUL; start: the
// line it starts on; ran: a command line of the script has run before
// it).  Too long: refused whole (E2BIG).  A NUL byte, outside a check: a
// note, and 0 (the text before it runs).  In a check: refused (EBADMSG),
// unless it and everything after it in the script are NUL bytes, blanks
// and comments with nothing run before it (a crash's padding): the script
// is then read to its end, *ended is set and the script's result (0, or
// its read error) returned.  Returns 0 or the code of the refusal.
int flaggedline(scriptin &in, const char *name, char *line, unsigned flags, unsigned start, bool ran,
                bool *ended);
int scriptend(const scriptin &in, const char *name, const char *line, bool cutoff, unsigned start,
              int result);

#endif
