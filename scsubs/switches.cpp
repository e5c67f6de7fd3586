// SPDX-License-Identifier: MIT
// Power switch commands (ethernet, usb, irda, uart) and the read-only
// status commands dma and chipid.  Its cold functions (the error lines, the
// chip id of status-all, the check's comparison) read the switch table, so
// they stay here, marked MURV_COLD.
#include <errno.h>
#include <stdint.h>

#include <initializer_list>

#include "base/cold.h"
#include "base/errline.h"
#include "base/report.h"
#include "base/runset.h"
#include "qv5810io/qv5810io.h"
#include "scsubs/scsubs.h"

namespace {

struct powerswitch {
    rtext word;   // the command word, for the hint of a bad value
    int (*get)(void);
    int (*set)(int);
    rtext line[2];       // the report line, a command item: off, on
    const char *label;   // context of the inconsistency error
    rtext note;          // comment printed before the report line, or empty
};

// The hint of a bad value names a switch by its whole command word, as the
// report line and the manual do: "ethernet", also when "ether" was typed.
const powerswitch ether = {"ethernet",
                           getetherpwr,
                           setetherpwr,
                           {"ethernet=off\n", "ethernet=on\n"},
                           "Ethernet PHY Power Status",
                           {}};
const powerswitch usb = {"usb", getusbpwr, setusbpwr, {"USB=off\n", "USB=on\n"}, "USB Power Status",
                         {}};
const powerswitch irda = {
    "irda", getirdapwr, setirdapwr, {"IRDA=off\n", "IRDA=on\n"}, "IRDA Power Status", {}};
const powerswitch uart = {"uart",
                          getuartbaudhilo,
                          setuartbaudhilo,
                          {"UART=off\n", "UART=on\n"},
                          "UART clock Status",
                          "# UART=on enables max baud of 460K, =off for max of 230K\n"};

// The error line of a switch that reads back other than it was set to.
MURV_COLD void readbackrpt(const powerswitch &sw, int now, int stored)
{
    static const char *const onoff[2] = {"off", "on"};
    char context[48];
    char *p = context;
    for (const char *t :
         {sw.word.s, " reads ", onoff[now == 1], " after ", onoff[stored == 1], " was stored"})
        while (*t != '\0')
            *p++ = *t++;
    *p = '\0';
    err_rpt(EIO, context);
}

// In the order a check lists its differences; what the items of a check
// asked each switch to be: -1 nothing, else 0 or 1.
const powerswitch *const switches[] = {&ether, &usb, &irda, &uart};
int wanted[4] = {-1, -1, -1, -1};

unsigned which(const powerswitch &sw)
{
    unsigned i = 0;
    while (switches[i] != &sw)
        i++;
    return i;
}

// The Ethernet PHY power line is driven only while port H's direction
// register makes line 2 an output.  The board's set-up (the boot loader or
// the kernel) decides that, and murv never changes a direction: a switch
// on an input line is a difference that no store can fix.
constexpr rtext undrivenwhy =
    "port H line 2 (Ethernet PHY power) is an input: the board's set-up does not drive it";

MURV_COLD bool undriven(const powerswitch &sw) { return &sw == &ether && getbiobit(porth_ddr, 2) == 0; }

// The state a switch reports must be 0 or 1; anything else is not this board.
MURV_COLD int inconsistent(const powerswitch &sw)
{
    rline(STDERR_FILENO).text("May not be running on a QV5810 - inconsistant data.\n").put();
    err_rpt(ENXIO, sw.label);
    return ENXIO;
}

// One copy for the four switches rather than one inlined in each: measured,
// 1,260 B less of the board binary for 35 instructions of status-all and 7
// of a script item.
// An item with a value: the state the line then shows, into *state, and
// the item's result.  Thumb code apart from the line's (measured, 128 B less
// of the board binary for 4 instructions more of status-all, whose lines
// take the state from memory; a store's lock and system calls dwarf the
// edit's own few more).
MURV_COLD __attribute__((noinline)) int editswitch(const powerswitch &sw, const char *value, int *state)
{
    int want = chkonoff(value);
    if (want < 0) {
        // Nothing changes; the line shows what the hardware holds.
        hint(sw.word, " takes on or off");
        return EINVAL;
    }
    if (run.check) {
        // A check keeps what was asked for, to compare at the end, and
        // shows it as a dry run would.
        wanted[which(sw)] = want;
        *state = want;
    } else if (want == *state) {
        // The state the switch already has is no change: nothing is
        // stored and no lock is taken, in a dry run or not.
    } else if (run.dummy) {
        // Dry run: show what would be set, left unwritten.
        changerun().unwritten = true;
        *state = want;
    } else if (sw.set(want) < 0) {
        // Refused by the board, or the lock of /dev/mem was held by
        // another program all through the writer's wait: nothing was
        // stored, and the line shows what the switch holds, so that a
        // report saved from this run never claims the state asked for.
        int rc = qv_lockerr == EAGAIN ? EAGAIN : EIO;
        if (rc == EIO && undriven(sw))
            hint(undrivenwhy, {});
        *state = sw.get();
        return rc;
    } else {
        // Read back: a store the hardware did not take fails the item,
        // and the line shows what the switch holds.
        *state = sw.get();
        if (*state != want) {
            readbackrpt(sw, *state, want);
            return EIO;
        }
    }
    return 0;
}

__attribute__((noinline)) int doswitch(const powerswitch &sw, const char *value)
{
    int state = sw.get();
    if (state != 0 && state != 1)
        return inconsistent(sw);
    int rc = 0;
    if (*value != '\0')
        rc = editswitch(sw, value, &state);
    rline out(fout);
    if (sw.note.n != 0)
        out.text(sw.note);
    out.text(sw.line[state == 1]).put();
    return rc;
}

// PwrCnt bits 16..27 gate the DMA channel clocks, one line each from bit 16
// up, for the bit clear and set; the controller numbers the M2P channels in
// pairs swapped against the bit order.  The lines lie in one text, each
// bit's pair in 40 characters (the clear line's 20, the set line's 19 and
// one of padding), so that every line starts on a word boundary and no
// table of pointers is needed (measured, 232 B less of the board binary,
// and 192 B less of the relocated read-only data of a position-independent
// build).
alignas(4) const char dmalines[] = "# DMA M2P CH1 = OFF\n# DMA M2P CH1 = ON\n_"
                                   "# DMA M2P CH0 = OFF\n# DMA M2P CH0 = ON\n_"
                                   "# DMA M2P CH3 = OFF\n# DMA M2P CH3 = ON\n_"
                                   "# DMA M2P CH2 = OFF\n# DMA M2P CH2 = ON\n_"
                                   "# DMA M2P CH5 = OFF\n# DMA M2P CH5 = ON\n_"
                                   "# DMA M2P CH4 = OFF\n# DMA M2P CH4 = ON\n_"
                                   "# DMA M2P CH7 = OFF\n# DMA M2P CH7 = ON\n_"
                                   "# DMA M2P CH6 = OFF\n# DMA M2P CH6 = ON\n_"
                                   "# DMA M2P CH9 = OFF\n# DMA M2P CH9 = ON\n_"
                                   "# DMA M2P CH8 = OFF\n# DMA M2P CH8 = ON\n_"
                                   "# DMA M2M CH0 = OFF\n# DMA M2M CH0 = ON\n_"
                                   "# DMA M2M CH1 = OFF\n# DMA M2M CH1 = ON\n_";
static_assert(sizeof dmalines == 12 * 40 + 1, "twelve pairs of 40 characters");

}   // namespace

int doether(const char *value) { return doswitch(ether, value); }
int dousb(const char *value) { return doswitch(usb, value); }
int doirda(const char *value) { return doswitch(irda, value); }
int douart(const char *value) { return doswitch(uart, value); }

// A read-only register's refusal of a value: Thumb code, one copy for
// both (measured, 64 B less of the board binary).
MURV_COLD __attribute__((noinline)) int cannotwrite(const char *reg)
{
    rline(STDERR_FILENO).text(reg).text(": cannot write to this register\n").put();
    return EIO;
}

int dodma(const char *value)
{
    if (*value != '\0')
        return cannotwrite("PwrCnt");
    uint32_t pwrcnt = syscon_get_pwrcnt();   // one read: all lines agree
    rline out(fout);
    // The heading's line a text of its own: one of more than
    // MURV_SHORTTEXT characters goes through memcpy (measured, 44
    // instructions of status-all less on the board's core).
    out.text("#\n# PwrCnt=0x").hex8(pwrcnt).ch('\n').text("# DMA clock status.....\n");
    for (unsigned k = 0; k < 12; k++) {
        unsigned set = (pwrcnt >> (16 + k)) & 1u;
        out.bytes(dmalines + 40 * k + 20 * set, 20 - set);
    }
    out.text("#\n").put();
    return 0;
}

// Once a run, in status-all: Thumb code (a script names the read-only chip
// id rarely).  Its texts are rtext constants, whose lengths the Thumb code
// has without the inlining that a literal's length needs.
MURV_COLD int dochipid(const char *value)
{
    if (*value != '\0')
        return cannotwrite("chipid");
    static constexpr rtext idline = "\n# chipid    =0x", idfield = "\n# chipid.ID =0x",
                           revfield = "d\n# chipid.REV=";
    uint32_t id = syscon_get_chipid();
    // The ID line's "%0Xd" of old: upper-case hex, no width, then a "d".
    rline(fout)
        .text(idline)
        .hex8(id)
        .text(idfield)
        .hexup(id & 0xFFFFu)
        .text(revfield)
        .dec((int)(id >> 28))
        .ch('\n')
        .put();
    return 0;
}

MURV_COLD int checkswitches(rline &out, int *asked, int *differ)
{
    for (unsigned i = 0; i < 4; i++) {
        const powerswitch &sw = *switches[i];
        int want = wanted[i];
        if (want < 0)
            continue;
        int state = sw.get();
        if (state != 0 && state != 1)
            return inconsistent(sw);
        ++*asked;
        if (state == want)
            continue;
        ++*differ;
        out.text("# ").text(sw.word).text(state ? ": the board holds on\n" : ": the board holds off\n");
        // A difference no store can fix is told in a comment, not as an
        // item that would fail the fix and so end it before the rest.
        if (undriven(sw))
            out.text("# ")
                .text(sw.word)
                .text(want ? "=on cannot be set: " : "=off cannot be set: ")
                .text(undrivenwhy)
                .ch('\n');
        else
            out.text(sw.word).text(want ? "=on\n" : "=off\n");
    }
    return 0;
}

void switches_reset(void)
{
    for (int &w : wanted)
        w = -1;
}
