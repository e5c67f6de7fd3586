// SPDX-License-Identifier: MIT
// The command script reader: lines from a file or standard input, cut into
// items in place and handed to the dispatcher.
#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include "base/cold.h"
#include "base/lines.h"
#include "base/words.h"
#include "murv/murv.h"
#include "scsubs/scsubs.h"

// Where the item starting at p ends: a closing quote, the matching ")",
// white space, or the line's end.  A backslash protects the next character.
static char *itemend(char *p, char **start)
{
    char *e;
    if (*p == '\'' || *p == '"') {
        char q = *p;
        for (e = *start = p + 1; *e != '\0' && *e != q; e++)
            if (*e == '\\' && e[1] != '\0')
                e++;
    } else if (*p == '(') {
        int level = 1;
        for (e = *start = p + 1; *e != '\0'; e++) {
            if (*e == '\\' && e[1] != '\0')
                e++;
            else if (*e == '(')
                level++;
            else if (*e == ')' && --level == 0)
                break;
        }
    } else {
        // Every character above the blank but the backslash is ordinary,
        // and passes with that one test (measured, 52 instructions less a
        // script item on the board's core); NUL, white space and the other
        // control characters lie below it.
        for (e = *start = p;; e++) {
            unsigned char c = (unsigned char)*e;
            if (c > ' ' && c != '\\')
                continue;
            if (c == '\\') {
                if (e[1] != '\0')
                    e++;
            } else if (c == '\0' || isws((char)c)) {
                break;
            }
        }
    }
    return e;
}

// The -d trace of a command line: out of line, so that the line it builds
// takes no registers or stack of the tokenizer.
MURV_COLD __attribute__((noinline)) static void traceline(const char *line)
{
    rline(STDERR_FILENO).text("cmdline:").text(line).text(":\n").put();
}

int docmdline(char *line)
{
    if (run.debug)
        traceline(line);
    char *p = line;
    for (;;) {
        while (isws(*p) || *p == '\\')
            p++;
        if (*p == '\0')
            return 0;
        char *item;
        char *end = itemend(p, &item);
        char saved = *end;
        *end = '\0';
        int rc = docmd(item);
        if (rc != 0)
            err_rpt(rc, item);
        if (saved != '\0') {
            *end = saved;
            p = end + 1;
        } else {
            p = end;
        }
        if (rc != 0)
            return rc;
        if (*p == '\0')
            return 0;
    }
}

MURV_COLD int scriptisreport(const char *name, int fd)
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
MURV_COLD static int refuse(int code, const char *line)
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
static int openin(const char *name, int *fd, bool *interactive)
{
    *fd = STDIN_FILENO;
    *interactive = false;
    if (strcmp(name, "-") != 0) {
        *fd = open(name, O_RDONLY);
        return *fd < 0 ? err_rpt(errno, name) : 0;
    }
    *interactive = isatty(STDIN_FILENO) == 1;
    if (*interactive)
        dowrite("");
    return 0;
}

// The script's result once no command line is left: result, unless the
// input did not end as a script ends.
static int ended(const scriptin &in, const char *name, const char *line, bool cutoff, int result)
{
    // A read error (a directory, a hung-up terminal) is not the end of the
    // script: report it rather than succeed.
    if (in.err != 0)
        return err_rpt(in.err, name);
    // Nor is a script cut off after a backslash-newline complete: the
    // dropped line fails with ENODATA, whose text ("No data available")
    // reads the same from glibc and musl.
    if (cutoff)
        return refuse(ENODATA, line);
    return result;
}

int docmdfile(const char *name)
{
    // The command line buffer, and the script read through a buffer of its
    // own.
    static char line[MURV_LINE_MAX];
    static scriptin in;

    if (run.debug)
        rline(STDERR_FILENO).text("processing cmd file: ").text(name).text("\n").put();
    int fd;
    bool interactive;
    int result = openin(name, &fd, &interactive);
    if (result != 0)
        return result;
    // Checked again on the open file itself: the name may have been replaced.
    result = scriptisreport(name, fd);
    openscript(&in, fd);
    // From a file or pipe a refused over-long line ends the script: the
    // rest of it is not read (from /dev/zero it would never end).
    in.stoplong = !interactive;

    while (result == 0 || interactive) {
        if (interactive) {
            // What the report holds first: it may be on standard output too.
            flushreport();
            rline(STDOUT_FILENO).text("\nmurv> ").put();
        }
        bool toolong, cutoff;
        if (!getcmdline(line, (int)sizeof line, &in, &toolong, &cutoff)) {
            result = ended(in, name, line, cutoff, result);
            break;
        }
        if (toolong) {
            // None of it runs: the line's start names it.
            result = refuse(E2BIG, line);
            continue;
        }
        char *p = line;
        while (isws(*p))
            p++;
        if (*p == '\0' || *p == '#')
            continue;
        result = docmdline(p);
        err_rpt(result, p);
        // A report that cannot be written ends a terminal session too:
        // there is nobody left to tell what the next line does.
        if (result != 0 && interactive && flushreport() != 0)
            break;
    }
    if (fd != STDIN_FILENO)
        close(fd);
    return result;
}
