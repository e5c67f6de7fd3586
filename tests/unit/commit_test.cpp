// SPDX-License-Identifier: MIT
// The clock commits and switch writes against what the run last stored,
// and the read-back of every store, on a board image.
#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <string.h>
#include <sys/file.h>
#include <unistd.h>

#include <initializer_list>
#include <string>

#include "base/runset.h"
#include "board.h"
#include "capture.h"
#include "gtest/gtest.h"
#include "qv5810io/testhook.h"
#include "scsubs/scsubs.h"

namespace {

// Runs the items in order through the dispatcher, stopping at the first
// failure; the result of the last one run.
int run(std::initializer_list<const char *> items)
{
    int rc = 0;
    for (const char *it : items) {
        char buf[64];
        strcpy(buf, it);
        rc = docmd(buf);
        if (rc != 0)
            break;
    }
    return rc;
}

struct UndoCase {
    const char *name;
    std::initializer_list<const char *> items;
    uint32_t c1, c2;         // the registers after the end-of-run commit
    const char *unchanged;   // the end-of-run commit's first lines
};

// An undo after an explicit write is stored: the register ends as the
// working value says, and the commit's report says the same.
TEST(Commit, UndoAfterAWriteIsStored)
{
    const UndoCase cases[] = {
        {"clkset1 undo",
         {"write=on", "clkset1.pll1_ps=2", "clkset1.write", "clkset1.pll1_ps=1"},
         0x03959CD7,
         0x300C6273,
         "#\n# new clkset1=0x03959cd7\n#  ....has been actioned.\n"},
        {"clkset1 written once",
         {"write=on", "clkset1.pll1_ps=2", "clkset1.write"},
         0x03969CD7,
         0x300C6273,
         "#\n# clkset1=0x03969cd7 and is unchanged\n"},
        {"clkset2 undo",
         {"clkset2.usbdiv=2", "clkset2.write", "clkset2.usbdiv=3", "clkset2.write"},
         0x03959CD7,
         0x300C6273,
         ""},
    };
    for (const UndoCase &c : cases) {
        board_reset();
        resetbase();
        clkset_reset();
        Report rep;
        start_stderr();
        EXPECT_EQ(run(c.items), 0) << c.name;
        EXPECT_EQ(syscon_exit(), 0) << c.name;
        EXPECT_EQ(stop_stderr(), "") << c.name;
        EXPECT_EQ(board_peek32(CLKSET1), c.c1) << c.name;
        EXPECT_EQ(board_peek32(CLKSET2), c.c2) << c.name;
        std::string text = rep.text();
        if (*c.unchanged != '\0') {
            EXPECT_NE(text.find(c.unchanged), std::string::npos) << c.name << "\n" << text;
        }
        uint32_t holds, edits;
        EXPECT_EQ(clkset2unwritten(&holds, &edits), 0) << c.name;
    }
}

// A clock store that does not take fails with EIO and one line with both
// values; the report says it was not actioned, and the value read back is
// the base of the next compare.
TEST(Commit, StoreThatDoesNotTakeFails)
{
    board_reset();
    qv_dropstores = 1;
    {
        Report rep;
        start_stderr();
        EXPECT_EQ(run({"clkset1.pll1_ps=2", "clkset1.write"}), EIO);
        EXPECT_EQ(stop_stderr(),
                  "[murv] Input/output error : clkset1 reads 0x03959cd7 after 0x03969cd7 "
                  "was stored\n[murv] Input/output error : clkset1.write\n");
        EXPECT_NE(rep.text().find("#\n# new clkset1=0x03969cd7\n#  ....has NOT been actioned.\n"),
                  std::string::npos);
        EXPECT_EQ(oldclkset1, 0x03959CD7u);
    }
    {
        Report rep;
        start_stderr();
        EXPECT_EQ(run({"clkset2.usbdiv=7", "clkset2.write"}), EIO);
        EXPECT_EQ(stop_stderr(),
                  "[murv] Input/output error : clkset2 reads 0x300c6273 after 0x700c6273 "
                  "was stored\n[murv] Input/output error : clkset2.write\n");
        uint32_t holds = 0, edits = 0;
        EXPECT_EQ(clkset2unwritten(&holds, &edits), 1);
        EXPECT_EQ(holds, 0x300C6273u);
        EXPECT_EQ(edits, 0x700C6273u);
    }
    // The end-of-run commit fails the same way.
    {
        Report rep;
        start_stderr();
        changerun().dummy = false;
        EXPECT_EQ(syscon_exit(), EIO);
        EXPECT_EQ(stop_stderr(),
                  "[murv] Input/output error : clkset1 reads 0x03959cd7 after 0x03969cd7 was stored\n");
    }
    EXPECT_EQ(board_peek32(CLKSET1), 0x03959CD7u);
    EXPECT_EQ(board_peek32(CLKSET2), 0x300C6273u);
}

// A switch store that does not take fails with EIO and one line with both
// states; the line shows the state read back.
TEST(Commit, SwitchStoreThatDoesNotTakeFails)
{
    board_reset();
    qv_dropstores = 1;
    changerun().dummy = false;
    struct {
        const char *item, *line, *err;
    } sw[] = {
        {"usb=off", "USB=on\n", "usb reads on after off was stored"},
        {"irda=on", "IRDA=off\n", "irda reads off after on was stored"},
        {"ethernet=off", "ethernet=on\n", "ethernet reads on after off was stored"},
    };
    for (auto &c : sw) {
        Report rep;
        start_stderr();
        EXPECT_EQ(run({c.item}), EIO) << c.item;
        EXPECT_EQ(stop_stderr(), std::string("[murv] Input/output error : ") + c.err +
                                     "\n[murv] Input/output error : " + c.item + "\n");
        EXPECT_EQ(rep.text(), c.line);
    }
    EXPECT_EQ(board_peek32(PWRCNT), 0x1F0F0000u);
}

// Bits murv does not decode may read back otherwise: no failure, and the
// run compares with the value it stored.
TEST(Commit, UndecodedBitsDoNotFailTheReadBack)
{
    board_reset();
    qv_dropstores = 1;
    Report rep;
    start_stderr();
    EXPECT_EQ(run({"clkset1.write", "clkset1=0xf3959cd7", "clkset1.write", "clkset1.write"}), 0);
    EXPECT_EQ(stop_stderr(), "");
    EXPECT_EQ(oldclkset1, 0xF3959CD7u);
    EXPECT_NE(rep.text().find("#\n# clkset1=0xf3959cd7 and is unchanged\n"), std::string::npos);
}

// A switch asked for the state it has stores nothing and takes no lock:
// it succeeds while another program holds the lock.
TEST(Commit, NoChangeNoLock)
{
    board_reset();
    char path[64];
    snprintf(path, sizeof path, "/proc/self/fd/%d", board_fd());
    int other = open(path, O_RDONLY);
    ASSERT_NE(other, -1);
    ASSERT_EQ(flock(other, LOCK_EX | LOCK_NB), 0);
    changerun().dummy = false;
    Report rep;
    start_stderr();
    EXPECT_EQ(run({"usb=on", "irda=off", "ethernet=on", "uart=off", "clkset1.write", "clkset2.write"}),
              0);
    EXPECT_EQ(stop_stderr(), "");
    close(other);
}

}   // namespace
