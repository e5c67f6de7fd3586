// SPDX-License-Identifier: MIT
// The script tokenizer on its own: a recording dispatcher linked in place
// of the real one, so the test sees exactly the items it is handed.
#include <stdio.h>
#include <string.h>

#include <string>
#include <vector>

#include "base/runset.h"
#include "gtest/gtest.h"
#include "murv/murv.h"

static std::vector<std::string> items;
static const char *failon;   // the item the stand-in dispatcher rejects, if any

int docmd(char *item)
{
    items.push_back(item);
    return failon && strcmp(failon, item) == 0 ? 38 : 0;
}

namespace {

struct LineCase {
    const char *line;
    std::vector<std::string> want;
};

TEST(Tokenizer, SampleLines)
{
    const LineCase cases[] = {
        {"write=on ethernet=off", {"write=on", "ethernet=off"}},
        {"'clkset1.pll1_ps= 1' usb", {"clkset1.pll1_ps= 1", "usb"}},
        {"'x y'z", {"x y", "z"}},
        {"'a\\'b' c", {"a\\'b", "c"}},
        {"a\\ b c", {"a\\ b", "c"}},
        {"\\ a \\b", {"a", "b"}},
        {"(x (y) z)w", {"x (y) z", "w"}},
        {"(a\\)b) c", {"a\\)b", "c"}},
        {"'abc", {"abc"}},
        {"''", {""}},
        {"a'b c'", {"a'b", "c'"}},
        {"usb # note", {"usb", "#", "note"}},
        {"\"x y\"z", {"x y", "z"}},
        {"\"a'b\" 'c\"d'", {"a'b", "c\"d"}},
        {"()", {""}},
        {"usb (", {"usb", ""}},
        {"usb\\", {"usb\\"}},
        {"\\ ", {}},
        {"usb\tirda\r", {"usb", "irda"}},
        {"(a 'b) c", {"a 'b", "c"}},
    };
    for (const LineCase &c : cases) {
        items.clear();
        failon = nullptr;
        char line[128];
        strcpy(line, c.line);
        EXPECT_EQ(docmdline(line), 0) << c.line;
        EXPECT_EQ(items, c.want) << c.line;
        EXPECT_STREQ(line, c.line) << "line not written back";
    }
}

TEST(Tokenizer, FailingItemStopsTheLine)
{
    items.clear();
    changerun().sys = "murv";
    failon = "xyz";
    char line[] = "usb 'xyz' irda";
    testing::internal::CaptureStderr();
    EXPECT_EQ(docmdline(line), 38);
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(items, (std::vector<std::string>{"usb", "xyz"}));
    // The stand-in prints nothing itself: this is the tokenizer's own line.
    EXPECT_EQ(err, std::string("[murv] ") + strerror(38) + " : xyz\n");
    EXPECT_STREQ(line, "usb 'xyz' irda");
    failon = nullptr;
}

}   // namespace
