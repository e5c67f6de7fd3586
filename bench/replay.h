// SPDX-License-Identifier: MIT
// Shared by the floor programs: a captured report and the sizes of the
// write() calls that carried it, loaded before anything is timed.
#ifndef REPLAY_H
#define REPLAY_H

#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

struct replay {
    char *report;   // the report's bytes
    size_t bytes;
    size_t *len;   // one entry per write() of murv's run
    size_t count;
};

static char *slurp(const char *name, size_t *len)
{
    int fd = open(name, O_RDONLY);
    struct stat st;
    if (fd == -1 || fstat(fd, &st) == -1)
        return NULL;
    char *buf = malloc((size_t)st.st_size + 1);
    size_t got = 0;
    while (buf && got < (size_t)st.st_size) {
        ssize_t n = read(fd, buf + got, (size_t)st.st_size - got);
        if (n <= 0)
            return NULL;
        got += (size_t)n;
    }
    if (buf)
        buf[got] = '\0';
    close(fd);
    *len = got;
    return buf;
}

// REPORT: the bytes; SIZES: one decimal byte count a line.  0 on success.
static int load_replay(struct replay *r, const char *report, const char *sizes)
{
    size_t slen, cap = 1024;
    char *text;
    r->report = slurp(report, &r->bytes);
    text = r->report ? slurp(sizes, &slen) : NULL;
    r->len = malloc(cap * sizeof *r->len);
    r->count = 0;
    if (!text || !r->len)
        return -1;
    size_t total = 0;
    for (char *s = text, *e;; s = e) {
        unsigned long n = strtoul(s, &e, 10);
        if (e == s)
            break;
        if (r->count == cap && !(r->len = realloc(r->len, (cap *= 2) * sizeof *r->len)))
            return -1;
        r->len[r->count++] = n;
        total += n;
    }
    free(text);
    return total == r->bytes ? 0 : -1;
}

#endif
