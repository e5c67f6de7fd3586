// SPDX-License-Identifier: MIT
// The QV5810's optional analog-to-digital converter and its nine digital
// I/O lines: lines 0..7 on GPIO port B, line 8 on bit 0 of port F.
#include "qv5810io/qv5810io.h"

#include <errno.h>

#include "qv5810io/fail.h"
#include "qv5810io/rmw.h"

extern "C" {

int adcerror;
volatile uint8_t *adc_io_cntl;
volatile uint16_t *adc_io_stat;
volatile uint16_t *adc_io_read;

volatile uint8_t *dio_io_byte;
volatile uint8_t *dio_io_ddr;
volatile uint8_t *dio_io_bit8;
volatile uint8_t *dio_io_ddr8;

static volatile uint16_t *half(volatile uint8_t *page)
{
    return reinterpret_cast<volatile uint16_t *>(page);
}

int adc_init(void)
{
    volatile uint8_t *probe;
    int rc = qv_mappage(QV_ADC_PROBE, &probe);
    if (rc != 0)
        return rc;
    // Bit 0 of the presence byte reads 1 only when the converter is fitted.
    if ((*probe & 1u) == 0)
        return qv_fail(ENXIO, ENXIO);

    // Control (byte store) and result (16-bit load) decode at the same
    // address; each gets a mapping of its own so each handle has one width.
    volatile uint8_t *cntl, *stat, *result;
    if ((rc = qv_mappage(QV_ADC_CNTL, &cntl)) != 0)
        return rc;
    if ((rc = qv_mappage(QV_ADC_STAT, &stat)) != 0)
        return rc;
    if ((rc = qv_mappage(QV_ADC_READ, &result)) != 0)
        return rc;
    adc_io_cntl = cntl;
    adc_io_stat = half(stat);
    adc_io_read = half(result);
    return 0;
}

int adc_read(int channel, int range)
{
    // Control byte: channel in the low three bits, range code above it,
    // bit 6 set.  The store starts the conversion.  Unsigned arithmetic so
    // any channel and range wrap to their byte without overflow.
    unsigned code = (unsigned)channel + 8u * (unsigned)range + 64u;
    // Before adc_init (or after it found no converter) there is nothing
    // to start.  Each error value's errno is in errno too.
    if (!adc_io_cntl)
        return qv_fail(ENXIO, ENXIO << 16);
    // One conversion at a time: another writer's start would replace this
    // one's channel before its result is read.
    if (qv_lock() != 0)
        return EAGAIN << 16;   // errno EAGAIN (qv_lock)
    *adc_io_cntl = (uint8_t)(code & 0xFFu);

    // Bit 7 of the status reads 1 while the conversion runs.  A busy poll,
    // no delay: the bound is the number of status reads, the first included.
    unsigned stat = *adc_io_stat;
    for (int reads = 1; (stat & 0x80u) != 0 && reads < QV_ADC_POLL_MAX; ++reads)
        stat = *adc_io_stat;
    if ((stat & 0x80u) != 0) {
        qv_unlock();
        adcerror = QV_ADC_TIMEOUT;
        return qv_fail(ETIME, QV_ADC_TIMEOUT);
    }

    // The result is a 16-bit two's-complement number.
    int raw = *adc_io_read;
    qv_unlock();
    if (raw & 0x8000)
        raw -= 0x10000;
    return raw;
}

int readvolt(int channel, int range)
{
    int raw = adc_read(channel, range);
    // Readings lie in -32768..32767; anything above is an error code,
    // its errno already set.
    if (raw > 0x10000)
        return raw;

    // Tenths of a millivolt spanned by 4096 counts in each range:
    // 5000 mV, 10000 mV, 10000 mV, 20000 mV.
    static const int64_t span[] = {50000, 100000, 100000, 200000};
    if (range < 0 || range > 3)
        return qv_fail(EINVAL, EINVAL << 16);

    // 64-bit product: a full-scale 16-bit reading times 200000 does not
    // fit in 32 bits.  Both divisions truncate toward zero, so +5 rounds a
    // non-negative reading half up and a negative one is not mirrored.
    int64_t tenths = (int64_t)raw * span[range] / 4096;
    return (int)((tenths + 5) / 10);
}

int dio_init(void)
{
    volatile uint8_t *page;
    int rc = qv_mappage(QV_GPIO_BASE, &page);
    if (rc != 0)
        return rc;
    gpiopage = page;
    dio_io_byte = page + 0x04;
    dio_io_ddr = page + 0x14;
    dio_io_bit8 = page + 0x30;
    dio_io_ddr8 = page + 0x34;
    return 0;
}

// Before dio_init the handles are null: a read gives -1, a store stores
// nothing, both with errno ENXIO.  A line or value out of range is refused
// with EINVAL, a held lock with EAGAIN (from qv_lock).
static int unmapped(void) { return qv_fail(ENXIO, -1); }

static void putbyte(volatile uint8_t *reg, int value)
{
    qv_lockerr = 0;
    if (!reg) {
        unmapped();
        return;
    }
    if (qv_lock() != 0)
        return;
    *reg = (uint8_t)value;
    qv_unlock();
}

int dio_get_ddr(void) { return dio_io_ddr ? *dio_io_ddr : unmapped(); }
void dio_set_ddr(int value) { putbyte(dio_io_ddr, value); }
int dio_get_byte(void) { return dio_io_byte ? *dio_io_byte : unmapped(); }
void dio_set_byte(int value) { putbyte(dio_io_byte, value); }
int dio_get_ddr8(void) { return dio_io_ddr8 ? *dio_io_ddr8 & 1 : unmapped(); }
int dio_get_bit8(void) { return dio_io_bit8 ? *dio_io_bit8 & 1 : unmapped(); }

int getdioline(unsigned line)
{
    if (line > 8)
        return qv_fail(EINVAL, -1);
    if (!dio_io_byte)
        return unmapped();
    if (line == 8)
        return dio_get_bit8();
    return (dio_get_byte() >> line) & 1;
}

int getddrline(unsigned line)
{
    if (line > 8)
        return qv_fail(EINVAL, -1);
    if (!dio_io_ddr)
        return unmapped();
    if (line == 8)
        return dio_get_ddr8();
    return (dio_get_ddr() >> line) & 1;
}

// A line's level means something only once it drives the pin, so the line
// is made an output before its data bit is written.
int setdioline(unsigned line, int value)
{
    qv_lockerr = 0;
    if (value > 1 || value < 0 || line > 8)
        return qv_fail(EINVAL, -1);
    if (!dio_io_ddr)
        return unmapped();
    volatile uint8_t *ddr = dio_io_ddr, *data = dio_io_byte;
    unsigned bit = line;
    if (line == 8) {
        ddr = dio_io_ddr8;
        data = dio_io_bit8;
        bit = 0;
    }
    unsigned mask = 1u << bit;
    if (qv_lock() != 0)
        return -1;
    // The direction is stored only when the line is not an output yet.
    unsigned d = *ddr;
    if ((d & mask) == 0)
        *ddr = (uint8_t)(d | mask);
    rmw(data, mask, (uint32_t)value << bit);
    qv_unlock();
    return value;
}

int setddrline(unsigned line, int value)
{
    qv_lockerr = 0;
    if (value > 1 || value < 0 || line > 8)
        return qv_fail(EINVAL, -1);
    if (!dio_io_ddr)
        return unmapped();
    if (line == 8)
        return setbiobit(dio_io_ddr8, 0, value);
    if (lockedrmw(dio_io_ddr, UINT32_C(1) << line, (uint32_t)value << line) != 0)
        return -1;
    return value;
}

}   // extern "C"
