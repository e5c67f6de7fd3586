/* SPDX-License-Identifier: MIT */
/*
 * The init of the initramfs that bench/run boots under the real kernel of
 * tests/kernel/run (QEMU's sx1, ARM925T, ARMv4T), with the counting plugin
 * bench/wscount.c loaded, to count what a run costs the whole system.  It
 * runs each row of /rows RUNS times and marks each run for the plugin: the
 * child executes MARK_BEGIN just before its execve, the parent MARK_END just
 * after its wait4 returns, so that a window holds the exec, the program, its
 * exit and the parent's wake-up.  Before the first row it executes MARK_CAL
 * and makes one getpid call, from which the plugin learns where the kernel's
 * system call table lies.  Then it restarts the machine, which ends QEMU.
 *
 * A line of /rows: NAME OUT IMAGE COMMAND [ARGUMENTS...], single blanks.
 * OUT is where standard output goes: "file" (/tmp/out, made empty before
 * each run), "console" or "null"; standard error goes to /tmp/err.  IMAGE
 * "image" binds the board image /board.img at /dev/mem (once, from that row
 * on) and gives it the pages that /image names before each run; "-" leaves
 * /dev/mem as it is.  COMMAND is run by its path, with PATH alone in its
 * environment.
 *
 * /image: "size SIZE" (the image file's size) and "OFFSET PATH" lines: the
 * file PATH is written at byte OFFSET of the image.
 *
 * Console, per run (after MARK_END, so outside the window):
 *
 *   == NAME RUN exit STATUS out BYTES CKSUM   (OUT file: POSIX cksum of /tmp/out)
 *   1| the first line of /tmp/out              (the first run only)
 *   2| the first line of /tmp/err              (when there is one)
 */
#define _GNU_SOURCE
#include <errno.h>
#include <fcntl.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/mount.h>
#include <sys/reboot.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#define RUNS    5
#define MAXARGS 16

/* The marks: ORRs of a register with itself, which no compiler emits (they
 * do nothing), in ARM code.  bench/wscount.c knows the same words. */
__attribute__((target("arm"), noinline)) static void mark_begin(void)
{
    __asm__ volatile(".inst 0xe1822002" ::: "memory"); /* orr r2, r2, r2 */
}
__attribute__((target("arm"), noinline)) static void mark_end(void)
{
    __asm__ volatile(".inst 0xe1833003" ::: "memory"); /* orr r3, r3, r3 */
}
__attribute__((target("arm"), noinline)) static void mark_cal(void)
{
    __asm__ volatile(".inst 0xe1844004" ::: "memory"); /* orr r4, r4, r4 */
}

static void say(const char *text)
{
    size_t n = strlen(text);
    while (n > 0) {
        ssize_t w = write(1, text, n);
        if (w <= 0) {
            if (w < 0 && errno == EINTR)
                continue;
            return;
        }
        text += w;
        n -= (size_t)w;
    }
}

static char filebuf[1 << 16];

/* Reads up to sizeof filebuf - 1 bytes of PATH into filebuf: their number, or -1. */
static long slurp(const char *path)
{
    int fd = open(path, O_RDONLY);
    if (fd == -1)
        return -1;
    long n = 0;
    for (;;) {
        ssize_t r = read(fd, filebuf + n, sizeof filebuf - 1 - (size_t)n);
        if (r <= 0)
            break;
        n += r;
    }
    close(fd);
    filebuf[n] = '\0';
    return n;
}

/* POSIX cksum (CRC-32, polynomial 0x04c11db7, the length appended) of PATH,
 * and its length. */
static int cksum(const char *path, uint32_t *crc, unsigned long long *len)
{
    int fd = open(path, O_RDONLY);
    if (fd == -1)
        return -1;
    uint32_t c = 0;
    unsigned long long n = 0;
    ssize_t r;
    while ((r = read(fd, filebuf, sizeof filebuf)) > 0) {
        for (ssize_t i = 0; i < r; i++) {
            c ^= (uint32_t)(unsigned char)filebuf[i] << 24;
            for (int b = 0; b < 8; b++)
                c = c & 0x80000000u ? c << 1 ^ 0x04c11db7u : c << 1;
        }
        n += (unsigned long long)r;
    }
    close(fd);
    for (unsigned long long l = n; l != 0; l >>= 8) {
        c ^= (uint32_t)(l & 0xff) << 24;
        for (int b = 0; b < 8; b++)
            c = c & 0x80000000u ? c << 1 ^ 0x04c11db7u : c << 1;
    }
    *crc = ~c;
    *len = n;
    return 0;
}

/* The first line of PATH, after PREFIX, when the file holds one. */
static void firstline(const char *path, const char *prefix)
{
    if (slurp(path) <= 0)
        return;
    char *nl = strchr(filebuf, '\n');
    if (nl)
        *nl = '\0';
    say(prefix);
    say(filebuf);
    say("\n");
}

/* Gives the board image the pages of /image; binds it at /dev/mem the first time. */
static int setimage(void)
{
    static int bound;
    static char list[1024];
    if (slurp("/image") <= 0) {
        say("wsinit: no /image\n");
        return -1;
    }
    memcpy(list, filebuf, sizeof list - 1);
    int img = open("/board.img", O_RDWR | O_CREAT, 0600);
    if (img == -1) {
        say("wsinit: cannot open /board.img\n");
        return -1;
    }
    int rc = 0;
    for (char *line = strtok(list, "\n"); line && rc == 0; line = strtok(NULL, "\n")) {
        char *sp = strchr(line, ' ');
        if (!sp) {
            rc = -1;
            break;
        }
        *sp = '\0';
        if (strcmp(line, "size") == 0) {
            if (ftruncate(img, (off_t)strtoull(sp + 1, NULL, 0)) == -1)
                rc = -1;
            continue;
        }
        off_t at = (off_t)strtoull(line, NULL, 0);
        long n = slurp(sp + 1);
        if (n <= 0 || pwrite(img, filebuf, (size_t)n, at) != n)
            rc = -1;
    }
    close(img);
    if (rc == 0 && !bound) {
        if (mount("/board.img", "/dev/mem", NULL, MS_BIND, NULL) == -1)
            rc = -1;
        else
            bound = 1;
    }
    if (rc != 0)
        say("wsinit: cannot make the board image\n");
    return rc;
}

__attribute__((noreturn)) static void child(const char *out, char **cmd)
{
    static char *env[] = {"PATH=/bin:/sbin:/usr/bin:/usr/sbin", NULL};
    int o = strcmp(out, "console") == 0 ? open("/dev/console", O_WRONLY)
            : strcmp(out, "null") == 0  ? open("/dev/null", O_WRONLY)
                                        : open("/tmp/out", O_WRONLY | O_CREAT | O_TRUNC, 0644);
    int e = open("/tmp/err", O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (o == -1 || e == -1 || dup2(o, 1) == -1 || dup2(e, 2) == -1)
        _exit(126);
    close(o);
    close(e);
    mark_begin();
    execve(cmd[0], cmd, env);
    _exit(127);
}

static void runrow(char *line)
{
    char *word[MAXARGS + 1];
    int n = 0;
    for (char *s = strtok(line, " "); s && n < MAXARGS; s = strtok(NULL, " "))
        word[n++] = s;
    word[n] = NULL;
    if (n < 4) {
        say("wsinit: bad row\n");
        return;
    }
    const char *name = word[0], *out = word[1];
    int image = strcmp(word[2], "image") == 0;
    for (int run = 1; run <= RUNS; run++) {
        if (image && setimage() != 0)
            return;
        sync();
        pid_t pid = fork();
        if (pid == 0)
            child(out, word + 3);
        int status = 0;
        pid_t w = pid > 0 ? wait4(pid, &status, 0, NULL) : -1;
        mark_end();
        char buf[160];
        if (w != pid) {
            snprintf(buf, sizeof buf, "== %s %d failed\n", name, run);
            say(buf);
            continue;
        }
        uint32_t crc = 0;
        unsigned long long len = 0;
        int st = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        if (strcmp(out, "file") == 0 && cksum("/tmp/out", &crc, &len) == 0)
            snprintf(buf, sizeof buf, "== %s %d exit %d out %llu %lu\n", name, run, st, len,
                     (unsigned long)crc);
        else
            snprintf(buf, sizeof buf, "== %s %d exit %d out - -\n", name, run, st);
        say(buf);
        if (run == 1 && strcmp(out, "file") == 0)
            firstline("/tmp/out", "1| ");
        firstline("/tmp/err", "2| ");
    }
}

int main(void)
{
    static char rows[4096];
    mount("proc", "/proc", "proc", 0, NULL);
    say("murv-ws: begin\n");
    mark_cal();
    syscall(SYS_getpid);
    long n = slurp("/rows");
    if (n < 0) {
        say("wsinit: no /rows\n");
        n = 0;
    }
    memcpy(rows, filebuf, (size_t)n < sizeof rows ? (size_t)n + 1 : sizeof rows);
    rows[sizeof rows - 1] = '\0';
    char *next = rows;
    while (*next != '\0') {
        char *line = next;
        char *nl = strchr(line, '\n');
        if (nl) {
            *nl = '\0';
            next = nl + 1;
        } else {
            next = line + strlen(line);
        }
        if (*line != '\0')
            runrow(line);
    }
    say("murv-ws: end\n");
    sync();
    reboot(RB_AUTOBOOT);
    for (;;)
        pause();
}
