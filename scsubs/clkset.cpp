// SPDX-License-Identifier: MIT
// The clock register editors: clkset1 (PLL1 and the processor and bus
// clocks) and clkset2 (PLL2 and the USB host clock).
//
// A register is described once, as data: its field table and its few
// differences (clkregs below).  What the run knows of it is one clkstate.
// What a value means, its fields and its frequencies, is a pure function of
// the value, shared by the listing, the commit report and the check.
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
#include "base/errline.h"
#include "base/report.h"
#include "base/runset.h"
#include "base/words.h"
#include "qv5810io/qv5810io.h"
#include "qv5810io/testhook.h"
#include "scsubs/scsubs.h"

namespace {

// The 14.7456 MHz main oscillator, in whole kHz, feeds both PLLs.
const int kRefKHz = 14746;

// What the run knows of one register.
struct clkstate {
    uint32_t work;   // the working value the items edit
    // The base of "unchanged": the value read, then the value each store
    // left there (the value stored, or after a store that did not take,
    // the value read back).
    uint32_t baseline;
    int set;   // the working value is valid: read, or assigned whole
    // Whether readback holds what the register held when the run last
    // touched it: the whole register, bits no field decodes included, as
    // read, then as each store read back.  A commit stores only while the
    // register still holds it (another writer's change is never undone).
    // A run that only assigned whole values has read nothing its value
    // could be stale against.
    bool known;
    uint32_t readback;
    // The fields the items of a check set, one bit each in table order (a
    // whole value sets them all): a check compares these and no others.
    unsigned asked;
};

clkstate st1, st2;

}   // namespace

// The names the unit tests and the fuzz targets know the state by (the
// editors themselves go through st1 and st2).
uint32_t &clkset1 = st1.work, &oldclkset1 = st1.baseline;
int &c1set = st1.set;
uint32_t &clkset2 = st2.work, &oldclkset2 = st2.baseline;
int &c2set = st2.set;

namespace {

// What the core needs of its clocks (see cannotrun), said in the hint of
// a value refused for it and in the comment after such a value's clocks.
constexpr rtext corerule = ": the ARM920T needs Fclk at least Hclk";

// Hclk divides by these, by the hclkdiv code.
const int hdiv[8] = {1, 2, 4, 5, 6, 8, 16, 32};

// The divider a field's comment line shows before the field's own line:
// none, 2^value, hdiv[value] or value + 1; or 2^value up to the largest
// value a command may set, and 1 above it, for codes the chip reserves
// and runs as 1.
enum shown { PLAIN, POW2, HDIV, PLUS1, POW2RSV };

struct clkfield {
    const char *name;
    unsigned lo;      // lowest bit
    unsigned width;   // bits
    int max;          // largest value a command may set
    rtext note;       // the comment line: its text before the divider,
    rtext tail;       // and after it (both empty for PLAIN)
    rtext item;       // the report line, a command item, before the value
    shown arg;
    // For a value above max, which a register may hold but no item may
    // set: what the chip does with it, closing the comment line that its
    // field line then follows as a comment itself, so that a report of any
    // board replays (the field stays as the target board holds it).
    rtext over;
};

// Each line's head is held whole, register and field name together
// ("clkset1.pll1_ps=", "#\n# new clkset1=0x"), rather than put together from
// its parts as it is printed: measured, that saves 848 instructions of
// status-all on the board's core.

// The rows of the tables by name: the PLL's four fields lead both.
enum { X2IPD, X2FBD, X1FBD, PS };
enum { FCLKDIV = PS + 1, HCLKDIV, PCLKDIV, NBYP1, SMCROM, C1FIELDS };
enum { NBYP2 = PS + 1, PLL2EN, USBDIV, C2FIELDS };

constexpr clkfield c1fields[C1FIELDS] = {
    {"pll1_x2ipd", 0, 5, 31, {}, {}, "clkset1.pll1_x2ipd=", PLAIN, {}},
    {"pll1_x2fdb2", 5, 6, 63, {}, {}, "clkset1.pll1_x2fdb2=", PLAIN, {}},
    {"pll1_x1fdb1", 11, 5, 31, {}, {}, "clkset1.pll1_x1fdb1=", PLAIN, {}},
    {"pll1_ps", 16, 2, 3, {}, {}, "clkset1.pll1_ps=", PLAIN, {}},
    // Fclk divides by 1, 2, 4, 8 or 16.  Codes 5..7 are reserved, and the
    // chip divides by 1 for them (the divider table of the Linux EP93xx
    // clock code is {1, 2, 4, 8, 16, 1, 1, 1}): a command setting one is
    // refused, a register holding one is listed with its field line as a
    // comment, so that its report replays.
    {"fclkdiv", 25, 3, 4, "# Fclk = fout/", "\n", "clkset1.fclkdiv=", POW2RSV,
     " is reserved: the chip divides by 1)\n# "},
    {"hclkdiv", 20, 3, 7, "# Hclk = fout/", "\n", "clkset1.hclkdiv=", HDIV, {}},
    {"pclkdiv", 18, 2, 3, "# Pclk = Hclk/", "\n", "clkset1.pclkdiv=", POW2, {}},
    {"nbyp1", 23, 1, 1, {}, {}, "clkset1.nbyp1=", PLAIN, {}},
    {"smcrom", 24, 1, 1, {}, {}, "clkset1.smcrom=", PLAIN, {}},
};

// usbdiv is four bits wide, but 15 is not a divider the USB host may be
// set to: a command setting it is refused, a register holding it (the chip
// then divides by 16) is listed with its field line as a comment.
constexpr clkfield c2fields[C2FIELDS] = {
    {"pll2_x2ipd", 0, 5, 31, {}, {}, "clkset2.pll2_x2ipd=", PLAIN, {}},
    {"pll2_x2fdb2", 5, 6, 63, {}, {}, "clkset2.pll2_x2fdb2=", PLAIN, {}},
    {"pll2_x1fdb1", 11, 5, 31, {}, {}, "clkset2.pll2_x1fdb1=", PLAIN, {}},
    {"pll2_ps", 16, 2, 3, {}, {}, "clkset2.pll2_ps=", PLAIN, {}},
    {"nbyp2", 19, 1, 1, {}, {}, "clkset2.nbyp2=", PLAIN, {}},
    {"pll2_en", 18, 1, 1, {}, {}, "clkset2.pll2_en=", PLAIN, {}},
    {"usbdiv", 28, 4, 14, "# USBCLK = Fout/", " Hz\n", "clkset2.usbdiv=", PLUS1,
     ": the chip divides by 16; an item may set 0 to 14)\n# "},
};

// The row names above, held against the tables when compiled.
constexpr bool isnamed(const clkfield &f, const char *name)
{
    const char *s = f.name;
    while (*s != '\0' && *s == *name)
        s++, name++;
    return *s == *name;
}
static_assert(isnamed(c1fields[X2IPD], "pll1_x2ipd") && isnamed(c1fields[PS], "pll1_ps") &&
                  isnamed(c1fields[FCLKDIV], "fclkdiv") && isnamed(c1fields[HCLKDIV], "hclkdiv") &&
                  isnamed(c1fields[PCLKDIV], "pclkdiv") && isnamed(c1fields[NBYP1], "nbyp1"),
              "clkset1's rows out of order");
static_assert(isnamed(c2fields[X2FBD], "pll2_x2fdb2") && isnamed(c2fields[X1FBD], "pll2_x1fdb1") &&
                  isnamed(c2fields[NBYP2], "nbyp2") && isnamed(c2fields[PLL2EN], "pll2_en") &&
                  isnamed(c2fields[USBDIV], "usbdiv"),
              "clkset2's rows out of order");

constexpr uint32_t fieldmask(const clkfield &f) { return ((UINT32_C(1) << f.width) - 1u) << f.lo; }

// A field of a value.
constexpr int fieldof(const clkfield &f, uint32_t v) { return (int)((v & fieldmask(f)) >> f.lo); }

struct clkreg {
    const char *name;
    // The starts of the load line and of the commit report's first line,
    // unchanged and changed, up to the value.
    rtext load, same, changed;
    // The hint for a field that is not there (write with a value is told
    // by the name and one text for both registers: measured, 32 B less of
    // the board binary, 56 B of the glibc build's code and relocated data).
    rtext nofield;
    const clkfield *fields;
    unsigned nfields;
    uint32_t (*get)(void);
    int (*put)(uint32_t value, uint32_t *now);
    int (*cmpput)(uint32_t expect, uint32_t value, uint32_t *now);
    clkstate *st;
    // The frequency lines of the listing and the commit report.
    void (*freqs)(rline &out, uint32_t value);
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

// PLL output of a value's four PLL fields: ref * (x1fdb1 + 1) * (x2fdb2 +
// 1) / ((x2ipd + 1) * 2^ps), the whole product (at most 30,199,808, so no
// overflow) shifted by ps and then divided by x2ipd + 1, which truncates as
// the one division would.
int pllout(const clkfield *f, uint32_t v)
{
    uint32_t n = (uint32_t)(kRefKHz * (fieldof(f[X1FBD], v) + 1) * (fieldof(f[X2FBD], v) + 1));
    return (int)divsmall(n >> fieldof(f[PS], v), (unsigned)fieldof(f[X2IPD], v) + 1u);
}

// The Fclk divider as the chip runs it: 2^code, and 1 for the reserved
// codes 5..7.
int fclkshift(int code) { return code <= 4 ? code : 0; }

}   // namespace

// With its nbyp bit clear a PLL is bypassed and the dividers run straight
// from the oscillator; PLL2 with pll2_en clear is stopped and gives no
// clock at all.  The power-of-two dividers are shifts: never negative.
clk1freqs clkset1freqs(uint32_t v)
{
    const clkfield *f = c1fields;
    clk1freqs c;
    c.fout = fieldof(f[NBYP1], v) ? pllout(f, v) : kRefKHz;
    c.fclk = c.fout >> fclkshift(fieldof(f[FCLKDIV], v));
    c.hclk = (int)divsmall((uint32_t)c.fout, (unsigned)hdiv[fieldof(f[HCLKDIV], v)]);
    c.pclk = c.hclk >> fieldof(f[PCLKDIV], v);
    return c;
}

// Out of line, as clkset1freqs is: list2, its one hot caller, runs once a
// status (measured, 64 B less of the board binary for 14 instructions of
// status-all more).
__attribute__((noinline)) clk2freqs clkset2freqs(uint32_t v)
{
    const clkfield *f = c2fields;
    clk2freqs c;
    c.fout = !fieldof(f[NBYP2], v) ? kRefKHz : !fieldof(f[PLL2EN], v) ? 0 : pllout(f, v);
    c.usbclk = (int)divsmall((uint32_t)c.fout, (unsigned)fieldof(f[USBDIV], v) + 1u);
    return c;
}

namespace {

void list1(rline &out, uint32_t v)
{
    if (!fieldof(c1fields[NBYP1], v))
        out.text("# pll1 bypassed (nbyp1=0): clocks from the 14746KHz oscillator\n");
    const clk1freqs c = clkset1freqs(v);
    out.text("# pll1 Fout=")
        .dec(c.fout)
        .text("KHz   Fclk=")
        .dec(c.fclk)
        // Line by line: a text of more than 24 characters goes through
        // memcpy (measured, 35 instructions of status-all less on the
        // board's core).
        .text("KHz   (processor clock)\n")
        .text("#      Hclk=")
        .dec(c.hclk)
        .text("KHz   Pclk=")
        .dec(c.pclk)
        .text("KHz\n");
    // After the clocks of a value that runs Hclk above Fclk: a comment, so
    // that the report still replays (a replay with -w then fails at the
    // store: see cannotrun).  In line: 16 B less of the board binary than
    // out of it.
    if (c.hclk > c.fclk)
        out.text("# Hclk above Fclk").text(corerule).text("; -w refuses to store it\n");
}

void list2(rline &out, uint32_t v)
{
    if (!fieldof(c2fields[NBYP2], v))
        out.text("# pll2 bypassed (nbyp2=0): clocks from the 14746KHz oscillator\n");
    else if (!fieldof(c2fields[PLL2EN], v))
        out.text("# pll2 disabled (pll2_en=0): no USB host clock\n");
    const clk2freqs c = clkset2freqs(v);
    out.text("# pll2 Fout=").dec(c.fout).text("KHz   USBclk=").dec(c.usbclk).text("KHz\n");
}

const clkreg reg1 = {
    .name = "clkset1",
    .load = "\n# clkset1=0x",
    .same = "#\n# clkset1=0x",
    .changed = "#\n# new clkset1=0x",
    .nofield = "clkset1 has no field ",
    .fields = c1fields,
    .nfields = C1FIELDS,
    .get = syscon_get_clkset1,
    .put = syscon_store_clkset1,
    .cmpput = syscon_cmpset_clkset1,
    .st = &st1,
    .freqs = list1,
    .loadfirst = false,
};

const clkreg reg2 = {
    .name = "clkset2",
    .load = "\n# clkset2=0x",
    .same = "#\n# clkset2=0x",
    .changed = "#\n# new clkset2=0x",
    .nofield = "clkset2 has no field ",
    .fields = c2fields,
    .nfields = C2FIELDS,
    .get = syscon_get_clkset2,
    .put = syscon_store_clkset2,
    .cmpput = syscon_cmpset_clkset2,
    .st = &st2,
    .freqs = list2,
    .loadfirst = true,
};

// The bits murv decodes: a read-back is judged on these alone (the others
// may be bits the chip keeps to itself).
uint32_t decodedbits(const clkreg &r)
{
    uint32_t m = 0;
    for (unsigned i = 0; i < r.nfields; i++)
        m |= fieldmask(r.fields[i]);
    return m;
}

// The first use of a register in a run reads it and prints the load line.
void initclk(const clkreg &r)
{
    clkstate &st = *r.st;
    if (st.set)
        return;
    st.work = st.baseline = st.readback = r.get();
    st.known = true;
    st.set = 1;
    rline(fout).text(r.load).hex8(st.work).text("\n").put();
}

char *puttext(char *p, const char *s)
{
    size_t n = strlen(s);
    memcpy(p, s, n);
    return p + n;
}

// The error lines of a commit that did not take: both values, so that the
// user can see what would have been undone, or what the register holds.
MURV_COLD void changedrpt(const clkreg &r, uint32_t was, uint32_t now)
{
    char context[96];
    char *p = puttext(context, r.name);
    p = puttext(p, " changed since it was read (0x");
    p = hex8at(p, was);
    p = puttext(p, ", now 0x");
    p = hex8at(p, now);
    p = puttext(p, "): not written");
    *p = '\0';
    err_rpt(EAGAIN, context);
}

MURV_COLD void readbackrpt(const clkreg &r, uint32_t now, uint32_t stored)
{
    char context[96];
    char *p = puttext(context, r.name);
    p = puttext(p, " reads 0x");
    p = hex8at(p, now);
    p = puttext(p, " after 0x");
    p = hex8at(p, stored);
    p = puttext(p, " was stored");
    *p = '\0';
    err_rpt(EIO, context);
}

// What a store of the working value came to: made and taken; refused by
// the lock; not made, the register changed since it was read; made and
// not taken; not made, a value the core cannot run.
enum stored { TAKEN, REFUSED, MOVED, NOTTAKEN, CANNOTRUN };

// The hint of a clkset1 value the core cannot run, kept until the error
// line it follows: the text with the value and both clocks in it lives
// here, as a hint's texts are not copied.
char runhint[80];

// A clock in kHz, below 2^27 as divsmall needs (the core has no divide
// instruction, and a division here would link libgcc's in for this one
// cold line).  Cold but ARM code, unlike the other cold functions here:
// built as Thumb, it changed GCC 12's code for doclk's field name loop (its
// loads lost their address write-back: measured, 52 instructions more a
// clkset1.pll1_ps item on the board's core).
__attribute__((cold, noinline)) char *putkhz(char *p, int v)
{
    char d[8];
    int n = 0;
    uint32_t m = (uint32_t)v;
    do {
        uint32_t q = divsmall(m, 10);
        d[n++] = (char)('0' + (m - 10u * q));
        m = q;
    } while (m != 0);
    while (n > 0)
        *p++ = d[--n];
    return p;
}

// The ARM920T's clocking modes ask that Fclk be an integer multiple of the
// bus clock in synchronous mode and above it in asynchronous mode (the one
// the EP930x boot loaders set); on the EP930x the bus clock is Hclk.  A
// value that would run Hclk above Fclk hangs the core, and is never stored:
// true for one, with its hint left.  Equal clocks run (the board's reset
// value has them); the rest of the rule (a whole ratio in synchronous mode)
// is the user's.  The clocks are those the listing shows, a bypassed PLL
// and a reserved Fclk code included.
MURV_COLD bool cannotrun(const clkreg &r, uint32_t v)
{
    if (r.st != &st1)
        return false;
    const clk1freqs c = clkset1freqs(v);
    if (c.hclk <= c.fclk)
        return false;
    char *p = puttext(runhint, "clkset1=0x");
    p = hex8at(p, v);
    p = puttext(p, " would run Hclk ");
    p = putkhz(p, c.hclk);
    p = puttext(p, "KHz above Fclk ");
    p = putkhz(p, c.fclk);
    p = puttext(p, "KHz");
    hint(runhint, (size_t)(p - runhint), corerule.s, corerule.n);
    return true;
}

// Stores the working value over what the run knows the register to hold,
// and reads it back; *now is what the register holds afterwards.  Thumb
// code, once a store (measured, 32 B less of the board binary).
MURV_COLD __attribute__((noinline)) stored storeclk(const clkreg &r, uint32_t *now)
{
    clkstate &st = *r.st;
    int got = st.known ? r.cmpput(st.readback, st.work, now) : r.put(st.work, now);
    if (got != 0 && qv_lockerr == EAGAIN)
        return REFUSED;
    if (got != 0) {
        // Another writer changed it: the run now knows it by what that
        // writer left (what a note of unwritten edits says it holds), and
        // a later commit still expects the value read, so that no store of
        // this run undoes the other writer's change.
        st.baseline = *now;
        return MOVED;
    }
    // The next compare-and-store expects what the register now holds,
    // undecoded bits the chip keeps included.
    st.known = true;
    st.readback = *now;
    if (((*now ^ st.work) & decodedbits(r)) != 0) {
        // Not taken: the run knows the register by the value read back,
        // and a later commit compares with that.
        st.baseline = *now;
        return NOTTAKEN;
    }
    st.baseline = st.work;
    return TAKEN;
}

// A store not made or not taken: its report, after the commit report, and
// the item's result.
MURV_COLD __attribute__((noinline)) int notstored(const clkreg &r, stored how, uint32_t now)
{
    const clkstate &st = *r.st;
    if (how == MOVED)
        changedrpt(r, st.readback, now);
    if (how == NOTTAKEN)
        readbackrpt(r, now, st.work);
    return how == NOTTAKEN ? EIO : how == CANNOTRUN ? EINVAL : EAGAIN;
}

// The commit report's lines of a changed value, and with write the store:
// Thumb code, after the edits of a run, as is notstored; writeclk itself
// out of line, with the unchanged value's lines that status-all prints
// (measured, 120 B less of the board binary and 15 instructions less of
// status-all).
MURV_COLD __attribute__((noinline)) stored changedclk(rline &out, const clkreg &r, int write,
                                                      uint32_t *now)
{
    const clkstate &st = *r.st;
    stored how = TAKEN;
    out.text(r.changed).hex8(st.work).text("\n");
    if (write)
        how = cannotrun(r, st.work) ? CANNOTRUN : storeclk(r, now);
    bool actioned = write && how == TAKEN;
    out.text(actioned ? "#  ....has been actioned.\n" : "#  ....has NOT been actioned.\n");
    return how;
}

// The commit report, and with write the store.  Returns 0; EINVAL when the
// register was to be written with a value the core cannot run (nothing
// stored, no lock taken, the board not read: the hint is left for the
// caller's error line); EAGAIN when the register was to be written and was
// not: its lock could not be had (nothing reported here: the caller names
// the item and the lock), or it changed since it was read (reported here);
// or EIO when the store was made but its fields did not take (reported
// here).
__attribute__((noinline)) int writeclk(const clkreg &r, int write)
{
    clkstate &st = *r.st;
    if (!st.set)
        return 0;
    rline out(fout);
    stored how = TAKEN;
    uint32_t now = 0;
    if (st.work == st.baseline) {
        // Also what this run stored last: no store, no lock.
        out.text(r.same).hex8(st.work).text(" and is unchanged\n");
    } else {
        how = changedclk(out, r, write, &now);
    }
    r.freqs(out, st.work);
    out.put();
    return how == TAKEN ? 0 : notstored(r, how, now);
}

// A field's lines: the divider it gives, as a comment, then the item.
__attribute__((noinline)) void printfield(rline &out, const clkfield &f, int v)
{
    if (f.arg != PLAIN) {
        // The divider the chip runs: a reserved Fclk code runs as 1.
        int d = f.arg == POW2RSV && v > f.max       ? 1
                : f.arg == POW2 || f.arg == POW2RSV ? 1 << v
                : f.arg == HDIV                     ? hdiv[v]
                                                    : v + 1;
        out.text(f.note);
        if (v > f.max)
            // The value stays in the listing, but as a comment: a replay
            // could not set it.
            out.dec(d).text(" (").text(f.name).text("=").dec(v).text(f.over);
        else if (f.tail.n == 1)
            out.decnl(d);   // the tail is the newline
        else
            out.dec(d).text(f.tail);
    }
    out.text(f.item).decnl(v);
}

// The item register=value: the working value, assigned whole.  It needs
// no load line, but the first use of the register still reads it as the
// base of "unchanged", so that a value the board already holds is no
// change (no store, no lock) and any other one is, 0 included.  The read
// serves the compare only: the store stays a plain one, as the run has
// edited nothing of what it read.
int setwhole(const clkreg &r, const char *value)
{
    int whole;
    int rc = getint(value, &whole);
    if (rc != 0)
        return rc;
    clkstate &st = *r.st;
    if (!st.set) {
        st.baseline = r.get();
        st.set = 1;
    }
    st.work = (uint32_t)whole;
    st.asked = (1u << r.nfields) - 1u;
    return 0;
}

// The item register alone (or a whole value): every field, then the
// commit report, which never writes and never fails here.
void listclk(const clkreg &r)
{
    initclk(r);
    const clkstate &st = *r.st;
    // The value and the count in locals: each line put into the report
    // could otherwise change them, as far as the compiler knows, and they
    // would be loaded again for every field.
    const uint32_t work = st.work;
    const unsigned n = r.nfields;
    rline out(fout);
    for (unsigned i = 0; i < n; i++) {
        const clkfield &f = r.fields[i];
        int v = fieldof(f, work);
        // Most fields have no comment line: their item is put here, with
        // no call of its own (measured, 74 instructions of status-all less
        // on the board's core).
        if (f.arg == PLAIN) {
            out.text(f.item).decnl(v);
        } else {
            printfield(out, f, v);
        }
    }
    out.put();
    writeclk(r, 0);
}

// The item register.field[=value]: shows the field, or sets it first.
int editfield(const clkreg &r, unsigned i, const char *value)
{
    const clkfield &f = r.fields[i];
    clkstate &st = *r.st;
    int v = fieldof(f, st.work);
    if (*value != '\0') {
        if (getint(value, &v) != 0 || v < 0 || v > f.max) {
            // The field's name is its report line's start, "=" left off.
            hintrange(f.item.s, f.item.n - 1, 0, f.max);
            return EINVAL;
        }
        st.work = (st.work & ~fieldmask(f)) | ((uint32_t)v << f.lo);
        st.asked |= 1u << i;
    }
    rline out(fout);
    printfield(out, f, v);
    out.put();
    return 0;
}

// The item register.write: the commit, at once, in either mode.  A check
// compares the working value at the end instead.
int commititem(const clkreg &r, const char *value)
{
    if (*value != '\0') {
        hint(r.name, strlen(r.name), ".write takes no value", sizeof ".write takes no value" - 1);
        return EINVAL;
    }
    if (run.check)
        return 0;
    return writeclk(r, 1);
}

int doclk(const clkreg &r, const char *field, const char *value)
{
    if (r.loadfirst)
        initclk(r);
    if (!value)
        value = "";
    if (!field || *field == '\0') {
        if (*value != '\0') {
            int rc = setwhole(r, value);
            if (rc != 0)
                return rc;
        }
        listclk(r);
        return 0;
    }
    initclk(r);
    for (unsigned i = 0; i < r.nfields; i++)
        if (nameeq(field, r.fields[i].name))
            return editfield(r, i, value);
    if (nameeq(field, "write"))
        return commititem(r, value);
    // A misspelt field would change nothing: it is refused, so that a typo
    // in a clock script does not pass for success.
    hint(r.nofield.s, r.nofield.n, field, strlen(field));
    return EINVAL;
}

// The frequencies of a value on one line, as the check prints them: kHz of
// the PLL output and what it feeds.
MURV_COLD void givesline(rline &out, const clkreg &r, uint32_t v)
{
    if (r.st == &st1) {
        const clk1freqs c = clkset1freqs(v);
        out.text("pll1 Fout=")
            .dec(c.fout)
            .text("KHz Fclk=")
            .dec(c.fclk)
            .text("KHz Hclk=")
            .dec(c.hclk)
            .text("KHz Pclk=")
            .dec(c.pclk)
            .text("KHz");
    } else {
        const clk2freqs c = clkset2freqs(v);
        out.text("pll2 Fout=").dec(c.fout).text("KHz USBclk=").dec(c.usbclk).text("KHz");
    }
}

// The fields a check asked for that the board does not hold, one bit each
// in table order, and their count in *n; in *fix the board's value with
// them put in; *whole when one of them is a value no field item may set.
MURV_COLD unsigned clkdiffs(const clkreg &r, uint32_t board, uint32_t *fix, bool *whole, int *asked,
                            int *n)
{
    const clkstate &st = *r.st;
    unsigned differ = 0;
    for (unsigned i = 0; i < r.nfields; i++) {
        const clkfield &f = r.fields[i];
        if (!(st.asked & (1u << i)))
            continue;
        ++*asked;
        int want = fieldof(f, st.work);
        if (fieldof(f, board) == want)
            continue;
        differ |= 1u << i;
        ++*n;
        *whole = *whole || want > f.max;
        *fix = (*fix & ~fieldmask(f)) | (st.work & fieldmask(f));
    }
    return differ;
}

// A check of one register: each field the items set, against what the
// board holds now.  Each difference is listed as a comment with the board's
// value and the field item that sets it; a field value no item may set (a
// reserved code of a whole value) makes the register's fix a whole value,
// the board's own with the fields asked for put in, so that bits no field
// decodes stay as they are.  clkset2 is written only by its commit item.
// Cold, as the check's other pieces are: the end of a check runs once, and
// built for size they are 264 bytes less of the glibc ARM binary's text.
MURV_COLD int checkclk(const clkreg &r, rline &out, int *asked, int *differ)
{
    const clkstate &st = *r.st;
    if (!st.set || st.asked == 0)
        return 0;
    uint32_t board = r.get();
    uint32_t fix = board;
    bool whole = false;
    int n = 0;
    unsigned diffs = clkdiffs(r, board, &fix, &whole, asked, &n);
    // A profile that asks for a value the core cannot run is an error, not
    // a difference: its fix would be refused, and the boot restore is to
    // write nothing of it.
    if (cannotrun(r, fix)) {
        err_rpt(EINVAL, r.name);
        puthint();
        return EINVAL;
    }
    if (n == 0)
        return 0;
    *differ += n;
    for (unsigned i = 0; i < r.nfields; i++) {
        const clkfield &f = r.fields[i];
        if (!(diffs & (1u << i)))
            continue;
        // The item's head without its "=" names the field.
        out.text("# ")
            .bytes(f.item.s, f.item.n - 1)
            .text(": the board holds ")
            .dec(fieldof(f, board))
            .text("\n");
        if (!whole)
            out.text(f.item).dec(fieldof(f, st.work)).text("\n");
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
    return 0;
}

}   // namespace

int checkclkset1(rline &out, int *asked, int *differ) { return checkclk(reg1, out, asked, differ); }
int checkclkset2(rline &out, int *asked, int *differ) { return checkclk(reg2, out, asked, differ); }

int doclkset1(const char *field, const char *value) { return doclk(reg1, field, value); }
int doclkset2(const char *field, const char *value) { return doclk(reg2, field, value); }

// End-of-run commit: clkset1 only, written only when writing is enabled.
// A dry run leaves an edited value that no clkset1.write stored unwritten.
// Returns what the commit returns.
int syscon_exit(void)
{
    int rc = writeclk(reg1, !run.dummy);
    if (run.dummy && st1.set && st1.work != st1.baseline)
        changerun().unwritten = true;
    return rc;
}

int clkset2unwritten(uint32_t *holds, uint32_t *edits)
{
    if (!st2.set || st2.work == st2.baseline)
        return 0;
    *holds = st2.baseline;
    *edits = st2.work;
    return 1;
}

// Both editors as at program start: nothing read, nothing edited.
void clkset_reset(void)
{
    st1 = clkstate{};
    st2 = clkstate{};
    qv_dropstores = 0;
}
