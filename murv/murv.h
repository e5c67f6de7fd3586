// Front end of murv: run state, error reporting, dispatcher, script reader.
#ifndef MURV_H
#define MURV_H

#include <stddef.h>
#include <stdio.h>

#define MURV_VERSION "0.1beta"
#define MURV_LINE_MAX 2048

// White space of command items and numbers: the C locale's six, spelt
// out so that no locale can widen them.
inline bool isws(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

extern const char *sys;     // program name for error and version lines
extern int debug;           // -d: dispatcher and script trace
extern int vflg;            // -v: verbose banner
extern int dummy;           // 1: dry run, 0: writing enabled
extern const char *outfile; // report file name, "stdout" once open
extern FILE *fout;          // the report stream

int err_rpt(int code, const char *context);
int help(int code);
int dostatusall(void);
// Flushes the report stream, remembering the first failure.
void flushreport(void);
// Flushes the report and returns the errno of its first failed write, or 0.
int reportstatus(void);

int docmd(char *item);
int doargs(char **items, int count);

int docmdfile(const char *name);
char *getcmdline(char *buf, int size, FILE *in);
int docmdline(char *line);

#endif
