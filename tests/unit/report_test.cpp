// SPDX-License-Identifier: MIT
// The report line writer: every form against what printf makes of the same
// value, and texts longer than the writer's buffer.
#include <limits.h>
#include <stdint.h>
#include <stdio.h>

#include <string>

#include "capture.h"
#include "gtest/gtest.h"
#include "report/report.h"

namespace {

// Everything written to a temporary stream.
class Sink {
public:
    Sink() : f_(tmpfile()) {}
    ~Sink() { fclose(f_); }
    FILE *f() { return f_; }
    std::string text() { return file_text(f_); }

private:
    FILE *f_;
};

std::string printed(const char *fmt, uint32_t v)
{
    char buf[64];
    snprintf(buf, sizeof buf, fmt, v);
    return buf;
}

const uint32_t values[] = {
    0, 1, 9, 10, 15, 16, 99, 100, 255, 256, 4095, 59905, 239622, 0x9213, 0xffff,
    999999999, 1000000000, 0x7ffffffe, 0x7fffffff, 0x80000000, 0x80000001,
    0xf00c6273, 0xfffffff6, 0xfffffffe, 0xffffffff,
};

TEST(Report, DecimalLikePrintf)
{
    for (uint32_t u : values) {
        int v = (int)u;
        Sink s;
        rline(s.f()).dec(v).put();
        char want[32];
        snprintf(want, sizeof want, "%d", v);
        EXPECT_EQ(s.text(), want) << v;
    }
}

TEST(Report, DecimalEdges)
{
    const struct {
        int v;
        const char *want;
    } cases[] = {
        {0, "0"}, {-1, "-1"}, {-10, "-10"}, {7, "7"}, {INT_MAX, "2147483647"},
        {INT_MIN, "-2147483648"}, {INT_MIN + 1, "-2147483647"},
    };
    for (const auto &c : cases) {
        Sink s;
        rline(s.f()).dec(c.v).put();
        EXPECT_EQ(s.text(), c.want) << c.v;
    }
}

TEST(Report, HexLikePrintf)
{
    for (uint32_t v : values) {
        Sink s8, sx;
        rline(s8.f()).hex8(v).put();
        rline(sx.f()).hexup(v).put();
        EXPECT_EQ(s8.text(), printed("%08x", v)) << v;
        EXPECT_EQ(sx.text(), printed("%X", v)) << v;
    }
}

TEST(Report, HexWidths)
{
    const struct {
        uint32_t v;
        const char *hex8, *hexup;
    } cases[] = {
        {0, "00000000", "0"},
        {0xa, "0000000a", "A"},
        {0x9213, "00009213", "9213"},
        {0xabcdef, "00abcdef", "ABCDEF"},
        {0x03959cd7, "03959cd7", "3959CD7"},
        {0xffffffff, "ffffffff", "FFFFFFFF"},
        {0x80000000, "80000000", "80000000"},
    };
    for (const auto &c : cases) {
        Sink s;
        rline(s.f()).hex8(c.v).text("|").hexup(c.v).put();
        EXPECT_EQ(s.text(), std::string(c.hex8) + "|" + c.hexup) << c.v;
    }
}

TEST(Report, PiecesInOrder)
{
    Sink s;
    rline l(s.f());
    l.text("# chipid.ID =0x").hexup(0x9213).text("d\n").text("").text("clkset1.pll1_ps=").dec(1);
    EXPECT_EQ(s.text(), "") << "nothing may reach the stream before put()";
    l.text("\n").put();
    EXPECT_EQ(s.text(), "# chipid.ID =0x9213d\nclkset1.pll1_ps=1\n");
    // The buffer starts empty again after put().
    l.text("x").put();
    l.put();
    EXPECT_EQ(s.text(), "# chipid.ID =0x9213d\nclkset1.pll1_ps=1\nx");
}

TEST(Report, TextsLongerThanTheBuffer)
{
    // Lengths around the buffer's size and several times over it, with
    // numbers before and after so that a piece crosses the boundary.
    for (size_t n : {1u, 254u, 255u, 256u, 257u, 511u, 512u, 513u, 3000u}) {
        std::string big(n, 'a');
        for (size_t i = 0; i < n; i++)
            big[i] = (char)('a' + i % 26);
        Sink s;
        rline(s.f()).text("[").dec(-12345).text(big.c_str()).hex8(0xdeadbeef).text(big.c_str()).put();
        EXPECT_EQ(s.text(), "[-12345" + big + "deadbeef" + big) << n;
    }
}

TEST(Report, PiecesOfEveryLength)
{
    // Each length a piece can have, short and past the buffer, after a
    // prefix so that the pieces also end at every offset of the buffer.
    std::string src(700, ' ');
    for (size_t i = 0; i < src.size(); i++)
        src[i] = (char)('A' + i % 23);
    for (size_t pre : {0u, 1u, 3u, 250u}) {
        for (size_t n = 0; n <= src.size(); n++) {
            Sink s;
            std::string head(pre, '#');
            rline(s.f()).text(head.c_str()).bytes(src.data(), n).text("|").put();
            ASSERT_EQ(s.text(), head + src.substr(0, n) + "|") << pre << " + " << n;
        }
    }
}

TEST(Report, TableTexts)
{
    static const rtext empty, word = "clkset1.pll1_ps=", note = "# UART=on enables max baud of 460K\n";
    Sink s;
    rline(s.f()).text(empty).text(word).dec(2).text("\n").text(note).put();
    EXPECT_EQ(s.text(), "clkset1.pll1_ps=2\n# UART=on enables max baud of 460K\n");
    EXPECT_EQ(word.n, 16u);
    EXPECT_EQ(empty.n, 0u);
}

}  // namespace
