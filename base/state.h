// SPDX-License-Identifier: MIT
// The run state of murv: what the options and the write item set, and what
// the end of the run reports.  It lives at the bottom of the program beside
// the board I/O layer, with the report and line I/O; everything above reads
// and sets it.
#ifndef MURV_STATE_H
#define MURV_STATE_H

extern const char *sys;       // program name for error and version lines
extern int debug;             // -d: dispatcher and script trace
extern int vflg;              // -v: verbose banner
extern int dummy;             // 1: dry run, 0: writing enabled
extern const char *outfile;   // report file name, "stdout" once open
extern int unwritten;         // a dry run left a requested change unwritten
extern int check;             // -c: compare the board with the items, write nothing

// The exit status of a check whose board differs from what the items ask:
// above every error number (1..133) and the shell's own statuses (126..192),
// below 255.
enum { MURV_DIFFERS = 200 };

// Puts everything of the bottom floor back as a process starts: the run
// state above, and the report (standard output, empty, no failed write, no
// hint waiting).  main calls it first; a test fixture calls it before each
// test, so that no test sees what another left behind.
void resetbase(void);

#endif
