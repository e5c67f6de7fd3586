// SPDX-License-Identifier: MIT
// Shared parts of the fuzz targets: an in-memory board, independent models
// of the script reader's line joining, the tokenizer and the dispatcher's
// item split, and the oracles that compare the program against them.
#ifndef FUZZ_HARNESS_H
#define FUZZ_HARNESS_H

#include <stddef.h>
#include <stdint.h>
#include <stdio.h>

#include <string>
#include <vector>

#include "tools/qv5810board.h"

// Prints a finding on the real standard error and aborts, so that libFuzzer
// saves the input.
[[noreturn]] void fail(const char *fmt, ...) __attribute__((format(printf, 1, 2)));

// Board state set before each input.  Bytes after the line (the
// configuration tail of fuzz_cmdline) override these in order.
struct boardcfg {
    uint8_t flags = 0;                     // bit 0: start with writing enabled; bit 1: debug trace
    uint32_t pwrcnt = sim::PWRCNT_RESET;   // the fresh simulated board
    uint32_t clkset1 = sim::CLKSET1_RESET;
    uint32_t clkset2 = sim::CLKSET2_RESET;
    uint32_t chipid = sim::CHIPID_RESET;
    uint8_t porth_data = sim::PORTH_RESET;
    uint8_t porth_ddr = sim::PORTH_DDR_RESET;
};
boardcfg parsecfg(const uint8_t *p, size_t n);

// Once per process, from LLVMFuzzerInitialize: the board image (a sparse
// memfd whose offsets are physical addresses) in iofd, both pages mapped,
// the program's standard error sent to /dev/null (libFuzzer's
// -close_fd_mask=2 added to the arguments), the program name set.
void harness_init(int *argc, char ***argv);
// Before each input: registers from cfg, clock editor working state and run
// flags as at program start, a fresh report file for fout.
void harness_reset(const boardcfg &cfg);
// After each input: closes the report file and checks every report line.
void harness_check_report(void);

// Register pages as they are now, and the check that nothing changed since
// the last snapshot the item oracle took (writes outside any command).
void pages_settle(void);
void pages_expect_unchanged(const char *where);
// The end-of-run commit: may write clkset1 only, only with writing enabled,
// only the working value.
void check_end_of_run_commit(void);

// A span of a command line: one item as the tokenizer cuts it.
struct span {
    size_t start, end;
};
// The items of a command line (up to its first NUL), in order.
std::vector<span> model_tokenize(const char *line, size_t len);
// The command lines the script reader runs for a script, after its line
// joining and skipping blank and comment lines; each starts at its first
// non-blank character.  *toolong: the script ends at a line too long for the
// buffer; *cutoff: it ends inside a continued line.
std::vector<std::string> model_script_lines(const uint8_t *data, size_t size, bool *toolong,
                                            bool *cutoff);

// What the item oracle expects the tokenizer to hand to the dispatcher.
struct expectation {
    std::vector<std::string> items;   // item texts, in order
    std::vector<const char *> at;     // where each must lie; null: not checked
    size_t calls = 0;                 // items seen so far
    int failed_rc = 0;                // first non-zero result seen
    std::vector<const char *> stay;   // separators the dispatcher left cut
};
// Installs the expectation for the next docmdline/docmdfile call (null:
// item texts are not compared).
void expect_items(expectation *e);
// After the call: the items stopped exactly at the first failure (or ran
// out), and the call returned that failure's code (or 0).
void check_item_sequence(const expectation &e, int rc, const char *what);

#endif
