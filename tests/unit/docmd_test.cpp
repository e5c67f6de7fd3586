// SPDX-License-Identifier: MIT
// The dispatcher: how an item is cut, traced, matched and written back.
#include <string.h>

#include <string>

#include "base/runset.h"
#include "board.h"
#include "capture.h"
#include "gtest/gtest.h"
#include "scsubs/scsubs.h"

// The hint line after the error line of a word that selects no command.
#define WORDS                                                                                    \
    "[murv] the command words are ethernet, usb, dma, irda, uart, chipid, clkset1, clkset2 and " \
    "write\n"

namespace {

struct DocmdCase {
    const char *item;
    int rc;
    const char *trace;       // the debug line: item as cut, n, name, field, value
    const char *after;       // the item as it reads afterwards
    const char *hint = "";   // the line after the error line, if any
};

// Items that run a real command use a board whose switches are known; the
// trace line shows exactly what the command was handed.
const DocmdCase docmd_cases[] = {
    {"usb", 0, "cmd:usb  n=3  p=usb  p2=  s=\n", "usb"},
    {"USB", 0, "cmd:USB  n=3  p=USB  p2=  s=\n", "USB"},
    {"ether", 0, "cmd:ether  n=5  p=ether  p2=  s=\n", "ether"},
    {"Ethern", 0, "cmd:Ethern  n=6  p=Ethern  p2=  s=\n", "Ethern"},
    {"eth", 38, "cmd:eth  n=3  p=eth  p2=  s=\n", "eth", WORDS},
    {"ethernets", 38, "cmd:ethernets  n=9  p=ethernets  p2=  s=\n", "ethernets", WORDS},
    {"us", 38, "cmd:us  n=2  p=us  p2=  s=\n", "us", WORDS},
    {"usbx", 38, "cmd:usbx  n=4  p=usbx  p2=  s=\n", "usbx", WORDS},
    {"", 38, "cmd:  n=0  p=  p2=  s=\n", "", WORDS},
    {"   ", 38, "cmd:     n=0  p=  p2=  s=\n", "   ", WORDS},
    {"=on", 38, "cmd:  n=0  p=  p2=  s=on\n", "=on", WORDS},
    {".x", 38, "cmd:  n=0  p=  p2=x  s=\n", ".x", WORDS},
    {"usb.on", 22, "cmd:usb  n=3  p=usb  p2=on  s=\n", "usb.on"},
    {"usb.=on", 0, "cmd:usb  n=3  p=usb  p2=  s=on\n", "usb.=on"},
    {"write.x=on", 22, "cmd:write  n=5  p=write  p2=x  s=on\n", "write.x=on"},
    {"usb=on=off", 22, "cmd:usb  n=3  p=usb  p2=  s=on=off\n", "usb=on=off",
     "[murv] usb takes on or off\n"},
    {"   usb=off", 0, "cmd:   usb  n=3  p=usb  p2=  s=off\n", "   usb=off"},
    {"clkset1.pll1_ps", 0, "cmd:clkset1  n=7  p=clkset1  p2=pll1_ps  s=\n", "clkset1.pll1_ps"},
    {"clkset1.pll1_ps=1", 0, "cmd:clkset1  n=7  p=clkset1  p2=pll1_ps  s=1\n", "clkset1.pll1_ps=1"},
    {"clkset1.pll1_ps=1=2", 22, "cmd:clkset1  n=7  p=clkset1  p2=pll1_ps  s=1=2\n",
     "clkset1.pll1_ps=1=2", "[murv] clkset1.pll1_ps takes 0 to 3\n"},
    {"clkset1=.pll1_ps=1", 0, "cmd:clkset1  n=7  p=clkset1  p2=pll1_ps  s=1\n", "clkset1"},
    // The field "5" is not there.
    {"clkset1=.5", 22, "cmd:clkset1  n=7  p=clkset1  p2=5  s=\n", "clkset1",
     "[murv] clkset1 has no field 5\n"},
    {"usb=", 0, "cmd:usb  n=3  p=usb  p2=  s=\n", "usb"},
    {"usb.", 0, "cmd:usb  n=3  p=usb  p2=  s=\n", "usb"},
    {"chipid=1", 5, "cmd:chipid  n=6  p=chipid  p2=  s=1\n", "chipid=1"},
    {"clkset", 38, "cmd:clkset  n=6  p=clkset  p2=  s=\n", "clkset", WORDS},
    {"clkset12", 38, "cmd:clkset12  n=8  p=clkset12  p2=  s=\n", "clkset12", WORDS},
    // Names one letter away from a word, or of its length only, match none.
    {"clkset3", 38, "cmd:clkset3  n=7  p=clkset3  p2=  s=\n", "clkset3", WORDS},
    {"clksex1", 38, "cmd:clksex1  n=7  p=clksex1  p2=  s=\n", "clksex1", WORDS},
    {"dmb", 38, "cmd:dmb  n=3  p=dmb  p2=  s=\n", "dmb", WORDS},
    {"udb", 38, "cmd:udb  n=3  p=udb  p2=  s=\n", "udb", WORDS},
    {"writ", 38, "cmd:writ  n=4  p=writ  p2=  s=\n", "writ", WORDS},
    {"chipie", 38, "cmd:chipie  n=6  p=chipie  p2=  s=\n", "chipie", WORDS},
    {"whipid", 38, "cmd:whipid  n=6  p=whipid  p2=  s=\n", "whipid", WORDS},
    {"IrDa", 0, "cmd:IrDa  n=4  p=IrDa  p2=  s=\n", "IrDa"},
    {"UART", 0, "cmd:UART  n=4  p=UART  p2=  s=\n", "UART"},
    {"Dma", 0, "cmd:Dma  n=3  p=Dma  p2=  s=\n", "Dma"},
    {"ETHERNET", 0, "cmd:ETHERNET  n=8  p=ETHERNET  p2=  s=\n", "ETHERNET"},
    // A word that begins with "#" or with a UTF-8 byte-order mark.
    {"#", 38, "cmd:#  n=1  p=#  p2=  s=\n", "#",
     "[murv] a comment starts a line: a # after an item is read as an item\n"},
    {"\xef\xbb\xbfusb=on", 38, "cmd:\xef\xbb\xbfusb  n=6  p=\xef\xbb\xbfusb  p2=  s=on\n",
     "\xef\xbb\xbfusb=on",
     "[murv] this item begins with a UTF-8 byte-order mark (EF BB BF): save the script without one\n"},
};

TEST(Docmd, CutsTracesAndWritesBack)
{
    for (const DocmdCase &c : docmd_cases) {
        board_reset();
        board_poke32(CLKSET1, 0x03959CD7);
        clkset_reset();
        changerun().dummy = true;
        changerun().debug = true;
        changerun().sys = "murv";
        Report r;
        char item[64];
        strcpy(item, c.item);
        start_stderr();
        int rc = docmd(item);
        std::string err = stop_stderr();
        changerun().debug = false;
        EXPECT_EQ(rc, c.rc) << c.item;
        EXPECT_STREQ(item, c.after) << c.item;
        EXPECT_EQ(err.substr(0, strlen(c.trace)), c.trace) << c.item;
        if (c.rc == 0)
            EXPECT_EQ(err, c.trace) << c.item;
        else
            EXPECT_EQ(err.substr(err.size() - strlen(c.after) - 1 - strlen(c.hint)),
                      std::string(c.after) + "\n" + c.hint)
                << c.item;
    }
    clkset_reset();
}

TEST(Docmd, ErrorLineNamesTheItem)
{
    board_reset();
    changerun().sys = "murv";
    Report r;
    char item[] = "write.x=on";
    start_stderr();
    EXPECT_EQ(docmd(item), 22);
    EXPECT_EQ(stop_stderr(), "[murv] Invalid argument : write.x=on\n");
    EXPECT_EQ(r.text(), "");   // dowrite was not called
}

// A hint goes with its own item's error line, once: one that a command left
// outside the dispatcher is never printed, and later error lines for the
// same item do not repeat it.
TEST(Docmd, HintFollowsItsErrorLineOnce)
{
    board_reset();
    board_poke32(CLKSET1, 0x03959CD7);
    clkset_reset();
    changerun().sys = "murv";
    Report r;
    start_stderr();
    EXPECT_EQ(doclkset1("pll1_fbd", ""), 22);   // not through docmd: no error line
    char ok[] = "usb";
    EXPECT_EQ(docmd(ok), 0);
    char nosuch[] = "xyz";
    EXPECT_EQ(docmd(nosuch), 38);
    char range[] = "clkset1.pll1_ps=4";
    EXPECT_EQ(docmd(range), 22);
    err_rpt(22, range);
    EXPECT_EQ(stop_stderr(), "[murv] Function not implemented : xyz\n" WORDS
                             "[murv] Invalid argument : clkset1.pll1_ps=4\n"
                             "[murv] clkset1.pll1_ps takes 0 to 3\n"
                             "[murv] Invalid argument : clkset1.pll1_ps=4\n");
    clkset_reset();
}

TEST(Docmd, DoargsStopsAtTheFirstFailure)
{
    board_reset();
    board_poke32(PWRCNT, 0x90000000);   // USB and IrDA on
    changerun().sys = "murv";
    Report r;
    char a[] = "usb", b[] = "xyz", c[] = "irda";
    char *items[] = {a, b, c};
    start_stderr();
    EXPECT_EQ(doargs(items, 3), 38);
    EXPECT_EQ(stop_stderr(), "[murv] Function not implemented : xyz\n" WORDS);
    EXPECT_EQ(r.text(), "USB=on\n");
    EXPECT_EQ(doargs(items, 0), 0);
}

TEST(ErrRpt, NarrowsToSixteenBits)
{
    changerun().sys = "murv";
    const struct {
        int code;
        int ret;
        const char *line;
    } cases[] = {
        {0, 0, ""},
        {0x10000, 0, ""},
        {22, 22, "[murv] Invalid argument : ctx\n"},
        {0x10016, 22, "[murv] Invalid argument : ctx\n"},
        {-1, -1, "[murv] Unknown error -1 : ctx\n"},
        {0xFFFF, -1, "[murv] Unknown error -1 : ctx\n"},
    };
    for (const auto &c : cases) {
        start_stderr();
        EXPECT_EQ(err_rpt(c.code, "ctx"), c.ret) << c.code;
        std::string err = stop_stderr();
        if (*c.line == '\0' || strerror(-1) == std::string("Unknown error -1"))
            EXPECT_EQ(err, c.line) << c.code;
        else
            EXPECT_NE(err, "") << c.code;   // another C library's text for -1
    }
}

}   // namespace
