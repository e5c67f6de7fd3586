/* SPDX-License-Identifier: MIT */
/*
 * wscount - a TCG plugin for qemu-system-arm that counts the guest's
 * instructions, kernel and user, in the windows that bench/wsinit.c marks,
 * and says where they went.  Built by tools/build-qemu-plugin; loaded by
 * bench/run as -plugin wscount.so,cal=NR (NR: the number of getpid, the
 * call that follows the calibration mark) with -d plugin.
 *
 * Counting: one inline add per executed instruction (an instruction that
 * faults and is run again after the fault counts each time it starts).
 *
 * Where the instructions went, by the address of each translation block:
 * below 0xc0000000 (the kernel's PAGE_OFFSET) and the kernel's user helpers
 * (0xffff0f60..0xffff0fff) are user code, everything else the kernel's.  A
 * kernel stretch that follows user code is one segment, named by the
 * exception vector it starts at (the ARM925T's vectors are high, at
 * 0xffff0000): 0x08 a system call, 0x0c a prefetch abort, 0x10 a data
 * abort, 0x18 an interrupt, 0x04 an undefined instruction.  A prefetch
 * abort starts a segment even after kernel code (the kernel's own text
 * never faults; the fetch that a return to user code faults on comes
 * straight after it).  What the kernel does inside a segment (a fault on a
 * user buffer inside write(), an interrupt, the switch to the parent and
 * its return from wait4 after exit_group) counts to that segment.
 *
 * The system call's number: the kernel's vector_swi calls its handler by
 * "ldr pc, [tbl, scno, lsl #2]", the first such load of a system call
 * segment; its address less the table's, over 4.  The table's address comes
 * from the calibration: the first such load after the mark MARK_CAL is
 * getpid's slot.
 *
 * Output, at each MARK_END (qemu_plugin_outs: the -D log):
 *   murv-ws N insns TOTAL user USER
 *   murv-ws N svc NR COUNT INSNS
 *   murv-ws N armprivate|pabt|dabt|irq|und|other COUNT INSNS
 *   murv-ws N lost MISSING TOTAL   (never: a part missed some instructions)
 */
#include <inttypes.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <qemu/qemu-plugin.h>

QEMU_PLUGIN_EXPORT int qemu_plugin_version = QEMU_PLUGIN_VERSION;

/* The marks of bench/wsinit.c: orr r2/r3/r4 with itself. */
#define MARK_BEGIN 0xe1822002u
#define MARK_END   0xe1833003u
#define MARK_CAL   0xe1844004u

#define PAGE_OFFSET 0xc0000000u
#define KUSER_LO    0xffff0f60u
#define KUSER_HI    0xffff1000u
#define VECTORS     0xffff0000u
#define NSYSCALLS   512

enum kind { K_USER, K_SVC, K_PRIVATE, K_PABT, K_DABT, K_IRQ, K_UND, K_OTHER, K_N };
static const char *const kindname[K_N] = {"user", "svc", "armprivate", "pabt",
                                          "dabt", "irq", "und",        "other"};

struct tbinfo {
    uint32_t vaddr;
    int user;
};

static uint64_t total; /* every instruction executed, bumped inline */
static uint64_t last;  /* total at the last flush */
static int active;     /* inside a window */
static unsigned window;
static enum kind cur = K_USER;
static uint64_t seg;    /* instructions of the current kernel segment */
static int segnr = -1;  /* its system call number, when known */
static int seglooked;   /* its table load seen */
static long calnr = -1; /* the calibration call's number */
static int calpending;
static int tblknown;
static uint64_t tbl;

static uint64_t start; /* total at MARK_BEGIN */
static uint64_t user;
static uint64_t kcount[K_N], kinsns[K_N];
static uint64_t svccount[NSYSCALLS], svcinsns[NSYSCALLS];

static int isuser(uint64_t va) { return va < PAGE_OFFSET || (va >= KUSER_LO && va < KUSER_HI); }

/* The instructions since the last flush, to what ran them. */
static void flush(void)
{
    uint64_t d = total - last;
    last = total;
    if (!active)
        return;
    if (cur == K_USER)
        user += d;
    else
        seg += d;
}

static void endseg(void)
{
    if (cur == K_USER)
        return;
    if (active) {
        if (cur == K_SVC && segnr >= 0 && segnr < NSYSCALLS) {
            svccount[segnr]++;
            svcinsns[segnr] += seg;
        } else {
            /* A number past the table: one of the ARM private calls
             * (0x0f0000 and up: set_tls, cacheflush), which the kernel
             * serves outside the table. */
            enum kind k = cur == K_SVC ? K_PRIVATE : cur;
            kcount[k]++;
            kinsns[k] += seg;
        }
    }
    seg = 0;
    segnr = -1;
    seglooked = 0;
    cur = K_USER;
}

static enum kind vectorkind(uint32_t va)
{
    switch (va) {
    case VECTORS + 0x04: return K_UND;
    case VECTORS + 0x08: return K_SVC;
    case VECTORS + 0x0c: return K_PABT;
    case VECTORS + 0x10: return K_DABT;
    case VECTORS + 0x18: return K_IRQ;
    default: return K_OTHER;
    }
}

static void tbexec(unsigned int vcpu, void *udata)
{
    const struct tbinfo *t = udata;
    (void)vcpu;
    flush();
    if (t->user) {
        endseg();
        return;
    }
    enum kind k = vectorkind(t->vaddr);
    if (cur == K_USER || k == K_PABT) {
        endseg();
        cur = k;
    }
}

static void report(void)
{
    char line[128];
    uint64_t sum = user;
    for (int i = 0; i < NSYSCALLS; i++)
        sum += svcinsns[i];
    for (int k = 0; k < K_N; k++)
        sum += kinsns[k];
    snprintf(line, sizeof line, "murv-ws %u insns %" PRIu64 " user %" PRIu64 "\n", window, sum, user);
    qemu_plugin_outs(line);
    /* Every instruction of the window went to one part. */
    if (sum != total - start) {
        snprintf(line, sizeof line, "murv-ws %u lost %" PRIu64 " of %" PRIu64 "\n", window,
                 total - start - sum, total - start);
        qemu_plugin_outs(line);
    }
    for (int i = 0; i < NSYSCALLS; i++)
        if (svccount[i]) {
            snprintf(line, sizeof line, "murv-ws %u svc %d %" PRIu64 " %" PRIu64 "\n", window, i,
                     svccount[i], svcinsns[i]);
            qemu_plugin_outs(line);
        }
    for (int k = K_SVC; k < K_N; k++)
        if (kcount[k]) {
            snprintf(line, sizeof line, "murv-ws %u %s %" PRIu64 " %" PRIu64 "\n", window, kindname[k],
                     kcount[k], kinsns[k]);
            qemu_plugin_outs(line);
        }
}

static void mark(unsigned int vcpu, void *udata)
{
    uint32_t word = (uint32_t)(uintptr_t)udata;
    (void)vcpu;
    flush();
    endseg();
    if (word == MARK_BEGIN) {
        window++;
        start = total;
        user = 0;
        memset(kcount, 0, sizeof kcount);
        memset(kinsns, 0, sizeof kinsns);
        memset(svccount, 0, sizeof svccount);
        memset(svcinsns, 0, sizeof svcinsns);
        active = 1;
    } else if (word == MARK_END) {
        if (active)
            report();
        active = 0;
    } else {
        calpending = 1;
    }
}

/* The table load of vector_swi: its address names the system call. */
static void tableload(unsigned int vcpu, qemu_plugin_meminfo_t info, uint64_t vaddr, void *udata)
{
    (void)vcpu;
    (void)udata;
    if (qemu_plugin_mem_is_store(info) || cur != K_SVC || seglooked)
        return;
    seglooked = 1;
    if (calpending) {
        calpending = 0;
        tbl = vaddr - 4 * (uint64_t)calnr;
        tblknown = 1;
    }
    if (tblknown && vaddr >= tbl && (vaddr - tbl) / 4 < NSYSCALLS)
        segnr = (int)((vaddr - tbl) / 4);
}

static void translate(qemu_plugin_id_t id, struct qemu_plugin_tb *tb)
{
    (void)id;
    size_t n = qemu_plugin_tb_n_insns(tb);
    struct tbinfo *t = malloc(sizeof *t);
    if (!t)
        abort();
    t->vaddr = (uint32_t)qemu_plugin_tb_vaddr(tb);
    t->user = isuser(t->vaddr);
    qemu_plugin_register_vcpu_tb_exec_cb(tb, tbexec, QEMU_PLUGIN_CB_NO_REGS, t);
    for (size_t i = 0; i < n; i++) {
        struct qemu_plugin_insn *insn = qemu_plugin_tb_get_insn(tb, i);
        qemu_plugin_register_vcpu_insn_exec_inline(insn, QEMU_PLUGIN_INLINE_ADD_U64, &total, 1);
        if (qemu_plugin_insn_size(insn) != 4)
            continue;
        uint32_t word;
        memcpy(&word, qemu_plugin_insn_data(insn), 4);
        if (t->user && (word == MARK_BEGIN || word == MARK_END || word == MARK_CAL))
            qemu_plugin_register_vcpu_insn_exec_cb(insn, mark, QEMU_PLUGIN_CB_NO_REGS,
                                                   (void *)(uintptr_t)word);
        /* ldr<cond> pc, [Rn, Rm, lsl #2], Rn not pc (a switch's jump table) */
        /* (QEMU 7.2 calls no callback registered for QEMU_PLUGIN_MEM_R
         * alone: reads and writes, and the stores left out.) */
        if (!t->user && (word & 0x0ff0fff0u) == 0x0790f100u && (word & 0x000f0000u) != 0x000f0000u)
            qemu_plugin_register_vcpu_mem_cb(insn, tableload, QEMU_PLUGIN_CB_NO_REGS,
                                             QEMU_PLUGIN_MEM_RW, NULL);
    }
}

QEMU_PLUGIN_EXPORT int qemu_plugin_install(qemu_plugin_id_t id, const qemu_info_t *info, int argc,
                                           char **argv)
{
    (void)info;
    for (int i = 0; i < argc; i++)
        if (strncmp(argv[i], "cal=", 4) == 0)
            calnr = strtol(argv[i] + 4, NULL, 10);
    if (calnr < 0 || calnr >= NSYSCALLS) {
        fprintf(stderr, "wscount: give the calibration call's number: -plugin wscount.so,cal=NR\n");
        return -1;
    }
    qemu_plugin_register_vcpu_tb_trans_cb(id, translate);
    return 0;
}
