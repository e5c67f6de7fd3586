// SPDX-License-Identifier: MIT
// Reading command lines: continuation, long lines, line ends.
#include <stdio.h>
#include <string.h>

#include <string>
#include <utility>
#include <vector>

#include "gtest/gtest.h"
#include "murv/murv.h"

namespace {

std::vector<std::string> readall(const std::string &input)
{
    FILE *in = tmpfile();
    fwrite(input.data(), 1, input.size(), in);
    rewind(in);
    std::vector<std::string> lines;
    char buf[MURV_LINE_MAX];
    while (getcmdline(buf, (int)sizeof buf, in))
        lines.push_back(buf);
    fclose(in);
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
        {"usb\\", {"usb\\"}},
        {"ethernet=on \\\n usb=off\n", {"ethernet=on   usb=off"}},
        {"usb \\\n", {}},                       // continued line cut by end of input
        {"irda\nusb \\\n", {"irda"}},
        {"a\\\\\nb\n", {"a\\ b"}},             // only the last backslash continues
        {"a\\\n\nb\n", {"a ", "b"}},            // an empty line ends a continuation
        {"# note \\\nusb\n", {"# note  usb"}},  // a comment swallows the next line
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
    FILE *in = tmpfile();
    fwrite(input.data(), 1, input.size(), in);
    rewind(in);
    std::vector<std::pair<std::string, bool>> lines;
    char buf[MURV_LINE_MAX];
    bool toolong = true;
    while (getcmdline(buf, (int)sizeof buf, in, &toolong))
        lines.emplace_back(buf, toolong);
    fclose(in);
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
        {"3000 do not, the rest is dropped", std::string(3000, 'a') + "usb=off\nirda\n",
         {{a2047, true}, {"irda", false}}},
        {"2048 as the last line", a2048, {{a2047, true}}},
        {"a NUL byte does not hide the length", std::string(1, '\0') + a2048 + "\nusb\n",
         {{"", true}, {"usb", false}}},
        {"a continuation that overflows", b2000 + "\\\n" + std::string(100, 'c') + "\nusb\n",
         {{b2000 + " " + c46, true}, {"usb", false}}},
        {"the dropped rest continues", a2048 + "\\\nusb=off\nirda\n", {{a2047, true}, {"irda", false}}},
        {"a continuation that ends at the room", b2046 + "\\\n\nusb\n",
         {{b2046 + " ", false}, {"usb", false}}},
        {"no room for a continued line", b2046 + "\\\nx\nusb\n", {{b2046 + " ", true}, {"usb", false}}},
        {"no room, then the end of input", b2046 + "\\\n", {}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(readflagged(c.input), c.want) << c.what;
}

}  // namespace
