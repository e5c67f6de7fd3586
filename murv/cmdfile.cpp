// SPDX-License-Identifier: MIT
// The command script reader: lines from a file or standard input, cut into
// items in place and handed to the dispatcher.
#include <errno.h>
#include <string.h>
#include <unistd.h>

#include "base/cold.h"
#include "base/lines.h"
#include "base/words.h"
#include "murv/murv.h"
#include "scsubs/scsubs.h"

// A quoted or parenthesised item, rare in a script: Thumb code, out of
// the tokenizer's way (measured, 192 B less of the board binary, the
// count of a plain item unchanged).
MURV_COLD __attribute__((noinline)) static char *quotedend(char *p, char **start)
{
    char *e;
    if (*p != '(') {
        char q = *p;
        for (e = *start = p + 1; *e != '\0' && *e != q; e++)
            if (*e == '\\' && e[1] != '\0')
                e++;
    } else {
        int level = 1;
        for (e = *start = p + 1; *e != '\0'; e++) {
            if (*e == '\\' && e[1] != '\0')
                e++;
            else if (*e == '(')
                level++;
            else if (*e == ')' && --level == 0)
                break;
        }
    }
    return e;
}

// Where the item starting at p ends: a closing quote, the matching ")",
// white space, or the line's end.  A backslash protects the next character.
static char *itemend(char *p, char **start)
{
    char *e;
    if (*p == '\'' || *p == '"' || *p == '(') {
        e = quotedend(p, start);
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
// takes no registers or stack of the tokenizer, and cold beside it (a -d
// run is a debugging run).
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

// The script's command lines, read and run one at a time until one fails
// (from a terminal, until the input ends): result, or the failure.  After
// a failing line's error lines, a hint names the script and the line.
__attribute__((noinline)) static int runlines(scriptin &in, const char *name, bool interactive,
                                              int result)
{
    // The command line buffer.
    static char line[MURV_LINE_MAX];
    const int promptfd = interactive ? promptto() : -1;
    while (result == 0 || interactive) {
        if (promptfd >= 0) {
            // What the report holds first: it may be on the same terminal.
            flushreport();
            rline(promptfd).text("\nmurv> ").put();
        }
        unsigned start = in.nlines + 1;   // the line the command line starts on
        unsigned flags;
        bool cutoff;
        if (!getcmdline(line, (int)sizeof line, &in, &flags, &cutoff))
            return scriptend(in, name, line, cutoff, start, result);
        if (flags) {
            // Too long, or a NUL byte: refused, run after a note, or (in
            // a check, padding before any item) read to the script's end.
            int rc = flaggedline(in, name, line, flags, start);
            if (rc > 0)
                result = rc;
            if (rc != 0)
                continue;
        }
        char *p = line;
        while (isws(*p))
            p++;
        if (*p == '\0' || *p == '#')
            continue;
        result = docmdline(p);
        if (result == 0)
            continue;
        err_rpt(result, p);
        linehint(name, start);
        // A report that cannot be written ends a terminal session too:
        // there is nobody left to tell what the next line does.
        if (interactive && flushreport() != 0)
            break;
    }
    return result;
}

// Once a script: its opening, checks and close as Thumb code, the loop over
// its lines ARM code of its own (measured, 232 B less of the board binary
// for 2 instructions more a script item).
MURV_COLD int docmdfile(const char *name)
{
    // The script, read through a buffer of its own.
    static scriptin in;

    if (run.debug)
        rline(STDERR_FILENO).text("processing cmd file: ").text(name).text("\n").put();
    int fd;
    bool interactive;
    int result = openscriptfile(name, &fd, &interactive);
    if (result != 0)
        return result;
    // Checked again on the open file itself: the name may have been replaced.
    result = scriptisreport(name, fd);
    openscript(&in, fd);
    holdreport(fd);
    // From a file or pipe a refused over-long line ends the script: the
    // rest of it is not read (from /dev/zero it would never end).
    in.stoplong = !interactive;
    result = runlines(in, name, interactive, result);
    holdreport(-1);
    if (fd != STDIN_FILENO)
        close(fd);
    return result;
}
