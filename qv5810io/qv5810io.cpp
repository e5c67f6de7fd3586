// SPDX-License-Identifier: MIT
// Register and bit access for the EP930x System Controller and GPIO blocks,
// on the pages that qv5810io/pages.cpp maps.  With it, the only code of
// murv that touches a register.
#include "qv5810io/qv5810io.h"

#include "qv5810io/fail.h"
#include "qv5810io/rmw.h"
#include "qv5810io/testhook.h"

#include <errno.h>
#include <stddef.h>

// The bit writers run only when writing is enabled, once an item at most:
// marked cold, they are built for size and laid out with the rest of the
// cold code, and on ARM are Thumb code, about two thirds the size of ARM
// code.
// The library has a marker of its own rather than murv's MURV_COLD: it is
// installed for other programs and stands below murv's own code, whose
// headers it never includes.
#if defined(__arm__) && !defined(__thumb__)
#define QV_COLD __attribute__((cold, target("thumb")))
#else
#define QV_COLD __attribute__((cold))
#endif

extern "C" {

// ARM code, cold: the getters' failure paths jump to it (a Thumb function
// would need a call and a stack frame in each), and it lies with the cold
// code.  Defined ahead of its callers, so that the compiler knows it ARM.
__attribute__((cold, noinline)) int qv_fail(int err, int result)
{
    errno = err;
    return result;
}

// Before syscon_init the handles are null: a getter then reads nothing and
// gives 0, a store stores nothing and gives -1, both with errno ENXIO.
static uint32_t get(volatile uint32_t *reg)
{
    if (__builtin_expect(!reg, 0))
        return (uint32_t)qv_fail(ENXIO, 0);
    return *reg;
}

uint32_t syscon_get_pwrsts(void) { return get(sysconp); }
uint32_t syscon_get_pwrcnt(void) { return get(pwrcntp); }
uint32_t syscon_get_clkset1(void) { return get(clkset1p); }
uint32_t syscon_get_clkset2(void) { return get(clkset2p); }
uint32_t syscon_get_chipid(void) { return get(chipidp); }
uint32_t syscon_get_syscfg(void) { return get(syscfgp); }

// A write to ClkSet1 or ClkSet2 switches the PLL and the bus clocks under
// the running core; the next few instructions must not touch the bus.
// Eight NOPs in one asm block, with nothing between the store and the last
// of them, so the compiler cannot schedule a load or branch into the gap.
#define EIGHT_NOPS() \
    __asm__ __volatile__("nop\n\tnop\n\tnop\n\tnop\n\tnop\n\tnop\n\tnop\n\tnop" ::: "memory")

int qv_dropstores;

// Where a clock store goes: the register, or while stores are dropped a
// word of no register.  One unconditional store either way, so that the
// store and its NOPs stay one straight run of instructions.
static uint32_t dropped;
static volatile uint32_t *storeto(volatile uint32_t *reg) { return qv_dropstores ? &dropped : reg; }

// The one clock store of the layer, for all four of its callers: under the
// lock, the store, the NOPs right after it and the register read back into
// *now.  With expect, the store is made only while the register still holds
// *expect: another writer may have changed the register since the caller
// read it, and a value computed from that read would undo the change, so
// the read and the store come under one lock; a register that holds another
// value is left alone, that value in *now.  The lock is dropped only after
// the NOPs and the read-back: nothing comes between the store and the
// NOPs, and no other writer between the store and the read-back.
// Unmapped, nothing is stored and no lock is taken: qv_lockerr 0, *now
// left alone, errno ENXIO.  A held lock: qv_lockerr and errno EAGAIN (from
// qv_lock); a register that holds another value: errno EAGAIN too, as the
// caller's answer to both is to read the register again and retry.
__attribute__((noinline)) static int putclk(volatile uint32_t *reg, const uint32_t *expect,
                                            uint32_t value, uint32_t *now)
{
    qv_lockerr = 0;
    if (!reg)
        return qv_fail(ENXIO, -1);
    if (qv_lock() != 0)
        return -1;
    if (expect) {
        uint32_t held = *reg;
        if (held != *expect) {
            qv_unlock();
            *now = held;
            return qv_fail(EAGAIN, -1);
        }
    }
    volatile uint32_t *to = storeto(reg);
    *to = value;
    EIGHT_NOPS();
    *now = *reg;
    qv_unlock();
    return 0;
}

int syscon_store_clkset1(uint32_t value, uint32_t *now)
{
    return putclk(clkset1p, nullptr, value, now);
}
int syscon_store_clkset2(uint32_t value, uint32_t *now)
{
    return putclk(clkset2p, nullptr, value, now);
}

// The plain store of the library's callers: the same store and NOPs, the
// value read back dropped.
int syscon_set_clkset1(uint32_t value)
{
    uint32_t now;
    return syscon_store_clkset1(value, &now);
}
int syscon_set_clkset2(uint32_t value)
{
    uint32_t now;
    return syscon_store_clkset2(value, &now);
}

int syscon_cmpset_clkset1(uint32_t expect, uint32_t value, uint32_t *now)
{
    return putclk(clkset1p, &expect, value, now);
}
int syscon_cmpset_clkset2(uint32_t expect, uint32_t value, uint32_t *now)
{
    return putclk(clkset2p, &expect, value, now);
}

// An index or value out of range is refused with errno EINVAL, a null
// handle (a page not mapped yet) with ENXIO, a held lock with EAGAIN (from
// qv_lock).
int getbiobit(volatile uint8_t *reg, unsigned bit)
{
    if (bit > 7)
        return qv_fail(EINVAL, -1);
    if (!reg)
        return qv_fail(ENXIO, -1);
    unsigned v = *reg;
    return (int)((v >> bit) & 1u);
}

QV_COLD int setbiobit(volatile uint8_t *reg, unsigned bit, int value)
{
    qv_lockerr = 0;
    if (value > 1 || value < 0 || bit > 7)
        return qv_fail(EINVAL, -1);
    if (!reg)
        return qv_fail(ENXIO, -1);
    if (lockedrmw(reg, UINT32_C(1) << bit, (uint32_t)value << bit) != 0)
        return -1;
    return value;
}

int getwiobit(volatile uint32_t *reg, unsigned bit)
{
    if (bit > 31)
        return qv_fail(EINVAL, -1);
    if (!reg)
        return qv_fail(ENXIO, -1);
    uint32_t v = *reg;
    return (int)((v >> bit) & 1u);
}

QV_COLD int setwiobit(volatile uint32_t *reg, unsigned bit, int value)
{
    qv_lockerr = 0;
    if (value > 1 || value < 0 || bit > 31)
        return qv_fail(EINVAL, -1);
    if (!reg)
        return qv_fail(ENXIO, -1);
    if (lockedrmw(reg, UINT32_C(1) << bit, (uint32_t)value << bit) != 0)
        return -1;
    return value;
}

// Ethernet PHY power: port H line 2.  The layer never changes the line's
// direction; a line that is not an output is not driven, so a write would
// do nothing useful and is refused, with errno EIO: the write was not made.
int getetherpwr(void) { return getbiobit(porth_byte, 2); }

QV_COLD int setetherpwr(int value)
{
    qv_lockerr = 0;
    if ((unsigned)value > 1)
        return qv_fail(EINVAL, -1);
    int out = getbiobit(porth_ddr, 2);
    if (out != 1)
        return out < 0 ? -1 : qv_fail(EIO, -1);   // unmapped: ENXIO already
    return setbiobit(porth_byte, 2, value);
}

// PwrCnt: bit 28 USB host clock, bit 29 UART baud divider clock source
// (high/low), bit 31 IrDA clock.
int getusbpwr(void) { return getwiobit(pwrcntp, 28); }
QV_COLD int setusbpwr(int value) { return setwiobit(pwrcntp, 28, value); }
int getuartbaudhilo(void) { return getwiobit(pwrcntp, 29); }
QV_COLD int setuartbaudhilo(int value) { return setwiobit(pwrcntp, 29, value); }
int getirdapwr(void) { return getwiobit(pwrcntp, 31); }
QV_COLD int setirdapwr(int value) { return setwiobit(pwrcntp, 31, value); }

}   // extern "C"
