// SPDX-License-Identifier: MIT
// Register command handlers of murv: value parsing, write mode, power
// switches, DMA and chip id status, and the two clock register editors.
#ifndef SCSUBS_H
#define SCSUBS_H

#include <stdint.h>

// Values and write mode.
int chkonoff(const char *text);
int getint(const char *text, int *value);
int dowrite(const char *value);
// The write mode's lines on the report: its comment, then the line
// write=on or write=off, as an item, or (item false) as a comment.
void showwritemode(bool item);

// Power switches and status commands; value "" shows, "on"/"off" sets.
int doether(const char *value);
int dousb(const char *value);
int doirda(const char *value);
int douart(const char *value);
int dodma(const char *value);
int dochipid(const char *value);

// The clock register editors.  The working values the items edit, the
// values the run knows the registers to hold (read, then stored), and
// whether the working values are valid (read, or assigned whole).
extern uint32_t &clkset1, &oldclkset1;
extern int &c1set;
extern uint32_t &clkset2, &oldclkset2;
extern int &c2set;
int doclkset1(const char *field, const char *value);
int doclkset2(const char *field, const char *value);
// The end-of-run commit of clkset1 (clkset2 is written only by its commit
// item).  Returns 0, EINVAL for a value the core cannot run (Hclk above
// Fclk: nothing stored, the hint left for the caller's error line), EAGAIN when a write asked for was
// not made (the lock of /dev/mem could not be had, or the register changed since it was read), or EIO
// when it was made and read back other than stored.
int syscon_exit(void);

// The clocks a register value gives, in kHz: PLL1's output, the processor
// clock and the two bus clocks; PLL2's output and the USB host clock.  A
// bypassed PLL passes the oscillator through, a stopped PLL2 gives 0.
struct clk1freqs {
    int fout, fclk, hclk, pclk;
};
clk1freqs clkset1freqs(uint32_t value);
struct clk2freqs {
    int fout, usbclk;
};
clk2freqs clkset2freqs(uint32_t value);

// 1 when the run edited clkset2 and left the edits unwritten (only
// clkset2.write writes it): what the register holds (as last read or
// stored, or as another writer left it when a store found it changed) in
// *holds, the working value in *edits; else 0.
int clkset2unwritten(uint32_t *holds, uint32_t *edits);

// Check mode: each of these adds the settings the items asked of its
// registers to *asked, and those the board does not hold to *differ, and
// appends for each of those a comment with what the board holds and the
// item that sets it.  Each returns 0; checkswitches ENXIO for a switch
// whose state reads neither 0 nor 1, checkclkset1 EINVAL for a value the
// core cannot run (Hclk above Fclk), with its error line and hint.
class rline;
int checkswitches(rline &out, int *asked, int *differ);
int checkclkset1(rline &out, int *asked, int *differ);
int checkclkset2(rline &out, int *asked, int *differ);
// The end of a check: the differences as a script that makes the board
// match, and a closing count, on the report.  0 when the board matches,
// MURV_DIFFERS when it does not, or the error of a board that cannot be
// read.
int docheck(void);

// m / k for a divisor k of 1 to 32 and m below 2^27, without a division
// instruction or call.
uint32_t divsmall(uint32_t m, unsigned k);

// Both editors' working state as at program start (for tests and fuzzing,
// which run many commands in one process); also every store of the I/O
// layer made again (qv_dropstores).
void clkset_reset(void);
// No switch asked for by a check.
void switches_reset(void);

#endif
