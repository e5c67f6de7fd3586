#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# A check's output is the fix: from random board states, a check of a
# profile writes nothing, its output run with writing enabled fails
# nowhere, and a second check then finds the board matching.
#
#   murv -c -i P >fix; murv -w -i fix; murv -c -i P     (the last exits 0)
#
# The profiles: a saved report of another random board with clkset2's
# commit item added, and whole register values (reserved fclkdiv codes and
# usbdiv 15 among them, which only a whole value may set).  The states come
# from a fixed seed, so a failure repeats.
#
# On a board whose Ethernet line is an input no store can set it: the fix
# says so in a comment, still runs with status 0 and fixes the rest, and the
# second check finds that one difference only.
#
# A profile whose clkset1 (the board's with the fields it asks for put in)
# would run Hclk above Fclk, which the core cannot run, is refused by the
# check: 22, the error line and hint, no fix, the board unchanged.
#   checkroundtrip.sh BUILD-DIR MURV [EMULATOR...]
set -u
# shellcheck source-path=SCRIPTDIR source=../tools/boardtest.sh
. "$(dirname "$0")/../tools/boardtest.sh" "$@"
board_image "$tmp/probe.img"
sb=("$here/tools/simboard" --murv "$murv")
[ ${#emu[@]} -gt 0 ] && sb+=(--emulator "${emu[*]}")
fail=0
pass=0
differed=0
refused=0
undriven=0
# r32 VAR: a random 32-bit value into VAR.  Set in this shell, never
# printed into a command substitution: a subshell reseeds RANDOM, and the
# rounds would no longer repeat.
RANDOM=31
r32() { printf -v "$1" '0x%04x%04x' $((RANDOM * 2 & 0xffff ^ RANDOM)) $((RANDOM * 2 & 0xffff ^ RANDOM)); }

# random_board IMG [usbdiv-mask [port-H-direction [port-H-data]]]: every
# switch, DMA bit, Ethernet line and clock bit at random, the line an input
# on one board in four.  Sets ether (the line: on, off), input (1: the
# line an input) and bc1 (clkset1).
random_board() {
    local pw='' c1='' c2='' porth=$((RANDOM & 1 ? 0x04 : 0x00)) ddr=$((RANDOM & 3 ? 0x04 : 0x00))
    ddr=${3:-$ddr} porth=${4:-$porth}
    r32 pw; r32 c1; r32 c2
    c2=$((c2 & ${2:-0xffffffff}))
    ether=$((porth ? 1 : 0)) input=$((ddr & 4 ? 0 : 1))
    ether=${ether/1/on} ether=${ether/0/off}
    bc1=$c1
    "${sb[@]}" --image "$1" --reset --poke pwrcnt="$pw" --poke clkset1="$c1" \
        --poke clkset2="$(printf '0x%08x' "$c2")" --poke8 0x80840040="$porth" --poke8 0x80840044="$ddr" || exit 1
}

pages() { "${sb[@]}" --image "$1" --dump 0x80840000 --dump 0x80930000; }

# round NAME PROFILE [port-H-direction [port-H-data]]: one round trip on a
# random board; asks1 and askv1 name the clkset1 bits the profile sets and
# their values
round() {
    local name=$1 prof=$2 img=$tmp/b.img rc left='' fix1
    random_board "$img" 0xffffffff "${3:-}" "${4:-}"
    pages "$img" >"$tmp/before"
    "${sb[@]}" --image "$img" -- -c -i "$prof" >"$tmp/fix" 2>"$tmp/err"
    rc=$?
    pages "$img" >"$tmp/after"
    if ! cmp -s "$tmp/before" "$tmp/after"; then
        echo "FAIL: $name: the check changed the board"; fail=1; return
    fi
    fix1=$((bc1 & ~asks1 | askv1 & asks1))
    if ! c1clocks "$fix1"; then
        if [ $rc != 22 ] || [ -s "$tmp/fix" ] || [ "$(cat "$tmp/err")" != "$(c1refusal "$fix1")" ]; then
            echo "FAIL: $name: the check of a clkset1 the core cannot run exited $rc:"; cat "$tmp/fix" "$tmp/err"
            fail=1; return
        fi
        refused=$((refused + 1)) pass=$((pass + 1))
        return
    fi
    if [ $rc != 0 ] && [ $rc != 200 ] || [ -s "$tmp/err" ]; then
        echo "FAIL: $name: the check exited $rc:"; cat "$tmp/err"; fail=1; return
    fi
    # A board that differs is told by its status and its closing count.
    local last
    last=$(tail -n 1 "$tmp/fix")
    if { [ $rc = 0 ] && [ "$last" != "# the board matches" ]; } ||
        { [ $rc = 200 ] && ! [[ $last =~ ^#\ [1-9][0-9]*\ of\ [1-9][0-9]*\ settings\ differ$ ]]; }; then
        echo "FAIL: $name: status $rc with the closing line [$last]"; fail=1; return
    fi
    [ $rc = 200 ] && differed=$((differed + 1))
    "${sb[@]}" --image "$img" -- -w -i "$tmp/fix" >/dev/null 2>"$tmp/err"
    rc=$?
    if [ $rc != 0 ] || [ -s "$tmp/err" ]; then
        echo "FAIL: $name: the fix exited $rc:"; cat "$tmp/err"; cat "$tmp/fix"; fail=1; return
    fi
    # The one difference a fix cannot make: the profile's Ethernet state,
    # other than the board's, on an input line.
    local other=on
    [ "$ether" = on ] && other=off
    if [ "$input" = 1 ] && grep -qix "ethernet=$other" "$prof"; then
        left="# ethernet: the board holds $ether"$'\n'"# ethernet=$other cannot be set: port H line 2 (Ethernet PHY power) is an input: the board's set-up does not drive it"$'\n'
        grep -qxF "${left%%$'\n'*}" "$tmp/fix" || { echo "FAIL: $name: the fix does not show the Ethernet line"; fail=1; return; }
        undriven=$((undriven + 1))
    fi
    "${sb[@]}" --image "$img" -- -c -i "$prof" >"$tmp/again" 2>"$tmp/err"
    rc=$?
    if [ -n "$left" ] && [ $rc = 200 ] && [[ $(cat "$tmp/again") =~ ^"$left"\#\ 1\ of\ [1-9][0-9]*\ settings\ differ$ ]]; then
        pass=$((pass + 1)); return
    fi
    if [ -n "$left" ] || [ $rc != 0 ] || [ "$(cat "$tmp/again")" != "# the board matches" ]; then
        echo "FAIL: $name: after the fix the check exited $rc:"; cat "$tmp/again" "$tmp/err"
        echo "  the fix was:"; sed 's/^/    /' "$tmp/fix"; fail=1; return
    fi
    pass=$((pass + 1))
}

for i in 1 2 3 4 5 6; do
    # A saved report of any board is a valid profile: a value no item may
    # set (usbdiv 15, a reserved fclkdiv code) is saved as a comment.
    random_board "$tmp/a.img" 0xffffffff
    "${sb[@]}" --image "$tmp/a.img" -- -o "$tmp/report$i" 2>"$tmp/err" || { echo "FAIL: status-all"; exit 1; }
    echo clkset2.write >>"$tmp/report$i"
    # Every decoded field but a reserved fclkdiv code, saved as a comment.
    asks1=0x0fffffff askv1=$bc1
    (((bc1 >> 25 & 7) >= 5)) && asks1=0x01ffffff
    round "saved report $i" "$tmp/report$i"

    w1='' w2=''
    r32 w1; r32 w2
    printf 'clkset1=%s\nclkset2=%s\nclkset2.write\n' "$w1" "$w2" >"$tmp/whole$i"
    asks1=0x0fffffff askv1=$w1
    round "whole values $i" "$tmp/whole$i"
done
# A profile that asks for a part only: the rest of the board is no concern.
printf 'usb=off\nclkset1.fclkdiv=3\nclkset2.usbdiv=9\n' >"$tmp/part"
asks1=0x0e000000 askv1=$((3 << 25))
for i in 1 2; do round "part $i" "$tmp/part"; done
# The Ethernet line an input on boards that differ from the profile in it
# and in more: the fix still fixes the rest.
for e in on off; do
    data=0x04
    [ $e = on ] && data=0x00
    printf 'ethernet=%s\nusb=off\nirda=on\nclkset1.pll1_ps=3\nclkset2.usbdiv=9\nclkset2.write\n' $e >"$tmp/ether$e"
    asks1=0x00030000 askv1=$((3 << 16))
    round "Ethernet line an input, ethernet=$e" "$tmp/ether$e" 0x00 $data
done

# Random boards differ from the profiles (or ask for a clkset1 the core
# cannot run); a check that never saw one would prove nothing.  Nor would
# one that never met the Ethernet line as an input where the profile asks
# the line to change.
[ $((differed + refused)) = 16 ] ||
    { echo "FAIL: only $differed of 16 boards differed from their profile ($refused refused)"; fail=1; }
[ $undriven -ge 2 ] || { echo "FAIL: only $undriven boards had an Ethernet line that no fix can set"; fail=1; }
echo "$pass passed, $((16 - pass)) failed ($refused refused: Hclk above Fclk)"
exit $fail
