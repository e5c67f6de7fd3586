// SPDX-License-Identifier: MIT
// Front end of murv: usage, status-all, dispatcher, script reader.
#ifndef MURV_H
#define MURV_H

#include <stdio.h>

#include "murv/report.h"
#include "murv/version.h"

#define MURV_LINE_MAX 2048

int help(int code);
int dostatusall(void);

int docmd(char *item);
int doargs(char **items, int count);

int docmdfile(const char *name);
char *getcmdline(char *buf, int size, FILE *in);
int docmdline(char *line);

#endif
