// SPDX-License-Identifier: MIT
// The report and error plumbing of murv: the bottom of the program beside
// the board I/O layer, with the run state (base/state.h) and the script line
// reader (base/lines.h).  The register commands and the front end stand on
// it; it uses nothing of theirs.
//
// Output goes out with write(2) and nothing else: the report collects in one
// buffer of murv's own until it is flushed (after every command item, and
// on a terminal after every put() of a report line, so that report and
// error lines appear in the order made; a script's dry run into a regular
// file holds whole items until half the buffer is used, see endreport); an
// error line, the usage text or a prompt reaches its descriptor in one
// write of its own, after what the report holds.  A descriptor left
// non-blocking is waited on with poll(2) where a write would block.
#ifndef MURV_REPORT_H
#define MURV_REPORT_H

#include <stddef.h>
#include <stdint.h>
#include <sys/uio.h>
#include <unistd.h>

// The report: standard output or the -o file, and what it holds that has
// not gone out yet.
struct reportfile {
    int fd;
    bool tty;    // a terminal: every put() of a report line goes out at once
    bool cut;    // a regular -o file: a failed write cuts the item back off
    bool mute;   // what is flushed is dropped (a check shows only its result)
    bool hold;   // a script's report into a regular file: endreport holds it
    char *end;   // the end of what buf holds
    char *lim;   // the end of buf
    char *buf;   // murv's one report buffer
};

extern reportfile fout;   // the report

// The report on descriptor fd, empty; tty: fd is a terminal.  (A caller
// sets fout.cut afterwards for a regular -o file.)
void setreport(int fd, bool tty);
// A command item's report begins: should a write of it fail part-way, the
// report file (fout.cut) is cut back to here, when it still ends where
// murv's own write ended, and the rest of the item is not written.
// Only such a file, and a muted report, keep the mark: the test is made in
// place, without a call (measured, 7 instructions less a script item on
// the board's core).  markcut sets the mark whatever the report.
void markcut(void);
// How many marks markcut has set: in a check (a muted report) at least one
// an item, so that a script tells whether an item ran before a line.
extern unsigned reportmarks;
inline void markreport(void)
{
    if (fout.cut || fout.mute)
        markcut();
}
// After a read or write on fd that failed (errno set): 0 to try it again,
// when it was interrupted or when fd is non-blocking and poll(2) now finds
// it ready for events; otherwise the errno to fail with.
int retryio(int fd, short events);
// A muted report drops what it is given until unmuted; it stays on its
// descriptor, so that a script is still told from the report file.
void mutereport(bool on);
// The report as a process starts it: standard output, empty, no failed
// write (part of resetbase).
void resetreport(void);
// Writes n bytes to fd, on through short writes and interrupted calls:
// 0, or the errno of the failed write.
int writeall(int fd, const char *s, size_t n);

// Writes out what the report holds: 0, or the errno of the first report
// write that failed in this run (once one failed, that errno stays).
int flushreport(void);

// A command item's report is complete: flushreport, but while fout.hold in
// a dry run the report of whole items is held until less than
// MURV_REPORT_HOLD bytes of the buffer are left: a script of 1,000 items
// into a regular file makes 13 writes rather than 1,000 (measured; a write
// costs about 1,460 instructions of the whole system under the board's
// kernel), and 10 user-mode instructions less an item.  Every item's
// report is far shorter than that (clkset1's, the longest, is 517 B), so
// none is split between two writes.  now: an error line follows, which
// the report before it must precede.  Nothing is held in a writing run:
// an item may store, and the report of everything before a store, and
// the store's own lines, are written as it ends.  A report on a pipe or a
// terminal is never held (a controlling program reads each reply as it
// comes).  item: the item, kept while its report is the first one held,
// so that a failed write names the first item whose report it left
// missing (reportmissing), which may be one before the current item.
enum { MURV_REPORT_HOLD = 2048 };
int endreport(bool now, const char *item);
// A script on scriptfd starts: its report is held when both the report and
// the script are regular files, whose reads never wait (a pipe's or a
// terminal's may, and the report of the lines before must not).  -1: the
// script has ended.
void holdreport(int scriptfd);
// Writes what is held before a line of standard error: flushreport.
int flushheld(void);
// The item a failed report write names: the first item whose report is
// missing, or item when none is held.
const char *reportmissing(const char *item);

// The longest text that rline::bytes copies in place, with no call: a
// longer one goes through memcpy, which costs a few dozen instructions
// more on the board's core.  A long literal on the path every run takes
// is put as pieces of at most this many characters (measured where the
// status lines do so, 35 and 44 instructions of status-all less).
enum { MURV_SHORTTEXT = 24 };

// A text of a report table whose length is known when compiled.
struct rtext {
    constexpr rtext() : s(""), n(0) {}
    template <size_t N> constexpr rtext(const char (&lit)[N]) : s(lit), n(N - 1) {}
    const char *s;
    size_t n;
};

// The eight lower-case hexadecimal digits of v at p, as %08x prints them
// (no NUL): the end of what was written.  rline::hex8 puts them, and so
// does whatever builds a text of its own.
inline char *hex8at(char *p, uint32_t v)
{
    for (int i = 8; i-- > 0; v >>= 4)
        p[i] = "0123456789abcdef"[v & 15u];
    return p + 8;
}

// A report line (or a few) put together without a format string: texts,
// decimal numbers and hexadecimal numbers, the bytes that printf gives for
// %s, %d, %08x and %X.
//
// rline(fout) appends straight to the report's buffer; put() ends the piece
// (and on a terminal writes the report out).  rline(fd), for standard error
// and standard output, collects its line and put() writes it in one call:
// write(2) for a line of up to 4 KiB, writev(2) for a longer one, whose
// long texts are then not copied.  Pieces of an rline that is never put()
// are dropped.  One rline(fd) at a time: they share one line buffer.  An
// rline(fout) holds the report's end while it lives: nothing else appends
// to the report or flushes it until its last put().
class rline {
public:
    explicit rline(reportfile &r) : rep_(&r), p_(r.end), end_(r.lim) {}
    explicit rline(int fd);
    rline(const rline &) = delete;
    rline &operator=(const rline &) = delete;

    // A literal's length is known when compiled, and it goes in as a block:
    // one of up to MURV_SHORTTEXT characters copied in place, a longer one
    // by a call of memcpy (see bytes below).
    rline &text(const char *s)
    {
        if (__builtin_constant_p(__builtin_strlen(s))) {
            if (__builtin_strlen(s) == 1)
                return ch(s[0]);
            return bytes(s, __builtin_strlen(s));
        }
        return str(s);
    }
    rline &ch(char c)
    {
        if (p_ == end_)
            spill();
        *p_++ = c;
        return *this;
    }
    rline &text(const rtext &t) { return bytes(t.s, t.n); }
    // "[murv] ": the program's name as every line of its own on standard
    // error begins.
    rline &tag(void);
    rline &bytes(const char *s, size_t n);   // n characters of s
    rline &dec(int v);                       // %d
    rline &decnl(int v);                     // %d and a newline
    rline &hex8(uint32_t v);                 // %08x
    rline &hexup(uint32_t v);                // %X
    // The report: keeps what was appended (a terminal gets it at once).  A
    // descriptor: writes the line and starts again with an empty one.
    // Returns 0 or the errno of the failed write.
    int put(void)
    {
        if (rep_) {
            rep_->end = p_;
            if (!rep_->tty)
                return 0;
            int e = flushreport();
            p_ = rep_->end;
            return e;
        }
        return putline();
    }

private:
    void spill(void);
    int putline(void);
    char *room(size_t n);
    rline &str(const char *s);
    rline &longtext(const char *s, size_t n);
    rline &longbytes(const char *s, size_t n);
    rline &longdec(int v, bool nl);   // nl: a newline after the digits
    rline &slowdec(int v, bool nl);
    rline &spilthex8(uint32_t v);
    // The end of a text copied with its NUL: the NUL is not kept.
    rline &done(char *nul)
    {
        p_ = nul;
        return *this;
    }

    reportfile *rep_;   // null: a line of its own to fd_
    char *p_;
    char *end_;
    // A line of its own (set only then).  One too long for the line buffer
    // goes out as pieces, in order, in one writev: seg_ starts the part of
    // the line buffer not yet among them.
    int fd_;
    int niov_;
    char *seg_;
    struct iovec iov_[8];
};

// The guard of standard output and standard error, run before a line of
// its own goes to either: start-up sets murv's (guardstd, base/errline.h,
// which refuses the memory device), so that this writer calls up into the
// error line's file only through it.
extern void (*stdguard)(int fd);

#endif
