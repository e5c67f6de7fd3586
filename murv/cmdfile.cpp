// SPDX-License-Identifier: MIT
// The command script reader: lines from a file or standard input, cut into
// items in place and handed to the dispatcher.
#include <errno.h>
#include <limits.h>
#include <stdio.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include "murv/murv.h"
#include "scsubs/scsubs.h"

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
        for (e = *start = p; *e != '\0' && !isws(*e); e++)
            if (*e == '\\' && e[1] != '\0')
                e++;
    }
    return e;
}

int docmdline(char *line)
{
    if (debug)
        rline(stderr).text("cmdline:").text(line).text(":\n").put();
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

int scriptisreport(const char *name, int fd)
{
    struct stat sst, rst;
    int got = fd >= 0 ? fstat(fd, &sst) : strcmp(name, "-") == 0 ? fstat(0, &sst) : stat(name, &sst);
    if (got != 0 || !S_ISREG(sst.st_mode) || fstat(fileno(fout), &rst) != 0 ||
        !S_ISREG(rst.st_mode) || sst.st_dev != rst.st_dev || sst.st_ino != rst.st_ino)
        return 0;
    static const char why[] = ": the script is also the report";
    static char context[PATH_MAX + sizeof why];
    size_t n = strnlen(name, PATH_MAX);
    memcpy(context, name, n);
    memcpy(context + n, why, sizeof why);
    return err_rpt(EINVAL, context);
}

int docmdfile(const char *name)
{
    // The one line buffer of the program.
    static char line[MURV_LINE_MAX];

    if (debug)
        rline(stderr).text("processing cmd file: ").text(name).text("\n").put();
    FILE *in;
    bool interactive = false;
    if (strcmp(name, "-") == 0) {
        in = stdin;
        interactive = isatty(fileno(stdin)) == 1;
        if (interactive)
            dowrite("");
    } else {
        in = fopen(name, "r");
        if (!in)
            return err_rpt(errno, name);
    }
    // Checked again on the stream itself: the name may have been replaced.
    int clash = scriptisreport(name, fileno(in));
    if (clash != 0) {
        if (in != stdin)
            fclose(in);
        return clash;
    }

    int result = 0;
    for (;;) {
        if (interactive) {
            fputs("\nmurv> ", stdout);
            fflush(stdout);
        }
        bool toolong;
        if (!getcmdline(line, (int)sizeof line, in, &toolong)) {
            // A read error (a directory, a hung-up terminal) is not the end
            // of the script: report it rather than succeed.
            if (ferror(in))
                result = err_rpt(errno ? errno : EIO, name);
            break;
        }
        char *p = line;
        while (isws(*p))
            p++;
        if (toolong) {
            // None of it runs: the line's start names it.
            char start[44];
            size_t n = strnlen(p, 40);
            while (n > 0 && isws(p[n - 1]))
                n--;
            memcpy(start, p, n);
            memcpy(start + n, "...", 4);
            result = err_rpt(E2BIG, start);
            if (!interactive)
                break;
            continue;
        }
        if (*p == '\0' || *p == '#')
            continue;
        result = docmdline(p);
        err_rpt(result, p);
        // A report that cannot be written ends a terminal session too:
        // there is nobody left to tell what the next line does.
        if (result != 0 && (!interactive || flushreport() != 0))
            break;
    }
    if (in != stdin)
        fclose(in);
    return result;
}
