// SPDX-License-Identifier: MIT
// What stdio alone costs a script run: reads the script a line at a time
// with fgets, as murv does, and for each line puts the next chunk of the
// captured report into stdout with fwrite and flushes it.  Chunks left when
// the script ends (murv's end-of-run lines) follow, one flush each.  So the
// writes are murv's, and the only work between them is stdio's.
//
//   floor_stdio SCRIPT REPORT SIZES
#include <stdio.h>

#include "replay.h"

int main(int argc, char **argv)
{
    struct replay r;
    FILE *in = argc == 4 ? fopen(argv[1], "r") : NULL;
    if (!in || load_replay(&r, argv[2], argv[3]) != 0) {
        fprintf(stderr, "usage: floor_stdio SCRIPT REPORT SIZES (sizes adding up to the report)\n");
        return 2;
    }
    static char line[2048];
    size_t off = 0, i = 0;
    while (i < r.count && fgets(line, sizeof line, in)) {
        fwrite(r.report + off, 1, r.len[i], stdout);
        off += r.len[i++];
        fflush(stdout);
    }
    while (i < r.count) {
        fwrite(r.report + off, 1, r.len[i], stdout);
        off += r.len[i++];
        fflush(stdout);
    }
    fclose(in);
    return ferror(stdout) ? 1 : 0;
}
