// SPDX-License-Identifier: MIT
// Whole scripts through the script reader: the input is the script file,
// on the same in-memory board as fuzz_cmdline (default registers, dry run,
// debug trace on).
//
// Findings: command lines other than the line reader's rules give (line
// joining, the 2047-character room, NUL bytes, blank and comment lines, a
// continued line cut off by the end of the script), an
// item other than the tokenizer's rules give, a run that does not stop at
// the first failing line, and everything fuzz_cmdline checks per item.
#include <errno.h>
#include <stdio.h>
#include <sys/mman.h>
#include <unistd.h>

#include "harness.h"
#include "murv/murv.h"

namespace {
int scriptfd = -1;
char scriptname[64];
}   // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    harness_init(argc, argv);
    // The script lives in memory; the reader opens it by name like any file.
    scriptfd = memfd_create("murv-script", 0);
    if (scriptfd < 0)
        fail("memfd_create");
    snprintf(scriptname, sizeof scriptname, "/proc/self/fd/%d", scriptfd);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (ftruncate(scriptfd, 0) != 0 || pwrite(scriptfd, data, size, 0) != (ssize_t)size)
        fail("cannot write the script");
    boardcfg cfg;
    cfg.flags = 2;   // with the debug trace, so that its lines run too
    harness_reset(cfg);

    expectation e;
    bool toolong, cutoff;
    for (const std::string &line : model_script_lines(data, size, &toolong, &cutoff))
        for (const span &s : model_tokenize(line.c_str(), line.size())) {
            e.items.push_back(line.substr(s.start, s.end - s.start));
            e.at.push_back(nullptr);
        }
    expect_items(&e);
    int rc = docmdfile(scriptname);
    expect_items(nullptr);
    // A command line too long for the buffer ends the script after the
    // lines before it, with E2BIG unless one of those failed first.
    if (toolong && e.failed_rc == 0 && e.calls == e.items.size()) {
        if (rc != E2BIG)
            fail("docmdfile returned %d at a line too long, expected %d", rc, E2BIG);
    } else if (cutoff && e.failed_rc == 0 && e.calls == e.items.size()) {
        // So does a continued line that the end of the script cuts off,
        // with ENODATA.
        if (rc != ENODATA)
            fail("docmdfile returned %d at a cut-off continued line, expected %d", rc, ENODATA);
    } else {
        check_item_sequence(e, rc, "docmdfile");
    }

    pages_expect_unchanged("after the script");
    if (rc == 0)
        check_end_of_run_commit();
    harness_check_report();
    return 0;
}
