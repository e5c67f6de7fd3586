// SPDX-License-Identifier: MIT
// Reading command lines: continuation, long lines, line ends.
#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <string.h>
#include <sys/socket.h>
#include <unistd.h>

#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "base/lines.h"
#include "gtest/gtest.h"

namespace {

// The input in a temporary file, open for reading from its start.
FILE *script(const std::string &input)
{
    FILE *f = tmpfile();
    fwrite(input.data(), 1, input.size(), f);
    rewind(f);
    return f;
}

std::vector<std::string> readall(const std::string &input)
{
    FILE *f = script(input);
    scriptin in;
    openscript(&in, fileno(f));
    std::vector<std::string> lines;
    char buf[MURV_LINE_MAX];
    while (getcmdline(buf, (int)sizeof buf, &in))
        lines.push_back(buf);
    fclose(f);
    return lines;
}

TEST(Getcmdline, Lines)
{
    const struct {
        std::string input;
        std::vector<std::string> want;
    } cases[] = {
        {"usb\nirda\n", {"usb", "irda"}},
        {"usb", {"usb"}},
        {"usb\\", {}},   // a last line that ends in a backslash: cut off
        {"ethernet=on \\\n usb=off\n", {"ethernet=on   usb=off"}},
        {"usb \\\n", {}},   // continued line cut by end of input
        {"irda\nusb \\\n", {"irda"}},
        {"a\\\\\nb\n", {"a\\ b"}},               // only the last backslash continues
        {"a\\\n\nb\n", {"a ", "b"}},             // an empty line ends a continuation
        {"# note \\\nusb\n", {"# note  usb"}},   // a comment swallows the next line
        {"usb\r\n", {"usb\r"}},
        {"usb\\\r\nirda\r\n", {"usb\\\r", "irda\r"}},
        {"\n\n", {"", ""}},
        {std::string("us\0b\nirda\n", 10), {"us", "irda"}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(readall(c.input), c.want) << c.input;
}

// Each line read, and whether it was refused as too long.
std::vector<std::pair<std::string, bool>> readflagged(const std::string &input)
{
    FILE *f = script(input);
    scriptin in;
    openscript(&in, fileno(f));
    std::vector<std::pair<std::string, bool>> lines;
    char buf[MURV_LINE_MAX];
    unsigned flags = LINE_NUL;
    while (getcmdline(buf, (int)sizeof buf, &in, &flags))
        lines.emplace_back(buf, (flags & LINE_TOOLONG) != 0);
    fclose(f);
    return lines;
}

TEST(Getcmdline, LongLinesAreRefusedWhole)
{
    using L = std::vector<std::pair<std::string, bool>>;
    const std::string a2047(2047, 'a'), a2048(2048, 'a');
    const std::string b2000(2000, 'b'), c46(46, 'c');
    const std::string b2046(2046, 'b');
    const struct {
        const char *what;
        std::string input;
        L want;
    } cases[] = {
        {"2047 and a newline fit", a2047 + "\nusb\n", {{a2047, false}, {"usb", false}}},
        {"2047 as the last line fit", a2047, {{a2047, false}}},
        {"2048 do not", a2048 + "\nusb\n", {{a2047, true}, {"usb", false}}},
        {"3000 do not, the rest is dropped",
         std::string(3000, 'a') + "usb=off\nirda\n",
         {{a2047, true}, {"irda", false}}},
        {"2048 as the last line", a2048, {{a2047, true}}},
        {"a NUL byte does not hide the length",
         std::string(1, '\0') + a2048 + "\nusb\n",
         {{"", true}, {"usb", false}}},
        {"a continuation that overflows",
         b2000 + "\\\n" + std::string(100, 'c') + "\nusb\n",
         {{b2000 + " " + c46, true}, {"usb", false}}},
        {"the dropped rest continues", a2048 + "\\\nusb=off\nirda\n", {{a2047, true}, {"irda", false}}},
        {"a continuation that ends at the room",
         b2046 + "\\\n\nusb\n",
         {{b2046 + " ", false}, {"usb", false}}},
        {"no room for a continued line", b2046 + "\\\nx\nusb\n", {{b2046 + " ", true}, {"usb", false}}},
        {"no room, then the end of input", b2046 + "\\\n", {}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(readflagged(c.input), c.want) << c.what;
}

// Each line read with what the reader flags about a NUL byte: the text
// before it, the physical line that held it (0: none), and whether the
// command line is NUL bytes and blanks only.
struct nulread {
    std::string text;
    unsigned flags, line;
    bool blank;
    bool operator==(const nulread &o) const
    {
        return text == o.text && flags == o.flags && line == o.line && blank == o.blank;
    }
};

std::ostream &operator<<(std::ostream &o, const nulread &r)
{
    return o << "[" << r.text << "] flags " << r.flags << " line " << r.line
             << (r.blank ? " blank" : "");
}

std::vector<nulread> readnul(const std::string &input, bool whole)
{
    FILE *f = script(input);
    scriptin in;
    openscript(&in, fileno(f));
    in.stoplong = true;
    in.nulwhole = whole;
    std::vector<nulread> lines;
    char buf[MURV_LINE_MAX];
    unsigned flags;
    while (getcmdline(buf, (int)sizeof buf, &in, &flags))
        lines.push_back(
            {buf, flags, flags & LINE_NUL ? in.nulline : 0, flags & LINE_NUL ? in.nulblank : false});
    fclose(f);
    return lines;
}

TEST(Getcmdline, NulBytesAreFlagged)
{
    using R = std::vector<nulread>;
    const std::string z(1, '\0'), z3000(3000, '\0');
    const int N = LINE_NUL, L = LINE_TOOLONG;
    const struct {
        const char *what;
        std::string input;
        bool whole;
        R want;
    } cases[] = {
        {"no NUL", "usb\nirda", true, {{"usb", 0, 0, false}, {"irda", 0, 0, false}}},
        {"a NUL ends the text",
         "usb=off" + z + "irda=on\nuart\n",
         false,
         {{"usb=off", N, 1, false}, {"uart", 0, 0, false}}},
        {"on the last line, without a newline",
         "usb\nirda" + z,
         false,
         {{"usb", 0, 0, false}, {"irda", N, 2, false}}},
        {"NUL bytes and blanks",
         "# c\n" + z + " \t" + z + "\n",
         false,
         {{"# c", 0, 0, false}, {"", N, 2, true}}},
        {"the line a continuation ends on", "usb \\\n" + z + "\n", false, {{"usb  ", N, 2, false}}},
        // A block of NUL bytes longer than the buffer: flagged as both;
        // read as damage, it is read on to its line end and is padding.
        {"long padding, read on",
         z3000 + "\nusb\n",
         true,
         {{"", N | L, 1, true}, {"usb", 0, 0, false}}},
        // At other text the reading stops (one character past it, as a
        // refused line's does): the caller ends the script there.
        {"long padding, then text on its line",
         z3000 + "usb\nirda\n",
         true,
         {{"", N | L, 1, false}, {"sb", 0, 0, false}, {"irda", 0, 0, false}}},
        {"long padding to the end", "\n" + z3000, true, {{"", 0, 0, false}, {"", N | L, 2, true}}},
        {"text, then NUL bytes past the buffer",
         "usb" + z3000 + "\nirda\n",
         true,
         {{"usb", N | L, 1, false}, {"", N, 1, true}, {"irda", 0, 0, false}}},
        // Not read as damage, the long line's rest stays unread.
        {"long padding, not read on",
         z3000 + "\nusb\n",
         false,
         {{"", N | L, 1, true}, {"", N, 1, true}, {"usb", 0, 0, false}}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(readnul(c.input, c.whole), c.want) << c.what;
}

// Where the end of input leaves the last command line: what the reader
// returned before it, and whether a continued line was cut off, with what
// was read of it.
struct ending {
    std::vector<std::string> lines;
    bool cutoff;
    std::string dropped;
    bool operator==(const ending &o) const
    {
        return lines == o.lines && cutoff == o.cutoff && (!cutoff || dropped == o.dropped);
    }
};

std::ostream &operator<<(std::ostream &o, const ending &e)
{
    o << e.lines.size() << " lines, " << (e.cutoff ? "cut off: [" + e.dropped + "]" : "not cut off");
    return o;
}

ending readtoend(scriptin *in)
{
    ending e;
    char buf[MURV_LINE_MAX];
    unsigned flags;
    bool cutoff = true;
    while (getcmdline(buf, (int)sizeof buf, in, &flags, &cutoff))
        e.lines.push_back(buf);
    e.cutoff = cutoff;
    if (cutoff)
        e.dropped = buf;
    return e;
}

TEST(Getcmdline, ContinuedLineCutOffByTheEnd)
{
    const std::string b2046(2046, 'b');
    const struct {
        std::string input;
        ending want;
    } cases[] = {
        {"usb \\\n", {{}, true, "usb  "}},
        {"irda\nusb \\\n", {{"irda"}, true, "usb  "}},
        {"a \\\nb \\\n", {{}, true, "a  b  "}},
        {"# note \\\n", {{}, true, "# note  "}},
        {"\\\n", {{}, true, " "}},
        {b2046 + "\\\n", {{}, true, b2046 + " "}},   // no room left, then the end
        // A last line without a newline that ends in a backslash would
        // continue: the end cuts it off, a comment line too, and one that
        // fills the room.
        {"usb\\", {{}, true, "usb\\"}},
        {"irda\nusb \\", {{"irda"}, true, "usb \\"}},
        {"# note \\", {{}, true, "# note \\"}},
        {"usb \\\nirda\\", {{}, true, "usb  irda\\"}},
        {b2046 + "\\", {{}, true, b2046 + "\\"}},
        // Not cut off: the end after a whole line, without a newline, or
        // after an empty line that ends the continuation.
        {"irda\nusb\n", {{"irda", "usb"}, false, ""}},
        {"usb \\\nirda", {{"usb  irda"}, false, ""}},
        {"usb \\\n\n", {{"usb  "}, false, ""}},
        {"", {{}, false, ""}},
    };
    for (const auto &c : cases) {
        FILE *f = script(c.input);
        scriptin in;
        openscript(&in, fileno(f));
        EXPECT_EQ(readtoend(&in), c.want) << c.input;
        fclose(f);
    }
}

// A terminal's read returns one line at a time: a datagram socket does the
// same, one message a read.
TEST(Getcmdline, ReadsALineAtATime)
{
    int sv[2];
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_SEQPACKET, 0, sv), 0);
    for (const char *m : {"usb \\\n", "irda\n", "uart", "=on\n", "clkset1.pll1_ps=2\r\n", "dma \\\n"})
        ASSERT_EQ(write(sv[1], m, strlen(m)), (ssize_t)strlen(m));
    shutdown(sv[1], SHUT_WR);
    scriptin in;
    openscript(&in, sv[0]);
    ending want = {{"usb  irda", "uart=on", "clkset1.pll1_ps=2\r"}, true, "dma  "};
    EXPECT_EQ(readtoend(&in), want);
    close(sv[0]);
    close(sv[1]);
}

TEST(Getcmdline, ReadErrorEndsTheInput)
{
    // A directory opens but does not read.
    int fd = open("/", O_RDONLY);
    ASSERT_GE(fd, 0);
    scriptin in;
    openscript(&in, fd);
    char buf[MURV_LINE_MAX];
    unsigned flags;
    bool cutoff;
    EXPECT_EQ(getcmdline(buf, (int)sizeof buf, &in, &flags, &cutoff), nullptr);
    EXPECT_EQ(in.err, EISDIR);
    EXPECT_FALSE(cutoff);
    close(fd);
}

}   // namespace

namespace {

// With stoplong, a refused over-long line is not read to its end: the
// reader stops after the room and the one character past it, so an input
// without a line end (/dev/zero) cannot keep it reading.
TEST(Getcmdline, StopLongLeavesTheRestUnread)
{
    std::string input(3000, 'x');
    input += "\nusb\n";
    FILE *f = script(input);
    scriptin in;
    openscript(&in, fileno(f));
    in.stoplong = true;
    char buf[MURV_LINE_MAX];
    unsigned flags = 0;
    ASSERT_NE(getcmdline(buf, (int)sizeof buf, &in, &flags), nullptr);
    EXPECT_EQ(flags, (unsigned)LINE_TOOLONG);
    EXPECT_EQ(std::string(buf), std::string(2047, 'x'));
    // The next line is the rest of the long one, not "usb".
    ASSERT_NE(getcmdline(buf, (int)sizeof buf, &in, &flags), nullptr);
    EXPECT_EQ(std::string(buf), std::string(3000 - 2048, 'x'));
    fclose(f);

    int zero = open("/dev/zero", O_RDONLY);
    ASSERT_GE(zero, 0);
    openscript(&in, zero);
    in.stoplong = true;
    ASSERT_NE(getcmdline(buf, (int)sizeof buf, &in, &flags), nullptr);
    EXPECT_EQ(flags, (unsigned)(LINE_TOOLONG | LINE_NUL));
    EXPECT_TRUE(in.nulblank);
    close(zero);
    // Read as damage (a check's script), the NUL bytes of /dev/zero are
    // read on only as far as padding goes: the reader still returns.
    zero = open("/dev/zero", O_RDONLY);
    ASSERT_GE(zero, 0);
    openscript(&in, zero);
    in.stoplong = in.nulwhole = true;
    ASSERT_NE(getcmdline(buf, (int)sizeof buf, &in, &flags), nullptr);
    EXPECT_EQ(flags, (unsigned)(LINE_TOOLONG | LINE_NUL));
    EXPECT_FALSE(in.nulblank);
    close(zero);
}

}   // namespace

// The line a command line starts on (nlines + 1 before it is read), as the
// script reader names a failing line: continued, empty and comment lines
// and the rest of a refused line all count.
TEST(Getcmdline, CountsLines)
{
    const std::string over(2100, 'x');
    FILE *f = script("usb\nirda \\\nuart\n\n# c\n" + over + " \\\nmore\nx\ny");
    scriptin in;
    openscript(&in, fileno(f));
    char buf[MURV_LINE_MAX];
    std::vector<unsigned> starts;
    for (;;) {
        unsigned start = in.nlines + 1;
        if (!getcmdline(buf, (int)sizeof buf, &in))
            break;
        starts.push_back(start);
    }
    EXPECT_EQ(starts, (std::vector<unsigned>{1, 2, 4, 5, 6, 8, 9}));
    fclose(f);
}
