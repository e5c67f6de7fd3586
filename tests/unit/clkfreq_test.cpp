// SPDX-License-Identifier: MIT
// The frequencies the clock editors leave in c1fo, hclk and c2fo: the
// clocks the chip runs, with a bypassed PLL passing the oscillator through
// and a stopped PLL2 giving no clock.
#include <fcntl.h>
#include <stdint.h>
#include <unistd.h>

#include "board.h"
#include "capture.h"
#include "gtest/gtest.h"
#include "scsubs/scsubs.h"

namespace {

struct Clk1Case {
    uint32_t reg;
    int fout, hclk;
};

TEST(ClockFrequencies, Clkset1)
{
    const Clk1Case cases[] = {
        {0x03959CD7, 239622, 119811},   // reset value, PLL1 running
        {0x03159CD7, 14746, 7373},      // the same with nbyp1 = 0
        {0x077B3DE1, 14746, 460},       // bypassed; the PLL would give 353904
        {0x07FB3DE1, 353904, 11059},  {0x00000000, 14746, 14746},
    };
    for (const Clk1Case &c : cases) {
        board_reset();
        board_poke32(CLKSET1, c.reg);
        clkset_reset();
        Report rep;
        EXPECT_EQ(doclkset1("", ""), 0);
        EXPECT_EQ(c1fo, c.fout) << std::hex << c.reg;
        EXPECT_EQ(hclk, c.hclk) << std::hex << c.reg;
    }
}

struct Clk2Case {
    uint32_t reg;
    int fout;
};

TEST(ClockFrequencies, Clkset2)
{
    const Clk2Case cases[] = {
        {0x300C6273, 191698},   // nbyp2 1, pll2_en 1
        {0x30046273, 14746},    // nbyp2 0: bypassed
        {0x30006273, 14746},    // bypassed: the enable plays no part
        {0x30086273, 0},        // nbyp2 1, pll2_en 0: stopped
    };
    for (const Clk2Case &c : cases) {
        board_reset();
        board_poke32(CLKSET2, c.reg);
        clkset_reset();
        Report rep;
        EXPECT_EQ(doclkset2("", ""), 0);
        EXPECT_EQ(c2fo, c.fout) << std::hex << c.reg;
    }
}

TEST(ClockFrequencies, ReservedFclkDividersRefused)
{
    for (const char *v : {"5", "6", "7"}) {
        board_reset();
        board_poke32(CLKSET1, 0x03959CD7);
        clkset_reset();
        Report rep;
        EXPECT_EQ(doclkset1("fclkdiv", v), 22) << v;
        EXPECT_EQ(clkset1, 0x03959CD7u) << v;
        EXPECT_EQ(fclkd, 1) << v;
    }
    board_reset();
    board_poke32(CLKSET1, 0x03959CD7);
    clkset_reset();
    Report rep;
    EXPECT_EQ(doclkset1("fclkdiv", "4"), 0);
    EXPECT_EQ(clkset1, 0x09959CD7u);
}

}   // namespace

// The division without a divide instruction, against the compiler's own:
// every dividend below 2^16 and the top 2^16 below 2^27, where the
// reciprocal's error is largest, for every divisor of 1 to 32.
TEST(ClockFrequencies, DivisionBySmallDivisors)
{
    const uint32_t top = UINT32_C(1) << 27;
    for (unsigned k = 1; k <= 32; k++) {
        int bad = 0;
        for (uint32_t m = 0; m < 0x10000u; m++) {
            bad += divsmall(m, k) != m / k;
            bad += divsmall(top - 1u - m, k) != (top - 1u - m) / k;
        }
        EXPECT_EQ(bad, 0) << "divisor " << k;
    }
}

// The PLL settings, all of the input and output dividers and feedback
// dividers, give the frequency of the one truncating division of the whole
// product.
TEST(ClockFrequencies, PllSettings)
{
    board_reset();
    int sink = open("/dev/null", O_WRONLY);
    ASSERT_GE(sink, 0);
    int saved = fout.fd;
    fout.fd = sink;
    int bad = 0;
    uint32_t first = 0;
    const int fbd1s[] = {0, 1, 15, 30, 31};
    for (int ps = 0; ps < 4; ps++)
        for (int ipd = 0; ipd < 32; ipd++)
            for (int fbd2 = 0; fbd2 < 64; fbd2++)
                for (int fbd1 : fbd1s) {
                    uint32_t v = (uint32_t)ipd | (uint32_t)fbd2 << 5 | (uint32_t)fbd1 << 11 |
                                 (uint32_t)ps << 16 | UINT32_C(1) << 23;   // nbyp1
                    board_poke32(CLKSET1, v);
                    clkset_reset();
                    doclkset1("", "");
                    int want = 14746 * (fbd1 + 1) * (fbd2 + 1) / ((ipd + 1) << ps);
                    if (c1fo != want && bad++ == 0)
                        first = v;
                }
    flushreport();
    fout.fd = saved;
    close(sink);
    EXPECT_EQ(bad, 0) << "first at 0x" << std::hex << first;
}
