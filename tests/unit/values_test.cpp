// SPDX-License-Identifier: MIT
// Number and on/off parsing, and the write command.
#include <string>

#include "base/runset.h"
#include "capture.h"
#include "gtest/gtest.h"
#include "scsubs/scsubs.h"

namespace {

// Only the whole words on and off match, in either case. A blank on either side, an empty string
// or any other word gives -1, so a caller can tell a bad value from off, which is 0.
TEST(Values, Chkonoff)
{
    const struct {
        const char *text;
        int want;
    } cases[] = {
        {"on", 1},   {"ON", 1},   {"On", 1},    {"off", 0}, {"OFF", 0},  {"oFF", 0},   {"", -1},
        {" on", -1}, {"on ", -1}, {"off ", -1}, {"1", -1},  {"yes", -1}, {"true", -1},
    };
    for (const auto &c : cases)
        EXPECT_EQ(chkonoff(c.text), c.want) << '"' << c.text << '"';
}

struct GetintCase {
    const char *text;
    int rc;
    int stored;   // when rc is 0
};

// A leading zero does not mean octal: 012 is 12 and 09 is 9. A sign is taken only after 0x, so
// 0x-1 stores -1 while -5 fails. Blanks may follow a number but not a word: "  7  " is 7, "on "
// fails. A negative value may go down to 0x-80000000; one further, 0x-80000001, no longer fits 32
// bits.
const GetintCase getint_cases[] = {
    {"0", 0, 0},
    {"12", 0, 12},
    {"012", 0, 12},
    {"09", 0, 9},
    {"  7  ", 0, 7},
    {"0x1F", 0, 31},
    {"0X1f", 0, 31},
    {"0b101", 0, 5},
    {"0x", 0, 0},
    {"0b", 0, 0},
    {"0x ", 0, 0},
    {"0x 5", 0, 5},
    {"0x0x1F", 0, 31},
    {"0x-1", 0, -1},
    {"0x+5", 0, 5},
    {"on", 0, 1},
    {"ON", 0, 1},
    {" on", 0, 1},
    {"off", 0, 0},
    {"Off", 0, 0},
    {"\t12\n", 0, 12},
    {"0q", 22, 0},
    {"1x", 22, 0},
    {"1 2", 22, 0},
    {"00x1F", 22, 0},
    {"0b102", 22, 0},
    {"-5", 22, 0},
    {"+5", 22, 0},
    {"abc", 22, 0},
    {"on ", 22, 0},
    {"", 22, 0},
    {"   ", 22, 0},
    {"0b0b1", 22, 0},
    {"0x- 5", 22, 0},
    // 32-bit boundaries: any value that fits 32 bits, signed or unsigned,
    // stores its bit pattern, whatever the width of long.
    {"2147483647", 0, 2147483647},
    {"0x7FFFFFFF", 0, 2147483647},
    {"2147483648", 0, (int)0x80000000u},
    {"0x80000000", 0, (int)0x80000000u},
    {"4294967295", 0, -1},
    {"0xFFFFFFFF", 0, -1},
    {"0xF00C6273", 0, (int)0xF00C6273u},
    {"0x-80000000", 0, (int)0x80000000u},
    {"4294967296", 22, 0},
    {"0x100000000", 22, 0},
    {"0x-80000001", 22, 0},
    // Past 64 bits: a magnitude that wrapped round would be small again.
    {"18446744073709551617", 22, 0},
    {"18446744073709551616", 22, 0},
    {"0x10000000000000001", 22, 0},
    {"0x-10000000000000001", 22, 0},
    {"0b10000000000000000000000000000000000000000000000000000000000000001", 22, 0},
    {"99999999999999999999999", 22, 0},
    {"0x-FFFFFFFFFFFFFFFFFFFF", 22, 0},
};

TEST(Values, GetintTable)
{
    for (const GetintCase &c : getint_cases) {
        // No row stores this pattern, so it shows both a success that never stored, even where the
        // result is 0, and a failure that did.
        int v = 0x5A5A5A5A;
        // The capture spans the getint call alone and ends before the checks, so the text compared
        // is what getint itself wrote.
        start_stderr();
        int rc = getint(c.text, &v);
        std::string err = stop_stderr();
        EXPECT_EQ(rc, c.rc) << '"' << c.text << '"';
        if (c.rc == 0) {
            EXPECT_EQ(v, c.stored) << '"' << c.text << '"';
            EXPECT_EQ(err, "");
        } else {
            EXPECT_EQ(v, 0x5A5A5A5A) << '"' << c.text << '"';
            // The message quotes the text as given, blanks included: "1 2" must give "1 2" number
            // expected.
            EXPECT_EQ(err, "\"" + std::string(c.text) + "\" number expected\n");
        }
    }
}

TEST(Values, WriteSwitchesTheDryRunFlag)
{
    const struct {
        int before;
        const char *value;
        int rc;
        int after;
    } cases[] = {
        {1, "", 0, 1},    {0, "", 0, 0},       {1, "on", 0, 0},     {1, "ON", 0, 0},   {1, "On", 0, 0},
        {0, "off", 0, 1}, {1, "maybe", 22, 1}, {0, "maybe", 22, 0}, {1, " on", 22, 1},
    };
    for (const auto &c : cases) {
        Report r;
        changerun().dummy = c.before;
        EXPECT_EQ(dowrite(c.value), c.rc) << c.value;
        EXPECT_EQ(run.dummy, c.after) << c.value;
        EXPECT_EQ(r.text(), c.after
                                ? "#\n# write disabled, changes will NOT be actioned.\nwrite=off\n"
                                : "#\n# WARNING: write enabled, changes will be actioned.\nwrite=on\n")
            << c.value;
    }
    changerun().dummy = true;
}

}   // namespace

namespace {

// A check writes nothing, whatever a profile's write items say; a bad value
// still fails.
TEST(Values, WriteChangesNothingInACheck)
{
    const struct {
        const char *value;
        int rc;
    } cases[] = {{"on", 0}, {"ON", 0}, {"off", 0}, {"", 0}, {"maybe", 22}};
    for (const auto &c : cases) {
        Report r;
        changerun().check = true;
        changerun().dummy = true;
        EXPECT_EQ(dowrite(c.value), c.rc) << c.value;
        EXPECT_EQ(run.dummy, true) << c.value;
        EXPECT_EQ(r.text(), "#\n# write disabled, changes will NOT be actioned.\nwrite=off\n")
            << c.value;
    }
}

}   // namespace
