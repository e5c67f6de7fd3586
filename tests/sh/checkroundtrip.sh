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
RANDOM=31
r32() { printf '0x%04x%04x' $((RANDOM * 2 & 0xffff ^ RANDOM)) $((RANDOM * 2 & 0xffff ^ RANDOM)); }

# random_board IMG [usbdiv-mask]: every switch, DMA bit, Ethernet line and
# clock bit at random.
random_board() {
    local c2 porth=$((RANDOM & 1 ? 0x04 : 0x00))
    c2=$(($(r32) & ${2:-0xffffffff}))
    "${sb[@]}" --image "$1" --reset --poke pwrcnt="$(r32)" --poke clkset1="$(r32)" \
        --poke clkset2="$(printf '0x%08x' "$c2")" --poke8 0x80840040="$porth" || exit 1
}

pages() { "${sb[@]}" --image "$1" --dump 0x80840000 --dump 0x80930000; }

# round NAME PROFILE: one round trip on a random board
round() {
    local name=$1 prof=$2 img=$tmp/b.img rc
    random_board "$img"
    pages "$img" >"$tmp/before"
    "${sb[@]}" --image "$img" -- -c -i "$prof" >"$tmp/fix" 2>"$tmp/err"
    rc=$?
    pages "$img" >"$tmp/after"
    if ! cmp -s "$tmp/before" "$tmp/after"; then
        echo "FAIL: $name: the check changed the board"; fail=1; return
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
    "${sb[@]}" --image "$img" -- -c -i "$prof" >"$tmp/again" 2>"$tmp/err"
    rc=$?
    if [ $rc != 0 ] || [ "$(cat "$tmp/again")" != "# the board matches" ]; then
        echo "FAIL: $name: after the fix the check exited $rc:"; cat "$tmp/again" "$tmp/err"
        echo "  the fix was:"; sed 's/^/    /' "$tmp/fix"; fail=1; return
    fi
    pass=$((pass + 1))
}

for i in 1 2 3 4 5 6; do
    # A saved report is a valid profile when no command would refuse one
    # of its lines: usbdiv 15 is shown but not accepted, so board A keeps
    # usbdiv below 15.
    random_board "$tmp/a.img" 0xefffffff
    "${sb[@]}" --image "$tmp/a.img" -- -o "$tmp/report$i" 2>"$tmp/err" || { echo "FAIL: status-all"; exit 1; }
    echo clkset2.write >>"$tmp/report$i"
    round "saved report $i" "$tmp/report$i"

    printf 'clkset1=%s\nclkset2=%s\nclkset2.write\n' "$(r32)" "$(r32)" >"$tmp/whole$i"
    round "whole values $i" "$tmp/whole$i"
done
# A profile that asks for a part only: the rest of the board is no concern.
printf 'usb=off\nclkset1.fclkdiv=3\nclkset2.usbdiv=9\n' >"$tmp/part"
for i in 1 2; do round "part $i" "$tmp/part"; done

# Random boards differ from the profiles; a check that never saw one would
# prove nothing.
[ $differed = 14 ] || { echo "FAIL: only $differed of 14 boards differed from their profile"; fail=1; }
echo "$pass passed, $((14 - pass)) failed"
exit $fail
