// SPDX-License-Identifier: MIT
// The clock editors called with a null field or value, as a caller other
// than the dispatcher may: each counts as empty, so the command prints,
// stores and returns what it does for "".
#include <stdint.h>

#include <string>

#include "board.h"
#include "capture.h"
#include "gtest/gtest.h"
#include "scsubs/scsubs.h"

namespace {

struct Outcome {
    int rc;
    std::string report, err;
    uint32_t work, hw;
};

using clkcmd = int (*)(const char *, const char *);

// One command on a fresh board with the register holding reg.
Outcome runone(clkcmd cmd, uint32_t phys, uint32_t reg, const char *field, const char *value)
{
    board_reset();
    board_poke32(phys, reg);
    clkset_reset();
    Outcome o;
    Report rep;
    start_stderr();
    o.rc = cmd(field, value);
    o.err = stop_stderr();
    o.report = rep.text();
    o.work = phys == CLKSET1 ? clkset1 : clkset2;
    o.hw = board_peek32(phys);
    return o;
}

struct NullCase {
    const char *name;
    const char *field, *value;     // the call with a null pointer
    const char *efield, *evalue;   // the same call with "" for it
    int rc;
    uint32_t work, hw;   // the working value and the register after it
};

// clkset1 0x03959cd7 and clkset2 0x300c6273 on the board.
const NullCase c1cases[] = {
    {"bare", nullptr, nullptr, "", "", 0, 0x03959cd7, 0x03959cd7},
    {"null field", nullptr, "", "", "", 0, 0x03959cd7, 0x03959cd7},
    {"null value", "", nullptr, "", "", 0, 0x03959cd7, 0x03959cd7},
    {"whole value", nullptr, "0x03969cd7", "", "0x03969cd7", 0, 0x03969cd7, 0x03959cd7},
    {"field shown", "pll1_ps", nullptr, "pll1_ps", "", 0, 0x03959cd7, 0x03959cd7},
    {"write", "write", nullptr, "write", "", 0, 0x03959cd7, 0x03959cd7},
    {"no such field", "pll1_fbd", nullptr, "pll1_fbd", "", 22, 0x03959cd7, 0x03959cd7},
};

const NullCase c2cases[] = {
    {"bare", nullptr, nullptr, "", "", 0, 0x300c6273, 0x300c6273},
    {"whole value", nullptr, "0x700c6273", "", "0x700c6273", 0, 0x700c6273, 0x300c6273},
    {"field shown", "usbdiv", nullptr, "usbdiv", "", 0, 0x300c6273, 0x300c6273},
    {"write", "WRITE", nullptr, "WRITE", "", 0, 0x300c6273, 0x300c6273},
};

void check(const char *reg, clkcmd cmd, uint32_t phys, uint32_t start, const NullCase &c)
{
    Outcome got = runone(cmd, phys, start, c.field, c.value);
    Outcome want = runone(cmd, phys, start, c.efield, c.evalue);
    EXPECT_EQ(got.rc, c.rc) << reg << ": " << c.name;
    EXPECT_EQ(want.rc, c.rc) << reg << ": " << c.name;
    EXPECT_EQ(got.report, want.report) << reg << ": " << c.name;
    EXPECT_EQ(got.err, want.err) << reg << ": " << c.name;
    EXPECT_EQ(got.work, c.work) << reg << ": " << c.name;
    EXPECT_EQ(got.hw, c.hw) << reg << ": " << c.name;
}

TEST(ClockEditor, NullFieldOrValueIsEmptyForClkset1)
{
    for (const NullCase &c : c1cases)
        check("clkset1", doclkset1, CLKSET1, 0x03959cd7, c);
    // The bare command's report, whole: the load line, every field and the
    // commit report that writes nothing.
    Outcome bare = runone(doclkset1, CLKSET1, 0x03959cd7, nullptr, nullptr);
    EXPECT_EQ(bare.report, "\n# clkset1=0x03959cd7\n"
                           "clkset1.pll1_x2ipd=23\nclkset1.pll1_x2fdb2=38\nclkset1.pll1_x1fdb1=19\n"
                           "clkset1.pll1_ps=1\n# Fclk = fout/2\nclkset1.fclkdiv=1\n"
                           "# Hclk = fout/2\nclkset1.hclkdiv=1\n# Pclk = Hclk/2\nclkset1.pclkdiv=1\n"
                           "clkset1.nbyp1=1\nclkset1.smcrom=1\n"
                           "#\n# clkset1=0x03959cd7 and is unchanged\n"
                           "# pll1 Fout=239622KHz   Fclk=119811KHz   (processor clock)\n"
                           "#      Hclk=119811KHz   Pclk=59905KHz\n");
    // A field asked for with a null value shows that field alone.
    Outcome ps = runone(doclkset1, CLKSET1, 0x03959cd7, "pll1_ps", nullptr);
    EXPECT_EQ(ps.report, "\n# clkset1=0x03959cd7\nclkset1.pll1_ps=1\n");
}

TEST(ClockEditor, NullFieldOrValueIsEmptyForClkset2)
{
    for (const NullCase &c : c2cases)
        check("clkset2", doclkset2, CLKSET2, 0x300c6273, c);
    Outcome div = runone(doclkset2, CLKSET2, 0x300c6273, "usbdiv", nullptr);
    EXPECT_EQ(div.report, "\n# clkset2=0x300c6273\n# USBCLK = Fout/4 Hz\nclkset2.usbdiv=3\n");
}

}   // namespace
