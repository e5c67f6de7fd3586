// SPDX-License-Identifier: MIT
// murv - show and change the QV5810/EP9301 power switches and clocks.
// Program entry: the options, the report stream, the register pages, one
// run mode and the end of the run.  The usage texts are help and longhelp
// (murv/murv.cpp).  All of it runs once a run: a cold file (CMakeLists.txt).
#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include "base/runset.h"
#include "base/words.h"
#include "murv/murv.h"
#include "qv5810io/qv5810io.h"
#include "scsubs/scsubs.h"

// A standard descriptor that was closed at start-up would be the number the
// next open takes: /dev/mem opened on descriptor 1 would receive the report
// at physical address 0.  Park each closed one on /dev/null, read-only, so
// reading it gives end of input and writing it fails.  One poll, asking
// for no event and not waiting, tells all three: a closed one comes back
// POLLNVAL (measured against a fcntl each, 51 instructions and 240 B of the
// board binary less).  Only a descriptor limit below 3 makes that poll
// fail; then each descriptor below the limit is polled alone.
static void holdstdfds(void)
{
    struct pollfd fds[3] = {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}};
    if (poll(fds, 3, 0) < 0)
        for (int fd = 0; fd <= 2; fd++)
            if (poll(&fds[fd], 1, 0) < 0)
                fds[fd].revents = 0;   // beyond the limit: no descriptor there
    for (int fd = 0; fd <= 2; fd++) {
        if (!(fds[fd].revents & POLLNVAL))
            continue;
        int got = open("/dev/null", O_RDONLY);
        if (got != fd)
            _exit(EBADF);
    }
}

// A failed open leaves iofd at -1; once the device is open, a failure is
// the mapping's.  The kernel's open checks the file's permission first
// (EACCES), then CAP_SYS_RAWIO and lockdown (EPERM); its mmap refuses a page
// that CONFIG_STRICT_DEVMEM or CONFIG_IO_STRICT_DEVMEM keeps from user space.
static void mapfail(int rc, const char *what)
{
    int n = err_rpt(rc, what);
    bool opened = iofd != -1;
    // The hint's text chosen, then one line put (measured, 16 B less of the
    // board binary than a line put for each).
    rtext why;
    // Whether the kernel has the device: stat, which the program links for
    // its streams, rather than access, linked for this alone (measured, 32 B
    // less of the board binary).
    struct stat dev;
    if (opened && (rc == EPERM || rc == EINVAL))
        why = "the kernel refuses to map this I/O page: boot with iomem=relaxed, "
              "or use a kernel built without CONFIG_IO_STRICT_DEVMEM\n";
    else if (!opened && rc == EPERM)
        why = "opening /dev/mem needs the CAP_SYS_RAWIO capability (run murv as root) "
              "and a kernel that is not locked down\n";
    else if (!opened && rc == EACCES)
        why = "opening /dev/mem needs read and write permission on it: run murv as root\n";
    else if (rc == ENOENT && stat("/sys/dev/char/1:1", &dev) == 0)
        // The kernel has the memory device (char 1:1); the root file
        // system lacks its node, as a hand-made or initramfs /dev may.
        why = "this kernel has the memory device but /dev/mem is missing: make it with "
              "mknod /dev/mem c 1 1, or in the root file system's device table\n";
    else if (rc == ENOENT)
        why = "this kernel provides no /dev/mem: it needs one built with CONFIG_DEVMEM\n";
    if (why.n != 0)
        rline(STDERR_FILENO).tag().text(why).put();
    exit(n);
}

// The report's file, as openreport found it (reportknown: its fstat
// succeeded).
static struct stat reportst;
static bool reportknown;

// What the options ask for beyond the run state they set.
struct runopts {
    const char *cmdfile;   // -i: the script ("-": standard input), or null
    int items;             // where the command items begin in argv
};

// The program name for error and version lines: the last part of argv[0].
// A caller may pass an empty argument vector: a kernel before 5.18 then
// starts us with argc 0 and no argv[0], a later one with argv[0] "".
static void setname(int argc, char **argv)
{
    if (argc < 1 || argv[0] == nullptr)
        return;
#ifdef MURV_HAVE_SHORT_NAME
    // The C library's start-up has found that part already (musl and glibc
    // take it from argv[0] as below): measured, 132 instructions of
    // status-all less on the board's core.
    const char *base = program_invocation_short_name;
#else
    const char *slash = strrchr(argv[0], '/');
    const char *base = slash ? slash + 1 : argv[0];
#endif
    if (*base != '\0')
        changerun().sys = base;
}

// The error line names the letter that failed; the hint names the whole
// argument, which for a long option ("--verbose") is all the user typed.
static void badoption(const char *arg)
{
    rline(STDERR_FILENO)
        .tag()
        .text(arg)
        .text(" is not an option: ")
        .text(run.sys)
        .text(" --help lists them\n")
        .put();
}

// The --version line; its exit status is 0 unless the text could not be
// written (murv --version >/dev/full).
static void version(void)
{
    int werr = rline(STDOUT_FILENO).text(run.sys).text(" " MURV_VERSION "\n").put();
    exit(werr != 0 ? err_rpt(werr, "stdout") : 0);
}

// A group of option letters (-dvw), from the argument arg: sets debug,
// vflg, dummy and check.  -h, and a letter that is no option, end the run.
static void letters(const char *s, const char *arg)
{
    runstate &set = changerun();
    for (const char *c = s; *c != '\0'; c++) {
        switch (*c) {
        case 'h': exit(help(-1));
        case 'd': set.debug = true; break;
        case 'v': set.vflg = true; break;
        case 'w': set.dummy = false; break;
        case 'c': set.check = true; break;
        default: {
            char opt[3] = {'-', *c, '\0'};
            int n = err_rpt(EINVAL, opt);
            badoption(arg);
            exit(help(n));
        }
        }
    }
}

// Whether the option word s, len characters, is word or a start of it: a
// loop of its own rather than strncmp, which nothing else calls (measured,
// 144 B less of the board binary).
template <size_t N> static bool abbrev(const char *s, size_t len, const char (&word)[N])
{
    if (len < 1 || len > N - 1)
        return false;
    for (size_t i = 0; i < len; i++)
        if (s[i] != word[i])
            return false;
    return true;
}

// The options, up to the first argument that does not begin with "-": sets
// debug, vflg, dummy, check and outfile, and returns the script's name and
// where the command items begin.  --help, --version, -h, a bad letter and
// -c with -w end the run here.
static runopts parseopts(int argc, char **argv)
{
    runopts o = {nullptr, 1};
    int &ai = o.items;
    while (ai < argc && argv[ai][0] == '-') {
        const char *s = argv[ai++] + 1;
        size_t len = strlen(s);
        // The two long options of every tool, as whole arguments only.
        if (strcmp(s, "-help") == 0)
            exit(longhelp());
        if (strcmp(s, "-version") == 0)
            version();
        if (abbrev(s, len, "output")) {
            if (ai >= argc)
                break;   // a trailing -o has no effect
            changerun().outfile = argv[ai++];
            continue;
        }
        if (abbrev(s, len, "input")) {
            o.cmdfile = ai < argc ? argv[ai++] : "-";
            continue;
        }
        letters(s, argv[ai - 1]);
    }
    // A check that could write would change the board it is to compare.
    if (run.check && !run.dummy) {
        int n = err_rpt(EINVAL, "-c -w");
        rline(STDERR_FILENO)
            .tag()
            .text("a check writes nothing: restore with -w, then check with -c\n")
            .put();
        exit(n);
    }
    return o;
}

// The report stream: standard output, or the -o file, added to and never
// truncated.  outfile then names it for the banner and the end of the run.
static void openreport(void)
{
    int rfd = STDOUT_FILENO;
    if (run.outfile) {
        rfd = open(run.outfile, O_WRONLY | O_APPEND | O_CREAT, 0666);
        if (rfd < 0)
            exit(err_rpt(errno, run.outfile));
    } else {
        changerun().outfile = "stdout";
    }
    // Every command flushes the report.  On a terminal each piece of it a
    // command puts goes out at once, so that report lines and the error
    // lines on standard error appear in the order made.  One fstat tells
    // the kind of file, kept for the memory-device check; only a character
    // device can be a terminal (measured, 24 instructions of status-all
    // less on the board's core, and one page: a failing isatty sets errno,
    // which musl finds through the kernel's helper page).
    reportknown = fstat(rfd, &reportst) == 0;
    setreport(rfd, (!reportknown || S_ISCHR(reportst.st_mode)) && isatty(rfd) == 1);
    fout.cut = rfd != STDOUT_FILENO && reportknown && S_ISREG(reportst.st_mode);
    // A check's report is its differences alone: what the commands print
    // is dropped.
    if (run.check)
        mutereport(true);
    // Each pair of -v lines is one line's put (measured, with the pointer
    // lines', 64 B less of the board binary; the same bytes).
    if (run.vflg) {
        rline(STDERR_FILENO)
            .text("# ")
            .text(run.sys)
            .text(" version " MURV_VERSION "\n# Output File is \"")
            .text(run.outfile)
            .text("\"\n")
            .put();
    }
}

// A report into the memory device would write its text into physical
// memory (on the simulated board, grow the image): refused when the report
// stream is the very file of the open /dev/mem, or the memory character
// device 1:1 under any name.
static void reportisdevmem(void)
{
    if (!reportknown)
        return;
    const struct stat &rst = reportst;
    bool mem = ismemdev(rst);
    // Only a regular file or a device can be the file /dev/mem opened (a
    // pipe, a socket cannot): /dev/mem's own fstat only then.
    struct stat mst;
    bool couldbe = S_ISREG(rst.st_mode) || S_ISCHR(rst.st_mode) || S_ISBLK(rst.st_mode);
    if (!mem && couldbe && iofd != -1 && fstat(iofd, &mst) == 0)
        mem = rst.st_dev == mst.st_dev && rst.st_ino == mst.st_ino;
    if (!mem)
        return;
    exit(err_rptwhy(EINVAL, run.outfile, "the report would go into the memory device"));
}

static void mapregisters(void)
{
    int rc = gpio_init();
    if (rc != 0)
        mapfail(rc, "Could Not initialise GPIO pointers.");
    rc = syscon_init();
    if (rc != 0)
        mapfail(rc, "Could Not initialise SysCon pointers.");
    if (run.vflg) {
        rline(STDERR_FILENO)
            .text("# GPIO pointers initialised \n# SysCon pointers initialised \n")
            .put();
    }
    reportisdevmem();
}

// One run mode: the command items, then the script if -i named one; the
// script alone; or, with neither, status-all.
static int runmode(const runopts &o, int argc, char **argv)
{
    if (o.items < argc) {
        // The script runs after failing items too; the first failure is
        // the run's result, so no end-of-run commit follows it.
        int result = doargs(argv + o.items, argc - o.items);
        // Not after a report that could not be written: nothing runs
        // unreported.
        if (o.cmdfile && flushreport() == 0) {
            int rs = docmdfile(o.cmdfile);
            if (result == 0)
                result = rs;
        }
        return result;
    }
    if (o.cmdfile)
        return docmdfile(o.cmdfile);
    return dostatusall();
}

// The end-of-run commit after a run that succeeded, or a check's
// comparison: the run's result.
static int commitorcompare(int result)
{
    // The first failed report is the run's failure (status-all reaches
    // here with it): no end-of-run commit follows it, and a run that
    // failed compares nothing.
    if (result == 0)
        result = flushreport();
    if (result != 0)
        return result;
    // A check commits nothing.
    if (run.check) {
        mutereport(false);
        return docheck();
    }
    markreport();
    result = syscon_exit();
    // A changed register has had its error line; a held lock is named
    // here, as for an item, and so is a value the core cannot run, with
    // its hint.
    if (result == EINVAL) {
        err_rpt(result, "clkset1");
        puthint();
    } else if (result != 0 && qv_lockerr == EAGAIN) {
        err_rpt(result, "clkset1");
        lockhint();
    }
    return result;
}

// A dry run's report reads like one that wrote: whoever reads it (at a
// terminal, through ssh, in a boot log) is told what was not written.
// Comment lines, so that a report saved with its standard error still
// replays; neither changes the exit status.
static void unwrittennotes(void)
{
    if (run.unwritten)
        rline(STDERR_FILENO)
            .text("# dry run: the changes shown were not written; -w writes them\n")
            .put();
    uint32_t holds, edits;
    if (clkset2unwritten(&holds, &edits))
        rline(STDERR_FILENO)
            .text("# clkset2 not written: it holds 0x")
            .hex8(holds)
            .text(", the edits make 0x")
            .hex8(edits)
            .text("; clkset2.write writes it\n")
            .put();
}

// The end-of-run commit or the check's comparison, the report's own
// failure, and the notes of what was not written: the exit status.
static int endrun(int result)
{
    result = commitorcompare(result);
    // The report's stream is named once, at the end: the failing item's
    // error line names the item.  A failing command's own code comes
    // first.
    int werr = flushreport();
    if (werr != 0) {
        int n = err_rpt(werr, run.outfile);
        if (result == 0 || result == MURV_DIFFERS)
            result = n;
    }
    // A check writes nothing by design: it has no such notes.
    if (!run.check)
        unwrittennotes();
    return result;
}

int main(int argc, char **argv)
{
    holdstdfds();
    stdguard = guardstd;
    // No resetbase(): the run state's static initial values are its reset
    // (measured, 94 instructions of status-all less on the board's core).
    setname(argc, argv);
    runopts o = parseopts(argc, argv);
    openreport();
    // A script that is the report file would read its own report back and
    // run it without end: refuse it before anything runs or is mapped.
    if (o.cmdfile) {
        int rc = scriptisreport(o.cmdfile, -1);
        if (rc != 0)
            exit(rc);
    }
    mapregisters();
    exit(endrun(runmode(o, argc, argv)));
}
