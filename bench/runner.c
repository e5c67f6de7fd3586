// SPDX-License-Identifier: MIT
// runner - wall time of whole processes, contenders interleaved.
//
//   runner ROUNDS WARMUP NAME CMD [ARG...] [-- NAME CMD [ARG...]]...
//
// Every round starts each contender once, standard input and output on
// /dev/null, standard error inherited.  The order rotates from round to
// round, so no contender always runs right after the same neighbour (whose
// page-cache and branch-predictor footprint it would inherit).  WARMUP
// rounds run first and are not counted.
//
// Prints, in microseconds, one line per contender:
//   time NAME N MEDIAN Q1 Q3 MIN MAX
// and for every pair A, B (A given before B), the spread of the per-round
// ratio A/B (both measured in the same round, so slow phases of the machine
// cancel out):
//   ratio A B MEDIAN Q1 Q3
// A contender that exits non-zero or by a signal stops the run (status 1).
#define _GNU_SOURCE
#include <errno.h>
#include <fcntl.h>
#include <spawn.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

extern char **environ;

struct contender {
    const char *name;
    char **argv;
    double *us;   // one time per counted round
};

static double now_us(void)
{
    struct timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return ts.tv_sec * 1e6 + ts.tv_nsec / 1e3;
}

static double run_once(const struct contender *c, posix_spawn_file_actions_t *fa)
{
    pid_t pid;
    double t0 = now_us();
    int rc = posix_spawn(&pid, c->argv[0], fa, NULL, c->argv, environ);
    if (rc != 0) {
        fprintf(stderr, "runner: %s: %s\n", c->argv[0], strerror(rc));
        exit(1);
    }
    int st;
    while (waitpid(pid, &st, 0) == -1)
        if (errno != EINTR) {
            perror("runner: waitpid");
            exit(1);
        }
    double t1 = now_us();
    if (!WIFEXITED(st) || WEXITSTATUS(st) != 0) {
        fprintf(stderr, "runner: %s failed (wait status 0x%x)\n", c->name, st);
        exit(1);
    }
    return t1 - t0;
}

static int cmpd(const void *a, const void *b)
{
    double x = *(const double *)a, y = *(const double *)b;
    return (x > y) - (x < y);
}

// Quantile with linear interpolation between order statistics.
static double quantile(const double *sorted, int n, double q)
{
    double pos = q * (n - 1);
    int i = (int)pos;
    if (i >= n - 1)
        return sorted[n - 1];
    return sorted[i] + (pos - i) * (sorted[i + 1] - sorted[i]);
}

static void summary(double *v, int n, double out[5])
{
    qsort(v, (size_t)n, sizeof *v, cmpd);
    out[0] = quantile(v, n, 0.5);
    out[1] = quantile(v, n, 0.25);
    out[2] = quantile(v, n, 0.75);
    out[3] = v[0];
    out[4] = v[n - 1];
}

/* The contenders from argv[3] on, each a name and a command up to "--":
 * how many; -1 after a message on a bad command line, -2 when there is no
 * memory for their times. */
static int contenders(int argc, char **argv, int rounds, struct contender *cs, int max)
{
    int nc = 0;
    for (int i = 3; i < argc;) {
        if (nc == max || i + 1 >= argc) {
            fprintf(stderr, "runner: each contender needs a name and a command (at most %d)\n", max);
            return -1;
        }
        cs[nc].name = argv[i];
        cs[nc].argv = &argv[i + 1];
        int j = i + 1;
        while (j < argc && strcmp(argv[j], "--") != 0)
            j++;
        if (j < argc)
            argv[j++] = NULL;   // argv[argc] is already NULL
        cs[nc].us = malloc(sizeof(double) * (size_t)rounds);
        if (!cs[nc].us)
            return -2;
        nc++;
        i = j;
    }
    return nc;
}

/* Every contender once a round, the first of each round the next in turn;
 * the warm-up rounds are not kept. */
static void runrounds(struct contender *cs, int nc, int rounds, int warmup)
{
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_addopen(&fa, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&fa, 1, "/dev/null", O_WRONLY, 0);

    for (int r = -warmup; r < rounds; r++) {
        int first = (r + warmup) % nc;
        for (int k = 0; k < nc; k++) {
            int c = (first + k) % nc;
            double t = run_once(&cs[c], &fa);
            if (r >= 0)
                cs[c].us[r] = t;
        }
    }
}

/* The per-round ratios of each pair, then each contender's times: 0, or 1
 * when there is no memory for the ratios. */
static int report(struct contender *cs, int nc, int rounds)
{
    double *ratio = malloc(sizeof(double) * (size_t)rounds);
    if (!ratio)
        return 1;
    for (int a = 0; a < nc; a++)
        for (int b = a + 1; b < nc; b++) {
            for (int r = 0; r < rounds; r++)
                ratio[r] = cs[a].us[r] / cs[b].us[r];
            double s[5];
            summary(ratio, rounds, s);
            printf("ratio %s %s %.4f %.4f %.4f\n", cs[a].name, cs[b].name, s[0], s[1], s[2]);
        }
    for (int c = 0; c < nc; c++) {
        double s[5];
        summary(cs[c].us, rounds, s);
        printf("time %s %d %.1f %.1f %.1f %.1f %.1f\n", cs[c].name, rounds, s[0], s[1], s[2], s[3],
               s[4]);
    }
    return 0;
}

int main(int argc, char **argv)
{
    if (argc < 5) {
        fprintf(stderr, "usage: runner ROUNDS WARMUP NAME CMD [ARG...] [-- NAME CMD...]...\n");
        return 2;
    }
    int rounds = atoi(argv[1]);
    int warmup = atoi(argv[2]);
    if (rounds < 1 || warmup < 0) {
        fprintf(stderr, "runner: bad round counts\n");
        return 2;
    }
    struct contender cs[16];
    int nc = contenders(argc, argv, rounds, cs, 16);
    if (nc < 0)
        return nc == -1 ? 2 : 1;
    runrounds(cs, nc, rounds, warmup);
    return report(cs, nc, rounds);
}
