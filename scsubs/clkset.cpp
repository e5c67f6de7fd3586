// SPDX-License-Identifier: MIT
// The clock register editors: clkset1 (PLL1 and the processor and bus
// clocks) and clkset2 (PLL2 and the USB host clock).
//
// Each register is loaded from the hardware at most once per run into a
// working value; commands edit the working value and print every field as a
// replayable command item.  The hardware is written only by the commit
// report, only when the working value differs from what the run knows the
// register to hold (the value read, then each value stored), and only over
// that value: a register another writer changed meanwhile is left as that
// writer left it.  Every store is read back: a register whose decoded
// fields do not hold what was stored fails the commit.
#include <errno.h>
#include <stdint.h>
#include <string.h>

#include "base/cold.h"
#include "base/report.h"
#include "base/words.h"
#include "qv5810io/qv5810io.h"
#include "scsubs/scsubs.h"

uint32_t clkset1, oldclkset1;
int c1set;
int c1x2ipd, c1x2fbd, c1x1fbd, c1ps, fclkd, hclkd, pclkd, nbyp1, smcrom;
int c1fo, hclk;
const int hdiv[8] = {1, 2, 4, 5, 6, 8, 16, 32};

uint32_t clkset2, oldclkset2;
int c2set;
int c2x2ipd, c2x2fbd, c2x1fbd, c2ps, nbyp2, pll2en, usbdiv;
int c2fo;

namespace {

// The 14.7456 MHz main oscillator, in whole kHz, feeds both PLLs.
const int kRefKHz = 14746;

// What a register's commit goes by: the editor's working value, the value
// read and the loaded flag (the named globals above), and what this run
// has stored.  The old value is the base of "unchanged": the value read,
// then the value each store left there (the value stored, or after a store
// that did not take, the value read back).
struct clkstate {
    uint32_t &work;
    uint32_t &old;
    int &set;
    // What this run last knew the register to hold: the value it read,
    // then what each store read back.  A commit stores only while the
    // register still holds it (another writer's change is never undone).
    // A run that only assigned whole values has read nothing its value
    // could be stale against.
    bool known;
    uint32_t held;
    // The fields the items of a check set, one bit each in table order (a
    // whole value sets them all): a check compares these and no others.
    unsigned asked;
    // The working value the decoded fields were last taken from.  They are
    // taken again only when the working value changed other than through
    // them (loaded, or assigned whole): measured, 40 instructions less a
    // clock item on the board's core, and 78 of status-all.
    bool decoded;
    uint32_t decodedval;
};

clkstate st1 = {clkset1, oldclkset1, c1set, false, 0, 0, false, 0};
clkstate st2 = {clkset2, oldclkset2, c2set, false, 0, 0, false, 0};

// The divider a field's comment line shows before the field's own line:
// none, 2^value, hdiv[value] or value + 1; or 2^value up to the largest
// value a command may set, and 1 above it, for codes the chip reserves
// and runs as 1.
enum shown { PLAIN, POW2, HDIV, PLUS1, POW2RSV };

struct clkfield {
    const char *name;
    int *var;
    unsigned lo;      // lowest bit
    unsigned width;   // bits
    int max;          // largest value a command may set
    rtext note;       // the comment line: its text before the divider,
    rtext tail;       // and after it (both empty for PLAIN)
    rtext item;       // the report line, a command item, before the value
    shown arg;
};

// Each line's head is held whole, register and field name together
// ("clkset1.pll1_ps=", "#\n# new clkset1=0x"), rather than put together from
// its parts as it is printed: measured, that saves 848 instructions of
// status-all on the board's core.

const clkfield c1fields[] = {
    {"pll1_x2ipd", &c1x2ipd, 0, 5, 31, {}, {}, "clkset1.pll1_x2ipd=", PLAIN},
    {"pll1_x2fdb2", &c1x2fbd, 5, 6, 63, {}, {}, "clkset1.pll1_x2fdb2=", PLAIN},
    {"pll1_x1fdb1", &c1x1fbd, 11, 5, 31, {}, {}, "clkset1.pll1_x1fdb1=", PLAIN},
    {"pll1_ps", &c1ps, 16, 2, 3, {}, {}, "clkset1.pll1_ps=", PLAIN},
    // Fclk divides by 1, 2, 4, 8 or 16.  Codes 5..7 are reserved, and the
    // chip divides by 1 for them (the divider table of the Linux EP93xx
    // clock code is {1, 2, 4, 8, 16, 1, 1, 1}): a command setting one is
    // refused, a register holding one is listed with its field line as a
    // comment, so that its report replays.
    {"fclkdiv", &fclkd, 25, 3, 4, "# Fclk = fout/", "\n", "clkset1.fclkdiv=", POW2RSV},
    {"hclkdiv", &hclkd, 20, 3, 7, "# Hclk = fout/", "\n", "clkset1.hclkdiv=", HDIV},
    {"pclkdiv", &pclkd, 18, 2, 3, "# Pclk = Hclk/", "\n", "clkset1.pclkdiv=", POW2},
    {"nbyp1", &nbyp1, 23, 1, 1, {}, {}, "clkset1.nbyp1=", PLAIN},
    {"smcrom", &smcrom, 24, 1, 1, {}, {}, "clkset1.smcrom=", PLAIN},
};

// usbdiv is four bits wide, but 15 is not a divider the USB host may be
// set to: a register holding it is shown, a command setting it refused.
const clkfield c2fields[] = {
    {"pll2_x2ipd", &c2x2ipd, 0, 5, 31, {}, {}, "clkset2.pll2_x2ipd=", PLAIN},
    {"pll2_x2fdb2", &c2x2fbd, 5, 6, 63, {}, {}, "clkset2.pll2_x2fdb2=", PLAIN},
    {"pll2_x1fdb1", &c2x1fbd, 11, 5, 31, {}, {}, "clkset2.pll2_x1fdb1=", PLAIN},
    {"pll2_ps", &c2ps, 16, 2, 3, {}, {}, "clkset2.pll2_ps=", PLAIN},
    {"nbyp2", &nbyp2, 19, 1, 1, {}, {}, "clkset2.nbyp2=", PLAIN},
    {"pll2_en", &pll2en, 18, 1, 1, {}, {}, "clkset2.pll2_en=", PLAIN},
    {"usbdiv", &usbdiv, 28, 4, 14, "# USBCLK = Fout/", " Hz\n", "clkset2.usbdiv=", PLUS1},
};

struct clkreg {
    const char *name;
    // The starts of the load line and of the commit report's first line,
    // unchanged and changed, up to the value.
    rtext load, same, changed;
    // The hints for a field that is not there and for write with a value.
    rtext nofield, novalue;
    const clkfield *fields;
    unsigned nfields;
    uint32_t (*get)(void);
    int (*put)(uint32_t value, uint32_t *now);
    int (*cmpput)(uint32_t expect, uint32_t value, uint32_t *now);
    clkstate *st;
    void (*freqs)(rline &out);
    // clkset2 loads before it looks at its arguments, so even a whole
    // value assignment keeps the hardware value as its comparison base.
    bool loadfirst;
};

// The reciprocals floor(2^32 / k) + 1 of the divisors 2 to 32.
struct reciprocals {
    uint32_t r[33];
    constexpr reciprocals() : r()
    {
        for (unsigned k = 2; k <= 32; k++)
            r[k] = (uint32_t)(UINT64_C(0x100000000) / k + 1u);
    }
};
constexpr reciprocals kRecip;

}   // namespace

// The core has no divide instruction, and libgcc's __divsi3 took 465
// instructions of status-all for its divisions: the high word of m times
// k's reciprocal is m / k, exactly while m times the reciprocal's excess
// (r * k - 2^32, at most k) stays below 2^32.  Measured, 472 instructions
// of status-all and 164 B of the board binary less.
uint32_t divsmall(uint32_t m, unsigned k)
{
    if (k == 1)
        return m;
    return (uint32_t)(((uint64_t)m * kRecip.r[k]) >> 32);
}

namespace {

uint32_t fieldmask(const clkfield &f) { return ((UINT32_C(1) << f.width) - 1u) << f.lo; }

// The bits murv decodes: a read-back is judged on these alone (the others
// may be bits the chip keeps to itself).
uint32_t decodedbits(const clkreg &r)
{
    uint32_t m = 0;
    for (unsigned i = 0; i < r.nfields; i++)
        m |= fieldmask(r.fields[i]);
    return m;
}

// PLL output: ref * (x1fdb1 + 1) * (x2fdb2 + 1) / ((x2ipd + 1) * 2^ps), the
// whole product (at most 30,199,808, so no overflow) shifted by ps and then
// divided by x2ipd + 1, which truncates as the one division would.
int pllout(int x2ipd, int x2fbd, int x1fbd, int ps)
{
    uint32_t n = (uint32_t)(kRefKHz * (x1fbd + 1) * (x2fbd + 1));
    return (int)divsmall(n >> ps, (unsigned)x2ipd + 1u);
}

// The Fclk divider as the chip runs it: 2^code, and 1 for the reserved
// codes 5..7.
int fclkshift(int code) { return code <= 4 ? code : 0; }

// The PLL output that feeds the dividers.  With its nbyp bit clear a PLL is
// bypassed and the dividers run straight from the oscillator; PLL2 with
// pll2_en clear is stopped and gives no clock at all.
void freqs1(rline &out)
{
    if (nbyp1) {
        c1fo = pllout(c1x2ipd, c1x2fbd, c1x1fbd, c1ps);
    } else {
        out.text("# pll1 bypassed (nbyp1=0): clocks from the 14746KHz oscillator\n");
        c1fo = kRefKHz;
    }
    // Never negative: the power-of-two dividers are shifts.
    int fclk = c1fo >> fclkshift(fclkd);
    hclk = (int)divsmall((uint32_t)c1fo, (unsigned)hdiv[hclkd]);
    int pclk = hclk >> pclkd;
    out.text("# pll1 Fout=")
        .dec(c1fo)
        .text("KHz   Fclk=")
        .dec(fclk)
        .text("KHz   (processor clock)\n#      Hclk=")
        .dec(hclk)
        .text("KHz   Pclk=")
        .dec(pclk)
        .text("KHz\n");
}

void freqs2(rline &out)
{
    if (!nbyp2) {
        out.text("# pll2 bypassed (nbyp2=0): clocks from the 14746KHz oscillator\n");
        c2fo = kRefKHz;
    } else if (!pll2en) {
        out.text("# pll2 disabled (pll2_en=0): no USB host clock\n");
        c2fo = 0;
    } else {
        c2fo = pllout(c2x2ipd, c2x2fbd, c2x1fbd, c2ps);
    }
    out.text("# pll2 Fout=")
        .dec(c2fo)
        .text("KHz   USBclk=")
        .dec((int)divsmall((uint32_t)c2fo, (unsigned)usbdiv + 1u))
        .text("KHz\n");
}

const clkreg reg1 = {
    .name = "clkset1",
    .load = "\n# clkset1=0x",
    .same = "#\n# clkset1=0x",
    .changed = "#\n# new clkset1=0x",
    .nofield = "clkset1 has no field ",
    .novalue = "clkset1.write takes no value",
    .fields = c1fields,
    .nfields = sizeof c1fields / sizeof c1fields[0],
    .get = syscon_get_clkset1,
    .put = syscon_store_clkset1,
    .cmpput = syscon_cmpset_clkset1,
    .st = &st1,
    .freqs = freqs1,
    .loadfirst = false,
};

const clkreg reg2 = {
    .name = "clkset2",
    .load = "\n# clkset2=0x",
    .same = "#\n# clkset2=0x",
    .changed = "#\n# new clkset2=0x",
    .nofield = "clkset2 has no field ",
    .novalue = "clkset2.write takes no value",
    .fields = c2fields,
    .nfields = sizeof c2fields / sizeof c2fields[0],
    .get = syscon_get_clkset2,
    .put = syscon_store_clkset2,
    .cmpput = syscon_cmpset_clkset2,
    .st = &st2,
    .freqs = freqs2,
    .loadfirst = true,
};

void initclk(const clkreg &r)
{
    clkstate &st = *r.st;
    if (!st.set) {
        st.work = st.old = st.held = r.get();
        st.known = true;
        st.set = 1;
        rline(fout).text(r.load).hex8(st.work).text("\n").put();
    }
    if (st.decoded && st.decodedval == st.work)
        return;
    // The value and the count in locals: a field's store could otherwise
    // change them, as far as the compiler knows, and they would be loaded
    // again for every field.
    const uint32_t work = st.work;
    const unsigned n = r.nfields;
    for (unsigned i = 0; i < n; i++) {
        const clkfield &f = r.fields[i];
        *f.var = (int)((work & fieldmask(f)) >> f.lo);
    }
    st.decoded = true;
    st.decodedval = st.work;
}

char *puttext(char *p, const char *s)
{
    size_t n = strlen(s);
    memcpy(p, s, n);
    return p + n;
}

char *puthex8(char *p, uint32_t v)
{
    for (int i = 28; i >= 0; i -= 4)
        *p++ = "0123456789abcdef"[(v >> i) & 15u];
    return p;
}

// The error lines of a commit that did not take: both values, so that the
// user can see what would have been undone, or what the register holds.
MURV_COLD void changedrpt(const clkreg &r, uint32_t was, uint32_t now)
{
    char context[96];
    char *p = puttext(context, r.name);
    p = puttext(p, " changed since it was read (0x");
    p = puthex8(p, was);
    p = puttext(p, ", now 0x");
    p = puthex8(p, now);
    p = puttext(p, "): not written");
    *p = '\0';
    err_rpt(EAGAIN, context);
}

MURV_COLD void readbackrpt(const clkreg &r, uint32_t now, uint32_t stored)
{
    char context[96];
    char *p = puttext(context, r.name);
    p = puttext(p, " reads 0x");
    p = puthex8(p, now);
    p = puttext(p, " after 0x");
    p = puthex8(p, stored);
    p = puttext(p, " was stored");
    *p = '\0';
    err_rpt(EIO, context);
}

// Returns 0; EAGAIN when the register was to be written and was not: its
// lock could not be had (nothing reported here: the caller names the item
// and the lock), or it changed since it was read (reported here); or EIO
// when the store was made but its fields did not take (reported here).
int writeclk(const clkreg &r, int write)
{
    clkstate &st = *r.st;
    if (!st.set)
        return 0;
    rline out(fout);
    bool moved = false, nottaken = false;
    uint32_t now = 0;
    int rc = 0;
    if (st.work == st.old) {
        // Also what this run stored last: no store, no lock.
        out.text(r.same).hex8(st.work).text(" and is unchanged\n");
    } else {
        out.text(r.changed).hex8(st.work).text("\n");
        if (write) {
            int got = st.known ? r.cmpput(st.held, st.work, &now) : r.put(st.work, &now);
            if (got != 0) {
                rc = EAGAIN;
                moved = qv_lockerr != EAGAIN;
                write = 0;
            } else {
                // The next compare-and-store expects what the register
                // now holds, undecoded bits the chip keeps included.
                st.known = true;
                st.held = now;
                if (((now ^ st.work) & decodedbits(r)) != 0) {
                    // Not taken: the run knows the register by the value
                    // read back, and a later commit compares with that.
                    st.old = now;
                    rc = EIO;
                    nottaken = true;
                    write = 0;
                } else {
                    st.old = st.work;
                }
            }
        }
        out.text(write ? "#  ....has been actioned.\n" : "#  ....has NOT been actioned.\n");
    }
    r.freqs(out);
    out.put();
    if (moved)
        changedrpt(r, st.held, now);
    if (nottaken)
        readbackrpt(r, now, st.work);
    return rc;
}

void printfield(rline &out, const clkfield &f)
{
    int v = *f.var;
    if (f.arg == POW2RSV && v > f.max) {
        // The code stays in the listing, but as a comment: a replay could
        // not set it.
        out.text(f.note).text("1 (").text(f.name).text("=").dec(v).text(
            " is reserved: the chip divides by 1)\n# ");
    } else if (f.arg != PLAIN) {
        int d = f.arg == POW2 || f.arg == POW2RSV ? 1 << v : f.arg == HDIV ? hdiv[v] : v + 1;
        out.text(f.note).dec(d).text(f.tail);
    }
    out.text(f.item).dec(v).text("\n");
}

int doclk(const clkreg &r, const char *field, const char *value)
{
    if (r.loadfirst)
        initclk(r);
    if (!field)
        field = "";
    if (!value)
        value = "";
    if (*field == '\0' && *value != '\0') {
        int whole;
        int rc = getint(value, &whole);
        if (rc != 0)
            return rc;
        r.st->work = (uint32_t)whole;
        r.st->set = 1;   // valid without a read: no load line, old value kept
        r.st->asked = (1u << r.nfields) - 1u;
    }
    initclk(r);
    rline out(fout);
    bool found = false;
    // Whether a field is named, and the count, in locals: each line put
    // into the report could otherwise change them, as far as the compiler
    // knows, and they would be loaded again for every field (measured, 24
    // instructions of status-all less, for 64 B more).
    const bool named = *field != '\0';
    const unsigned nfields = r.nfields;
    for (unsigned i = 0; i < nfields; i++) {
        const clkfield &f = r.fields[i];
        if (named && !nameeq(field, f.name))
            continue;
        if (named && *value != '\0') {
            int n;
            if (getint(value, &n) != 0 || n < 0 || n > f.max) {
                // The field's name is its report line's start, "=" left off.
                hintrange(f.item.s, f.item.n - 1, 0, f.max);
                return EINVAL;
            }
            *f.var = n;
            r.st->work = (r.st->work & ~fieldmask(f)) | ((uint32_t)n << f.lo);
            r.st->asked |= 1u << i;
            r.st->decodedval = r.st->work;
        }
        printfield(out, f);
        if (named) {
            found = true;
            break;   // field names are unique
        }
    }
    out.put();
    // A misspelt field, or write given a value, would change nothing: it is
    // refused, so that a typo in a clock script does not pass for success.
    if (*field != '\0' && !found) {
        if (!nameeq(field, "write")) {
            hint(r.nofield.s, r.nofield.n, field, strlen(field));
            return EINVAL;
        }
        if (*value != '\0') {
            hint(r.novalue, {});
            return EINVAL;
        }
        // A check compares the working value at the end instead.
        if (check)
            return 0;
        return writeclk(r, 1);
    }
    if (*field == '\0')
        writeclk(r, 0);   // never writes, never fails
    return 0;
}

int fieldof(const clkfield &f, uint32_t v) { return (int)((v & fieldmask(f)) >> f.lo); }

// The frequencies a value gives, as freqs1 and freqs2 print them for the
// working value, on one line: kHz of the PLL output and what it feeds.
// Cold, but ARM code: its divisions need the long multiply that Thumb-1
// lacks (see base/cold.h).
__attribute__((cold)) void givesline(rline &out, const clkreg &r, uint32_t v)
{
    const clkfield *f = r.fields;
    int pll = pllout(fieldof(f[0], v), fieldof(f[1], v), fieldof(f[2], v), fieldof(f[3], v));
    if (r.st == &st1) {
        int fo = fieldof(f[7], v) ? pll : kRefKHz;
        int hc = (int)divsmall((uint32_t)fo, (unsigned)hdiv[fieldof(f[5], v)]);
        out.text("pll1 Fout=")
            .dec(fo)
            .text("KHz Fclk=")
            .dec(fo >> fclkshift(fieldof(f[4], v)))
            .text("KHz Hclk=")
            .dec(hc)
            .text("KHz Pclk=")
            .dec(hc >> fieldof(f[6], v))
            .text("KHz");
    } else {
        int fo = !fieldof(f[4], v) ? kRefKHz : !fieldof(f[5], v) ? 0 : pll;
        out.text("pll2 Fout=")
            .dec(fo)
            .text("KHz USBclk=")
            .dec((int)divsmall((uint32_t)fo, (unsigned)fieldof(f[6], v) + 1u))
            .text("KHz");
    }
}

// A check of one register: each field the items set, against what the
// board holds now.  Each difference is listed as a comment with the board's
// value and the field item that sets it; a field value no item may set (a
// reserved code of a whole value) makes the register's fix a whole value,
// the board's own with the fields asked for put in, so that bits no field
// decodes stay as they are.  clkset2 is written only by its commit item.
// Cold, as the check's other pieces are: the end of a check runs once, and
// built for size they are 264 bytes less of the glibc ARM binary's text.
MURV_COLD void checkclk(const clkreg &r, rline &out, int *asked, int *differ)
{
    const clkstate &st = *r.st;
    if (!st.set || st.asked == 0)
        return;
    uint32_t board = r.get();
    uint32_t fix = board;
    int n = 0;
    bool whole = false;
    for (unsigned i = 0; i < r.nfields; i++) {
        const clkfield &f = r.fields[i];
        if (!(st.asked & (1u << i)))
            continue;
        ++*asked;
        int want = fieldof(f, st.work);
        if (fieldof(f, board) == want)
            continue;
        n++;
        whole = whole || want > f.max;
        fix = (fix & ~fieldmask(f)) | (st.work & fieldmask(f));
    }
    if (n == 0)
        return;
    *differ += n;
    for (unsigned i = 0; i < r.nfields; i++) {
        const clkfield &f = r.fields[i];
        int want = fieldof(f, st.work);
        if (!(st.asked & (1u << i)) || fieldof(f, board) == want)
            continue;
        // The item's head without its "=" names the field.
        out.text("# ")
            .bytes(f.item.s, f.item.n - 1)
            .text(": the board holds ")
            .dec(fieldof(f, board))
            .text("\n");
        if (!whole)
            out.text(f.item).dec(want).text("\n");
    }
    if (whole)
        out.text(r.name).text("=0x").hex8(fix).text("\n");
    out.text("# ").text(r.name).text(" gives ");
    givesline(out, r, fix);
    out.text("\n#   (the board: ");
    givesline(out, r, board);
    out.text(")\n");
    if (r.st == &st2)
        out.text("clkset2.write\n");
}

}   // namespace

void checkclkset1(rline &out, int *asked, int *differ) { checkclk(reg1, out, asked, differ); }
void checkclkset2(rline &out, int *asked, int *differ) { checkclk(reg2, out, asked, differ); }

void initclkset1(void) { initclk(reg1); }
int writeclkset1(int write) { return writeclk(reg1, write); }
int doclkset1(const char *field, const char *value) { return doclk(reg1, field, value); }

void initclkset2(void) { initclk(reg2); }
int writeclkset2(int write) { return writeclk(reg2, write); }
int doclkset2(const char *field, const char *value) { return doclk(reg2, field, value); }

// End-of-run commit: clkset1 only, written only when writing is enabled.
// A dry run leaves an edited value that no clkset1.write stored unwritten.
// Returns what the commit returns.
int syscon_exit(void)
{
    int rc = writeclkset1(dummy == 0);
    if (dummy && c1set && clkset1 != oldclkset1)
        unwritten = 1;
    return rc;
}

int clkset2unwritten(uint32_t *holds, uint32_t *edits)
{
    if (!c2set || clkset2 == oldclkset2)
        return 0;
    *holds = oldclkset2;
    *edits = clkset2;
    return 1;
}

// Both editors as at program start: nothing read, nothing edited.
void clkset_reset(void)
{
    clkset1 = oldclkset1 = 0;
    c1set = 0;
    c1x2ipd = c1x2fbd = c1x1fbd = c1ps = fclkd = hclkd = pclkd = nbyp1 = smcrom = 0;
    c1fo = hclk = 0;
    clkset2 = oldclkset2 = 0;
    c2set = 0;
    c2x2ipd = c2x2fbd = c2x1fbd = c2ps = nbyp2 = pll2en = usbdiv = 0;
    c2fo = 0;
    st1.known = st2.known = false;
    st1.held = st2.held = 0;
    qv_dropstores = 0;
    st1.asked = st2.asked = 0;
    st1.decoded = st2.decoded = false;
    st1.decodedval = st2.decodedval = 0;
}
