// SPDX-License-Identifier: MIT
// Calls of the board I/O layer before the init of their page, as a program
// that forgets gpio_init, syscon_init, adc_init or dio_init makes them: every
// one returns its failure value and touches nothing.  The layer's handles
// and descriptor are reset first to what a process starts with, whatever an
// earlier test mapped; the board is mapped afresh by the next test's
// board_reset.
#include <errno.h>
#include <gtest/gtest.h>

#include "board.h"

namespace {

void unmapped()
{
    iofd = -1;
    sysconp = pwrcntp = clkset1p = clkset2p = devicecfgp = chipidp = syscfgp = nullptr;
    gpiopage = porth_byte = porth_ddr = nullptr;
    adc_io_cntl = nullptr;
    adc_io_stat = adc_io_read = nullptr;
    dio_io_byte = dio_io_ddr = dio_io_bit8 = dio_io_ddr8 = nullptr;
    qv_lockerr = 0;
    adcerror = 0;
}

TEST(IoBeforeInit, RegisterReadsGiveZero)
{
    unmapped();
    EXPECT_EQ(syscon_get_pwrsts(), 0u);
    EXPECT_EQ(syscon_get_pwrcnt(), 0u);
    EXPECT_EQ(syscon_get_clkset1(), 0u);
    EXPECT_EQ(syscon_get_clkset2(), 0u);
    EXPECT_EQ(syscon_get_chipid(), 0u);
    EXPECT_EQ(syscon_get_syscfg(), 0u);
}

TEST(IoBeforeInit, RegisterStoresStoreNothing)
{
    unmapped();
    qv_lockerr = EAGAIN;   // each store sets it
    uint32_t now = 0x12345678;
    EXPECT_EQ(syscon_store_clkset1(0x03969cd7, &now), -1);
    EXPECT_EQ(qv_lockerr, 0);
    qv_lockerr = EAGAIN;
    EXPECT_EQ(syscon_store_clkset2(0x300c6273, &now), -1);
    EXPECT_EQ(qv_lockerr, 0);
    qv_lockerr = EAGAIN;
    EXPECT_EQ(syscon_set_clkset1(0x03969cd7), -1);
    EXPECT_EQ(qv_lockerr, 0);
    qv_lockerr = EAGAIN;
    EXPECT_EQ(syscon_set_clkset2(0x300c6273), -1);
    EXPECT_EQ(qv_lockerr, 0);
    EXPECT_EQ(syscon_cmpset_clkset1(0, 1, &now), -1);
    EXPECT_EQ(syscon_cmpset_clkset2(0, 1, &now), -1);
    EXPECT_EQ(now, 0x12345678u);   // left alone: no register value to give
    EXPECT_EQ(qv_lockerr, 0);
    EXPECT_EQ(iofd, -1);   // nothing opened
}

TEST(IoBeforeInit, BitsAndSwitchesGiveMinusOne)
{
    unmapped();
    EXPECT_EQ(getbiobit(porth_byte, 2), -1);
    EXPECT_EQ(setbiobit(porth_byte, 2, 1), -1);
    EXPECT_EQ(getwiobit(pwrcntp, 28), -1);
    EXPECT_EQ(setwiobit(pwrcntp, 28, 1), -1);
    const struct {
        int (*get)(void);
        int (*set)(int);
    } switches[] = {
        {getetherpwr, setetherpwr},
        {getusbpwr, setusbpwr},
        {getuartbaudhilo, setuartbaudhilo},
        {getirdapwr, setirdapwr},
    };
    for (const auto &sw : switches) {
        EXPECT_EQ(sw.get(), -1);
        EXPECT_EQ(sw.set(0), -1);
        EXPECT_EQ(sw.set(1), -1);
        EXPECT_EQ(qv_lockerr, 0);
    }
}

TEST(IoBeforeInit, ConverterGivesEnxioShifted)
{
    unmapped();
    EXPECT_EQ(adc_read(0, 0), ENXIO << 16);
    EXPECT_EQ(readvolt(0, 0), ENXIO << 16);
    EXPECT_EQ(readvolt(3, 3), ENXIO << 16);
    EXPECT_GT(ENXIO << 16, 0x10000);   // above every reading
    EXPECT_EQ(adcerror, 0);            // no timeout latched
}

TEST(IoBeforeInit, DigitalLinesGiveMinusOne)
{
    unmapped();
    EXPECT_EQ(dio_get_ddr(), -1);
    EXPECT_EQ(dio_get_byte(), -1);
    EXPECT_EQ(dio_get_ddr8(), -1);
    EXPECT_EQ(dio_get_bit8(), -1);
    for (unsigned line : {0u, 4u, 7u, 8u}) {
        EXPECT_EQ(getdioline(line), -1) << line;
        EXPECT_EQ(getddrline(line), -1) << line;
        EXPECT_EQ(setdioline(line, 1), -1) << line;
        EXPECT_EQ(setddrline(line, 1), -1) << line;
    }
    qv_lockerr = EAGAIN;
    dio_set_ddr(0xff);
    EXPECT_EQ(qv_lockerr, 0);
    qv_lockerr = EAGAIN;
    dio_set_byte(0xff);
    EXPECT_EQ(qv_lockerr, 0);
}

// Each failure before the init of its page says so in errno too: ENXIO,
// no such device or address yet.
TEST(IoBeforeInit, ErrnoIsEnxio)
{
    struct Case {
        const char *call;
        int (*run)(void);
        int result;
    };
    const Case cases[] = {
        {"syscon_get_clkset1", [] { return (int)syscon_get_clkset1(); }, 0},
        {"syscon_get_pwrsts", [] { return (int)syscon_get_pwrsts(); }, 0},
        {"syscon_store_clkset2",
         [] {
             uint32_t now;
             return syscon_store_clkset2(1, &now);
         },
         -1},
        {"syscon_cmpset_clkset1",
         [] {
             uint32_t now;
             return syscon_cmpset_clkset1(0, 1, &now);
         },
         -1},
        {"getbiobit", [] { return getbiobit(porth_byte, 2); }, -1},
        {"setwiobit", [] { return setwiobit(pwrcntp, 28, 1); }, -1},
        {"getetherpwr", [] { return getetherpwr(); }, -1},
        {"setetherpwr", [] { return setetherpwr(1); }, -1},
        {"setirdapwr", [] { return setirdapwr(0); }, -1},
        {"adc_read", [] { return adc_read(0, 0); }, ENXIO << 16},
        {"readvolt", [] { return readvolt(1, 1); }, ENXIO << 16},
        {"dio_get_ddr", [] { return dio_get_ddr(); }, -1},
        {"dio_get_bit8", [] { return dio_get_bit8(); }, -1},
        {"getdioline", [] { return getdioline(8); }, -1},
        {"getddrline", [] { return getddrline(3); }, -1},
        {"setdioline", [] { return setdioline(3, 1); }, -1},
        {"setddrline", [] { return setddrline(8, 0); }, -1},
        {"dio_set_byte",
         [] {
             dio_set_byte(0x5a);
             return 0;
         },
         0},
    };
    for (const Case &c : cases) {
        unmapped();
        errno = 0;
        EXPECT_EQ(c.run(), c.result) << c.call;
        EXPECT_EQ(errno, ENXIO) << c.call;
    }
}

// The same calls once the pages are mapped reach the board: the failure
// values above come from the missing init, not from the calls.
TEST(IoBeforeInit, AfterInitTheSameCallsWork)
{
    unmapped();
    board_reset();
    EXPECT_EQ(syscon_get_chipid(), 0x30009213u);
    EXPECT_EQ(getusbpwr(), 1);   // PwrCnt 0x1f0f0000
    EXPECT_EQ(setusbpwr(0), 0);
    EXPECT_EQ(getusbpwr(), 0);
    ASSERT_EQ(dio_init(), 0);
    EXPECT_NE(dio_get_byte(), -1);
    EXPECT_EQ(setdioline(4, 1), 1);
    EXPECT_EQ(getdioline(4), 1);
}

}   // namespace
