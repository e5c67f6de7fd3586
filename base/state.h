// SPDX-License-Identifier: MIT
// The run state of murv: what the options and the write item set, and what
// the end of the run reports, in one record.  It lives at the bottom of the
// program beside the board I/O layer, with the report and line I/O.
//
// Everything reads it as run (run.dummy, run.check).  Only start-up
// (setname, parseopts, openreport), the write item (dowrite), the commands
// that leave a change unwritten and the reset change it, through
// changerun() of base/runset.h: the types keep every other reader to
// reading.  run is a constant reference to one static object, so every use
// compiles to a direct access, as a plain global's would.
#ifndef MURV_STATE_H
#define MURV_STATE_H

struct runstate {
    const char *sys;       // program name for error and version lines
    bool debug;            // -d: dispatcher and script trace
    bool vflg;             // -v: verbose banner
    bool dummy;            // true: dry run (the default); false: writing enabled
    const char *outfile;   // report file name, "stdout" once open
    bool unwritten;        // a dry run left a requested change unwritten
    bool check;            // -c: compare the board with the items, write nothing
};

// The one run state.  Its object is private: read through view (run below),
// changed through changerun(), and put back by resetbase.
class runrecord {
    static runstate state;
    friend constexpr runstate &changerun(void);
    friend void resetbase(void);

public:
    static constexpr const runstate &view = state;
};

static constexpr const runstate &run = runrecord::view;

// The exit status of a check whose board differs from what the items ask:
// above every error number (1..133) and the shell's own statuses (126..192),
// below 255.
enum { MURV_DIFFERS = 200 };

// Puts everything of the bottom floor back as a process starts: the run
// state above, the report (standard output, empty, no failed write) and
// the hints (none waiting).  The static initial values of all of it are
// this reset, so a process starts reset without a call; a test fixture
// calls it before each test, so that no test sees what another left
// behind.
void resetbase(void);

#endif
