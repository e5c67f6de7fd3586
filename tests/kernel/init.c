/* SPDX-License-Identifier: MIT */
/*
 * The init of the initramfs that tests/kernel/run boots on QEMU's sx1
 * machine (ARM925T, ARMv4T) under a real Linux kernel: it runs the cases of
 * /cases one after the other and prints, on the console, what each printed
 * and how it ended; then it restarts the machine, which ends QEMU.
 *
 * A line of /cases: NAME UID MODE LOCK COMMAND [ARGUMENTS...], separated by
 * single blanks.  Before the case /dev/mem gets MODE (octal).  LOCK "lock"
 * starts a helper that opens /dev/mem and holds flock(LOCK_EX) on it until
 * the case has ended; "-" starts none.  The command runs as UID (group UID
 * too, no supplementary groups).  COMMAND "murv" runs /murv with the
 * arguments; "map ADDRESS" maps the page at the physical ADDRESS through the
 * board I/O layer's qv_mappage and prints its result and whether the device
 * had been opened (iofd); any other COMMAND runs /COMMAND.  A command may
 * write the file /tmp/report (murv -o /tmp/report): it is shown after the
 * streams, and removed before each case.  Output, per case:
 *
 *   == NAME
 *   1| a line of standard output
 *   2| a line of standard error
 *   r| a line of /tmp/report
 *   = exit STATUS          (or "= signal N", or "= killed after 8 s")
 *
 * A command that has not ended 8 s after it started is killed, so a hang
 * shows as a failed case and the rest still run.
 *
 * Run as capbset (the same file under that name, in the BusyBox boots):
 *
 *   capbset CAPS COMMAND [ARGUMENTS...]
 *
 * keeps in the capability bounding set only the capabilities CAPS names (a
 * comma-separated list of their numbers, or "-" for none), sets
 * no_new_privs, and runs COMMAND, as systemd does for a unit with
 * CapabilityBoundingSet= and NoNewPrivileges=yes: a program that root runs
 * then has those capabilities and no other.  It fails with 126, and a line
 * on standard output, when it cannot.
 */
#include <errno.h>
#include <fcntl.h>
#include <grp.h>
#include <signal.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/file.h>
#include <sys/prctl.h>
#include <sys/reboot.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include "qv5810io/qv5810io.h"

#define LIMIT_SECONDS 8
#define MAXARGS       16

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

static void sayf(const char *a, const char *b, const char *c)
{
    say(a);
    say(b);
    say(c);
}

static void saynum(const char *before, long n, const char *after)
{
    char buf[32];
    snprintf(buf, sizeof buf, "%ld", n);
    sayf(before, buf, after);
}

/* Prints a captured stream, each line with its prefix. */
static void showfile(const char *path, const char *prefix)
{
    static char buf[32768];
    int fd = open(path, O_RDONLY);
    if (fd == -1)
        return;
    ssize_t n = read(fd, buf, sizeof buf - 1);
    close(fd);
    if (n <= 0)
        return;
    buf[n] = '\0';
    char *line = buf;
    while (*line != '\0') {
        char *nl = strchr(line, '\n');
        if (nl)
            *nl = '\0';
        sayf(prefix, line, "\n");
        if (!nl) {
            say("\\ no newline at end\n");
            break;
        }
        line = nl + 1;
    }
}

/* The mapping test, in the child, as the case's user. */
static int mapcase(const char *address)
{
    uint32_t phys = (uint32_t)strtoul(address, NULL, 0);
    volatile uint8_t *page = NULL;
    int rc = qv_mappage(phys, &page);
    char buf[160];
    if (rc == 0)
        snprintf(buf, sizeof buf, "qv_mappage(0x%08lx) = 0\n", (unsigned long)phys);
    else
        snprintf(buf, sizeof buf, "qv_mappage(0x%08lx) = %d (%s), /dev/mem %s\n", (unsigned long)phys,
                 rc, strerror(rc), iofd == -1 ? "not opened" : "opened");
    say(buf);
    return 0;
}

/* Starts the lock holder and returns its pid once it holds the lock, or -1. */
static pid_t holdlock(void)
{
    int p[2];
    if (pipe(p) == -1)
        return -1;
    pid_t pid = fork();
    if (pid == 0) {
        close(p[0]);
        int fd = open("/dev/mem", O_RDWR);
        char ok = fd != -1 && flock(fd, LOCK_EX) == 0 ? 'y' : 'n';
        if (write(p[1], &ok, 1) != 1)
            _exit(1);
        for (;;)
            pause();
    }
    close(p[1]);
    char ok = 'n';
    if (pid == -1 || read(p[0], &ok, 1) != 1 || ok != 'y') {
        say("lock holder: no lock on /dev/mem\n");
        if (pid > 0) {
            kill(pid, SIGKILL);
            waitpid(pid, NULL, 0);
        }
        pid = -1;
    }
    close(p[0]);
    return pid;
}

/* In the child: standard output and error to /tmp/out and /tmp/err, the
 * case's user (its group the same number), then the case's command. */
__attribute__((noreturn)) static void runchild(long uid, char **cmd)
{
    int out = open("/tmp/out", O_WRONLY | O_CREAT | O_TRUNC, 0644);
    int err = open("/tmp/err", O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (out == -1 || err == -1 || dup2(out, 1) == -1 || dup2(err, 2) == -1)
        _exit(126);
    close(out);
    close(err);
    if (uid != 0 && (setgroups(0, NULL) == -1 || setgid((gid_t)uid) == -1 || setuid((uid_t)uid) == -1))
        _exit(126);
    if (strcmp(cmd[0], "map") == 0)
        _exit(cmd[1] ? mapcase(cmd[1]) : 126);
    char path[64];
    snprintf(path, sizeof path, "/%s", cmd[0]);
    execv(path, cmd);
    _exit(127);
}

/* Waits for the child up to LIMIT_SECONDS, and kills it after that: 1 when
 * it ended by itself, *status then its status. */
static int waitlimited(pid_t pid, int *status)
{
    struct timespec start, now;
    struct timespec tick = {0, 10 * 1000 * 1000};
    clock_gettime(CLOCK_MONOTONIC, &start);
    for (;;) {
        if (waitpid(pid, status, WNOHANG) == pid)
            return 1;
        clock_gettime(CLOCK_MONOTONIC, &now);
        if (now.tv_sec - start.tv_sec >= LIMIT_SECONDS)
            break;
        nanosleep(&tick, NULL);
    }
    kill(pid, SIGKILL);
    waitpid(pid, status, 0);
    return 0;
}

static void runcase(char *line)
{
    char *word[MAXARGS + 1];
    int n = 0;
    for (char *s = strtok(line, " "); s && n < MAXARGS; s = strtok(NULL, " "))
        word[n++] = s;
    word[n] = NULL;
    if (n < 5) {
        say("bad case line\n");
        return;
    }
    const char *name = word[0];
    long uid = strtol(word[1], NULL, 10);
    mode_t mode = (mode_t)strtol(word[2], NULL, 8);
    int lock = strcmp(word[3], "lock") == 0;
    char **cmd = word + 4;

    sayf("== ", name, "\n");
    if (chmod("/dev/mem", mode) == -1)
        sayf("chmod /dev/mem: ", strerror(errno), "\n");
    pid_t holder = lock ? holdlock() : 0;
    unlink("/tmp/report");

    pid_t pid = fork();
    if (pid == 0)
        runchild(uid, cmd);
    int status = 0;
    int ended = pid > 0 && waitlimited(pid, &status);
    if (holder > 0) {
        kill(holder, SIGKILL);
        waitpid(holder, NULL, 0);
    }
    showfile("/tmp/out", "1| ");
    showfile("/tmp/err", "2| ");
    showfile("/tmp/report", "r| ");
    if (pid == -1)
        say("= fork failed\n");
    else if (!ended)
        saynum("= killed after ", LIMIT_SECONDS, " s\n");
    else if (WIFEXITED(status))
        saynum("= exit ", WEXITSTATUS(status), "\n");
    else
        saynum("= signal ", WTERMSIG(status), "\n");
}

/* 1 when the capability numbered cap is in the list caps ("17,21", "-"). */
static int listed(const char *caps, long cap)
{
    if (strcmp(caps, "-") == 0)
        return 0;
    for (const char *s = caps; *s != '\0';) {
        char *end;
        long n = strtol(s, &end, 10);
        if (end == s)
            return 0;
        if (n == cap)
            return 1;
        s = *end == ',' ? end + 1 : end;
    }
    return 0;
}

static int capbset(int argc, char **argv)
{
    if (argc < 3) {
        say("usage: capbset CAPS COMMAND [ARGUMENTS...]\n");
        return 126;
    }
    // Every capability the kernel knows: PR_CAPBSET_READ fails with EINVAL
    // past the last one.
    for (long cap = 0; prctl(PR_CAPBSET_READ, cap, 0, 0, 0) >= 0; cap++) {
        if (!listed(argv[1], cap) && prctl(PR_CAPBSET_DROP, cap, 0, 0, 0) == -1) {
            sayf("capbset: dropping a capability: ", strerror(errno), "\n");
            return 126;
        }
    }
    if (prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) == -1) {
        sayf("capbset: no_new_privs: ", strerror(errno), "\n");
        return 126;
    }
    execv(argv[2], argv + 2);
    sayf("capbset: ", argv[2], ": cannot be run\n");
    return 126;
}

int main(int argc, char **argv)
{
    const char *base = argc > 0 ? strrchr(argv[0], '/') : NULL;
    if (argc > 0 && strcmp(base ? base + 1 : argv[0], "capbset") == 0)
        return capbset(argc, argv);
    static char cases[8192];
    say("murv-kernel-test: begin\n");
    int fd = open("/cases", O_RDONLY);
    ssize_t n = fd == -1 ? -1 : read(fd, cases, sizeof cases - 1);
    if (n < 0) {
        say("no /cases\n");
        n = 0;
    }
    cases[n] = '\0';
    char *next = cases;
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
            runcase(line);
    }
    say("murv-kernel-test: end\n");
    sync();
    reboot(RB_AUTOBOOT);
    for (;;)
        pause();
}
