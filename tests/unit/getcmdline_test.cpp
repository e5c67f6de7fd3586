// SPDX-License-Identifier: MIT
// Reading command lines: continuation, long lines, line ends.
#include <stdio.h>
#include <string.h>

#include <string>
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

TEST(Getcmdline, LongLinesSplitAtTheBuffer)
{
    std::string big(3000, 'a');
    std::vector<std::string> got = readall(big + "\n");
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[0].size(), 2047u);
    EXPECT_EQ(got[1].size(), 953u);

    // A continuation keeps the joined line inside the buffer too.
    std::string first(2000, 'b');
    std::string second(100, 'c');
    got = readall(first + "\\\n" + second + "\n");
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[0], first + " " + std::string(46, 'c'));
    EXPECT_EQ(got[1], std::string(54, 'c'));
}

}  // namespace
