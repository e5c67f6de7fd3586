// SPDX-License-Identifier: MIT
// The converter and the digital I/O lines on the board image.
//
// The converter's control byte and its result share one physical address,
// so in the image the byte a conversion writes becomes the low byte of the
// result it then reads.  Tests that want a given result poke its high byte
// and pick the channel whose control byte is the result's low byte.
#include <gtest/gtest.h>

#include <errno.h>
#include <stdio.h>

#include "board.h"

namespace {

static_assert(QV_ADC_POLL_MAX == 2048, "a conversion may take 2048 status reads");
static_assert(QV_ADC_TIMEOUT == 0x3E0000, "timeout code");

const int kBadRange = 22 << 16;   // EINVAL in the high half, above any reading

void adc_fitted()
{
    board_reset();
    board_poke8(ADC_PROBE, 0x01);
    ASSERT_EQ(adc_init(), 0);
}

// The channel whose control byte equals the low byte of raw, with the high
// byte of raw placed in the image: adc_read(channel, range) then reads raw.
int prepare_result(int raw, int range)
{
    int channel = ((raw & 0xFF) - 8 * range - 64) & 0xFF;
    board_poke16(ADC_RESULT, (uint16_t)(raw & 0xFF00));
    return channel;
}

TEST(AdcInit, PresenceBitDecides)
{
    struct Case {
        uint8_t probe;
        int result;
    };
    const Case cases[] = {{0x01, 0}, {0xFF, 0}, {0x00, 6}, {0xFE, 6}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.probe);
        board_reset();
        adc_io_cntl = nullptr;
        adc_io_stat = nullptr;
        adc_io_read = nullptr;
        board_poke8(ADC_PROBE, c.probe);
        errno = 0;
        EXPECT_EQ(adc_init(), c.result);
        EXPECT_EQ(errno, c.result);   // ENXIO, or left as it was
        bool mapped = c.result == 0;
        EXPECT_EQ(adc_io_cntl != nullptr, mapped);
        EXPECT_EQ(adc_io_stat != nullptr, mapped);
        EXPECT_EQ(adc_io_read != nullptr, mapped);
        // Control and result share an address but have a mapping each.
        if (mapped) {
            EXPECT_NE((volatile void *)adc_io_cntl, (volatile void *)adc_io_read);
        }
    }
}

TEST(AdcRead, WritesControlByteAsOneByte)
{
    struct Case {
        int channel, range;
        uint8_t control;
    };
    const Case cases[] = {
        {3, 2, 0x53},    // 3 + 16 + 64
        {7, 30, 0x37},   // 311, taken modulo 256
        {-1, 0, 0x3F},
    };
    adc_fitted();
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << "channel " << c.channel << " range " << c.range);
        board_poke16(ADC_RESULT, 0x7F00);
        // A byte store: the result's high byte stays, and the result then
        // reads it over the control byte.
        EXPECT_EQ(adc_read(c.channel, c.range), 0x7F00 | c.control);
        EXPECT_EQ(board_peek8(ADC_CNTL), c.control);
        EXPECT_EQ(board_peek8(ADC_CNTL + 1), 0x7F);
    }
}

TEST(AdcRead, SignExtendsResult)
{
    struct Case {
        int raw;
    };
    const Case cases[] = {{-1}, {-32768}, {32767}, {0x0100}};
    adc_fitted();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.raw);
        int channel = prepare_result(c.raw, 0);
        EXPECT_EQ(adc_read(channel, 0), c.raw);
        EXPECT_EQ(board_peek16(ADC_RESULT), (uint16_t)c.raw);
    }
}

TEST(AdcRead, OnlyStatusBit7MeansBusy)
{
    struct Case {
        uint16_t status;
        int result;
    };
    // Channel 0, range 0: control byte 0x40 under the result's high byte 0x12.
    const Case cases[] = {
        {0x0000, 0x1240}, {0xFF7F, 0x1240}, {0x0080, QV_ADC_TIMEOUT}, {0xFFFF, QV_ADC_TIMEOUT}};
    adc_fitted();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.status);
        board_poke16(ADC_STAT, c.status);
        board_poke16(ADC_RESULT, 0x1200);
        EXPECT_EQ(adc_read(0, 0), c.result);
    }
}

TEST(AdcRead, TimeoutLatchesError)
{
    adc_fitted();
    adcerror = 0;
    int channel = prepare_result(0x1234, 1);
    board_poke16(ADC_STAT, 0x0080);
    errno = 0;
    EXPECT_EQ(adc_read(channel, 1), QV_ADC_TIMEOUT);
    EXPECT_EQ(adcerror, QV_ADC_TIMEOUT);
    EXPECT_EQ(errno, ETIME);

    // The conversion finishes next time; the latch stays, errno is left.
    board_poke16(ADC_STAT, 0x0000);
    EXPECT_EQ(adc_read(channel, 1), 0x1234);
    EXPECT_EQ(adcerror, QV_ADC_TIMEOUT);
    EXPECT_EQ(errno, ETIME);
}

TEST(AdcRead, SuccessLeavesErrorClear)
{
    adc_fitted();
    adcerror = 0;
    EXPECT_EQ(adc_read(0, 0), 0x40);
    EXPECT_EQ(adcerror, 0);
}

TEST(AdcReadvolt, ScalesToMillivolts)
{
    struct Case {
        int range;
        int raw;
        bool busy;
        int mv;
    };
    const Case cases[] = {
        {0, 4095, false, 4999},
        {0, 2048, false, 2500},
        {2, 4095, false, 9998},
        {1, -2048, false, -4999},
        {3, 1, false, 5},
        {3, -1, false, -4},
        {0, 0, false, 0},
        {0, 0, true, QV_ADC_TIMEOUT},
        {3, 0, true, QV_ADC_TIMEOUT},
        // Far outside the 4096-count span the product needs 64 bits.
        {3, 30000, false, 146484},
        {1, -32768, false, -79999},
    };
    adc_fitted();
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << "range " << c.range << " raw " << c.raw);
        int channel = prepare_result(c.raw, c.range);
        board_poke16(ADC_STAT, c.busy ? 0x0080 : 0x0000);
        EXPECT_EQ(readvolt(channel, c.range), c.mv);
    }
}

TEST(AdcReadvolt, BadRangeStillConverts)
{
    // The conversion starts with the given code: channel 2 + 8 x range + 64.
    // errno is the error value's own.
    struct Case {
        int range;
        bool busy;
        int result;
        uint8_t control;
        int err;
    };
    const Case cases[] = {{4, false, kBadRange, 0x62, EINVAL},
                          {-1, false, kBadRange, 0x3A, EINVAL},
                          {4, true, QV_ADC_TIMEOUT, 0x62, ETIME}};
    adc_fitted();
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << "range " << c.range << " busy " << c.busy);
        board_poke8(ADC_CNTL, 0x00);
        board_poke16(ADC_STAT, c.busy ? 0x0080 : 0x0000);
        errno = 0;
        EXPECT_EQ(readvolt(2, c.range), c.result);
        EXPECT_EQ(errno, c.err);
        EXPECT_EQ(board_peek8(ADC_CNTL), c.control);
    }
}

// Port bytes as the tests see them in the image.
struct Ports {
    uint8_t ddr, data, ddr8, bit8;
    bool operator==(const Ports &o) const
    {
        return ddr == o.ddr && data == o.data && ddr8 == o.ddr8 && bit8 == o.bit8;
    }
};

void PrintTo(const Ports &p, std::ostream *os)
{
    char buf[64];
    snprintf(buf, sizeof buf, "{ddr %02X data %02X ddr8 %02X bit8 %02X}", p.ddr, p.data, p.ddr8,
             p.bit8);
    *os << buf;
}

void poke_ports(const Ports &p)
{
    board_poke8(PORTB_DDR, p.ddr);
    board_poke8(PORTB, p.data);
    board_poke8(PORTF_DDR, p.ddr8);
    board_poke8(PORTF, p.bit8);
}

Ports peek_ports()
{
    return {board_peek8(PORTB_DDR), board_peek8(PORTB), board_peek8(PORTF_DDR), board_peek8(PORTF)};
}

void dio_ready()
{
    board_reset();
    ASSERT_EQ(dio_init(), 0);
}

TEST(DioInit, MapsGpioPageAfresh)
{
    board_reset();
    volatile uint8_t *earlier = gpiopage;
    ASSERT_EQ(dio_init(), 0);
    EXPECT_NE(gpiopage, earlier);
    EXPECT_EQ(dio_io_byte, gpiopage + 0x04);
    EXPECT_EQ(dio_io_ddr, gpiopage + 0x14);
    EXPECT_EQ(dio_io_bit8, gpiopage + 0x30);
    EXPECT_EQ(dio_io_ddr8, gpiopage + 0x34);
    EXPECT_EQ(porth_byte, earlier + 0x40);
    EXPECT_EQ(porth_ddr, earlier + 0x44);
}

TEST(DioBytes, ReadAndWritePortRegisters)
{
    dio_ready();
    poke_ports({0x5A, 0xA5, 0xFE, 0x03});
    EXPECT_EQ(dio_get_ddr(), 0x5A);
    EXPECT_EQ(dio_get_byte(), 0xA5);
    EXPECT_EQ(dio_get_ddr8(), 0);
    EXPECT_EQ(dio_get_bit8(), 1);

    dio_set_ddr(0x1C3);
    dio_set_byte(-2);
    EXPECT_EQ(peek_ports(), (Ports{0xC3, 0xFE, 0xFE, 0x03}));
}

TEST(DioLine, ReadsDataAndDirectionBits)
{
    dio_ready();
    poke_ports({0x3C, 0xA5, 0xFE, 0x01});
    for (unsigned line = 0; line < 8; ++line) {
        SCOPED_TRACE(line);
        EXPECT_EQ(getdioline(line), (0xA5 >> line) & 1);
        EXPECT_EQ(getddrline(line), (0x3C >> line) & 1);
    }
    EXPECT_EQ(getdioline(8), 1);
    EXPECT_EQ(getddrline(8), 0);
    for (unsigned line : {9u, 0xFFFFFFFFu}) {
        errno = 0;
        EXPECT_EQ(getdioline(line), -1);
        EXPECT_EQ(errno, EINVAL);
        errno = 0;
        EXPECT_EQ(getddrline(line), -1);
        EXPECT_EQ(errno, EINVAL);
        errno = 0;
        EXPECT_EQ(setdioline(line, 1), -1);
        EXPECT_EQ(errno, EINVAL);
        errno = 0;
        EXPECT_EQ(setddrline(line, 0), -1);
        EXPECT_EQ(errno, EINVAL);
    }
    errno = 0;
    EXPECT_EQ(setdioline(2, 3), -1);
    EXPECT_EQ(errno, EINVAL);
    EXPECT_EQ(setdioline(2, 1), 1);
    EXPECT_EQ(getddrline(2), 1);
    EXPECT_EQ(errno, EINVAL);   // left as it was
}

struct SetCase {
    unsigned line;
    int value;
    Ports before, after;
    int result;
};

void run_set_cases(int (*set)(unsigned, int), const SetCase *cases, size_t n)
{
    dio_ready();
    for (size_t i = 0; i < n; ++i) {
        const SetCase &c = cases[i];
        SCOPED_TRACE(testing::Message() << "line " << c.line << " value " << c.value);
        poke_ports(c.before);
        EXPECT_EQ(set(c.line, c.value), c.result);
        EXPECT_EQ(peek_ports(), c.after);
    }
}

TEST(DioLine, SetLineMakesItAnOutputThenWritesLevel)
{
    const SetCase cases[] = {
        // Input line: direction bit set, then the level; other bits kept.
        {3, 1, {0x00, 0x00, 0x00, 0x00}, {0x08, 0x08, 0x00, 0x00}, 1},
        {3, 1, {0xF0, 0x81, 0xFF, 0xFF}, {0xF8, 0x89, 0xFF, 0xFF}, 1},
        {3, 0, {0x08, 0xFF, 0x00, 0x00}, {0x08, 0xF7, 0x00, 0x00}, 0},
        {7, 1, {0x7F, 0x00, 0x00, 0x00}, {0xFF, 0x80, 0x00, 0x00}, 1},
        // Line 8 is bit 0 of port F; port B untouched.
        {8, 0, {0x00, 0x00, 0xFE, 0xFF}, {0x00, 0x00, 0xFF, 0xFE}, 0},
        {8, 1, {0xFF, 0xFF, 0x00, 0x00}, {0xFF, 0xFF, 0x01, 0x01}, 1},
        // Out of range: nothing changes.
        {3, 2, {0x00, 0x00, 0x00, 0x00}, {0x00, 0x00, 0x00, 0x00}, -1},
        {3, -1, {0x00, 0xFF, 0x00, 0x00}, {0x00, 0xFF, 0x00, 0x00}, -1},
        {9, 1, {0x00, 0x00, 0x00, 0x00}, {0x00, 0x00, 0x00, 0x00}, -1},
    };
    run_set_cases(setdioline, cases, sizeof cases / sizeof cases[0]);
}

TEST(DioLine, SetDirectionChangesOnlyItsBit)
{
    const SetCase cases[] = {
        {5, 1, {0x00, 0x00, 0x00, 0x00}, {0x20, 0x00, 0x00, 0x00}, 1},
        {5, 0, {0xFF, 0xFF, 0xFF, 0xFF}, {0xDF, 0xFF, 0xFF, 0xFF}, 0},
        {8, 0, {0xFF, 0xFF, 0xFF, 0xFF}, {0xFF, 0xFF, 0xFE, 0xFF}, 0},
        {8, 1, {0x00, 0x00, 0x00, 0x00}, {0x00, 0x00, 0x01, 0x00}, 1},
        {9, 1, {0x00, 0x00, 0x00, 0x00}, {0x00, 0x00, 0x00, 0x00}, -1},
        {3, 2, {0x00, 0x00, 0x00, 0x00}, {0x00, 0x00, 0x00, 0x00}, -1},
        {3, -1, {0xFF, 0xFF, 0xFF, 0xFF}, {0xFF, 0xFF, 0xFF, 0xFF}, -1},
    };
    run_set_cases(setddrline, cases, sizeof cases / sizeof cases[0]);
}

}   // namespace
