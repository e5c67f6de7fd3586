# SPDX-License-Identifier: MIT
"""The board binary's code layout against what its linker fragment claims.

    python3 tests/tools/layout-check.py BUILD-DIR

BUILD-DIR is the static ARMv4T build: its layout.ld (cmake/layout.ld.in as
configured, the fragment the link used), murv.map (the link map) and murv.
The fragment's rules are read from layout.ld, never listed here, so that a
reordered or extended fragment is checked as it stands.

1. Every rule of the output sections .text.cold and .text.hot matches
   something in the link: each file a rule names (crt1.o, memcpy.lo,
   report.cpp.o) gives that output section some code, and each section name
   it spells out (.text.sccp, .fini) is an input section of that name, with
   code, there.  A name that the C library or the compiler stopped using
   would otherwise match nothing, silently, and the pages would grow.
   A name listed together with its own NAME.* (.text .text.*) is one family:
   some section of the family must match.  A named file whose code the link
   drops whole as unused (--gc-sections) is in the link all the same: a note
   says so.
2. The cold code lies in the cold range: by the symbol tables of the objects
   and of murv, every function of a file the cold rules name, and every
   function of murv's own objects in a .text.unlikely section, lies within
   .text.cold of murv; every other function of a file the hot rules name
   lies within .text.hot; and .text.cold ends before .text.hot begins.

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


def fail(msg):
    print("FAIL: " + msg)
    fail.count += 1


fail.count = 0


def run(*cmd):
    return subprocess.run(cmd, check=True, capture_output=True, text=True).stdout


# --- the fragment --------------------------------------------------------------


def fragment_rules(path):
    """{output section: [(file pattern, [section patterns], rule text)]}"""
    text = open(path, encoding="utf-8").read()
    text = re.sub(r"/\*.*?\*/", " ", text, flags=re.S)
    rules = {}
    for out in OUTPUTS:
        m = re.search(r"(?m)^\s*" + re.escape(out) + r"\s*:\s*\{(.*?)\}", text, flags=re.S)
        if not m:
            fail("%s: no output section %s" % (path, out))
            continue
        found = []
        for line in m.group(1).splitlines():
            line = line.strip()
            if not line:
                continue
            # KEEP (...) and the SORT wrappers change neither what is matched
            # nor where it goes.
            flat = line
            while True:
                new = re.sub(WRAPPER + r"\s*\(([^()]*)\)", r"\1", flat)
                new = re.sub(WRAPPER + r"\s*\((.*)\)$", r"\1", new)
                if new == flat:
                    break
                flat = new
            r = re.fullmatch(r"(\S+?)\s*\(([^()]*)\)", flat)
            if not r:
                fail("%s: %s: a rule this check cannot read: %s" % (path, out, line))
                continue
            found.append((r.group(1), r.group(2).split(), line))
        if not found:
            fail("%s: %s has no rules" % (path, out))
        rules[out] = found
    return rules


# --- the link map --------------------------------------------------------------


DROPPED = "dropped"


def map_inputs(path):
    """{output section, or DROPPED for what --gc-sections dropped:
    [(input section, address, size, file)]}"""
    inputs = {out: [] for out in OUTPUTS + (DROPPED,)}
    cur = None
    pending = None
    for line in open(path, encoding="utf-8"):
        line = line.rstrip("\n")
        if line.startswith("Discarded input sections"):
            cur = DROPPED
            continue
        if line and not line[0].isspace():
            name = line.split()[0]
            cur = name if name in OUTPUTS else None
            pending = None
            continue
        if cur is None:
            continue
        m = re.match(r"^ (\.\S+)\s+0x([0-9a-f]+)\s+0x([0-9a-f]+)\s+(\S.*)$", line)
        if m:
            inputs[cur].append((m.group(1), int(m.group(2), 16), int(m.group(3), 16), m.group(4)))
            pending = None
            continue
        m = re.match(r"^ (\.\S+)$", line)
        if m:
            pending = m.group(1)
            continue
        m = re.match(r"^\s+0x([0-9a-f]+)\s+0x([0-9a-f]+)\s+(\S.*)$", line)
        if m and pending:
            inputs[cur].append((pending, int(m.group(1), 16), int(m.group(2), 16), m.group(3)))
        pending = None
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


def has_wild(p):
    return any(c in p for c in "*?[")


# --- 1. every rule matches ---------------------------------------------------------


def check_rules(rules, inputs):
    names = 0
    for out, found in rules.items():
        for filepat, secpats, text in found:
            mine = [i for i in inputs[out] if i[2] > 0 and file_matches(filepat, i[3])]
            if filepat != "*" and not any(any(fnmatch.fnmatchcase(i[0], s) for s in secpats) for i in mine):
                # A file of the link whose code nothing calls in this
                # program (the run state's reset, for the tests) is named
                # rightly, its code dropped.
                gone = [i for i in inputs[DROPPED] if file_matches(filepat, i[3])]
                if any(any(fnmatch.fnmatchcase(i[0], s) for s in secpats) for i in gone):
                    print("note: %s: the rule '%s': its code is all dropped as unused (--gc-sections)"
                          % (out, text))
                else:
                    fail("%s: the rule '%s' names no file of the link with code there" % (out, text))
                    continue
            for s in secpats:
                if has_wild(s):
                    continue
                family = s + ".*" in secpats
                # A named file's family (.text .text.*) is what the file
                # check above has found.
                if family and filepat != "*":
                    continue
                names += 1
                ok = any(i[0] == s or (family and fnmatch.fnmatchcase(i[0], s + ".*")) for i in mine)
                if not ok:
                    what = "no section %s%s" % (s, " or %s.*" % s if family else "")
                    fail("%s: the rule '%s' matches %s with code in the link" % (out, text, what))
    return names


# --- 2. the cold code in the cold range ----------------------------------------------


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


def check_cold(build, rules, inputs, murv):
    ranges = section_ranges(murv)
    for out in OUTPUTS:
        if out not in ranges:
            fail("murv has no section %s" % out)
            return 0
    cold, hot = ranges[".text.cold"], ranges[".text.hot"]
    if cold[1] > hot[0]:
        fail(".text.cold (0x%x-0x%x) does not end before .text.hot (0x%x-0x%x)" % (cold + hot))

    def named(out):
        return [p for p, _, _ in rules.get(out, []) if p != "*"]

    cold_pats, hot_pats = named(".text.cold"), named(".text.hot")
    # murv's own objects: the link's inputs built from its sources.
    objects = sorted({i[3] for out in OUTPUTS for i in inputs[out] if split_file(i[3])[1].endswith(".cpp.o")})
    defined = {}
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
            fns = [(name, secs.get(ndx, "")) for name, _, ndx in functions(path)]
            per_object[f] = fns
            for name, _ in fns:
                defined[name] = defined.get(name, 0) + 1
    placed = {}
    for name, addr, _ in functions(murv):
        placed.setdefault(name, []).append(addr)

    checked = 0
    for f, fns in per_object.items():
        in_cold = any(file_matches(p, f) for p in cold_pats)
        in_hot = any(file_matches(p, f) for p in hot_pats)
        for name, sec in fns:
            # A name defined in several objects (an inline function each
            # emits) is kept once, from any of them; a function the link
            # dropped is nowhere.
            if defined[name] != 1 or len(placed.get(name, [])) != 1:
                continue
            addr = placed[name][0]
            if in_cold or sec.startswith(".text.unlikely"):
                want, where = cold, ".text.cold"
            elif in_hot:
                want, where = hot, ".text.hot"
            else:
                continue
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
    paths = [os.path.join(build, n) for n in ("layout.ld", "murv.map", "murv")]
    for p in paths:
        if not os.path.isfile(p):
            print("FAIL: no %s (build the board binary: cmake --build %s)" % (p, build))
            return 1
    rules = fragment_rules(paths[0])
    inputs = map_inputs(paths[1])
    names = check_rules(rules, inputs)
    checked = check_cold(build, rules, inputs, paths[2])
    nrules = sum(len(v) for v in rules.values())
    if fail.count:
        print("%d faults: the layout (cmake/layout.ld.in) no longer matches the link" % fail.count)
        return 1
    print("PASS: %d rules, %d section names matched; %d functions where the layout puts them"
          % (nrules, names, checked))
    return 0


if __name__ == "__main__":
    sys.exit(main())
