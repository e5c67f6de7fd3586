// SPDX-License-Identifier: MIT
// The fuzz harness: board image, models and oracles.  The models are written
// from the rules of the command language, not from the program's code, so
// that the two can disagree.
#include "harness.h"

#include "base/runset.h"
#include <errno.h>
#include <stdarg.h>
#include <stdlib.h>
#include <string.h>
#include <strings.h>
#include <sys/mman.h>
#include <unistd.h>

#include "murv/murv.h"
#include "qv5810io/qv5810io.h"
#include "scsubs/scsubs.h"

namespace {

FILE *diag;             // the real standard error
uint8_t *gpio, *sysc;   // the two mapped register pages
size_t pagesz;
std::vector<uint8_t> snap_gpio, snap_sysc;
int reportfd = -1;   // what fout received, one input's worth
expectation *expected;

// Register offsets inside their pages.
const size_t kPwrcnt = sim::PWRCNT & 0xFFF, kClkset1 = sim::CLKSET1 & 0xFFF;
const size_t kClkset2 = sim::CLKSET2 & 0xFFF, kChipid = sim::CHIPID & 0xFFF;
const size_t kPorthData = sim::PORTH & 0xFFF, kPorthDdr = sim::PORTH_DDR & 0xFFF;

bool model_isws(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

uint32_t get32(const uint8_t *p)
{
    uint32_t v;
    memcpy(&v, p, 4);
    return v;
}

void put32(uint8_t *p, uint32_t v) { memcpy(p, &v, 4); }

// The command words, in the dispatcher's order, with the shortest name that
// still selects each and whether it takes a field.
enum word { ETHERNET, USB, DMA, IRDA, UART, CHIPID, CLKSET1, CLKSET2, WRITE, NONE };
struct keyword {
    const char *text;
    size_t shortest;
    bool field;
};
const keyword keywords[] = {
    {"ethernet", 5, false}, {"usb", 3, false},    {"dma", 3, false},
    {"irda", 4, false},     {"uart", 4, false},   {"chipid", 6, false},
    {"clkset1", 7, true},   {"clkset2", 7, true}, {"write", 5, false},
};

word lookup(const std::string &name)
{
    for (int i = 0; i < NONE; i++) {
        const keyword &k = keywords[i];
        if (name.size() >= k.shortest && name.size() <= strlen(k.text) &&
            strncasecmp(name.c_str(), k.text, name.size()) == 0)
            return (word)i;
    }
    return NONE;
}

// One item as the dispatcher splits it: name up to ".", "=" or the end; a
// "=" right after the name is stepped over; then a "." starts a field that
// runs up to "=" or the end; the rest is the value.  The split also says
// which of the cut separators stay cut afterwards: a "=" whose value is
// empty (or that a field follows), a "." whose field reads empty once the
// "=" before the value is back.
struct split {
    word kw;
    std::string name, field, value;
    std::vector<size_t> stay;   // offsets in the item that read NUL afterwards
};

split splititem(const std::string &it)
{
    size_t i = 0, n = it.size();
    while (i < n && model_isws(it[i]))
        i++;
    size_t ns = i;
    while (i < n && it[i] != '.' && it[i] != '=')
        i++;
    split s;
    s.name = it.substr(ns, i - ns);
    size_t eq1 = n, dot = n, eq2 = n;   // cut positions, n: not cut
    if (i < n && it[i] == '=')
        eq1 = i++;
    if (i < n && it[i] == '.') {
        dot = i++;
        size_t fs = i;
        while (i < n && it[i] != '=')
            i++;
        s.field = it.substr(fs, i - fs);
        if (i < n)
            eq2 = i++;
    }
    s.value = it.substr(i);
    s.kw = lookup(s.name);
    // The "=" just before a non-empty value is written back; the other stays.
    size_t back = s.value.empty() ? n : i - 1;
    if (eq1 < n && eq1 != back)
        s.stay.push_back(eq1);
    if (eq2 < n && eq2 != back)
        s.stay.push_back(eq2);
    // The field then reads up to the next NUL: empty only if nothing of it
    // and no restored "=" follows the ".".
    if (dot < n && s.field.empty() && !(eq2 < n && eq2 == back))
        s.stay.push_back(dot);
    return s;
}

int onoff(const std::string &v)
{
    if (strcasecmp(v.c_str(), "on") == 0)
        return 1;
    if (strcasecmp(v.c_str(), "off") == 0)
        return 0;
    return -1;
}

const char *const c1names[] = {"pll1_x2ipd", "pll1_x2fdb2", "pll1_x1fdb1", "pll1_ps", "fclkdiv",
                               "hclkdiv",    "pclkdiv",     "nbyp1",       "smcrom"};
const char *const c2names[] = {"pll2_x2ipd", "pll2_x2fdb2", "pll2_x1fdb1", "pll2_ps",
                               "nbyp2",      "pll2_en",     "usbdiv"};

bool oneof(const std::string &s, const char *const *names, size_t n)
{
    for (size_t i = 0; i < n; i++)
        if (s == names[i])
            return true;
    return false;
}

bool oneofcase(const std::string &s, const char *const *names, size_t n)
{
    for (size_t i = 0; i < n; i++)
        if (strcasecmp(s.c_str(), names[i]) == 0)
            return true;
    return false;
}

// A clock item that would select nothing: a field that is none of its
// register's, or write given a value.  Such an item is refused.
bool refusedfield(const split &s)
{
    if ((s.kw != CLKSET1 && s.kw != CLKSET2) || s.field.empty())
        return false;
    if (strcasecmp(s.field.c_str(), "write") == 0)
        return !s.value.empty();
    return s.kw == CLKSET1 ? !oneofcase(s.field, c1names, 9) : !oneofcase(s.field, c2names, 7);
}

// A report line: empty, a comment, or a setting printed as a command item
// that the dispatcher takes: a switch or write with on/off, or a clock
// register field with a decimal number.
bool reportline(const std::string &l)
{
    if (l.empty() || l[0] == '#')
        return true;
    size_t eq = l.find('=');
    if (eq == std::string::npos)
        return false;
    std::string head = l.substr(0, eq), value = l.substr(eq + 1);
    size_t dot = head.find('.');
    std::string name = head.substr(0, dot);
    word kw = lookup(name);
    if (kw == NONE || name.size() != strlen(keywords[kw].text))
        return false;
    if (kw == CLKSET1 || kw == CLKSET2) {
        if (dot == std::string::npos || value.empty() ||
            value.find_first_not_of("0123456789") != std::string::npos)
            return false;
        std::string field = head.substr(dot + 1);
        return kw == CLKSET1 ? oneof(field, c1names, 9) : oneof(field, c2names, 7);
    }
    return dot == std::string::npos && kw != DMA && kw != CHIPID && (value == "on" || value == "off");
}

// Which bits of a page byte an item may change: the clock words for an
// explicit commit, a switch's one bit while writing is enabled.
uint8_t allowedbits(bool syscon, size_t off, const split &s, int dummy0)
{
    bool nofield = s.field.empty();
    if (syscon && s.value.empty() && strcasecmp(s.field.c_str(), "write") == 0) {
        if (s.kw == CLKSET1 && off >= kClkset1 && off < kClkset1 + 4)
            return 0xFF;
        if (s.kw == CLKSET2 && off >= kClkset2 && off < kClkset2 + 4)
            return 0xFF;
    }
    if (dummy0 != 0 || !nofield || s.value.empty())
        return 0;
    if (!syscon)
        return s.kw == ETHERNET && off == kPorthData ? 0x04 : 0;
    if (off != kPwrcnt + 3)
        return 0;
    switch (s.kw) {
    case USB: return 0x10;    // PwrCnt bit 28
    case UART: return 0x20;   // bit 29
    case IRDA: return 0x80;   // bit 31
    default: return 0;
    }
}

// Whether the ARM920T can run a clkset1 value: Fclk at least Hclk, the
// clocks from the register's fields as the EP930x manual gives them.  PLL1
// multiplies the 14746 kHz oscillator by (x1fdb1 + 1) (x2fdb2 + 1) and
// divides it by (x2ipd + 1) 2^ps, unless nbyp1 is clear (bypassed: the
// oscillator itself); Fclk divides that by 2^fclkdiv (by 1 for the
// reserved codes 5..7), Hclk by 1, 2, 4, 5, 6, 8, 16 or 32.
bool model_corecanrun(uint32_t v)
{
    static const uint64_t hdivs[8] = {1, 2, 4, 5, 6, 8, 16, 32};
    uint64_t fout = 14746;
    if (v & (1u << 23))
        fout = fout * ((v >> 11 & 31) + 1) * ((v >> 5 & 63) + 1) / (((v & 31) + 1) << (v >> 16 & 3));
    unsigned fd = v >> 25 & 7;
    uint64_t fclk = fout / (fd <= 4 ? UINT64_C(1) << fd : 1);
    uint64_t hclk = fout / hdivs[v >> 20 & 7];
    return hclk <= fclk;
}

void snapshot(std::vector<uint8_t> &to, const uint8_t *page) { to.assign(page, page + pagesz); }

// Checks the pages against the last snapshot, allowing the bits that the
// item may change (no item: none).
void checkpages(const char *what, const split *s, int dummy0)
{
    for (int pg = 0; pg < 2; pg++) {
        const uint8_t *now = pg ? sysc : gpio;
        const std::vector<uint8_t> &was = pg ? snap_sysc : snap_gpio;
        if (memcmp(now, was.data(), pagesz) == 0)
            continue;
        for (size_t i = 0; i < pagesz; i++) {
            uint8_t diff = (uint8_t)(now[i] ^ was[i]);
            if (diff == 0)
                continue;
            uint8_t ok = s ? allowedbits(pg == 1, i, *s, dummy0) : 0;
            if (diff & ~ok)
                fail("%s: %s page byte 0x%02zx changed 0x%02x -> 0x%02x (dummy was %d)", what,
                     pg ? "System Controller" : "GPIO", i, was[i], now[i], dummy0);
        }
    }
    // A commit writes the working value, nothing else, and never one the
    // core cannot run.
    uint32_t c1 = get32(sysc + kClkset1);
    if (c1 != get32(snap_sysc.data() + kClkset1) && c1 != clkset1)
        fail("%s: clkset1 written as 0x%08x, working value 0x%08x", what, c1, clkset1);
    if (c1 != get32(snap_sysc.data() + kClkset1) && !model_corecanrun(c1))
        fail("%s: clkset1 changed to 0x%08x, whose Hclk is above its Fclk", what, c1);
    if (get32(sysc + kClkset2) != get32(snap_sysc.data() + kClkset2) &&
        get32(sysc + kClkset2) != clkset2)
        fail("%s: clkset2 written as 0x%08x, working value 0x%08x", what, get32(sysc + kClkset2),
             clkset2);
}

size_t reportsize()
{
    flushreport();
    off_t end = lseek(reportfd, 0, SEEK_END);
    if (end < 0)
        fail("lseek on the report");
    return (size_t)end;
}

int switchbit(word kw);

// What a switch item must return, and the state of its bit afterwards
// (-1: as before), given the board and the write mode when it ran.
void switchoutcome(const split &s, int dummy0, int *rc, int *bit)
{
    *bit = -1;
    if (s.value.empty()) {
        *rc = 0;
        return;
    }
    int want = onoff(s.value);
    if (want < 0) {
        *rc = EINVAL;
        return;
    }
    *rc = 0;
    if (dummy0)
        return;
    // Asked for what it holds: no store, so nothing to refuse (the bit is
    // as before the item: an item that changes it has stored what was
    // asked for).
    if (switchbit(s.kw) == want)
        return;
    if (s.kw == ETHERNET && !(gpio[kPorthDdr] & 0x04)) {
        *rc = EIO;   // line 2 of port H is an input: refused
        return;
    }
    *bit = want;
}

int switchbit(word kw)
{
    switch (kw) {
    case ETHERNET: return (gpio[kPorthData] >> 2) & 1;
    case USB: return (get32(sysc + kPwrcnt) >> 28) & 1;
    case UART: return (get32(sysc + kPwrcnt) >> 29) & 1;
    case IRDA: return (get32(sysc + kPwrcnt) >> 31) & 1;
    default: return -1;
    }
}

}   // namespace

void fail(const char *fmt, ...)
{
    va_list ap;
    va_start(ap, fmt);
    fputs("\n*** murv fuzz finding: ", diag ? diag : stdout);
    vfprintf(diag ? diag : stdout, fmt, ap);
    fputs("\n", diag ? diag : stdout);
    va_end(ap);
    fflush(diag);
    abort();
}

boardcfg parsecfg(const uint8_t *p, size_t n)
{
    boardcfg c;
    uint32_t *words[] = {&c.pwrcnt, &c.clkset1, &c.clkset2, &c.chipid};
    if (n >= 1)
        c.flags = p[0];
    for (size_t w = 0; w < 4; w++)
        if (n >= 5 + 4 * w)
            *words[w] = get32(p + 1 + 4 * w);
    if (n >= 18)
        c.porth_data = p[17];
    if (n >= 19)
        c.porth_ddr = p[18];
    return c;
}

void harness_init(int *argc, char ***argv)
{
    // The program's error lines are not looked at: libFuzzer takes standard
    // error for itself and its sanitizer reports and gives the program
    // /dev/null in its place.
    static std::vector<char *> args;
    args.assign(*argv, *argv + *argc);
    static char quiet[] = "-close_fd_mask=2";
    args.push_back(quiet);
    args.push_back(nullptr);
    *argc = (int)args.size() - 1;
    *argv = args.data();

    int d = dup(2);
    diag = d >= 0 ? fdopen(d, "w") : nullptr;
    if (!diag)
        abort();
    int fd = memfd_create("murv-board", MFD_CLOEXEC);
    if (fd < 0 || ftruncate(fd, (off_t)sim::IMAGE_SIZE) != 0)
        fail("cannot make the board image");
    iofd = fd;
    if (gpio_init() != 0 || syscon_init() != 0)
        fail("cannot map the board image");
    gpio = (uint8_t *)(uintptr_t)gpiopage;
    sysc = (uint8_t *)(uintptr_t)sysconp;
    pagesz = (size_t)getpagesize();
    changerun().sys = "murv";
}

void harness_reset(const boardcfg &cfg)
{
    memset(gpio, 0xA5, pagesz);
    memset(sysc, 0x5A, pagesz);
    put32(sysc + kPwrcnt, cfg.pwrcnt);
    put32(sysc + kClkset1, cfg.clkset1);
    put32(sysc + kClkset2, cfg.clkset2);
    put32(sysc + kChipid, cfg.chipid);
    gpio[kPorthData] = cfg.porth_data;
    gpio[kPorthDdr] = cfg.porth_ddr;

    resetbase();
    clkset_reset();
    switches_reset();
    changerun().dummy = !(cfg.flags & 1);
    changerun().debug = (cfg.flags & 2) != 0;

    reportfd = memfd_create("murv-report", MFD_CLOEXEC);
    if (reportfd < 0)
        fail("memfd_create for the report");
    setreport(reportfd, false);
    pages_settle();
}

void harness_check_report(void)
{
    size_t len = reportsize();
    std::string all(len, '\0');
    if (pread(reportfd, &all[0], len, 0) != (ssize_t)len)
        fail("cannot read the report back");
    close(reportfd);
    reportfd = -1;
    setreport(STDOUT_FILENO, false);
    if (!all.empty() && all.back() != '\n')
        fail("report does not end with a newline");
    size_t at = 0;
    while (at < all.size()) {
        size_t nl = all.find('\n', at);
        std::string l = all.substr(at, nl - at);
        if (!reportline(l))
            fail("report line is neither empty, a comment nor a command item: [%s]", l.c_str());
        at = nl + 1;
    }
}

void pages_settle(void)
{
    snapshot(snap_gpio, gpio);
    snapshot(snap_sysc, sysc);
}

void pages_expect_unchanged(const char *where) { checkpages(where, nullptr, 1); }

void check_end_of_run_commit(void)
{
    pages_settle();
    int d = run.dummy;
    split commit;   // as if the item clkset1.write ran, when writing is on
    commit.kw = CLKSET1;
    commit.field = "write";
    syscon_exit();
    checkpages("end-of-run commit", d == 0 ? &commit : nullptr, 1);
    if (get32(sysc + kClkset2) != get32(snap_sysc.data() + kClkset2))
        fail("end-of-run commit wrote clkset2");
    pages_settle();
}

std::vector<span> model_tokenize(const char *l, size_t n)
{
    std::vector<span> items;
    size_t i = 0;
    for (;;) {
        while (i < n && (model_isws(l[i]) || l[i] == '\\'))
            i++;
        if (i >= n)
            return items;
        char c = l[i];
        size_t s, j;
        if (c == '\'' || c == '"') {
            s = j = i + 1;
            while (j < n && l[j] != c)
                j += (l[j] == '\\' && j + 1 < n) ? 2 : 1;
        } else if (c == '(') {
            s = j = i + 1;
            int level = 1;
            while (j < n) {
                if (l[j] == '\\' && j + 1 < n) {
                    j += 2;
                    continue;
                }
                if (l[j] == '(')
                    level++;
                else if (l[j] == ')' && --level == 0)
                    break;
                j++;
            }
        } else {
            s = j = i;
            while (j < n && !model_isws(l[j]))
                j += (l[j] == '\\' && j + 1 < n) ? 2 : 1;
        }
        items.push_back({s, j});
        i = j < n ? j + 1 : j;
    }
}

// What model_command_line found.
enum modelline { MODEL_LINE, MODEL_TOOLONG, MODEL_EOF, MODEL_CUTOFF };

// One command line, from data[*pos] on, into buf: physical lines read as
// fgets reads them, into the room left, joined while they end in
// backslash-newline.  *room: the room left at the end.
static modelline model_command_line(const uint8_t *data, size_t size, size_t *pos, std::string *buf,
                                    size_t *room)
{
    for (;;) {
        if (*pos >= size)
            return MODEL_EOF;   // nothing to read: a continued line is dropped
        std::string chunk;
        while (chunk.size() < *room - 1 && *pos < size) {
            char c = (char)data[(*pos)++];
            chunk += c;
            if (c == '\n')
                break;
        }
        // The room used up before the physical line's end: unless its
        // newline comes next, the command line does not fit, and the
        // script ends there (a script from a file is not interactive).
        if (chunk.size() == *room - 1 && (chunk.empty() || chunk.back() != '\n') && *pos < size) {
            if (data[*pos] != '\n')
                return MODEL_TOOLONG;
            chunk += (char)data[(*pos)++];
        }
        std::string part = chunk.substr(0, strnlen(chunk.c_str(), chunk.size()));
        if (part.empty() || part.back() != '\n') {
            // The input's last line, without a newline (or one cut short by
            // a NUL byte): ending in a backslash, it would continue, and
            // the end cuts it off.
            if (part.size() == chunk.size() && !part.empty() && part.back() == '\\')
                return MODEL_CUTOFF;
            *buf += part;
            return MODEL_LINE;
        }
        part.pop_back();
        if (part.empty() || part.back() != '\\') {
            *buf += part;
            return MODEL_LINE;
        }
        part.back() = ' ';
        *buf += part;
        *room -= part.size();
    }
}

std::vector<std::string> model_script_lines(const uint8_t *data, size_t size, bool *toolong,
                                            bool *cutoff)
{
    const size_t kBuf = 2048;   // the reader's line buffer: 2047 characters and a NUL
    std::vector<std::string> lines;
    size_t pos = 0;
    *toolong = false;
    *cutoff = false;
    for (;;) {
        std::string buf;
        size_t room = kBuf;
        modelline got = model_command_line(data, size, &pos, &buf, &room);
        if (got == MODEL_TOOLONG) {
            *toolong = true;
            return lines;
        }
        if (got == MODEL_EOF || got == MODEL_CUTOFF) {
            // Inside a continued line the room has shrunk.
            *cutoff = got == MODEL_CUTOFF || room != kBuf;
            return lines;
        }
        size_t p = 0;
        while (p < buf.size() && model_isws(buf[p]))
            p++;
        if (p < buf.size() && buf[p] != '#')
            lines.push_back(buf.substr(p));
    }
}

void expect_items(expectation *e) { expected = e; }

void check_item_sequence(const expectation &e, int rc, const char *what)
{
    if (e.failed_rc != 0) {
        if (rc != e.failed_rc)
            fail("%s returned %d after an item failed with %d", what, rc, e.failed_rc);
    } else {
        if (e.calls != e.items.size())
            fail("%s ran %zu items, expected %zu (next: [%s])", what, e.calls, e.items.size(),
                 e.items[e.calls].c_str());
        if (rc != 0)
            fail("%s returned %d with every item successful", what, rc);
    }
}

// The dispatcher, observed: the script targets link the tokenizer with this
// docmd, and the real one under the name dispatch_docmd (CMakeLists.txt).
int dispatch_docmd(char *item);

// The item handed over is the next one the line holds, in place.
static void check_handover(const char *item, const std::string &before)
{
    size_t k = expected->calls++;
    if (expected->failed_rc != 0)
        fail("item [%s] handed over after a failing item", item);
    if (k >= expected->items.size())
        fail("item %zu [%s] handed over; the line holds only %zu", k, item, expected->items.size());
    if (before != expected->items[k])
        fail("item %zu is [%s], expected [%s]", k, item, expected->items[k].c_str());
    if (expected->at[k] && item != expected->at[k])
        fail("item %zu [%s] is not cut in place", k, item);
}

// Cut in place and written back, but for the separators that stay cut.
static void check_written_back(char *item, const std::string &before, const split &s)
{
    std::string after = before;
    for (size_t at : s.stay)
        after[at] = '\0';
    for (size_t i = 0; i < before.size(); i++)
        if (item[i] != after[i])
            fail("item [%s] reads [%s] afterwards (byte %zu is 0x%02x, expected 0x%02x)",
                 before.c_str(), item, i, (uint8_t)item[i], (uint8_t)after[i]);
    if (expected)
        for (size_t at : s.stay)
            expected->stay.push_back(item + at);
    if (item[before.size()] != '\0')
        fail("item [%s] runs past its end afterwards", before.c_str());
}

// What an item was before the dispatcher ran it.
struct itembefore {
    int dummy0;
    bool c1loaded, c2loaded;
    uint32_t work1, work2;
    size_t out0;   // the report's size
};

// The item's result and what it left: its code, the report, a switch's
// bit, the working values of a refused clock item, and the write mode.
// Whether the item was rejected.
static bool check_outcome(const std::string &before, const split &s, int rc, const itembefore &b)
{
    if (rc != 0 && rc != 5 && rc != 6 && rc != 22 && rc != 38)
        fail("item [%s] returned %d", before.c_str(), rc);
    bool rejected = s.kw == NONE || (!keywords[s.kw].field && !s.field.empty());
    if (s.kw == NONE && rc != 38)
        fail("item [%s] names no command but returned %d", before.c_str(), rc);
    if (s.kw != NONE && rejected && rc != 22)
        fail("item [%s] gives a field to %s but returned %d", before.c_str(), keywords[s.kw].text, rc);
    if (rejected && reportsize() != b.out0)
        fail("rejected item [%s] printed a report", before.c_str());
    if (!rejected && (s.kw == DMA || s.kw == CHIPID) && rc != (s.value.empty() ? 0 : 5))
        fail("item [%s] returned %d", before.c_str(), rc);
    if (!rejected && (s.kw == ETHERNET || s.kw == USB || s.kw == IRDA || s.kw == UART)) {
        int want_rc, want_bit;
        switchoutcome(s, b.dummy0, &want_rc, &want_bit);
        if (rc != want_rc)
            fail("switch item [%s] returned %d, expected %d (dummy %d)", before.c_str(), rc, want_rc,
                 b.dummy0);
        if (want_bit >= 0 && switchbit(s.kw) != want_bit)
            fail("switch item [%s] left its bit at %d", before.c_str(), switchbit(s.kw));
    }

    // A refused clock field changes no working value: one loaded before
    // stays, one loaded now is the value read.
    if (refusedfield(s)) {
        if (rc != 22)
            fail("clock item [%s] selects nothing but returned %d", before.c_str(), rc);
        if (clkset1 != (b.c1loaded ? b.work1 : oldclkset1) ||
            clkset2 != (b.c2loaded ? b.work2 : oldclkset2))
            fail("refused clock item [%s] changed a working value", before.c_str());
    }

    int want_dummy = b.dummy0;
    if (s.kw == WRITE && s.field.empty() && onoff(s.value) >= 0)
        want_dummy = onoff(s.value) ? 0 : 1;
    if (run.dummy != want_dummy)
        fail("item [%s] left dummy at %d, expected %d", before.c_str(), run.dummy, want_dummy);
    return rejected;
}

int docmd(char *item)
{
    std::string before(item);
    if (expected)
        check_handover(item, before);
    split s = splititem(before);
    itembefore b = {run.dummy, c1set != 0, c2set != 0, clkset1, clkset2, 0};
    checkpages("before an item", nullptr, 1);
    b.out0 = reportsize();

    int rc = dispatch_docmd(item);

    check_written_back(item, before, s);
    bool rejected = check_outcome(before, s, rc, b);
    checkpages(before.c_str(), rejected ? nullptr : &s, b.dummy0);
    pages_settle();
    if (expected && rc != 0)
        expected->failed_rc = rc;
    return rc;
}
