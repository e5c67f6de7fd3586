#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Nothing lost, on the simulated board, where the run's surroundings move
# under it: standard output closed or full, a reader that goes away, and a
# second writer that changes a clock register between this run's read and
# its store.  Each case ends with exact standard error, exit status and
# registers.  The script runs step by step through fifos: every step waits
# for the report line of the one before, never for a time.
#   racing.sh BUILD-DIR MURV [EMULATOR...]
set -u
# shellcheck source-path=SCRIPTDIR source=../tools/boardtest.sh
. "$(dirname "$0")/../tools/boardtest.sh" "$@"
board_image "$tmp/b.img"
pass=0 fail=0

# check NAME WANT-STATUS GOT-STATUS WANT-STDERR WANT-PWRCNT WANT-CLKSET1 WANT-CLKSET2
check() {
    local ok=1 regs
    [ "$3" = "$2" ] || { echo "  exit status $3, expected $2"; ok=0; }
    if ! cmp -s <(printf '%s' "$4") "$tmp/err"; then
        diff -u <(printf '%s' "$4") "$tmp/err" | sed 's/^/  /'
        ok=0
    fi
    regs=$("${sb[@]}" --peek pwrcnt --peek clkset1 --peek clkset2 | tr '\n' ' ')
    [ "$regs" = "$5 $6 $7 " ] || { echo "  registers $regs, expected $5 $6 $7"; ok=0; }
    if [ $ok = 1 ]; then pass=$((pass + 1)); else echo "FAIL: $1"; fail=$((fail + 1)); fi
}
fresh() { "${sb[@]}" --reset || exit 1; }

E=$'\n'
BADF() { printf '[murv] Bad file descriptor : %s\n' "$@"; }
NOSPC() { printf '[murv] No space left on device : %s\n' "$@"; }
PIPE() { printf '[murv] Broken pipe : %s\n' "$@"; }
AGAIN() { printf '[murv] Resource temporarily unavailable : %s\n' "$@"; }
# After a failing script line's error lines: the script and the line.
AT() { printf '[murv] in %s, line %s\n' "$1" "$2"; }
printf 'usb=off irda=on\nclkset1.pll1_ps=2\n' >"$tmp/s"

# A report that cannot be written: the first item's flush fails, its own
# change stays (USB off), nothing after it runs, no end-of-run commit.
fresh
"${sb[@]}" -- -w usb=off clkset1.pll1_ps=2 >&- 2>"$tmp/err"
check "stdout closed, items" 9 $? "$(BADF usb=off stdout)$E" 0x0f0f0000 0x03959cd7 0x300c6273
fresh
"${sb[@]}" -- -w -i "$tmp/s" >&- 2>"$tmp/err"
check "stdout closed, script" 9 $? "$(BADF usb=off usb=off 'usb=off irda=on')$E$(AT "$tmp/s" 1)$E$(BADF stdout)$E" \
    0x0f0f0000 0x03959cd7 0x300c6273
fresh
"${sb[@]}" -- -w usb=off clkset1.pll1_ps=2 >/dev/full 2>"$tmp/err"
check "stdout full, items" 28 $? "$(NOSPC usb=off stdout)$E" 0x0f0f0000 0x03959cd7 0x300c6273
fresh
"${sb[@]}" -- -w -i - <"$tmp/s" >/dev/full 2>"$tmp/err"
check "stdout full, script" 28 $? "$(NOSPC usb=off usb=off 'usb=off irda=on')$E$(AT 'standard input' 1)$E$(NOSPC stdout)$E" \
    0x0f0f0000 0x03959cd7 0x300c6273

# A run fed and read through fifos: start ARGS... starts murv with them;
# say TEXT writes to its standard input; await LINE reads its report up to
# that line; unread closes the report's reader; finish closes its input and
# waits for it (status in rc).
start() {
    rm -f "$tmp/in" "$tmp/out"
    mkfifo "$tmp/in" "$tmp/out"
    "${sb[@]}" -- "$@" <"$tmp/in" >"$tmp/out" 2>"$tmp/err" &
    pid=$!
    exec {w}>"$tmp/in" {r}<"$tmp/out"
}
say() { printf '%s' "$1" >&"$w"; }
await() {
    local line
    # The limit only keeps a wrong report from hanging the test.
    while IFS= read -r -t 60 line <&"$r"; do
        [ "$line" = "$1" ] && return 0
    done
    echo "  the report ended before \"$1\""
    return 1
}
unread() { exec {r}<&-; r=; }
finish() {
    exec {w}>&-
    [ -n "$r" ] && { cat <&"$r" >/dev/null; exec {r}<&-; }
    wait "$pid"
    rc=$?
}

# The reader goes away with SIGPIPE ignored: the item whose report meets
# the broken pipe (irda=on, already switched) fails, the rest of the
# script does not run.
fresh
(
    trap '' PIPE
    start -w -i -
    say $'usb=off\n'
    await USB=off
    unread
    say $'irda=on uart=on\nclkset1.pll1_ps=2\n'
    finish
    exit $rc
)
check "reader gone" 32 $? "$(PIPE irda=on irda=on 'irda=on uart=on')$E$(AT 'standard input' 2)$E$(PIPE stdout)$E" 0x8f0f0000 0x03959cd7 0x300c6273

# Two writers of one clock register: this run reads it, the other run
# writes it, then this run's commit finds it changed and stores nothing.
# race NAME FIRST AWAIT OTHER-ARGS LAST STATUS STDERR PWRCNT CLKSET1 CLKSET2
race() {
    fresh
    start -w -i -
    say "$2"
    await "$3"
    # shellcheck disable=SC2086 # the other run's items, as words
    "${sb[@]}" -- -w $4 >/dev/null 2>"$tmp/other.err" {w}>&- {r}<&- ||
        { echo "  the other writer failed: $(cat "$tmp/other.err")"; }
    say "$5"
    finish
    check "$1" "$6" $rc "$7" "$8" "$9" "${10}"
}
CHANGED1='[murv] Resource temporarily unavailable : clkset1 changed since it was read (0x03959cd7, now 0x03969cd7): not written'
# The end-of-run note of a clkset2 edit left unwritten: what the register
# holds now, as the other writer left it, and the edit.
C2NOTE7='# clkset2 not written: it holds 0x300d6273, the edits make 0x700c6273; clkset2.write writes it'
CHANGED2='[murv] Resource temporarily unavailable : clkset2 changed since it was read (0x300c6273, now 0x300d6273): not written'
race "race: end-of-run commit of clkset1" $'clkset1.hclkdiv=2\n' clkset1.hclkdiv=2 clkset1.pll1_ps=2 \
    '' 11 "$CHANGED1$E" 0x1f0f0000 0x03969cd7 0x300c6273
race "race: clkset1.write" $'clkset1.hclkdiv=2\n' clkset1.hclkdiv=2 clkset1.pll1_ps=2 \
    $'clkset1.write\nusb=off\n' 11 "$CHANGED1$E$(AGAIN clkset1.write clkset1.write clkset1.write)$E$(AT 'standard input' 2)$E" \
    0x1f0f0000 0x03969cd7 0x300c6273
# A value the core cannot run (fclkdiv 2: Hclk 119811 kHz above Fclk
# 59905 kHz) is refused before any compare with the board: 22 and its
# hint, whether another writer changed the register or not.
EINVAL() { printf '[murv] Invalid argument : %s\n' "$@"; }
ABOVE='[murv] clkset1=0x05959cd7 would run Hclk 119811KHz above Fclk 59905KHz: the ARM920T needs Fclk at least Hclk'
race "race: a value the core cannot run, end-of-run commit" $'clkset1.fclkdiv=2\n' clkset1.fclkdiv=2 clkset1.pll1_ps=2 \
    '' 22 "$(EINVAL clkset1)$E$ABOVE$E" 0x1f0f0000 0x03969cd7 0x300c6273
race "race: a value the core cannot run, clkset1.write" $'clkset1.fclkdiv=2\n' clkset1.fclkdiv=2 clkset1.pll1_ps=2 \
    $'clkset1.write\nusb=off\n' 22 "$(EINVAL clkset1.write)$E$ABOVE$E$(EINVAL clkset1.write clkset1.write)$E$(AT 'standard input' 2)$E" \
    0x1f0f0000 0x03969cd7 0x300c6273
race "race: clkset2.write" $'clkset2.usbdiv=7\n' clkset2.usbdiv=7 'clkset2.pll2_ps=1 clkset2.write' \
    $'clkset2.write\nusb=off\n' 11 \
    "$CHANGED2$E$(AGAIN clkset2.write clkset2.write clkset2.write)$E$(AT 'standard input' 2)$E$C2NOTE7$E" \
    0x1f0f0000 0x03959cd7 0x300d6273
# The same run with no other writer stores both.
race "no race" $'clkset1.hclkdiv=2 clkset2.usbdiv=7\n' clkset2.usbdiv=7 usb \
    $'clkset2.write\n' 0 '' 0x1f0f0000 0x03a59cd7 0x700c6273

echo "$pass passed, $fail failed"
[ $fail = 0 ]
