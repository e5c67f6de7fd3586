/* SPDX-License-Identifier: MIT */
/*
 * The floor of status-all under the real kernel (bench/run's whole-system
 * table): what any program that shows the board must do at the least.  It
 * opens /dev/mem as murv does, maps the GPIO and System Controller pages,
 * and writes the report murv writes there, prebuilt (floor_report.h, made
 * by bench/run from murv's own report of that board), in one write.
 */
#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include "floor_report.h"

int main(void)
{
    int fd = open("/dev/mem", O_RDWR | O_SYNC);
    if (fd == -1)
        return 1;
    long page = getpagesize();
    void *gpio = mmap(NULL, (size_t)page, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0x80840000);
    void *syscon = mmap(NULL, (size_t)page, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0x80930000);
    if (gpio == MAP_FAILED || syscon == MAP_FAILED)
        return 1;
    return write(1, report, sizeof report) == (ssize_t)sizeof report ? 0 : 1;
}
