// SPDX-License-Identifier: MIT
// The register window on a board image: bit operations, switches, whole
// registers and the descriptor's life.
#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "board.h"
#include "gtest/gtest.h"
#include "qv5810io/testhook.h"

namespace {

// Another open file description of the board image, as another program's
// open of the device is: the device's lock is between descriptions.
int otherdescription()
{
    char path[64];
    snprintf(path, sizeof path, "/proc/self/fd/%d", board_fd());
    return open(path, O_RDONLY);
}

// Whether another program would take the device's lock at once.
bool lockfree()
{
    int other = otherdescription();
    bool taken = other != -1 && flock(other, LOCK_EX | LOCK_NB) == 0;
    if (other != -1)
        close(other);
    return taken;
}

struct ByteBitCase {
    uint8_t before;
    unsigned bit;
    int value;
    int result;
    uint8_t after;
};

TEST(IoBits, ByteWriteChangesOnlyItsBit)
{
    const ByteBitCase cases[] = {
        {0x00, 7, 1, 1, 0x80},   {0x7F, 7, 1, 1, 0xFF},  {0xFF, 0, 0, 0, 0xFE},
        {0xA5, 2, 0, 0, 0xA1},   {0xA5, 1, 1, 1, 0xA7},  {0x5A, 3, 2, -1, 0x5A},
        {0x5A, 3, -1, -1, 0x5A}, {0x5A, 8, 1, -1, 0x5A}, {0x5A, (unsigned)-1, 1, -1, 0x5A},
    };
    for (const ByteBitCase &c : cases) {
        board_reset();
        board_poke8(PORTH, c.before);
        EXPECT_EQ(setbiobit(porth_byte, c.bit, c.value), c.result) << int(c.before) << " bit " << c.bit;
        EXPECT_EQ(board_peek8(PORTH), c.after) << int(c.before) << " bit " << c.bit;
    }
}

TEST(IoBits, ByteReadOfHighBitDoesNotSignExtend)
{
    board_reset();
    board_poke8(PORTH, 0x80);
    EXPECT_EQ(getbiobit(porth_byte, 7), 1);
    EXPECT_EQ(getbiobit(porth_byte, 6), 0);
    EXPECT_EQ(getbiobit(porth_byte, 8), -1);
    EXPECT_EQ(getbiobit(porth_byte, (unsigned)-1), -1);
}

TEST(IoBits, WordWriteKeepsOtherBits)
{
    board_reset();
    board_poke32(PWRCNT, 0x12345678);
    EXPECT_EQ(setwiobit(pwrcntp, 31, 1), 1);
    EXPECT_EQ(board_peek32(PWRCNT), 0x92345678u);
    EXPECT_EQ(setwiobit(pwrcntp, 3, 0), 0);
    EXPECT_EQ(board_peek32(PWRCNT), 0x92345670u);
    EXPECT_EQ(setwiobit(pwrcntp, 32, 1), -1);
    EXPECT_EQ(setwiobit(pwrcntp, 0, 2), -1);
    EXPECT_EQ(board_peek32(PWRCNT), 0x92345670u);
    EXPECT_EQ(getwiobit(pwrcntp, 31), 1);
    EXPECT_EQ(getwiobit(pwrcntp, 0), 0);
    EXPECT_EQ(getwiobit(pwrcntp, 32), -1);
}

TEST(IoSwitches, EthernetRefusedWhileLineIsAnInput)
{
    board_reset();
    board_poke8(PORTH_DDR, 0xFB);   // every line an output but line 2
    board_poke8(PORTH, 0x00);
    EXPECT_EQ(setetherpwr(1), -1);
    EXPECT_EQ(board_peek8(PORTH), 0x00);
    EXPECT_EQ(setetherpwr(2), -1);

    board_poke8(PORTH_DDR, 0x04);
    board_poke8(PORTH, 0xF3);
    EXPECT_EQ(setetherpwr(1), 1);
    EXPECT_EQ(board_peek8(PORTH), 0xF7);
    EXPECT_EQ(getetherpwr(), 1);
    EXPECT_EQ(setetherpwr(0), 0);
    EXPECT_EQ(board_peek8(PORTH), 0xF3);
    EXPECT_EQ(board_peek8(PORTH_DDR), 0x04);   // direction never written
}

TEST(IoSwitches, PwrCntSwitchBits)
{
    struct {
        int (*get)(void);
        int (*set)(int);
        uint32_t bit;
    } sw[] = {{getusbpwr, setusbpwr, 1u << 28},
              {getuartbaudhilo, setuartbaudhilo, 1u << 29},
              {getirdapwr, setirdapwr, 1u << 31}};
    for (auto &s : sw) {
        board_reset();
        board_poke32(PWRCNT, 0x0FF00000);
        EXPECT_EQ(s.get(), 0);
        EXPECT_EQ(s.set(1), 1);
        EXPECT_EQ(board_peek32(PWRCNT), 0x0FF00000u | s.bit);
        EXPECT_EQ(s.get(), 1);
        EXPECT_EQ(s.set(0), 0);
        EXPECT_EQ(board_peek32(PWRCNT), 0x0FF00000u);
    }
}

TEST(IoSyscon, WholeRegisters)
{
    board_reset();
    board_poke32(PWRSTS, 0x11111111);
    board_poke32(PWRCNT, 0x22222222);
    board_poke32(CLKSET1, 0x03959CD7);
    board_poke32(CLKSET2, 0x300C6273);
    board_poke32(CHIPID, 0x30000012);
    board_poke32(SYSCFG, 0x99999999);
    EXPECT_EQ(syscon_get_pwrsts(), 0x11111111u);
    EXPECT_EQ(syscon_get_pwrcnt(), 0x22222222u);
    EXPECT_EQ(syscon_get_clkset1(), 0x03959CD7u);
    EXPECT_EQ(syscon_get_clkset2(), 0x300C6273u);
    EXPECT_EQ(syscon_get_chipid(), 0x30000012u);
    EXPECT_EQ(syscon_get_syscfg(), 0x99999999u);
    uint32_t now = 0;
    EXPECT_EQ(syscon_store_clkset1(0x03969CD7, &now), 0);
    EXPECT_EQ(now, 0x03969CD7u);
    EXPECT_EQ(syscon_store_clkset2(0xF00C6273, &now), 0);
    EXPECT_EQ(now, 0xF00C6273u);
    EXPECT_EQ(board_peek32(CLKSET1), 0x03969CD7u);
    EXPECT_EQ(board_peek32(CLKSET2), 0xF00C6273u);
    // The plain stores of the library's callers store just the same.
    EXPECT_EQ(syscon_set_clkset1(0x02969CD7), 0);
    EXPECT_EQ(syscon_set_clkset2(0x700C6273), 0);
    EXPECT_EQ(board_peek32(CLKSET1), 0x02969CD7u);
    EXPECT_EQ(board_peek32(CLKSET2), 0x700C6273u);
    EXPECT_EQ(board_peek32(PWRCNT), 0x22222222u);
    EXPECT_EQ((uintptr_t)devicecfgp - (uintptr_t)sysconp, 0x80u);
}

// A store computed from an earlier read goes in only over that value.
// Stored or refused, it lets go of the lock: a long-lived caller (a library
// user, a terminal session) that kept it after a refusal would block every
// other writer.
TEST(IoSyscon, CompareAndStore)
{
    board_reset();
    uint32_t now = 0;
    board_poke32(CLKSET1, 0x03969CD7);
    EXPECT_EQ(syscon_cmpset_clkset1(0x03959CD7, 0x05959CD7, &now), -1);
    EXPECT_EQ(qv_lockerr, 0);
    EXPECT_EQ(now, 0x03969CD7u);
    EXPECT_EQ(board_peek32(CLKSET1), 0x03969CD7u);
    EXPECT_TRUE(lockfree()) << "after a refused clkset1 store";
    EXPECT_EQ(syscon_cmpset_clkset1(0x03969CD7, 0x05969CD7, &now), 0);
    EXPECT_EQ(now, 0x05969CD7u);   // read back after the store
    EXPECT_EQ(board_peek32(CLKSET1), 0x05969CD7u);
    EXPECT_TRUE(lockfree()) << "after a clkset1 store";
    board_poke32(CLKSET2, 0x300D6273);
    EXPECT_EQ(syscon_cmpset_clkset2(0x300C6273, 0x700C6273, &now), -1);
    EXPECT_EQ(now, 0x300D6273u);
    EXPECT_EQ(board_peek32(CLKSET2), 0x300D6273u);
    EXPECT_TRUE(lockfree()) << "after a refused clkset2 store";
    EXPECT_EQ(syscon_cmpset_clkset2(0x300D6273, 0x700D6273, &now), 0);
    EXPECT_EQ(board_peek32(CLKSET2), 0x700D6273u);
    EXPECT_TRUE(lockfree()) << "after a clkset2 store";
}

// A register that ignores stores (nothing answers at its address): every
// store is made and read back, and the read-back shows what the register
// kept, for the caller to judge.
TEST(IoSyscon, StoreThatDoesNotTakeReadsBack)
{
    board_reset();
    qv_dropstores = 1;
    uint32_t now = 0;
    EXPECT_EQ(syscon_store_clkset1(0x02000000, &now), 0);
    EXPECT_EQ(now, 0x03959CD7u);
    EXPECT_EQ(syscon_store_clkset2(0x700C6273, &now), 0);
    EXPECT_EQ(now, 0x300C6273u);
    EXPECT_EQ(syscon_cmpset_clkset1(0x03959CD7, 0x03969CD7, &now), 0);
    EXPECT_EQ(now, 0x03959CD7u);
    EXPECT_EQ(syscon_cmpset_clkset2(0x300C6273, 0x700C6273, &now), 0);
    EXPECT_EQ(now, 0x300C6273u);
    EXPECT_EQ(setusbpwr(0), 0);
    EXPECT_EQ(getusbpwr(), 1);
    EXPECT_EQ(setetherpwr(0), 0);
    EXPECT_EQ(getetherpwr(), 1);
    EXPECT_EQ(board_peek32(CLKSET1), 0x03959CD7u);
    EXPECT_EQ(board_peek32(CLKSET2), 0x300C6273u);
    EXPECT_EQ(board_peek32(PWRCNT), 0x1F0F0000u);
    EXPECT_EQ(board_peek8(PORTH), 0x04);
    qv_dropstores = 0;
}

// errno beside a failure value: EINVAL for an argument out of range, EIO
// for a write the board refuses, EAGAIN for a compare-and-store that found
// another value; a call that succeeds leaves it as it was (a lock taken at
// once included).
TEST(IoErrno, SetOnFailureOnly)
{
    const int kept = 12345;   // no errno value: whatever a caller had in errno
    struct Case {
        const char *call;
        void (*before)(void);   // the board for the call, after board_reset
        int (*run)(void);
        int result;
        int err;
    };
    auto none = [] {};
    const Case cases[] = {
        {"getbiobit bit 8", none, [] { return getbiobit(porth_byte, 8); }, -1, EINVAL},
        {"getbiobit bit 2", none, [] { return getbiobit(porth_ddr, 2); }, 1, kept},
        {"setbiobit value 2", none, [] { return setbiobit(porth_byte, 3, 2); }, -1, EINVAL},
        {"setbiobit bit 8", none, [] { return setbiobit(porth_byte, 8, 1); }, -1, EINVAL},
        {"setbiobit", none, [] { return setbiobit(porth_byte, 3, 1); }, 1, kept},
        {"getwiobit bit 32", none, [] { return getwiobit(pwrcntp, 32); }, -1, EINVAL},
        {"getwiobit", none, [] { return getwiobit(pwrcntp, 28); }, 1, kept},
        {"setwiobit value -1", none, [] { return setwiobit(pwrcntp, 0, -1); }, -1, EINVAL},
        {"setwiobit", none, [] { return setwiobit(pwrcntp, 0, 1); }, 1, kept},
        {"setusbpwr 2", none, [] { return setusbpwr(2); }, -1, EINVAL},
        {"setusbpwr", none, [] { return setusbpwr(0); }, 0, kept},
        {"setetherpwr 2", none, [] { return setetherpwr(2); }, -1, EINVAL},
        {"setetherpwr on an input line", [] { board_poke8(PORTH_DDR, 0xFB); },
         [] { return setetherpwr(1); }, -1, EIO},
        {"setetherpwr", none, [] { return setetherpwr(0); }, 0, kept},
        {"syscon_get_chipid", none, [] { return (int)syscon_get_chipid(); }, 0x30009213, kept},
        {"syscon_store_clkset1", none,
         [] {
             uint32_t now;
             return syscon_store_clkset1(0x03969CD7, &now);
         },
         0, kept},
        {"syscon_set_clkset2", none, [] { return syscon_set_clkset2(0x700C6273); }, 0, kept},
        {"syscon_cmpset_clkset1 over another value", none,
         [] {
             uint32_t now;
             return syscon_cmpset_clkset1(0x03969CD7, 0x05969CD7, &now);
         },
         -1, EAGAIN},
        {"syscon_cmpset_clkset2", none,
         [] {
             uint32_t now;
             return syscon_cmpset_clkset2(0x300C6273, 0x700C6273, &now);
         },
         0, kept},
        {"qv_lock", none,
         [] {
             int rc = qv_lock();
             qv_unlock();
             return rc;
         },
         0, kept},
    };
    for (const Case &c : cases) {
        board_reset();
        c.before();
        errno = kept;
        int got = c.run();
        int err = errno;
        EXPECT_EQ(got, c.result) << c.call;
        EXPECT_EQ(err, c.err) << c.call;
    }
    EXPECT_EQ(qv_lockerr, 0);   // the compare-and-store's EAGAIN was no lock
}

// Another holder of the device's lock: a writer gives up after its wait
// and writes nothing, and says so in qv_lockerr; a read goes on.
TEST(IoLock, HeldLockFailsTheWriter)
{
    board_reset();
    int other = otherdescription();   // a second holder, as another program is
    ASSERT_NE(other, -1);
    ASSERT_EQ(flock(other, LOCK_EX | LOCK_NB), 0);
    errno = 0;
    EXPECT_EQ(setusbpwr(0), -1);
    EXPECT_EQ(qv_lockerr, EAGAIN);
    EXPECT_EQ(errno, EAGAIN);
    EXPECT_EQ(board_peek32(PWRCNT), 0x1F0F0000u);
    EXPECT_EQ(getusbpwr(), 1);
    EXPECT_EQ(setusbpwr(2), -1);   // a bad argument is no lock failure
    EXPECT_EQ(qv_lockerr, 0);
    close(other);
    EXPECT_EQ(setusbpwr(0), 0);
    EXPECT_EQ(qv_lockerr, 0);
    EXPECT_EQ(board_peek32(PWRCNT), 0x0F0F0000u);
}

TEST(IoMapping, LaterMappingsReuseTheDescriptor)
{
    board_reset();
    int fd = iofd;
    volatile uint32_t *old = clkset1p;
    EXPECT_EQ(gpio_init(), 0);
    EXPECT_EQ(syscon_init(), 0);
    EXPECT_EQ(iofd, fd);
    // A fresh mapping of the same page: new handles, same register.
    EXPECT_NE(clkset1p, old);
    board_poke32(CLKSET1, 0xCAFE0001);
    EXPECT_EQ(*clkset1p, 0xCAFE0001u);
    EXPECT_EQ(*old, 0xCAFE0001u);
}

TEST(IoMapping, FailedOpenLeavesDescriptorUnset)
{
    struct stat st;
    if (stat("/dev/mem", &st) == 0)
        GTEST_SKIP() << "this machine has a /dev/mem";
    board_reset();
    volatile uint8_t *keep = porth_byte;
    iofd = -1;
    EXPECT_EQ(gpio_init(), ENOENT);
    EXPECT_EQ(iofd, -1);
    EXPECT_EQ(syscon_init(), ENOENT);
    EXPECT_EQ(iofd, -1);
    EXPECT_EQ(porth_byte, keep);   // no handle set by a failed mapping
}

TEST(IoMapping, UnmappableDeviceReportsErrno)
{
    // A device that opens but cannot be mapped fails with the mapping's
    // errno and sets no handle.
    board_reset();
    volatile uint32_t *keep = clkset1p;
    volatile uint8_t *keepg = porth_ddr;
    int fd = open("/dev/null", O_RDWR);
    ASSERT_NE(fd, -1);
    iofd = fd;
    errno = 0;
    EXPECT_EQ(syscon_init(), ENODEV);
    EXPECT_EQ(errno, ENODEV);
    EXPECT_EQ(gpio_init(), ENODEV);
    EXPECT_EQ(clkset1p, keep);
    EXPECT_EQ(porth_ddr, keepg);
    close(fd);
    iofd = -1;
}

}   // namespace
