// SPDX-License-Identifier: MIT
// The frequencies of a clock register value: the clocks the chip runs,
// with a bypassed PLL passing the oscillator through and a stopped PLL2
// giving no clock; and the listing's frequency lines, which print them.
#include <stdint.h>

#include <string>

#include "board.h"
#include "capture.h"
#include "gtest/gtest.h"
#include "scsubs/scsubs.h"

namespace {

struct Clk1Case {
    uint32_t reg;
    int fout, fclk, hclk, pclk;
};

TEST(ClockFrequencies, Clkset1)
{
    const Clk1Case cases[] = {
        {0x03959CD7, 239622, 119811, 119811, 59905},   // reset value, PLL1 running
        {0x03159CD7, 14746, 7373, 7373, 3686},         // the same with nbyp1 = 0
        {0x077B3DE1, 14746, 1843, 460, 115},           // bypassed; the PLL would give 353904
        {0x07FB3DE1, 353904, 44238, 11059, 2764},
        {0x00000000, 14746, 14746, 14746, 14746},
        // The reset value with each divider changed on its own: hclkdiv 4
        // (/6), pclkdiv 3 (/8), fclkdiv 4 (/16), and the reserved fclkdiv
        // 6, which the chip runs as /1.
        {0x03C59CD7, 239622, 119811, 39937, 19968},
        {0x039D9CD7, 239622, 119811, 119811, 14976},
        {0x09959CD7, 239622, 14976, 119811, 59905},
        {0x0D959CD7, 239622, 239622, 119811, 59905},
    };
    for (const Clk1Case &c : cases) {
        const clk1freqs f = clkset1freqs(c.reg);
        EXPECT_EQ(f.fout, c.fout) << std::hex << c.reg;
        EXPECT_EQ(f.fclk, c.fclk) << std::hex << c.reg;
        EXPECT_EQ(f.hclk, c.hclk) << std::hex << c.reg;
        EXPECT_EQ(f.pclk, c.pclk) << std::hex << c.reg;
    }
}

// The listing prints what the function gives, for the board's own value.
TEST(ClockFrequencies, ListingPrintsThem)
{
    board_reset();
    board_poke32(CLKSET1, 0x03C59CD7);
    board_poke32(CLKSET2, 0x30086273);
    clkset_reset();
    Report rep;
    EXPECT_EQ(doclkset1("", ""), 0);
    EXPECT_EQ(doclkset2("", ""), 0);
    const std::string out = rep.text();
    EXPECT_NE(out.find("# pll1 Fout=239622KHz   Fclk=119811KHz   (processor clock)\n"
                       "#      Hclk=39937KHz   Pclk=19968KHz\n"),
              std::string::npos)
        << out;
    EXPECT_NE(
        out.find("# pll2 disabled (pll2_en=0): no USB host clock\n# pll2 Fout=0KHz   USBclk=0KHz\n"),
        std::string::npos)
        << out;
}

struct Clk2Case {
    uint32_t reg;
    int fout, usbclk;
};

TEST(ClockFrequencies, Clkset2)
{
    const Clk2Case cases[] = {
        {0x300C6273, 191698, 47924},   // nbyp2 1, pll2_en 1, usbdiv 3
        {0x30046273, 14746, 3686},     // nbyp2 0: bypassed
        {0x30006273, 14746, 3686},     // bypassed: the enable plays no part
        {0x30086273, 0, 0},            // nbyp2 1, pll2_en 0: stopped
        {0xF00C6273, 191698, 11981},   // usbdiv 15: the chip divides by 16
        {0x000C6273, 191698, 191698},
    };
    for (const Clk2Case &c : cases) {
        const clk2freqs f = clkset2freqs(c.reg);
        EXPECT_EQ(f.fout, c.fout) << std::hex << c.reg;
        EXPECT_EQ(f.usbclk, c.usbclk) << std::hex << c.reg;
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
        EXPECT_EQ(doclkset1("fclkdiv", ""), 0) << v;
        EXPECT_NE(rep.text().find("# Fclk = fout/2\nclkset1.fclkdiv=1\n"), std::string::npos) << v;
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
    int bad = 0;
    uint32_t first = 0;
    const int fbd1s[] = {0, 1, 15, 30, 31};
    for (int ps = 0; ps < 4; ps++)
        for (int ipd = 0; ipd < 32; ipd++)
            for (int fbd2 = 0; fbd2 < 64; fbd2++)
                for (int fbd1 : fbd1s) {
                    uint32_t v = (uint32_t)ipd | (uint32_t)fbd2 << 5 | (uint32_t)fbd1 << 11 |
                                 (uint32_t)ps << 16 | UINT32_C(1) << 23;   // nbyp1
                    int want = 14746 * (fbd1 + 1) * (fbd2 + 1) / ((ipd + 1) << ps);
                    if (clkset1freqs(v).fout != want && bad++ == 0)
                        first = v;
                }
    EXPECT_EQ(bad, 0) << "first at 0x" << std::hex << first;
}
