// SPDX-License-Identifier: MIT
// The command dispatcher: one item name[.field][=value] to its command.
#include <errno.h>
#include <string.h>

#include "base/words.h"
#include "murv/murv.h"
#include "qv5810io/qv5810io.h"
#include "scsubs/scsubs.h"

namespace {

struct keyword {
    const char *word;
    size_t len;
    size_t shortest;   // fewest characters that still select it
    int (*cmd)(const char *value);
    int (*fieldcmd)(const char *field, const char *value);   // takes a field
};

// Tested in this order; the first match wins.
const keyword keywords[] = {
    {"ethernet", 8, 5, doether, nullptr},  {"usb", 3, 3, dousb, nullptr},
    {"dma", 3, 3, dodma, nullptr},         {"irda", 4, 4, doirda, nullptr},
    {"uart", 4, 4, douart, nullptr},       {"chipid", 6, 6, dochipid, nullptr},
    {"clkset1", 7, 7, nullptr, doclkset1}, {"clkset2", 7, 7, nullptr, doclkset2},
    {"write", 5, 5, dowrite, nullptr},
};

const keyword *lookup(const char *name, size_t n)
{
    for (const keyword &k : keywords)
        if (n >= k.shortest && n <= k.len && wordeq(name, k.word, n))
            return &k;
    return nullptr;
}

}   // namespace

int docmd(char *item)
{
    char *p = item;
    while (isws(*p))
        p++;
    char *name = p;
    while (*p != '\0' && *p != '.' && *p != '=')
        p++;
    size_t n = (size_t)(p - name);

    // Cut in place: separators become NUL for the call and are written
    // back afterwards.
    char *cur = p;
    if (*cur == '=')
        *cur++ = '\0';
    char *field = nullptr;   // points into the item when a "." was cut
    if (*cur == '.') {
        *cur = '\0';
        field = cur + 1;
        char *q = field;
        while (*q != '\0' && *q != '=')
            q++;
        if (*q == '=')
            *q++ = '\0';
        cur = q;
    }
    char *value = cur;
    const char *fieldtext = field ? field : "";

    if (debug)
        rline(STDERR_FILENO)
            .text("cmd:")
            .text(item)
            .text("  n=")
            .dec((int)n)
            .text("  p=")
            .text(name)
            .text("  p2=")
            .text(fieldtext)
            .text("  s=")
            .text(value)
            .text("\n")
            .put();

    int rc;
    nohint();
    const keyword *k = lookup(name, n);
    if (!k)
        rc = ENOSYS;
    else if (k->fieldcmd)
        rc = k->fieldcmd(fieldtext, value);
    else if (*fieldtext != '\0')
        rc = EINVAL;
    else
        rc = k->cmd(value);
    // Only a writer returns EAGAIN, and every writer sets qv_lockerr.
    bool locked = rc == EAGAIN && qv_lockerr == EAGAIN;

    // "=" first, so that a field cut short by it ("usb.=on") reads whole
    // again before the "." is considered.
    if (*value != '\0')
        value[-1] = '=';
    if (field && *field != '\0')
        field[-1] = '.';

    // A report that cannot take the item's lines fails the item: what
    // follows would run unreported.  The change the item made stays.
    int werr = flushreport();
    if (rc == 0)
        rc = werr;
    // The command's hint, if it left one, follows this error line alone.
    rc = err_rpt(rc, item);
    if (locked)
        lockhint();
    else if (rc != 0)
        puthint();
    return rc;
}

// Cold: an error path, built for size (with the other two such hint and
// error printers, 284 bytes less of the board binary).
__attribute__((cold)) void lockhint(void)
{
    rline(STDERR_FILENO)
        .tag()
        .text("another program holds the lock on /dev/mem: nothing was written\n")
        .put();
}

int doargs(char **items, int count)
{
    // Each item's report is flushed by docmd.
    for (int i = 0; i < count; i++) {
        int rc = docmd(items[i]);
        if (rc != 0)
            return rc;
    }
    return 0;
}
