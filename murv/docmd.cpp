// SPDX-License-Identifier: MIT
// The command dispatcher: one item name[.field][=value] to its command.
#include <errno.h>
#include <string.h>

#include "base/cold.h"
#include "base/words.h"
#include "murv/murv.h"
#include "qv5810io/qv5810io.h"
#include "scsubs/scsubs.h"

namespace {

struct keyword {
    // The length is the literal's, known when compiled.
    template <size_t N>
    constexpr keyword(const char (&w)[N], size_t fewest, int (*c)(const char *),
                      int (*fc)(const char *, const char *))
        : word(w), len(N - 1), shortest(fewest), cmd(c), fieldcmd(fc)
    {
    }
    const char *word;
    size_t len;
    size_t shortest;   // fewest characters that still select it
    int (*cmd)(const char *value);
    int (*fieldcmd)(const char *field, const char *value);   // takes a field
};

// Tested in this order; the first match wins.  No name matches two of
// them (only ethernet may be cut short, and no other keyword begins
// "ether"), so the order only sets how soon a word is found: the clock
// registers first, whose fields are 16 of the 20 items of a saved report
// (measured, 14 instructions less an item of the benchmark's script).
const keyword keywords[] = {
    {"clkset1", 7, nullptr, doclkset1}, {"clkset2", 7, nullptr, doclkset2},
    {"ethernet", 5, doether, nullptr},  {"usb", 3, dousb, nullptr},
    {"dma", 3, dodma, nullptr},         {"irda", 4, doirda, nullptr},
    {"uart", 4, douart, nullptr},       {"chipid", 6, dochipid, nullptr},
    {"write", 5, dowrite, nullptr},
};

const keyword *lookup(const char *name, size_t n)
{
    for (const keyword &k : keywords)
        if (n >= k.shortest && n <= k.len && wordeq(name, k.word, n))
            return &k;
    return nullptr;
}

// An item cut in place into its parts: the separators that follow the
// name and the field are NUL for the command's call.
struct parts {
    char *name;
    size_t n;      // the name's length: up to ".", "=" or the end
    char *field;   // after the "." that was cut; null without one
    char *value;   // after the "=", or the item's end
};

parts cut(char *item)
{
    parts c;
    char *p = item;
    while (isws(*p))
        p++;
    c.name = p;
    // Letters and '_' lie above '=', '.' and NUL, and pass with one test:
    // measured, 19 instructions less a script item on the board's core.
    while ((unsigned char)*p > '=' || (*p != '\0' && *p != '.' && *p != '='))
        p++;
    c.n = (size_t)(p - c.name);
    if (*p == '=')
        *p++ = '\0';
    c.field = nullptr;
    if (*p == '.') {
        *p = '\0';
        c.field = p + 1;
        char *q = c.field;
        while ((unsigned char)*q > '=' || (*q != '\0' && *q != '='))
            q++;
        if (*q == '=')
            *q++ = '\0';
        p = q;
    }
    c.value = p;
    return c;
}

// Writes the separators back.  "=" first, so that a field cut short by it
// ("usb.=on") reads whole again before the "." is considered.
void mend(const parts &c)
{
    if (*c.value != '\0')
        c.value[-1] = '=';
    if (c.field && *c.field != '\0')
        c.field[-1] = '.';
}

// The -d trace of an item, cut: out of line, so that the line it builds
// takes no registers or stack of the dispatcher, and cold beside it (it
// reads the item's parts).
MURV_COLD __attribute__((noinline)) void tracecmd(const char *item, const parts &c, const char *field)
{
    rline(STDERR_FILENO)
        .text("cmd:")
        .text(item)
        .text("  n=")
        .dec((int)c.n)
        .text("  p=")
        .text(c.name)
        .text("  p2=")
        .text(field)
        .text("  s=")
        .text(c.value)
        .text("\n")
        .put();
}

int call(const parts &c, const char *fieldtext)
{
    const keyword *k = lookup(c.name, c.n);
    if (!k) {
        wordhint(c.name);
        return ENOSYS;
    }
    if (k->fieldcmd)
        return k->fieldcmd(fieldtext, c.value);
    if (*fieldtext != '\0')
        return EINVAL;
    return k->cmd(c.value);
}

// A failed item's error line and hint: Thumb code, out of the item's way
// (measured, 128 B less of the board binary for 3 instructions more a
// script item).
MURV_COLD __attribute__((noinline)) int itemfailed(int rc, int werr, const char *item)
{
    // Only a writer returns EAGAIN, and every writer sets qv_lockerr (the
    // report's write and the mend take no lock).
    bool locked = rc == EAGAIN && qv_lockerr == EAGAIN;
    const char *named = item;
    if (rc == 0) {
        rc = werr;
        named = reportmissing(item);
    }
    // The command's hint, if it left one, follows this error line alone.
    rc = err_rpt(rc, named);
    if (locked)
        lockhint();
    else
        puthint();
    return rc;
}

}   // namespace

int docmd(char *item)
{
    markreport();   // the item's report begins
    parts c = cut(item);
    const char *fieldtext = c.field ? c.field : "";
    if (run.debug)
        tracecmd(item, c, fieldtext);

    nohint();
    int rc = call(c, fieldtext);
    mend(c);

    // A report that cannot take the item's lines fails the item: what
    // follows would run unreported.  The change the item made stays.  A
    // held report's failed write names the first item it left missing.
    int werr = endreport(rc != 0, item);
    if (rc == 0 && werr == 0)
        return 0;
    return itemfailed(rc, werr, item);
}
