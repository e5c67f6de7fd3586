// SPDX-License-Identifier: MIT
#include "board.h"

#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

namespace {

// Stays -1 until board_fd first runs, then is held open for the whole process, as the unlinked
// image has no name to reopen.
int fd = -1;

void check(bool ok, const char *what)
{
    if (!ok) {
        perror(what);
        abort();
    }
}

}   // namespace

int board_fd()
{
    if (fd == -1) {
        char name[] = "/tmp/murv-unit-XXXXXX";
        fd = mkstemp(name);
        check(fd != -1, "mkstemp");
        unlink(name);
        // Gives the empty file its full length without writing data; a read past the end would
        // come back short and fail the check in rd.
        check(ftruncate(fd, (off_t)IMAGE_SIZE) == 0, "ftruncate");
    }
    return fd;
}

void board_reset()
{
    int f = board_fd();
    // The fresh board afresh for every test: each register's page zeroed,
    // then the reset values.
    static char zero[4096];
    // Zeroing needs its own pass: registers can share a page, so clearing inside the next loop
    // would wipe reset values already written. The mask rounds down to the page, 0x1234 to 0x1000.
    for (const reg &r : REGS)
        check(pwrite(f, zero, sizeof zero, (off_t)(r.addr & ~4095u)) == (ssize_t)sizeof zero, "pwrite");
    for (const reg &r : REGS)
        check(pwrite(f, &r.reset, (size_t)r.bits / 8, (off_t)r.addr) == r.bits / 8, "pwrite");
    // Set again on every reset, before the inits, since a test may have left iofd at -1.
    iofd = f;
    check(gpio_init() == 0, "gpio_init");
    check(syscon_init() == 0, "syscon_init");
}

static void rd(uint32_t phys, void *buf, size_t n)
{
    check(pread(board_fd(), buf, n, (off_t)phys) == (ssize_t)n, "pread");
}

static void wr(uint32_t phys, const void *buf, size_t n)
{
    check(pwrite(board_fd(), buf, n, (off_t)phys) == (ssize_t)n, "pwrite");
}

// The image is little-endian, like the EP930x; so are all hosts we test on.
uint32_t board_peek32(uint32_t phys)
{
    uint32_t v;
    rd(phys, &v, 4);
    return v;
}
uint16_t board_peek16(uint32_t phys)
{
    uint16_t v;
    rd(phys, &v, 2);
    return v;
}
uint8_t board_peek8(uint32_t phys)
{
    uint8_t v;
    rd(phys, &v, 1);
    return v;
}
void board_poke32(uint32_t phys, uint32_t v) { wr(phys, &v, 4); }
void board_poke16(uint32_t phys, uint16_t v) { wr(phys, &v, 2); }
void board_poke8(uint32_t phys, uint8_t v) { wr(phys, &v, 1); }
