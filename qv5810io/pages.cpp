// SPDX-License-Identifier: MIT
// The /dev/mem descriptor, the register pages mapped through it and their
// handles, and the lock that serialises the writers of /dev/mem.  All of it
// runs once a run, or only when writing: a cold file (CMakeLists.txt), built
// for size and on ARM as Thumb code.
#include "qv5810io/qv5810io.h"

#include "qv5810io/fail.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <time.h>
#include <unistd.h>

// A function that stays ARM code in this Thumb file.
#if defined(__arm__)
#define QV_ARM __attribute__((target("arm"), noinline))
#else
#define QV_ARM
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

// A failure returns the errno value that open or mmap left in errno, or
// EFAULT, set there too.
int qv_mappage(uint32_t phys, volatile uint8_t **page)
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
        return qv_fail(EFAULT, EFAULT);
    *page = static_cast<volatile uint8_t *>(p);
    return 0;
}

int qv_lockerr;

// The first pause between two tries of the lock: 20 us, doubled after
// each try up to QV_LOCK_RETRY_MS.
#define QV_LOCK_FIRST_PAUSE_NS 20000L

// ARM code in this Thumb file: Thumb-1 has no long multiply, and would
// divide tv_nsec by a call of libgcc's division (296 B more of the board
// binary).
QV_ARM static int64_t nowms(void)
{
    struct timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return (int64_t)ts.tv_sec * 1000 + ts.tv_nsec / 1000000;
}

int qv_lock(void)
{
    qv_lockerr = 0;
    if (iofd == -1)
        return 0;
    // A lock had, or none to be had, leaves errno as it was: a caller's
    // errno tells its failures only, and the tries before the lock came
    // free (EWOULDBLOCK, EINTR) are none.
    int keep = errno;
    // Never a blocking flock: a holder that does not let go (a program of
    // the board that keeps the device locked) would hang the writer, and
    // the user, for good.  Retried until the deadline instead, after a
    // pause that starts short, since most holders are another writer's
    // read-modify-write of a few microseconds, and grows to the longest.
    int64_t deadline = -1;
    long pausens = QV_LOCK_FIRST_PAUSE_NS;
    for (;;) {
        if (flock(iofd, LOCK_EX | LOCK_NB) == 0)
            break;
        if (errno == EINTR)
            continue;
        // A lock that cannot be had at all (ENOLCK) leaves the store
        // unserialised rather than undone.
        if (errno != EWOULDBLOCK)
            break;
        int64_t now = nowms();
        if (deadline < 0) {
            deadline = now + QV_LOCK_WAIT_MS;
        } else if (now >= deadline) {
            qv_lockerr = EAGAIN;
            return qv_fail(EAGAIN, EAGAIN);
        }
        struct timespec pause = {0, pausens};
        nanosleep(&pause, nullptr);
        pausens *= 2;
        if (pausens > QV_LOCK_RETRY_MS * 1000000L)
            pausens = QV_LOCK_RETRY_MS * 1000000L;
    }
    errno = keep;
    return 0;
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

int gpio_init(void)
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

int syscon_init(void)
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

}   // extern "C"
