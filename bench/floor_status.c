// SPDX-License-Identifier: MIT
// The least a status program can do: open /dev/mem as murv does, map the
// System Controller page and print one register (clkset1).
#include <fcntl.h>
#include <stdint.h>
#include <stdio.h>
#include <sys/mman.h>
#include <unistd.h>

int main(void)
{
    int fd = open("/dev/mem", O_RDWR | O_SYNC);
    if (fd == -1)
        return 1;
    void *p = mmap(NULL, (size_t)getpagesize(), PROT_READ | PROT_WRITE, MAP_SHARED, fd,
                   (off_t)0x80930000);
    if (p == MAP_FAILED)
        return 1;
    printf("0x%08X\n", (unsigned)*(volatile uint32_t *)((char *)p + 0x20));
    return 0;
}
