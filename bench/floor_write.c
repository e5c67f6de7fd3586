// SPDX-License-Identifier: MIT
// The least a script run can write: replays a captured report with one
// write() per recorded size, the sizes murv's own writes had.
//
//   floor_write REPORT SIZES     (SIZES: one decimal byte count a line)
#include <stdio.h>
#include <unistd.h>

#include "replay.h"

int main(int argc, char **argv)
{
    struct replay r;
    if (argc != 3 || load_replay(&r, argv[1], argv[2]) != 0) {
        fprintf(stderr, "usage: floor_write REPORT SIZES (sizes adding up to the report)\n");
        return 2;
    }
    size_t off = 0;
    for (size_t i = 0; i < r.count; i++) {
        if (write(1, r.report + off, r.len[i]) != (ssize_t)r.len[i])
            return 1;
        off += r.len[i];
    }
    return 0;
}
