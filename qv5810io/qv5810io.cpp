// SPDX-License-Identifier: MIT
// Register window and bit access for the EP930x System Controller and GPIO
// blocks.  The only code of murv that touches a register.
#include "qv5810io/qv5810io.h"

#include "qv5810io/rmw.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <time.h>
#include <unistd.h>

// The mapping and the lock wait run once a run at most:
// built for size, and on ARM as Thumb code, about two thirds the size of
// ARM code (every function on either side returns with bx, so the ARMv4T
// core calls across; the linker adds a veneer to each such call).
#if defined(__arm__) && !defined(__thumb__)
#define QV_COLD __attribute__((cold, target("thumb")))
#else
#define QV_COLD __attribute__((cold))
#endif

extern "C" {

int iofd = -1;

volatile uint32_t *sysconp;
volatile uint32_t *pwrcntp;
volatile uint32_t *clkset1p;
volatile uint32_t *clkset2p;
volatile uint32_t *devicecfgp;
volatile uint32_t *chipidp;
volatile uint32_t *syscfgp;

volatile uint8_t *gpiopage;
volatile uint8_t *porth_byte;
volatile uint8_t *porth_ddr;

QV_COLD int qv_mappage(uint32_t phys, volatile uint8_t **page)
{
    if (iofd == -1) {
        // O_SYNC: on /dev/mem this makes the kernel map the page uncached,
        // so every store reaches the device at once.
        int fd = open("/dev/mem", O_RDWR | O_SYNC);
        if (fd == -1)
            return errno;
        iofd = fd;
    }
    // One page covers each block's registers; the file offset is the
    // physical address.  off_t is 64 bits even on 32-bit ARM (large-file
    // build), so pages above 2 GiB map correctly.
    void *p = mmap(nullptr, (size_t)getpagesize(), PROT_READ | PROT_WRITE, MAP_SHARED, iofd,
                   (off_t)phys);
    if (p == MAP_FAILED)
        return errno;
    if (p == nullptr)   // never hand out a page at address 0
        return EFAULT;
    *page = static_cast<volatile uint8_t *>(p);
    return 0;
}

int qv_lockerr;

// The first pause between two tries of the lock: 20 us, doubled after
// each try up to QV_LOCK_RETRY_MS.
#define QV_LOCK_FIRST_PAUSE_NS 20000L

// ARM code: Thumb code has no long multiply, and would divide tv_nsec by a
// call of libgcc's division (296 B more of the board binary).
__attribute__((noinline)) static int64_t nowms(void)
{
    struct timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return (int64_t)ts.tv_sec * 1000 + ts.tv_nsec / 1000000;
}

QV_COLD int qv_lock(void)
{
    qv_lockerr = 0;
    if (iofd == -1)
        return 0;
    // Never a blocking flock: a holder that does not let go (a program of
    // the board that keeps the device locked) would hang the writer, and
    // the user, for good.  Retried until the deadline instead, after a
    // pause that starts short, since most holders are another writer's
    // read-modify-write of a few microseconds, and grows to the longest.
    int64_t deadline = -1;
    long pausens = QV_LOCK_FIRST_PAUSE_NS;
    for (;;) {
        if (flock(iofd, LOCK_EX | LOCK_NB) == 0)
            return 0;
        if (errno == EINTR)
            continue;
        // A lock that cannot be had at all (ENOLCK) leaves the store
        // unserialised rather than undone.
        if (errno != EWOULDBLOCK)
            return 0;
        int64_t now = nowms();
        if (deadline < 0)
            deadline = now + QV_LOCK_WAIT_MS;
        else if (now >= deadline)
            break;
        struct timespec pause = {0, pausens};
        nanosleep(&pause, nullptr);
        pausens *= 2;
        if (pausens > QV_LOCK_RETRY_MS * 1000000L)
            pausens = QV_LOCK_RETRY_MS * 1000000L;
    }
    qv_lockerr = EAGAIN;
    return EAGAIN;
}

void qv_unlock(void)
{
    if (iofd != -1)
        flock(iofd, LOCK_UN);
}

static volatile uint32_t *word(volatile uint8_t *page, unsigned off)
{
    return reinterpret_cast<volatile uint32_t *>(page + off);
}

QV_COLD int gpio_init(void)
{
    volatile uint8_t *page = nullptr;
    int rc = qv_mappage(QV_GPIO_BASE, &page);
    if (rc != 0)
        return rc;
    gpiopage = page;
    porth_byte = page + 0x40;
    porth_ddr = page + 0x44;
    return 0;
}

QV_COLD int syscon_init(void)
{
    volatile uint8_t *page = nullptr;
    int rc = qv_mappage(QV_SYSCON_BASE, &page);
    if (rc != 0)
        return rc;
    sysconp = word(page, 0x00);
    pwrcntp = word(page, 0x04);
    clkset1p = word(page, 0x20);
    clkset2p = word(page, 0x24);
    devicecfgp = word(page, 0x80);
    chipidp = word(page, 0x94);
    syscfgp = word(page, 0x9C);
    return 0;
}

// Before syscon_init the handles are null: a getter then reads nothing and
// gives 0, a store stores nothing and gives -1.
static uint32_t get(volatile uint32_t *reg) { return reg ? *reg : 0; }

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

// The lock is dropped only after the NOPs and the read-back: nothing comes
// between the store and the NOPs, and no other writer between the store
// and the read-back.
static int setclk(volatile uint32_t *reg, uint32_t value, uint32_t *now)
{
    if (qv_lock() != 0)
        return -1;
    volatile uint32_t *to = storeto(reg);
    *to = value;
    EIGHT_NOPS();
    *now = *reg;
    qv_unlock();
    return 0;
}

// Another writer may have changed the register since the caller read it:
// a value computed from that read would undo the change, so it is stored
// only while the register still holds what the caller read, and the read
// and the store come under one lock.
static int cmpsetclk(volatile uint32_t *reg, uint32_t expect, uint32_t value, uint32_t *now)
{
    if (qv_lock() != 0)
        return -1;
    uint32_t held = *reg;
    if (held != expect) {
        qv_unlock();
        *now = held;
        return -1;
    }
    volatile uint32_t *to = storeto(reg);
    *to = value;
    EIGHT_NOPS();
    *now = *reg;
    qv_unlock();
    return 0;
}

// Unmapped, nothing is stored and no lock is taken: qv_lockerr 0, *now
// left alone.
int syscon_store_clkset1(uint32_t value, uint32_t *now)
{
    qv_lockerr = 0;
    return clkset1p ? setclk(clkset1p, value, now) : -1;
}
int syscon_store_clkset2(uint32_t value, uint32_t *now)
{
    qv_lockerr = 0;
    return clkset2p ? setclk(clkset2p, value, now) : -1;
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
    qv_lockerr = 0;
    return clkset1p ? cmpsetclk(clkset1p, expect, value, now) : -1;
}

int syscon_cmpset_clkset2(uint32_t expect, uint32_t value, uint32_t *now)
{
    qv_lockerr = 0;
    return clkset2p ? cmpsetclk(clkset2p, expect, value, now) : -1;
}

// A null handle (a page not mapped yet) is refused like an index out of
// range.
int getbiobit(volatile uint8_t *reg, unsigned bit)
{
    if (bit > 7 || !reg)
        return -1;
    unsigned v = *reg;
    return (int)((v >> bit) & 1u);
}

// The bit writers run only when writing is enabled, once an item at most.
QV_COLD int setbiobit(volatile uint8_t *reg, unsigned bit, int value)
{
    qv_lockerr = 0;
    if (value > 1 || value < 0 || bit > 7 || !reg)
        return -1;
    if (lockedrmw(reg, UINT32_C(1) << bit, (uint32_t)value << bit) != 0)
        return -1;
    return value;
}

int getwiobit(volatile uint32_t *reg, unsigned bit)
{
    if (bit > 31 || !reg)
        return -1;
    uint32_t v = *reg;
    return (int)((v >> bit) & 1u);
}

QV_COLD int setwiobit(volatile uint32_t *reg, unsigned bit, int value)
{
    qv_lockerr = 0;
    if (value > 1 || value < 0 || bit > 31 || !reg)
        return -1;
    if (lockedrmw(reg, UINT32_C(1) << bit, (uint32_t)value << bit) != 0)
        return -1;
    return value;
}

// Ethernet PHY power: port H line 2.  The layer never changes the line's
// direction; a line that is not an output is not driven, so a write would
// do nothing useful and is refused.
int getetherpwr(void) { return getbiobit(porth_byte, 2); }

QV_COLD int setetherpwr(int value)
{
    qv_lockerr = 0;
    if ((unsigned)value > 1)
        return -1;
    if (getbiobit(porth_ddr, 2) != 1)
        return -1;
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
