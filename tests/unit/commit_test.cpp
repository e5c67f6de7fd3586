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

struct CannotRunCase {
    const char *name;
    std::initializer_list<const char *> items;
    bool endofrun;      // stored by the end-of-run commit (writing enabled)
    int rc;             // of the store
    const char *hint;   // the line after the error line; "": none
    uint32_t c1;        // clkset1 afterwards
};

// No value that would run Hclk above Fclk is stored, by any commit: 22,
// the hint with both clocks (as the listing computes them: a bypassed PLL1
// runs from the oscillator, a reserved Fclk code divides by 1), the board
// as it was.  Equal clocks are stored.  The rule comes before the lock and
// before the compare: a lock held elsewhere, or another writer's change,
// gives the same 22.
TEST(Commit, ClockTheCoreCannotRunIsNotStored)
{
#define ABOVE(v, h, f)                                             \
    "[murv] clkset1=0x" v " would run Hclk " h "KHz above Fclk " f \
    "KHz: the ARM920T needs Fclk at least Hclk\n"
    const CannotRunCase cases[] = {
        {"write item",
         {"clkset1.fclkdiv=2", "clkset1.write"},
         false,
         EINVAL,
         ABOVE("05959cd7", "119811", "59905"),
         0x03959CD7},
        {"whole value, write item",
         {"clkset1=0x05959cd7", "clkset1.write"},
         false,
         EINVAL,
         ABOVE("05959cd7", "119811", "59905"),
         0x03959CD7},
        {"end-of-run commit",
         {"clkset1.fclkdiv=4", "clkset1.hclkdiv=0", "clkset1.pll1_ps=0"},
         true,
         EINVAL,
         ABOVE("09849cd7", "479245", "29952"),
         0x03959CD7},
        // The fastest PLL1 output, 8 digits with zeros among them.
        {"whole value, fastest PLL1",
         {"clkset1=0x0280ffe0", "clkset1.write"},
         false,
         EINVAL,
         ABOVE("0280ffe0", "30199808", "15099904"),
         0x03959CD7},
        {"whole value, end-of-run commit, PLL1 bypassed",
         {"clkset1=0xf3059cd7"},
         true,
         EINVAL,
         ABOVE("f3059cd7", "14746", "7373"),
         0x03959CD7},
        {"equal clocks",
         {"clkset1.fclkdiv=2", "clkset1.hclkdiv=2", "clkset1.write"},
         false,
         0,
         "",
         0x05A59CD7},
        {"equal clocks, PLL1 bypassed", {"clkset1.nbyp1=0"}, true, 0, "", 0x03159CD7},
        {"reserved Fclk code, Hclk undivided", {"clkset1=0x0f859cd7"}, true, 0, "", 0x0F859CD7},
        {"Hclk below Fclk", {"clkset1.hclkdiv=7", "clkset1.write"}, false, 0, "", 0x03F59CD7},
    };
#undef ABOVE
    for (const CannotRunCase &c : cases) {
        for (int held = 0; held < 2; held++) {
            board_reset();
            resetbase();
            clkset_reset();
            int other = -1;
            if (held && c.rc != 0) {
                char path[64];
                snprintf(path, sizeof path, "/proc/self/fd/%d", board_fd());
                other = open(path, O_RDONLY);
                ASSERT_NE(other, -1);
                ASSERT_EQ(flock(other, LOCK_EX | LOCK_NB), 0);
            } else if (held) {
                continue;
            }
            Report rep;
            start_stderr();
            int rc = run(c.items);
            if (c.endofrun) {
                EXPECT_EQ(rc, 0) << c.name;
                changerun().dummy = false;
                rc = syscon_exit();
                puthint();   // the caller's error line, then the hint
            }
            std::string err = stop_stderr();
            if (other != -1)
                close(other);
            EXPECT_EQ(rc, c.rc) << c.name << (held ? ", lock held" : "");
            std::string want = c.rc == 0 || c.endofrun ? ""
                                                       : "[murv] Invalid argument : clkset1.write\n";
            EXPECT_EQ(err, want + c.hint) << c.name << (held ? ", lock held" : "");
            EXPECT_EQ(board_peek32(CLKSET1), c.c1) << c.name << (held ? ", lock held" : "");
            const bool above = rep.text().find("# Hclk above Fclk") != std::string::npos;
            EXPECT_EQ(above, c.rc != 0) << c.name << "\n" << rep.text();
        }
    }
}

// Refused before the compare: another writer's change gives 22, not the
// EAGAIN of a stale value, and stays.
TEST(Commit, ClockTheCoreCannotRunIsRefusedBeforeTheCompare)
{
    board_reset();
    Report rep;
    start_stderr();
    EXPECT_EQ(run({"clkset1.fclkdiv=2"}), 0);
    board_poke32(CLKSET1, 0x03969CD7);
    EXPECT_EQ(run({"clkset1.write"}), EINVAL);
    EXPECT_EQ(stop_stderr(),
              "[murv] Invalid argument : clkset1.write\n[murv] clkset1=0x05959cd7 would run "
              "Hclk 119811KHz above Fclk 59905KHz: the ARM920T needs Fclk at least Hclk\n");
    EXPECT_EQ(board_peek32(CLKSET1), 0x03969CD7u);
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
