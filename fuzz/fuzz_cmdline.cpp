// SPDX-License-Identifier: MIT
// One command line through the tokenizer and the dispatcher, every register
// command live on an in-memory board.  The line is the input up to its first
// NUL; bytes after it set the board (see boardcfg).
//
// Findings: an item other than the tokenizer's rules give, or not cut in
// place; a line not written back (only a "." or "=" before an empty part
// stays cut); a register
// change that the item may not make (in a dry run only clkset1.write and
// clkset2.write write); a report line that is not empty, a comment or a
// command item; a clock item that selects no field (a misspelt field, write
// with a value) and is not refused with 22, or that changed a working value;
// a sanitizer report.
#include <stdlib.h>
#include <string.h>

#include "harness.h"
#include "murv/murv.h"
#include "scsubs/scsubs.h"

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    harness_init(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    size_t n = strnlen((const char *)data, size);
    harness_reset(n < size ? parsecfg(data + n + 1, size - n - 1) : boardcfg());

    // Exactly as long as the line, so a sanitizer sees any access past it.
    char *buf = (char *)malloc(n + 1);
    memcpy(buf, data, n);
    buf[n] = '\0';
    const std::string orig(buf, n);
    // The script reader hands over the line from its first non-blank.
    size_t lead = 0;
    while (lead < n && strchr(" \t\n\v\f\r", buf[lead]))
        lead++;
    char *line = buf + lead;

    expectation e;
    for (const span &s : model_tokenize(line, n - lead)) {
        e.items.push_back(std::string(line + s.start, s.end - s.start));
        e.at.push_back(line + s.start);
    }
    expect_items(&e);
    int rc = docmdline(line);
    expect_items(nullptr);
    check_item_sequence(e, rc, "docmdline");

    // Every character the tokenizer cut is back; only separators that the
    // dispatcher leaves cut read NUL.
    std::string want = orig;
    for (const char *p : e.stay)
        want[(size_t)(p - buf)] = '\0';
    for (size_t i = 0; i < n; i++)
        if (buf[i] != want[i])
            fail("line [%s] reads [%s] afterwards (byte %zu)", orig.c_str(), buf, i);
    if (buf[n] != '\0')
        fail("line [%s] runs past its end afterwards", orig.c_str());

    pages_expect_unchanged("after the line");
    if (rc == 0)
        check_end_of_run_commit();
    harness_check_report();
    free(buf);
    return 0;
}
