// SPDX-License-Identifier: MIT
// A TCG plugin for qemu-arm that stops the run at the first data access not
// aligned to its size.
//
// The board's ARM920T (and the ARM926 core the glibc build runs on) does not
// do what qemu-arm does with such an access: an unaligned LDR returns the
// word rotated by the low address bits, an unaligned LDRH, STR or STRH
// ignores them or is unpredictable, LDM and STM ignore them.  qemu-arm reads
// and writes the bytes at the address, as an ARMv6 core would, so without
// this plugin a copy whose alignment test is wrong passes every test and
// prints garbage on the board.
//
// Every 2-, 4- and 8-byte access is checked (LDM and STM are word accesses
// to QEMU).  The first one whose address is not a multiple of its size is
// reported on standard error and the run ends with status 87 at once:
//
//   qemu-align: unaligned 4-byte load at 0x0002a0d3 by the instruction at 0x00010548: ...
//
// With MURV_ALIGN_TOTALS set to a file name, each run appends one line, the
// number of accesses it checked, when it ends (the figure for a whole test
// suite is the sum).
//
//   tools/build-qemu-plugin tests/tools/qemu-align.c     # prints the .so
//   qemu-arm -cpu ti925t -plugin /path/qemu-align-....so ./program

#define _POSIX_C_SOURCE 200809L

#include <qemu/qemu-plugin.h>

#include <fcntl.h>
#include <inttypes.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

QEMU_PLUGIN_EXPORT int qemu_plugin_version = QEMU_PLUGIN_VERSION;

// The status of a run stopped here: none of murv's own.
enum { ALIGN_STOP_STATUS = 87 };

static uint64_t checked;
static const char *totals;

static void write_total(void)
{
    if (!totals)
        return;
    int fd = open(totals, O_WRONLY | O_APPEND | O_CREAT, 0644);
    if (fd < 0)
        return;
    char line[32];
    int n = snprintf(line, sizeof line, "%" PRIu64 "\n", __atomic_load_n(&checked, __ATOMIC_RELAXED));
    if (n > 0 && write(fd, line, (size_t)n) < 0) {
        // Nothing to be done: the figure is a measurement only.
    }
    close(fd);
}

static void on_access(unsigned int vcpu, qemu_plugin_meminfo_t info, uint64_t vaddr, void *udata)
{
    (void)vcpu;
    unsigned size = 1u << qemu_plugin_mem_size_shift(info);
    __atomic_fetch_add(&checked, 1, __ATOMIC_RELAXED);
    if (size == 1 || (vaddr & (size - 1)) == 0)
        return;
    uint64_t pc = (uint64_t)(uintptr_t)udata;
    fprintf(stderr,
            "qemu-align: unaligned %u-byte %s at 0x%08" PRIx64 " by the instruction at 0x%08" PRIx64
            ": the ARM920T rotates or drops the low address bits of such an access; align it or copy "
            "bytewise (addr2line -e PROGRAM 0x%" PRIx64 " names the line)\n",
            size, qemu_plugin_mem_is_store(info) ? "store" : "load", vaddr, pc, pc);
    fflush(stderr);
    write_total();
    _exit(ALIGN_STOP_STATUS);
}

static void on_translate(qemu_plugin_id_t id, struct qemu_plugin_tb *tb)
{
    (void)id;
    size_t n = qemu_plugin_tb_n_insns(tb);
    for (size_t i = 0; i < n; i++) {
        struct qemu_plugin_insn *insn = qemu_plugin_tb_get_insn(tb, i);
        uintptr_t pc = (uintptr_t)qemu_plugin_insn_vaddr(insn);
        qemu_plugin_register_vcpu_mem_cb(insn, on_access, QEMU_PLUGIN_CB_NO_REGS, QEMU_PLUGIN_MEM_RW,
                                         (void *)pc);
    }
}

static void at_end(qemu_plugin_id_t id, void *udata)
{
    (void)id;
    (void)udata;
    write_total();
}

QEMU_PLUGIN_EXPORT int qemu_plugin_install(qemu_plugin_id_t id, const qemu_info_t *info, int argc,
                                           char **argv)
{
    (void)info;
    if (argc > 0) {
        fprintf(stderr, "qemu-align: unknown argument '%s': this plugin takes none\n", argv[0]);
        return -1;
    }
    const char *t = getenv("MURV_ALIGN_TOTALS");
    if (t && *t)
        totals = t;
    qemu_plugin_register_vcpu_tb_trans_cb(id, on_translate);
    qemu_plugin_register_atexit_cb(id, at_end, NULL);
    return 0;
}
