#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The report and the script on the streams a board's surroundings give, on
# the simulated board: an -o file on a small file system that fills up (the
# file replayed afterwards), standard output a non-blocking pipe that its
# reader lets fill, a script on a non-blocking pipe that runs dry, the notes
# with standard error a pipe, -i /dev/zero, and standard output that is the
# memory device.  Each case checks exact bytes, status and registers.
#   reportio.sh BUILD-DIR MURV [EMULATOR...]
set -u
# shellcheck source-path=SCRIPTDIR source=../tools/boardtest.sh
. "$(dirname "$0")/../tools/boardtest.sh" "$@"
board_image "$tmp/b.img"
pass=0 fail=0
bad() { echo "FAIL: $*"; fail=$((fail + 1)); }
good() { pass=$((pass + 1)); }
fresh() { "${sb[@]}" --reset "$@" || exit 1; }
regs() { "${sb[@]}" --peek pwrcnt --peek clkset1 --peek clkset2 | tr '\n' ' '; }
# same NAME WANT GOT: files equal, else a diff.
same() {
    cmp -s "$2" "$3" && return 0
    echo "  $1:"
    diff -u "$2" "$3" | head -n 20 | sed 's/^/  /'
    return 1
}

NOTE_DRY='# dry run: the changes shown were not written; -w writes them'
NOTE_C2='# clkset2 not written: it holds 0x300c6273, the edits make 0x700c6273; clkset2.write writes it'

# --- a report file on a file system that fills up ---------------------------
# A tmpfs of four pages: two taken by a filler, one by the report's first
# 4000 bytes (comment lines), so the report can grow by 4192 bytes and the
# ninth item of about 500 fails part-way.  The file must hold whole items
# only: a prefix of the same run's report on a roomy disk, ending in an
# item's last line, and it replays onto a board with another clock.
items=()
for _ in $(seq 12); do items+=(clkset1); done
prefill() { for _ in $(seq 50); do printf '%079d\n' 0 | tr 0 '#'; done; }
prefill >"$tmp/ref"
fresh
"${sb[@]}" -- -o "$tmp/ref" "${items[@]}" 2>/dev/null
# onfullfs ERR ARGS...: murv with ARGS (which write the report to
# $tmp/fs/rep) on a tmpfs of four pages, two taken by a filler and the
# report starting with $tmp/pre; standard error to ERR, the report copied
# to $tmp/rep.  125: no tmpfs here.
onfullfs() {
    local err=$1
    shift
    # shellcheck disable=SC2016 # expanded by the inner shell
    unshare -m bash -c '
        fs=$1 tmp=$2
        shift 2
        mount -t tmpfs -o size=16k tmpfs "$fs" || exit 125
        head -c 8192 /dev/zero >"$fs/filler"
        cat "$tmp/pre" >"$fs/rep"
        "$@"
        rc=$?
        cp "$fs/rep" "$tmp/rep"
        exit $rc' inner "$tmp/fs" "$tmp" "$@" 2>"$err"
}
# wholeprefix REF ENDS: $tmp/rep is a prefix of REF longer than $tmp/pre,
# its size one of ENDS (where REF's items end); else says why.
wholeprefix() {
    local size
    size=$(stat -c %s "$tmp/rep" 2>/dev/null || echo 0)
    if [ "$size" -le 4000 ] || ! cmp -s -n "$size" "$tmp/rep" "$1"; then
        echo "  the report is not a prefix of the whole report ($size bytes)"
        return 1
    fi
    [[ " $2 " == *" $size "* ]] && return 0
    echo "  the report ends in a cut-off item ($size bytes; items end at $2)"
    return 1
}
# replays: the report replays onto a board with another clock.
replays() {
    fresh --poke clkset1=0x02000000
    "${sb[@]}" -- -w -i "$tmp/rep" >/dev/null 2>"$tmp/replay.err"
    local rrc=$?
    [ $rrc = 0 ] || { echo "  the replay exits $rrc: $(head -c 200 "$tmp/replay.err")"; return 1; }
    [ "$(regs)" = "0x1f0f0000 0x03959cd7 0x300c6273 " ] || { echo "  replayed: $(regs)"; return 1; }
}

# The items, one to a line, for the held report: clkset1 spelt twelve ways
# (names ignore case), each line's report the same but for the first's,
# so that the error line's item tells which one it is.
for i in $(seq 0 11); do
    w=
    for k in 0 1 2 3 4 5 6; do
        c=${items[0]:k:1}
        (((i >> k) & 1)) && c=${c^^}
        w+=$c
    done
    echo "$w"
done >"$tmp/spelt"
mapfile -t spelt <"$tmp/spelt"
prefill >"$tmp/sref"
fresh
"${sb[@]}" -- -o "$tmp/sref" -i "$tmp/spelt" 2>/dev/null
# Where the items' reports end in it: after every second Pclk line.
ends=$(awk '{ c += length($0) + 1 } /Pclk/ && ++n % 2 == 0 { printf "%d ", c }' "$tmp/sref")

if ((EUID != 0)) || ! unshare -m true 2>/dev/null; then
    echo "skip: full file system (needs root and unshare -m)"
else
    mkdir "$tmp/fs"
    prefill >"$tmp/pre"
    fresh
    onfullfs "$tmp/full.err" "${sb[@]}" -- -o "$tmp/fs/rep" "${items[@]}"
    rc=$?
    if [ $rc = 125 ]; then
        echo "skip: full file system (no tmpfs here)"
    else
        ok=1
        [ $rc = 28 ] || { echo "  exit status $rc, expected 28"; ok=0; }
        size=$(stat -c %s "$tmp/rep" 2>/dev/null || echo 0)
        if [ "$size" -le 4000 ] || ! cmp -s -n "$size" "$tmp/rep" "$tmp/ref"; then
            echo "  the report is not a prefix of the whole report ($size bytes)"
            ok=0
        fi
        last=$(tail -c 40 "$tmp/rep" | tail -n 1)
        [ "$last" = '#      Hclk=119811KHz   Pclk=59905KHz' ] ||
            { echo "  the report ends in a cut-off item: '$last'"; ok=0; }
        replays || ok=0
        if [ $ok = 1 ]; then good; else bad "report file on a full file system"; fi

        # A script's report, held: the write that fails holds several
        # items, the file goes back to whole items, and the error line
        # names the first item whose report is missing, not the item
        # that was running (the last).
        fresh
        onfullfs "$tmp/sfull.err" "${sb[@]}" -- -o "$tmp/fs/rep" -i "$tmp/spelt"
        rc=$?
        ok=1
        [ $rc = 28 ] || { echo "  exit status $rc, expected 28"; ok=0; }
        wholeprefix "$tmp/sref" "$ends" || ok=0
        size=$(stat -c %s "$tmp/rep")
        whole=0
        for e in $ends; do ((e <= size)) && whole=$((whole + 1)); done
        want="[murv] No space left on device : ${spelt[whole]:-none}"
        first=$(head -n 1 "$tmp/sfull.err")
        [ "$first" = "$want" ] || { echo "  error line '$first', expected '$want'"; ok=0; }
        ((whole + 1 < ${#spelt[@]})) || { echo "  the failed write held one item only"; ok=0; }
        replays || ok=0
        if [ $ok = 1 ]; then good; else bad "script's held report on a full file system"; fi
    fi
fi

# --- a script's held report and the other streams ---------------------------
# With standard error the same regular file (>f 2>&1), every line comes in
# the order made, as through a pipe, whose report is never held: the
# error lines of a failing item, the -d trace, the dry run's note.
printf 'usb\nirda=off\nclkset1\nusb=off\nclkset1.pll1_ps=9\nirda\n' >"$tmp/mixed"
for args in "-i $tmp/mixed" "-d -i $tmp/mixed" "-i $tmp/spelt"; do
    fresh
    # shellcheck disable=SC2086 # the words of args
    "${sb[@]}" -- $args 2>&1 | cat >"$tmp/piped"
    fresh
    # shellcheck disable=SC2086
    "${sb[@]}" -- $args >"$tmp/filed" 2>&1
    if same "report and standard error" "$tmp/piped" "$tmp/filed" && [ -s "$tmp/filed" ]; then
        good
    else
        bad "report and standard error in one file: murv $args"
    fi
done

# Killed after a store: the report of everything before it, held until
# then, and the store's own lines are in the file.  strace kills murv at
# its third flock(2), the lock of the second store (each store locks and
# unlocks /dev/mem once).
printf 'irda\nwrite=on\nusb=off\nusb=on\n' >"$tmp/stores"
if ! command -v strace >/dev/null || ! strace -qq -o /dev/null true 2>/dev/null; then
    echo "skip: killed after a store (needs strace)"
else
    fresh
    rm -f "$tmp/krep"
    # In a shell of its own, whose notice of the kill is dropped.
    # shellcheck disable=SC2016 # expanded by the inner shell
    bash -c '"$@" 2>"$0"; exit $?' "$tmp/kill.err" \
        strace -f -qq -o /dev/null -e trace=flock -e inject=flock:signal=KILL:when=3 \
        "${sb[@]}" -- -o "$tmp/krep" -i "$tmp/stores" 2>/dev/null
    rc=$?
    want=$'IRDA=off\n#\n# WARNING: write enabled, changes will be actioned.\nwrite=on\nUSB=off\n'
    if [ $rc = 137 ] && [ "$(cat "$tmp/krep"; echo .)" = "$want." ] &&
        [ "$(regs)" = "0x0f0f0000 0x03959cd7 0x300c6273 " ]; then
        good
    else
        bad "killed after a store: exit $rc, $(regs), report '$(head -c 200 "$tmp/krep")'"
    fi
fi

# --- non-blocking descriptors -------------------------------------------------
# The helper of both: waiting(FD, LINK) is true while a process whose
# descriptor FD is the pipe LINK sleeps in poll(2).
WAITING='
import os
def waiting(fd, link):
    for pid in os.listdir("/proc"):
        try:
            if os.readlink("/proc/%s/fd/%d" % (pid, fd)) == link and \
               "poll" in open("/proc/%s/wchan" % pid).read():
                return True
        except OSError:
            pass
    return False
'

# nbout OUT ARGS...: murv's standard output is a non-blocking pipe of one
# page, which the reader does not read until murv waits on it, full (or has
# ended).  What it read goes to OUT; the status is murv's.
nbout() {
    local out=$1
    shift
    python3 -c "$WAITING"'
import fcntl, os, subprocess, sys, time
out, cmd = sys.argv[1], sys.argv[2:]
r, w = os.pipe()
fcntl.fcntl(w, fcntl.F_SETPIPE_SZ, 4096)
fcntl.fcntl(w, fcntl.F_SETFL, fcntl.fcntl(w, fcntl.F_GETFL) | os.O_NONBLOCK)
link = "pipe:[%d]" % os.fstat(w).st_ino
p = subprocess.Popen(cmd, stdout=w)
os.close(w)
# A wait for a state, not a time.
while p.poll() is None and not waiting(1, link):
    time.sleep(0.005)
data = b""
while True:
    d = os.read(r, 512)
    if not d:
        break
    data += d
open(out, "wb").write(data)
sys.exit(p.wait())
' "$out" "$@"
}

# nbin OUT FIRST REST PEEK REP ARGS...: murv's standard input is a
# non-blocking pipe that holds FIRST; REST is written only once murv,
# having read FIRST, waits on the empty pipe (or has ended).  Standard
# output goes to OUT; with PEEK and REP (give "" "" for none), PEEK gets a
# copy of the file REP as it is while murv waits.
nbin() {
    local out=$1 first=$2 rest=$3 peek=$4 rep=$5
    shift 5
    python3 -c "$WAITING"'
import fcntl, os, shutil, subprocess, sys, time
out, first, rest, peek, rep, cmd = sys.argv[1], sys.argv[2], sys.argv[3], sys.argv[4], sys.argv[5], sys.argv[6:]
r, w = os.pipe()
fcntl.fcntl(r, fcntl.F_SETFL, fcntl.fcntl(r, fcntl.F_GETFL) | os.O_NONBLOCK)
link = "pipe:[%d]" % os.fstat(w).st_ino
p = subprocess.Popen(cmd, stdin=r, stdout=open(out, "wb"))
os.close(r)
os.write(w, first.encode())
while p.poll() is None and not waiting(0, link):
    time.sleep(0.005)
if peek:
    shutil.copyfile(rep, peek)
try:
    os.write(w, rest.encode())
except BrokenPipeError:
    pass
os.close(w)
sys.exit(p.wait())
' "$out" "$first" "$rest" "$peek" "$rep" "$@"
}

fresh
"${sb[@]}" -- "${items[@]}" >"$tmp/ref.out" 2>/dev/null
fresh
nbout "$tmp/nb.out" "${sb[@]}" -- "${items[@]}" 2>"$tmp/nb.err"
rc=$?
ok=1
[ $rc = 0 ] || { echo "  exit status $rc, expected 0: $(head -c 200 "$tmp/nb.err")"; ok=0; }
same "report" "$tmp/ref.out" "$tmp/nb.out" || ok=0
if [ $ok = 1 ]; then good; else bad "report on a non-blocking pipe that fills"; fi

printf 'usb\nirda ethernet\n' >"$tmp/s"
fresh
"${sb[@]}" -- -i "$tmp/s" >"$tmp/ref.in" 2>/dev/null
fresh
nbin "$tmp/nbin.out" $'usb\n' $'irda ethernet\n' "" "" "${sb[@]}" -- -i - 2>"$tmp/nbin.err"
rc=$?
ok=1
[ $rc = 0 ] || { echo "  exit status $rc, expected 0: $(head -c 200 "$tmp/nbin.err")"; ok=0; }
same "report" "$tmp/ref.in" "$tmp/nbin.out" || ok=0
if [ $ok = 1 ]; then good; else bad "script on a non-blocking pipe that runs dry"; fi

# The same with the report a regular -o file, which holds a script's
# report only when the script is a regular file too: what the lines read
# so far made is in the file while murv waits for more (nbin's PEEK gets a
# copy then).
printf 'usb\n' >"$tmp/s1"
fresh
"${sb[@]}" -- -i "$tmp/s1" >"$tmp/ref.s1" 2>/dev/null
fresh
rm -f "$tmp/peek.rep"
nbin /dev/null $'usb\n' $'irda ethernet\n' "$tmp/peek" "$tmp/peek.rep" "${sb[@]}" -- -o "$tmp/peek.rep" -i - 2>"$tmp/peek.err"
rc=$?
ok=1
[ $rc = 0 ] || { echo "  exit status $rc, expected 0: $(head -c 200 "$tmp/peek.err")"; ok=0; }
same "report while waiting" "$tmp/ref.s1" "$tmp/peek" || ok=0
same "report" "$tmp/ref.in" "$tmp/peek.rep" || ok=0
if [ $ok = 1 ]; then good; else bad "held report before a read of a pipe that blocks"; fi

# --- the notes with standard error a pipe ----------------------------------------
fresh
got=$("${sb[@]}" -- usb=off clkset2.usbdiv=7 2>&1 >/dev/null | cat)
if [ "$got" = "$NOTE_DRY"$'\n'"$NOTE_C2" ]; then good; else bad "notes on a pipe: '$got'"; fi
# A plan saved with its standard error replays.
fresh
"${sb[@]}" -- usb=off clkset1.pll1_ps=2 clkset2.usbdiv=7 >"$tmp/plan.txt" 2>&1
"${sb[@]}" -- -w -i "$tmp/plan.txt" >/dev/null 2>"$tmp/plan.err"
rc=$?
if [ $rc = 0 ] && [ "$(regs)" = "0x0f0f0000 0x03969cd7 0x300c6273 " ] &&
    [ "$(cat "$tmp/plan.err")" = "$NOTE_C2" ]; then
    good
else
    bad "plan saved with its standard error: exit $rc, $(regs), $(head -c 200 "$tmp/plan.err")"
fi

# --- bounded reading, no report into the memory device ---------------------------
fresh
timeout -k 5 30 "${sb[@]}" -- -i /dev/zero >"$tmp/zero.out" 2>"$tmp/zero.err"
rc=$?
if [ $rc = 7 ] && [ ! -s "$tmp/zero.out" ] &&
    [ "$(cat "$tmp/zero.err")" = $'[murv] Argument list too long : ...\n[murv] in /dev/zero, line 1' ]; then
    good
else
    bad "-i /dev/zero: exit $rc (124: no end within 30 s), $(head -c 200 "$tmp/zero.err")"
fi
# Standard output appended to the board image, which is the simulated
# board's /dev/mem: refused before anything runs, nothing appended.
fresh
size0=$(stat -c %s "$tmp/b.img")
"${sb[@]}" -- -w usb=off >>"$tmp/b.img" 2>"$tmp/mem.err"
rc=$?
if [ $rc = 22 ] && [ "$(stat -c %s "$tmp/b.img")" = "$size0" ] &&
    [ "$(regs)" = "0x1f0f0000 0x03959cd7 0x300c6273 " ] &&
    [ "$(cat "$tmp/mem.err")" = '[murv] Invalid argument : stdout: the report would go into the memory device' ]; then
    good
else
    bad "standard output into the memory device: exit $rc, $(regs), $(head -c 200 "$tmp/mem.err")"
fi

echo "$pass passed, $fail failed"
[ $fail = 0 ]
