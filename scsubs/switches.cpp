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
        fprintf(stderr, "May not be running on a QV5810 - inconsistant data.\n");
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
    if (sw.note)
        fputs(sw.note, fout);
    fputs(sw.line, fout);
    fputs(state == 1 ? "on\n" : "off\n", fout);
    return rc;
}

// PwrCnt bits 16..27 gate the DMA channel clocks; the controller numbers the
// M2P channels in pairs swapped against the bit order.
struct dmabit {
    const char *line;
    unsigned bit;
};
const dmabit dmabits[] = {
    {"# DMA M2P CH1 = %s\n", 16}, {"# DMA M2P CH0 = %s\n", 17},
    {"# DMA M2P CH3 = %s\n", 18}, {"# DMA M2P CH2 = %s\n", 19},
    {"# DMA M2P CH5 = %s\n", 20}, {"# DMA M2P CH4 = %s\n", 21},
    {"# DMA M2P CH7 = %s\n", 22}, {"# DMA M2P CH6 = %s\n", 23},
    {"# DMA M2P CH9 = %s\n", 24}, {"# DMA M2P CH8 = %s\n", 25},
    {"# DMA M2M CH0 = %s\n", 26}, {"# DMA M2M CH1 = %s\n#\n", 27},
};

}  // namespace

int doether(const char *value) { return doswitch(ether, value); }
int dousb(const char *value) { return doswitch(usb, value); }
int doirda(const char *value) { return doswitch(irda, value); }
int douart(const char *value) { return doswitch(uart, value); }

int dodma(const char *value)
{
    if (*value != '\0') {
        fprintf(stderr, "PwrCnt: cannot write to this register\n");
        return 5;
    }
    uint32_t pwrcnt = syscon_get_pwrcnt();  // one read: all lines agree
    fprintf(fout, "#\n# PwrCnt=0x%08x\n", (unsigned)pwrcnt);
    fprintf(fout, "# DMA clock status.....\n");
    for (const dmabit &d : dmabits)
        fprintf(fout, d.line, (pwrcnt >> d.bit) & 1u ? "ON" : "OFF");
    return 0;
}

int dochipid(const char *value)
{
    if (*value != '\0') {
        fprintf(stderr, "chipid: cannot write to this register\n");
        return 5;
    }
    uint32_t id = syscon_get_chipid();
    fprintf(fout, "\n# chipid    =0x%08x\n", (unsigned)id);
    fprintf(fout, "# chipid.ID =0x%0Xd\n", (unsigned)(id & 0xFFFFu));
    fprintf(fout, "# chipid.REV=%d\n", (int)(id >> 28));
    return 0;
}
