// SPDX-License-Identifier: MIT
// One data access of a chosen kind at a chosen offset from a doubleword
// boundary, for the test of the alignment plugin (tests/sh/align_plugin.sh)
// and the unaligned-LDR probe on the real kernel.
//
//   align-probe KIND OFFSET
//
// KIND: ldr, ldrh, ldm (two words), str, strh, stm, and on an ARMv5TE core
// ldrd, strd.  Each access is one instruction of its own, at the global label
// align_probe_KIND (nm names its address), so that the compiler can neither
// split nor widen it.  A load prints what it read, a store what the buffer
// then holds, as hexadecimal words; the status is 0, or 2 on a usage error.
//
// On the board's ARM920T an unaligned LDR returns the word rotated, and the
// others ignore the low address bits; qemu-arm reads and writes the bytes at
// the address.  Under a kernel that traps alignment faults (alignment=4) an
// unaligned access ends the program with SIGBUS.

#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

unsigned char align_probe_buf[32] __attribute__((aligned(8))) = {
    0x00, 0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77, 0x88, 0x99, 0xaa, 0xbb, 0xcc, 0xdd, 0xee, 0xff,
    0x01, 0x12, 0x23, 0x34, 0x45, 0x56, 0x67, 0x78, 0x89, 0x9a, 0xab, 0xbc, 0xcd, 0xde, 0xef, 0xf0,
};

#define NOINLINE __attribute__((noinline, noipa))

static NOINLINE uint32_t do_ldr(const unsigned char *p)
{
    uint32_t v;
    __asm__ volatile(".global align_probe_ldr\nalign_probe_ldr: ldr %0, [%1]"
                     : "=r"(v)
                     : "r"(p)
                     : "memory");
    return v;
}

static NOINLINE uint32_t do_ldrh(const unsigned char *p)
{
    uint32_t v;
    __asm__ volatile(".global align_probe_ldrh\nalign_probe_ldrh: ldrh %0, [%1]"
                     : "=r"(v)
                     : "r"(p)
                     : "memory");
    return v;
}

static NOINLINE void do_ldm(const unsigned char *p, uint32_t out[2])
{
    register uint32_t a __asm__("r2");
    register uint32_t b __asm__("r3");
    __asm__ volatile(".global align_probe_ldm\nalign_probe_ldm: ldmia %2, {r2, r3}"
                     : "=&r"(a), "=&r"(b)
                     : "r"(p)
                     : "memory");
    out[0] = a;
    out[1] = b;
}

static NOINLINE void do_str(unsigned char *p, uint32_t v)
{
    __asm__ volatile(".global align_probe_str\nalign_probe_str: str %1, [%0]"
                     :
                     : "r"(p), "r"(v)
                     : "memory");
}

static NOINLINE void do_strh(unsigned char *p, uint32_t v)
{
    __asm__ volatile(".global align_probe_strh\nalign_probe_strh: strh %1, [%0]"
                     :
                     : "r"(p), "r"(v)
                     : "memory");
}

static NOINLINE void do_stm(unsigned char *p, uint32_t v)
{
    register uint32_t a __asm__("r2") = v;
    register uint32_t b __asm__("r3") = ~v;
    __asm__ volatile(".global align_probe_stm\nalign_probe_stm: stmia %0, {r2, r3}"
                     :
                     : "r"(p), "r"(a), "r"(b)
                     : "memory");
}

// LDRD and STRD are ARMv5TE: assembled for that core alone, and run only on
// one (the glibc build's arm926).
static NOINLINE void do_ldrd(const unsigned char *p, uint32_t out[2])
{
    register uint32_t a __asm__("r2");
    register uint32_t b __asm__("r3");
    __asm__ volatile(
        ".arch armv5te\n.global align_probe_ldrd\nalign_probe_ldrd: ldrd r2, r3, [%2]\n.arch armv4t"
        : "=&r"(a), "=&r"(b)
        : "r"(p)
        : "memory");
    out[0] = a;
    out[1] = b;
}

static NOINLINE void do_strd(unsigned char *p, uint32_t v)
{
    register uint32_t a __asm__("r2") = v;
    register uint32_t b __asm__("r3") = ~v;
    __asm__ volatile(
        ".arch armv5te\n.global align_probe_strd\nalign_probe_strd: strd r2, r3, [%0]\n.arch armv4t"
        :
        : "r"(p), "r"(a), "r"(b)
        : "memory");
}

static void show_buf(void)
{
    const unsigned char *b = align_probe_buf;
    for (int i = 0; i < 16; i += 4) {
        uint32_t w = (uint32_t)b[i] | (uint32_t)b[i + 1] << 8 | (uint32_t)b[i + 2] << 16 |
                     (uint32_t)b[i + 3] << 24;
        printf("%s0x%08lx", i ? " " : "", (unsigned long)w);
    }
    printf("\n");
}

int main(int argc, char **argv)
{
    if (argc != 3 || argv[2][0] < '0' || argv[2][0] > '7' || argv[2][1]) {
        fprintf(stderr, "usage: align-probe ldr|ldrh|ldm|ldrd|str|strh|stm|strd OFFSET (0 to 7)\n");
        return 2;
    }
    // Computed from the command line, so that no compiler can know it.
    unsigned char *p = align_probe_buf + (argv[2][0] - '0');
    const char *k = argv[1];
    uint32_t two[2];
    if (!strcmp(k, "ldr")) {
        printf("0x%08lx\n", (unsigned long)do_ldr(p));
    } else if (!strcmp(k, "ldrh")) {
        printf("0x%04lx\n", (unsigned long)do_ldrh(p));
    } else if (!strcmp(k, "ldm")) {
        do_ldm(p, two);
        printf("0x%08lx 0x%08lx\n", (unsigned long)two[0], (unsigned long)two[1]);
    } else if (!strcmp(k, "ldrd")) {
        do_ldrd(p, two);
        printf("0x%08lx 0x%08lx\n", (unsigned long)two[0], (unsigned long)two[1]);
    } else if (!strcmp(k, "str")) {
        do_str(p, 0xa1b2c3d4u);
        show_buf();
    } else if (!strcmp(k, "strh")) {
        do_strh(p, 0xa1b2u);
        show_buf();
    } else if (!strcmp(k, "stm")) {
        do_stm(p, 0xa1b2c3d4u);
        show_buf();
    } else if (!strcmp(k, "strd")) {
        do_strd(p, 0xa1b2c3d4u);
        show_buf();
    } else {
        fprintf(stderr,
                "align-probe: unknown access '%s': ldr, ldrh, ldm, ldrd, str, strh, stm or strd\n", k);
        return 2;
    }
    return 0;
}
