// SPDX-License-Identifier: MIT
// Power switch commands (ethernet, usb, irda, uart) and the read-only
// status commands dma and chipid.
#include <stdint.h>
#include <stdio.h>

#include "murv/report.h"
#include "qv5810io/qv5810io.h"
#include "scsubs/scsubs.h"

namespace {

struct powerswitch {
    int (*get)(void);
    int (*set)(int);
    const char *line;   // key of the report line, a replayable command item
    const char *label;  // context of the inconsistency error
    const char *note;   // comment printed before the report line, or null
};

const powerswitch ether = {getetherpwr, setetherpwr, "ethernet=",
                           "Ethernet PHY Power Status", nullptr};
const powerswitch usb = {getusbpwr, setusbpwr, "USB=", "USB Power Status", nullptr};
const powerswitch irda = {getirdapwr, setirdapwr, "IRDA=", "IRDA Power Status", nullptr};
const powerswitch uart = {getuartbaudhilo, setuartbaudhilo, "UART=", "UART clock Status",
                          "# UART=on enables max baud of 460K, =off for max of 230K\n"};

int doswitch(const powerswitch &sw, const char *value)
{
    int state = sw.get();
    if (state != 0 && state != 1) {
        fputs("May not be running on a QV5810 - inconsistant data.\n", stderr);
        err_rpt(6, sw.label);
        return 6;
    }
    int rc = 0;
    if (*value != '\0') {
        int want = chkonoff(value);
        if (want < 0) {
            // Nothing changes; the line shows what the hardware holds.
            rc = 22;
        } else if (dummy) {
            state = want;       // dry run: show what would be set
        } else if (sw.set(want) < 0) {
            rc = 5;
            state = want;
        } else {
            state = sw.get();
        }
    }
    rline out(fout);
    if (sw.note)
        out.text(sw.note);
    out.text(sw.line).text(state == 1 ? "on\n" : "off\n").put();
    return rc;
}

// PwrCnt bits 16..27 gate the DMA channel clocks, one line each from bit 16
// up; the controller numbers the M2P channels in pairs swapped against the
// bit order.
const char *const dmalines[] = {
    "# DMA M2P CH1 = ", "# DMA M2P CH0 = ", "# DMA M2P CH3 = ", "# DMA M2P CH2 = ",
    "# DMA M2P CH5 = ", "# DMA M2P CH4 = ", "# DMA M2P CH7 = ", "# DMA M2P CH6 = ",
    "# DMA M2P CH9 = ", "# DMA M2P CH8 = ", "# DMA M2M CH0 = ", "# DMA M2M CH1 = ",
};

}  // namespace

int doether(const char *value) { return doswitch(ether, value); }
int dousb(const char *value) { return doswitch(usb, value); }
int doirda(const char *value) { return doswitch(irda, value); }
int douart(const char *value) { return doswitch(uart, value); }

int dodma(const char *value)
{
    if (*value != '\0') {
        fputs("PwrCnt: cannot write to this register\n", stderr);
        return 5;
    }
    uint32_t pwrcnt = syscon_get_pwrcnt();  // one read: all lines agree
    rline out(fout);
    out.text("#\n# PwrCnt=0x").hex8(pwrcnt).text("\n# DMA clock status.....\n");
    unsigned bit = 16;
    for (const char *line : dmalines)
        out.text(line).text((pwrcnt >> bit++) & 1u ? "ON\n" : "OFF\n");
    out.text("#\n").put();
    return 0;
}

int dochipid(const char *value)
{
    if (*value != '\0') {
        fputs("chipid: cannot write to this register\n", stderr);
        return 5;
    }
    uint32_t id = syscon_get_chipid();
    // The ID line's "%0Xd" of old: upper-case hex, no width, then a "d".
    rline(fout)
        .text("\n# chipid    =0x").hex8(id)
        .text("\n# chipid.ID =0x").hexup(id & 0xFFFFu)
        .text("d\n# chipid.REV=").dec((int)(id >> 28))
        .text("\n")
        .put();
    return 0;
}
