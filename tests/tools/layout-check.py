# SPDX-License-Identifier: MIT
"""The board binary's code layout against what its linker fragment claims.

    python3 tests/tools/layout-check.py BUILD-DIR

BUILD-DIR is the static ARMv4T build: its layout.ld (cmake/layout.ld.in as
configured, the fragment the link used), murv.map (the link map), murv, and
layout-files.txt (the cold files as CMakeLists.txt lists them: start-up's,
MURV_STARTUP_SOURCES, and the other MURV_COLD_SOURCES; tests/CMakeLists.txt
writes it).  The fragment's rules are read from layout.ld, never listed
here, so that a reordered or extended fragment is checked as it stands.

1. Every rule of the output sections .text.cold and .text.hot matches
   something in the link, by the link map, which lists under each rule the
   input sections the linker gave it (the first rule of the script that
   matches a section takes it): each rule lays out some code, and each
   section name it spells out (.text.sccp, .fini) is an input section of
   that name that the rule took.  A name that the C library or the compiler
   stopped using, or that an earlier rule takes first, would otherwise
   match nothing, silently, and the pages would grow.  A name listed
   together with patterns of its own NAME.* (.text .text.*) is one family:
   some section of the family must match.  A named file whose code the
   link drops whole as unused (--gc-sections) is in the link all the same:
   a note says so.
2. The code lies where the fragment puts it, by the symbol tables of murv's
   own objects and of murv:
   - start-up's cold files, and the cold functions that the rules of
     .text.cold name, in .text.cold;
   - the rest of the cold code (the other cold files, and every other
     function in a .text.unlikely section) in the cold range the fragment
     gives it: from the rule of .text.hot that takes every file's
     .text.unlikely sections (or, where there is none, the first rule there
     that names one of the other cold files) to the end of .text.hot;
   - every other function of murv's own objects, the hot files' code, in
     .text.hot before that range;
   and .text.cold ends before .text.hot begins.

Prints one line per fault and a summary; exits 0 when all holds, 1 when not.
Needs binutils (readelf, ar).
"""

import fnmatch
import os
import re
import subprocess
import sys
import tempfile

OUTPUTS = (".text.cold", ".text.hot")
WRAPPER = r"\b(?:KEEP|SORT_NONE|SORT_BY_NAME|SORT_BY_ALIGNMENT|SORT)"
UNLIKELY = ".text.unlikely"


def fail(msg):
    print("FAIL: " + msg)
    fail.count += 1


fail.count = 0


def run(*cmd):
    return subprocess.run(cmd, check=True, capture_output=True, text=True).stdout


def unwrap(rule):
    """A rule without KEEP (...) and the SORT wrappers, which change neither
    what is matched nor where it goes, and without blanks."""
    flat = rule
    while True:
        new = re.sub(WRAPPER + r"\s*\(([^()]*)\)", r"\1", flat)
        new = re.sub(WRAPPER + r"\s*\((.*)\)$", r"\1", new)
        if new == flat:
            break
        flat = new
    return flat


# --- the fragment --------------------------------------------------------------


def fragment_rules(path):
    """{output section: [(file pattern, [section patterns], rule text)]},
    the rules in the fragment's order."""
    text = open(path, encoding="utf-8").read()
    text = re.sub(r"/\*.*?\*/", " ", text, flags=re.S)
    rules = {}
    for out in OUTPUTS:
        m = re.search(r"(?m)^\s*" + re.escape(out) + r"\s*:\s*\{(.*?)\}", text, flags=re.S)
        if not m:
            fail("%s: no output section %s" % (path, out))
            rules[out] = []
            continue
        found = []
        for line in m.group(1).splitlines():
            line = line.strip()
            if not line:
                continue
            r = re.fullmatch(r"(\S+?)\s*\(([^()]*)\)", unwrap(line))
            if not r:
                fail("%s: %s: a rule this check cannot read: %s" % (path, out, line))
                continue
            found.append((r.group(1), r.group(2).split(), line))
        if not found:
            fail("%s: %s has no rules" % (path, out))
        rules[out] = found
    return rules


def cold_files(path):
    """(start-up's cold files, the other cold files): object names."""
    startup, cold = [], []
    for line in open(path, encoding="utf-8"):
        f = line.split()
        if len(f) == 2 and f[0] in ("startup", "cold"):
            (startup if f[0] == "startup" else cold).append(f[1])
    return startup, cold


# --- the link map --------------------------------------------------------------


DROPPED = "dropped"


def map_inputs(path, rules):
    """{output section, or DROPPED for what --gc-sections dropped:
    [(input section, address, size, file, index of the rule that took it)]}

    The map prints each rule of an output section, as the script spells it,
    before the input sections it took: the rules are told apart by their
    order, checked against the fragment's."""
    inputs = {out: [] for out in OUTPUTS + (DROPPED,)}
    cur = None
    pending = None
    rule = -1
    for line in open(path, encoding="utf-8"):
        line = line.rstrip("\n")
        if line.startswith("Discarded input sections"):
            cur, rule = DROPPED, -1
            continue
        if line and not line[0].isspace():
            name = line.split()[0]
            cur = name if name in OUTPUTS else None
            pending = None
            rule = -1
            continue
        if cur is None:
            continue
        m = re.match(r"^ (\.\S+)\s+0x([0-9a-f]+)\s+0x([0-9a-f]+)\s+(\S.*)$", line)
        if m:
            inputs[cur].append((m.group(1), int(m.group(2), 16), int(m.group(3), 16), m.group(4), rule))
            pending = None
            continue
        m = re.match(r"^ (\.\S+)$", line)
        if m:
            pending = m.group(1)
            continue
        m = re.match(r"^\s+0x([0-9a-f]+)\s+0x([0-9a-f]+)\s+(\S.*)$", line)
        if m and pending:
            inputs[cur].append((pending, int(m.group(1), 16), int(m.group(2), 16), m.group(3), rule))
            pending = None
            continue
        pending = None
        m = re.match(r"^ ([^\s.].*\(.*\))\s*$", line)
        if m and cur != DROPPED and not m.group(1).startswith("*fill*"):
            rule += 1
            want = rules[cur][rule][2] if rule < len(rules[cur]) else None
            if want is None or re.sub(r"\s", "", unwrap(want)) != re.sub(r"\s", "", unwrap(m.group(1))):
                fail("%s: the link map's rule %d is '%s', the fragment's '%s': is murv linked with this layout.ld?"
                     % (cur, rule + 1, m.group(1), want))
                cur = None
    return inputs


def split_file(f):
    """(archive, member) of a map's file name: ("", path) when not a member."""
    m = re.fullmatch(r"(.*)\(([^()]+)\)", f)
    return (m.group(1), m.group(2)) if m else ("", f)


def file_matches(pattern, f):
    """ld's rule: archive:member patterns for archive members, a plain
    pattern against a plain file's name or a member's own name."""
    archive, member = split_file(f)
    if ":" in pattern:
        apat, mpat = pattern.split(":", 1)
        if not archive:
            return False
        return ((not apat or fnmatch.fnmatchcase(archive, apat))
                and (not mpat or fnmatch.fnmatchcase(member, mpat)))
    return fnmatch.fnmatchcase(member, pattern)


def rule_matches(rule, sec, f):
    filepat, secpats, _ = rule
    return file_matches(filepat, f) and any(fnmatch.fnmatchcase(sec, s) for s in secpats)


def has_wild(p):
    return any(c in p for c in "*?[")


# --- 1. every rule matches ---------------------------------------------------------


def check_rules(rules, inputs):
    names = 0
    for out, found in rules.items():
        for n, rule in enumerate(found):
            filepat, secpats, text = rule
            mine = [i for i in inputs[out] if i[4] == n and i[2] > 0]
            if not mine:
                # A file of the link whose code nothing calls in this
                # program (the run state's reset, for the tests) is named
                # rightly, its code dropped.
                gone = [i for i in inputs[DROPPED] if rule_matches(rule, i[0], i[3])]
                if filepat != "*" and gone:
                    print("note: %s: the rule '%s': its code is all dropped as unused (--gc-sections)"
                          % (out, text))
                    continue
                # The linker gives a section to the first rule that
                # matches it: name the earlier rules of this output section
                # that took what this one names.
                taken = sorted({i[4] for i in inputs[out] if i[2] > 0 and 0 <= i[4] < n
                                and rule_matches(rule, i[0], i[3])})
                why = ""
                if taken:
                    why = (": the earlier rules %s take what it names (keep it out of them)"
                           % ", ".join("'%s'" % found[m][2] for m in taken))
                fail("%s: the rule '%s' lays out no code%s" % (out, text, why))
                continue
            for s in secpats:
                if has_wild(s):
                    continue
                family = any(p.startswith(s + ".") for p in secpats)
                # A named file's family (.text .text.*) is what the rule
                # has taken above.
                if family and filepat != "*":
                    continue
                names += 1
                ok = any(i[0] == s or (family and fnmatch.fnmatchcase(i[0], s + ".*")) for i in mine)
                if not ok:
                    what = "no section %s%s" % (s, " or of its family" if family else "")
                    fail("%s: the rule '%s' takes %s with code in the link" % (out, text, what))
    return names


# --- 2. the code where the fragment puts it ------------------------------------------


def section_ranges(elf):
    ranges = {}
    for line in run("readelf", "-SW", elf).splitlines():
        m = re.match(r"^\s*\[\s*\d+\]\s+(\S+)\s+\S+\s+([0-9a-f]+)\s+[0-9a-f]+\s+([0-9a-f]+)", line)
        if m:
            start = int(m.group(2), 16)
            ranges[m.group(1)] = (start, start + int(m.group(3), 16))
    return ranges


def functions(elf):
    """[(name, address, section index)] of the defined functions."""
    out = []
    for line in run("readelf", "-sW", elf).splitlines():
        f = line.split()
        if len(f) >= 8 and f[3] == "FUNC" and f[6].isdigit():
            out.append((f[7].split("@")[0], int(f[1], 16) & ~1, int(f[6])))
    return out


def section_names(elf):
    names = {}
    for line in run("readelf", "-SW", elf).splitlines():
        m = re.match(r"^\s*\[\s*(\d+)\]\s+(\S+)", line)
        if m:
            names[int(m.group(1))] = m.group(2)
    return names


def own_functions(build, inputs):
    """{object: [(function, input section)]} of murv's own objects, the
    link's inputs built from its sources."""
    objects = sorted({i[3] for out in OUTPUTS for i in inputs[out] if split_file(i[3])[1].endswith(".cpp.o")})
    per_object = {}
    with tempfile.TemporaryDirectory() as tmp:
        for n, f in enumerate(objects):
            archive, member = split_file(f)
            if archive:
                path = os.path.join(tmp, "%d.o" % n)
                with open(path, "wb") as o:
                    got = subprocess.run(["ar", "p", os.path.join(build, archive), member],
                                         check=True, capture_output=True)
                    o.write(got.stdout)
            else:
                path = os.path.join(build, f)
            secs = section_names(path)
            per_object[f] = [(name, secs.get(ndx, "")) for name, _, ndx in functions(path)]
    return per_object


def cold_start(rules, inputs, others, hot_end):
    """Where the fragment's cold range begins, and the rule that gives it:
    the first rule of .text.hot that takes every file's .text.unlikely
    sections, else the first one that names one of the other cold files.
    A rule begins where the first code of it or of a later rule lies."""
    found = rules[".text.hot"]
    at = None
    for n, (filepat, secpats, _) in enumerate(found):
        if filepat == "*" and any(fnmatch.fnmatchcase(UNLIKELY + ".x", s) for s in secpats):
            at = n
            break
    if at is None:
        fail("the fragment has no rule in .text.hot for every file's %s sections: the cold functions"
             " of hot files stay among their hot code" % UNLIKELY)
        for n, (filepat, _, _) in enumerate(found):
            if filepat != "*" and any(file_matches(filepat, f) for f in others):
                at = n
                break
    if at is None:
        fail("the fragment names none of the other cold files (%s) in .text.hot" % " ".join(others))
        return hot_end, "the end of .text.hot"
    later = [i[1] for i in inputs[".text.hot"] if i[4] >= at and i[2] > 0]
    return (min(later) if later else hot_end), "the rule '%s'" % found[at][2]


def check_places(build, rules, inputs, murv, startup, others):
    ranges = section_ranges(murv)
    for out in OUTPUTS:
        if out not in ranges:
            fail("murv has no section %s" % out)
            return 0
    cold, hot = ranges[".text.cold"], ranges[".text.hot"]
    if cold[1] > hot[0]:
        fail(".text.cold (0x%x-0x%x) does not end before .text.hot (0x%x-0x%x)" % (cold + hot))
    start, by = cold_start(rules, inputs, others, hot[1])
    tail = (start, hot[1])
    first = (hot[0], start)

    per_object = own_functions(build, inputs)
    defined = {}
    for fns in per_object.values():
        for name, _ in fns:
            defined[name] = defined.get(name, 0) + 1
    placed = {}
    for name, addr, _ in functions(murv):
        placed.setdefault(name, []).append(addr)

    def named(f, objs):
        return os.path.basename(split_file(f)[1]) in objs

    checked = 0
    for f, fns in per_object.items():
        for name, sec in fns:
            # A name defined in several objects (an inline function each
            # emits) is kept once, from any of them; a function the link
            # dropped is nowhere.
            if defined[name] != 1 or len(placed.get(name, [])) != 1:
                continue
            addr = placed[name][0]
            if named(f, startup):
                want, where = cold, ".text.cold, with start-up's cold files"
            elif sec.startswith(UNLIKELY) and any(rule_matches(r, sec, f) for r in rules[".text.cold"]):
                want, where = cold, ".text.cold, where its rule there puts it"
            elif named(f, others) or sec.startswith(UNLIKELY):
                want, where = tail, "the cold range, from %s to the end of .text.hot" % by
            else:
                want, where = first, ".text.hot before the cold range, with the hot code"
            checked += 1
            if not want[0] <= addr < want[1]:
                fail("%s (%s of %s) lies at 0x%x, outside %s (0x%x-0x%x)"
                     % (name, sec, f, addr, where, want[0], want[1]))
    if checked == 0:
        fail("no function of murv's own objects was found to check")
    return checked


def main():
    if len(sys.argv) != 2:
        print("usage: layout-check.py BUILD-DIR")
        return 2
    build = sys.argv[1]
    paths = [os.path.join(build, n) for n in ("layout.ld", "murv.map", "murv", "layout-files.txt")]
    for p in paths:
        if not os.path.isfile(p):
            print("FAIL: no %s (configure and build the board binary: cmake --build %s)" % (p, build))
            return 1
    rules = fragment_rules(paths[0])
    startup, others = cold_files(paths[3])
    if not startup or not others:
        print("FAIL: %s lists no start-up or no other cold files (reconfigure: cmake %s)" % (paths[3], build))
        return 1
    inputs = map_inputs(paths[1], rules)
    names = check_rules(rules, inputs)
    checked = check_places(build, rules, inputs, paths[2], startup, others)
    nrules = sum(len(v) for v in rules.values())
    if fail.count:
        print("%d faults: the layout (cmake/layout.ld.in) no longer matches the link: mend the fragment,"
              " or the rules CMakeLists.txt fills into it, until it does" % fail.count)
        return 1
    print("PASS: %d rules, %d section names matched; %d functions where the layout puts them"
          % (nrules, names, checked))
    return 0


if __name__ == "__main__":
    sys.exit(main())
