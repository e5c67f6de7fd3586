// SPDX-License-Identifier: MIT
// The command script reader: lines from a file or standard input, cut into
// items in place and handed to the dispatcher.
#include <errno.h>
#include <stdio.h>
#include <string.h>
#include <unistd.h>

#include "murv/murv.h"
#include "scsubs/scsubs.h"

char *getcmdline(char *buf, int size, FILE *in)
{
    char *w = buf;
    int room = size;
    for (;;) {
        if (!fgets(w, room, in))
            return nullptr;   // also drops a continued line cut by end of input
        size_t len = strlen(w);
        if (len == 0 || w[len - 1] != '\n')
            return buf;       // last line without newline, or no room left
        w[--len] = '\0';
        if (len == 0 || w[len - 1] != '\\')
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

    int result = 0;
    for (;;) {
        if (interactive) {
            fputs("\nmurv> ", stdout);
            fflush(stdout);
        }
        if (!getcmdline(line, (int)sizeof line, in)) {
            // A read error (a directory, a hung-up terminal) is not the end
            // of the script: report it rather than succeed.
            if (ferror(in))
                result = err_rpt(errno ? errno : EIO, name);
            break;
        }
        char *p = line;
        while (isws(*p))
            p++;
        if (*p == '\0' || *p == '#')
            continue;
        result = docmdline(p);
        err_rpt(result, p);
        if (result != 0 && !interactive)
            break;
    }
    if (in != stdin)
        fclose(in);
    return result;
}
