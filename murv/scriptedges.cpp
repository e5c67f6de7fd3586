// SPDX-License-Identifier: MIT
// The edges of a command script, where the reader opens, refuses or ends:
// the script opened, a script that is the report refused, a line that does
// not run whole refused, and how the input ended.  Once a script, or on an
// error: a cold file (CMakeLists.txt).
#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include "base/words.h"
#include "murv/murv.h"
#include "scsubs/scsubs.h"

int scriptisreport(const char *name, int fd)
{
    struct stat sst, rst;
    int got = fd >= 0 ? fstat(fd, &sst) : strcmp(name, "-") == 0 ? fstat(0, &sst) : stat(name, &sst);
    if (got != 0 || !S_ISREG(sst.st_mode) || fstat(fout.fd, &rst) != 0 || !S_ISREG(rst.st_mode) ||
        sst.st_dev != rst.st_dev || sst.st_ino != rst.st_ino)
        return 0;
    static const char why[] = ": the script is also the report";
    static char context[PATH_MAX + sizeof why];
    size_t n = textlen(name, PATH_MAX);
    memcpy(context, name, n);
    memcpy(context + n, why, sizeof why);
    return err_rpt(EINVAL, context);
}

// Refuses a command line that does not run whole: the error line shows its
// start, up to 40 characters, and "...".
int refuseline(int code, const char *line)
{
    const char *p = line;
    while (isws(*p))
        p++;
    char start[44];
    size_t n = textlen(p, 40);
    while (n > 0 && isws(p[n - 1]))
        n--;
    memcpy(start, p, n);
    memcpy(start + n, "...", 4);
    return err_rpt(code, start);
}

// Opens the script: standard input for "-", with the write mode shown
// first when that is a terminal (interactive).  0, or the failed open's
// code, reported.
int openscriptfile(const char *name, int *fd, bool *interactive)
{
    *fd = STDIN_FILENO;
    *interactive = false;
    if (strcmp(name, "-") != 0) {
        *fd = open(name, O_RDONLY);
        return *fd < 0 ? err_rpt(errno, name) : 0;
    }
    *interactive = isatty(STDIN_FILENO) == 1;
    // A terminal session's write mode is a setting where the report is
    // the terminal; in a report that goes elsewhere (murv -i - >saved) it
    // is a comment, so that the saved report replays in the write mode
    // its replay asks for.
    if (*interactive)
        showwritemode(fout.tty);
    return 0;
}

// The prompt of a terminal session goes where the person typing sees it,
// and never into a report that standard output carries to a file:
// standard output if it is a terminal, else standard error if that is one.
int promptto(void)
{
    if (isatty(STDOUT_FILENO) == 1)
        return STDOUT_FILENO;
    if (isatty(STDERR_FILENO) == 1)
        return STDERR_FILENO;
    return -1;
}

// After a failing line's error lines: which line of which script it was,
// as given to -i ("[murv] in profile.txt, line 2"; standard input by that
// name).  A continued line is named by the line it starts on.
void linehint(const char *name, unsigned line)
{
    rline(STDERR_FILENO)
        .tag()
        .text("in ")
        .text(strcmp(name, "-") == 0 ? "standard input" : name)
        .text(", line ")
        .dec((int)line)
        .text("\n")
        .put();
}

// The script's result once no command line is left: result, unless the
// input did not end as a script ends.  start: the line the last command
// line started on.
int scriptend(const scriptin &in, const char *name, const char *line, bool cutoff, unsigned start,
              int result)
{
    // A read error (a directory, a hung-up terminal) is not the end of the
    // script: report it rather than succeed.
    if (in.err != 0)
        return err_rpt(in.err, name);
    // Nor is a script cut off after a backslash-newline complete: the
    // dropped line fails with ENODATA, whose text ("No data available")
    // reads the same from glibc and musl.
    if (cutoff) {
        int rc = refuseline(ENODATA, line);
        linehint(name, start);
        return rc;
    }
    return result;
}
