// SPDX-License-Identifier: MIT
// The report line writer: every form against what printf makes of the same
// value, and texts longer than the writer's buffer.
#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <stdint.h>
#include <stdio.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

#include "base/report.h"
#include "base/runset.h"
#include "capture.h"
#include "gtest/gtest.h"

namespace {

// The two ways out of the writer: appended to the report (fout), or a
// line of its own to a descriptor.
enum way { REPORT, LINE };
const way ways[] = {REPORT, LINE};

// Everything written to a temporary file, one way or the other.
class Sink {
public:
    explicit Sink(way w = LINE) : f_(tmpfile()), way_(w), saved_(fout.fd)
    {
        if (w == REPORT) {
            flushreport();
            fout.fd = fileno(f_);
        }
    }
    ~Sink()
    {
        if (way_ == REPORT) {
            flushreport();
            fout.fd = saved_;
        }
        fclose(f_);
    }
    rline line()
    {
        if (way_ == REPORT)
            return rline(fout);
        return rline(fileno(f_));
    }
    std::string text()
    {
        if (way_ == REPORT)
            flushreport();
        return file_text(f_);
    }

private:
    FILE *f_;
    way way_;
    int saved_;
};

std::string printed(const char *fmt, uint32_t v)
{
    char buf[64];
    snprintf(buf, sizeof buf, fmt, v);
    return buf;
}

const uint32_t values[] = {
    0,          1,          9,          10,         15,         16,      99,       100,
    255,        256,        4095,       59905,      239622,     0x9213,  0xffff,   999999999,
    1000000000, 0x7ffffffe, 0x7fffffff, 0x80000000, 0x80000001, 999,     1000,     9999,
    10000,      99999,      100000,     999999,     1000000,    9999999, 10000000, 99999999,
    100000000,  0xf00c6273, 0xfffffff6, 0xfffffffe, 0xffffffff,
};

TEST(Report, DecimalLikePrintf)
{
    // Each value and its negative, with and without the newline, also
    // after a prefix that leaves less room in the buffer than the digits
    // take, or just the room that six digits and the newline take.
    for (way w : ways)
        for (size_t pre : {0u, 4089u, 4090u})
            for (uint32_t u : values)
                for (int v : {(int)u, (int)(0u - u)}) {
                    Sink s(w);
                    std::string head(pre, '#');
                    s.line().text(head.c_str()).dec(v).text("|").decnl(v).put();
                    char want[32];
                    snprintf(want, sizeof want, "%d|%d\n", v, v);
                    EXPECT_EQ(s.text(), head + want) << v << " after " << pre << " way " << w;
                }
}

TEST(Report, DecimalEdges)
{
    const struct {
        int v;
        const char *want;
    } cases[] = {
        {0, "0"},
        {-1, "-1"},
        {-10, "-10"},
        {7, "7"},
        {INT_MAX, "2147483647"},
        {INT_MIN, "-2147483648"},
        {INT_MIN + 1, "-2147483647"},
    };
    for (const auto &c : cases) {
        Sink s;
        s.line().dec(c.v).put();
        EXPECT_EQ(s.text(), c.want) << c.v;
    }
}

TEST(Report, HexLikePrintf)
{
    for (uint32_t v : values) {
        Sink s8, sx;
        s8.line().hex8(v).put();
        sx.line().hexup(v).put();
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
        s.line().hex8(c.v).text("|").hexup(c.v).put();
        EXPECT_EQ(s.text(), std::string(c.hex8) + "|" + c.hexup) << c.v;
    }
}

TEST(Report, PiecesInOrder)
{
    for (way w : ways) {
        Sink s(w);
        rline l = s.line();
        l.text("# chipid.ID =0x").hexup(0x9213).text("d\n").text("").text("clkset1.pll1_ps=").dec(1);
        EXPECT_EQ(s.text(), "") << "nothing may reach the stream before put()";
        l.text("\n").put();
        EXPECT_EQ(s.text(), "# chipid.ID =0x9213d\nclkset1.pll1_ps=1\n");
        // The buffer starts empty again after put() (the report: the next
        // line after a flush).
        rline again = s.line();
        rline &m = w == REPORT ? again : l;
        m.text("x").put();
        m.put();
        EXPECT_EQ(s.text(), "# chipid.ID =0x9213d\nclkset1.pll1_ps=1\nx");
    }
}

TEST(Report, TextsLongerThanTheBuffer)
{
    // Lengths around the buffer's size and several times over it, with
    // numbers before and after so that a piece crosses the boundary.
    for (way w : ways)
        for (size_t n :
             {1u, 254u, 255u, 256u, 257u, 511u, 512u, 513u, 3000u, 4095u, 4096u, 4097u, 9000u}) {
            std::string big(n, 'a');
            for (size_t i = 0; i < n; i++)
                big[i] = (char)('a' + i % 26);
            Sink s(w);
            s.line().text("[").dec(-12345).text(big.c_str()).hex8(0xdeadbeef).text(big.c_str()).put();
            EXPECT_EQ(s.text(), "[-12345" + big + "deadbeef" + big) << n << " way " << w;
        }
}

TEST(Report, PiecesOfEveryLength)
{
    // Each length a piece can have, short and past the buffer, after a
    // prefix so that the pieces also end at every offset of the buffer
    // (and begin at each of the four places of a word).  The short ones
    // also from each place of a word, in a block that ends where the piece
    // ends, so that a copy by words that read past the text's end would
    // fail under AddressSanitizer.
    std::string src(700, ' ');
    for (size_t i = 0; i < src.size(); i++)
        src[i] = (char)('A' + i % 23);
    for (way w : ways)
        for (size_t pre : {0u, 1u, 3u, 250u, 4000u})
            for (size_t off = 0; off < 4; off++)
                for (size_t n = 0; n <= (off == 0 ? src.size() : 100u); n++) {
                    std::vector<char> block(off + n);
                    std::copy(src.begin(), src.begin() + (long)n, block.begin() + (long)off);
                    Sink s(w);
                    std::string head(pre, '#');
                    s.line().text(head.c_str()).bytes(block.data() + off, n).text("|").put();
                    ASSERT_EQ(s.text(), head + src.substr(0, n) + "|")
                        << pre << " + " << n << " from " << off << " way " << w;
                }
}

TEST(Report, TableTexts)
{
    static const rtext empty, word = "clkset1.pll1_ps=", note = "# UART=on enables max baud of 460K\n";
    Sink s;
    s.line().text(empty).text(word).dec(2).text("\n").text(note).put();
    EXPECT_EQ(s.text(), "clkset1.pll1_ps=2\n# UART=on enables max baud of 460K\n");
    EXPECT_EQ(word.n, 16u);
    EXPECT_EQ(empty.n, 0u);
}

// The messages of a datagram socket: one for each write(2) or writev(2).
std::vector<std::string> messages(int fd)
{
    std::vector<std::string> got;
    static char buf[1 << 18];
    ssize_t n;
    while ((n = recv(fd, buf, sizeof buf, MSG_DONTWAIT)) >= 0)
        got.emplace_back(buf, (size_t)n);
    return got;
}

TEST(Report, EachErrorLineInOneWrite)
{
    int sv[2];
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_SEQPACKET, 0, sv), 0);
    int big = 1 << 18;
    setsockopt(sv[0], SOL_SOCKET, SO_SNDBUF, &big, sizeof big);
    setsockopt(sv[1], SOL_SOCKET, SO_RCVBUF, &big, sizeof big);
    changerun().sys = "murv";
    // A short context, items of 600 and 2047 characters, and contexts that
    // do not fit in the line buffer (the longest as a command-line item can
    // be), with an empty one between.
    for (size_t n : {3u, 600u, 2047u, 4090u, 5000u, 100000u}) {
        std::string ctx(n, 'x');
        for (size_t i = 0; i < n; i++)
            ctx[i] = (char)('a' + i % 26);
        int saved = dup(2);
        dup2(sv[0], 2);
        err_rpt(EINVAL, ctx.c_str());
        err_rpt(0, ctx.c_str());
        err_rpt(E2BIG, "");
        dup2(saved, 2);
        close(saved);
        std::vector<std::string> want = {"[murv] Invalid argument : " + ctx + "\n",
                                         "[murv] Argument list too long : \n"};
        EXPECT_EQ(messages(sv[1]), want) << n;
    }
    // A line of many long texts still goes out whole, in order.
    std::string a(5000, 'a'), b(6000, 'b');
    rline l(sv[0]);
    for (int i = 0; i < 5; i++)
        l.text(a.c_str()).dec(i).text(b.c_str());
    l.put();
    std::string whole;
    for (int i = 0; i < 5; i++)
        whole += a + std::to_string(i) + b;
    std::vector<std::string> got = messages(sv[1]);
    ASSERT_FALSE(got.empty());
    std::string joined;
    for (const std::string &m : got)
        joined += m;
    EXPECT_EQ(joined, whole);
    close(sv[0]);
    close(sv[1]);
}

TEST(Report, OneWritePerFlush)
{
    int sv[2];
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_SEQPACKET, 0, sv), 0);
    int saved = fout.fd;
    flushreport();
    fout.fd = sv[0];
    std::string item(600, 'u');
    rline(fout).text("# one\n").put();
    rline(fout).text(item.c_str()).text("\n").put();
    EXPECT_EQ(messages(sv[1]), std::vector<std::string>{}) << "nothing before the flush";
    EXPECT_EQ(flushreport(), 0);
    EXPECT_EQ(flushreport(), 0);
    EXPECT_EQ(messages(sv[1]), std::vector<std::string>{"# one\n" + item + "\n"});
    fout.fd = saved;
    close(sv[0]);
    close(sv[1]);
}

TEST(Report, FirstFailedWriteStays)
{
    int full = open("/dev/full", O_WRONLY);
    ASSERT_GE(full, 0);
    Sink good(REPORT);
    int saved = fout.fd;
    EXPECT_EQ(flushreport(), 0);
    fout.fd = full;
    rline(fout).text("write=off\n").put();
    EXPECT_EQ(flushreport(), ENOSPC);
    // Writes go on, and every later answer is still the first failure's.
    fout.fd = saved;
    rline(fout).text("usb=on\n").put();
    EXPECT_EQ(flushreport(), ENOSPC);
    EXPECT_EQ(flushreport(), ENOSPC);
    EXPECT_EQ(good.text(), "usb=on\n");
    close(full);
}

// A muted report (a check's) drops what it is given, also on a terminal
// and on a device that could not take it, and fails nothing; unmuted, it
// writes again.
TEST(Report, MutedDropsEverything)
{
    int full = open("/dev/full", O_WRONLY);
    ASSERT_GE(full, 0);
    Sink good(REPORT);
    int saved = fout.fd;
    for (bool tty : {false, true}) {
        fout.fd = full;
        fout.tty = tty;
        mutereport(true);
        rline(fout).text("write=off\n").put();
        EXPECT_EQ(flushreport(), 0) << tty;
        fout.fd = saved;
        rline(fout).text("USB=on\n").put();
        EXPECT_EQ(flushreport(), 0) << tty;
    }
    fout.tty = false;
    mutereport(false);
    rline(fout).text("# the board matches\n").put();
    EXPECT_EQ(flushreport(), 0);
    EXPECT_EQ(good.text(), "# the board matches\n");
    close(full);
}

}   // namespace

// A held report (a script's, into a regular file) is written in whole
// items once less than MURV_REPORT_HOLD bytes of the buffer are left; at
// once when an error line follows, in a writing run, and before any line
// of standard error.
TEST(Report, HeldItemsGoOutWhole)
{
    const std::string item = "clkset1.pll1_ps=2\n";
    struct {
        const char *what;
        bool now, writing, errline;
        size_t held;   // items held before the first write
    } cases[] = {
        {"dry run", false, false, false, 0},
        {"an error line follows", true, false, false, 1},
        {"writing run", false, true, false, 1},
        {"a line on standard error", false, false, true, 1},
    };
    const size_t fill = (4096 - MURV_REPORT_HOLD) / item.size() + 1;
    cases[0].held = fill;
    int null = open("/dev/null", O_WRONLY);
    ASSERT_GE(null, 0);
    for (const auto &c : cases) {
        resetbase();
        Sink out(REPORT);
        holdreport(fout.fd);
        changerun().dummy = !c.writing;
        size_t n = 0;
        std::string want;
        // The file is looked at with fstat: Sink::text would flush.
        while (n < 2 * fill) {
            want += item;
            markreport();
            rline(fout).text(item.c_str()).put();
            EXPECT_EQ(endreport(c.now, "clkset1.pll1_ps=2"), 0) << c.what;
            if (c.errline)
                rline(null).text("x\n").put();
            n++;
            struct stat st;
            ASSERT_EQ(fstat(fout.fd, &st), 0);
            if (st.st_size != 0) {
                EXPECT_EQ((size_t)st.st_size, want.size()) << c.what;
                break;
            }
        }
        EXPECT_EQ(n, c.held) << c.what;
        EXPECT_EQ(out.text(), want) << c.what;
        holdreport(-1);
    }
    close(null);
    resetbase();
}

// A held report that cannot be written names the first item whose report
// it left missing, not the item that was running.
TEST(Report, HeldFailureNamesFirstMissingItem)
{
    int full = open("/dev/full", O_WRONLY);
    ASSERT_GE(full, 0);
    int saved = fout.fd;
    flushreport();
    fout.fd = full;
    // Held as a regular file's report is: /dev/full stands for a file
    // system that fills up.
    fout.hold = true;
    static char names[200][8];
    int werr = 0;
    int i = 0;
    for (; i < 200 && werr == 0; i++) {
        snprintf(names[i], sizeof names[i], "usb%d", i);
        markreport();
        rline(fout).text("USB=on # a line of some length\n").put();
        werr = endreport(false, names[i]);
    }
    EXPECT_EQ(werr, ENOSPC);
    EXPECT_GT(i, 2);
    EXPECT_STREQ(reportmissing(names[i - 1]), "usb0");
    holdreport(-1);
    EXPECT_STREQ(reportmissing(names[i - 1]), names[i - 1]);
    fout.fd = saved;
    close(full);
    resetbase();
}
