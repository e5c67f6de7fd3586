#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# A saved report replays: status-all's report of one board, run as a
# script with writing enabled on a fresh board, fails nowhere and leaves
# the switches and clkset1 as the first board had them.
#   roundtrip.sh BUILD-DIR MURV [EMULATOR...]
set -u
# shellcheck source-path=SCRIPTDIR source=../tools/boardtest.sh
. "$(dirname "$0")/../tools/boardtest.sh" "$@"
fail=0

# Board A: every switch away from its reset state, a slower CPU clock.
"${sb[@]}" --image "$tmp/a.img" --reset --poke pwrcnt=0xa0f30000 --poke clkset1=0x03969cd7 \
    --poke8 0x80840040=0x00 || exit 1
"${sb[@]}" --image "$tmp/a.img" -- -o "$tmp/report" 2>"$tmp/err" || { echo "status-all failed"; fail=1; }
[ -s "$tmp/err" ] && { echo "status-all wrote errors:"; cat "$tmp/err"; fail=1; }

# The report is a script: empty lines, comments and command items only.
if grep -vE '^$|^#|^[A-Za-z0-9_]+(\.[a-z0-9_]+)?(=[A-Za-z0-9]+)?$' "$tmp/report"; then
    echo "report lines above are neither comments nor command items"; fail=1
fi

# Board B: fresh; replay with writing enabled.
"${sb[@]}" --image "$tmp/b.img" --reset || exit 1
"${sb[@]}" --image "$tmp/b.img" -- -w -i "$tmp/report" >"$tmp/replay" 2>"$tmp/err2"
rc=$?
[ $rc = 0 ] || { echo "replay exited $rc"; cat "$tmp/err2"; fail=1; }
[ -s "$tmp/err2" ] && { echo "replay wrote errors:"; cat "$tmp/err2"; fail=1; }

for r in pwrcnt clkset1 porth; do
    a=$("${sb[@]}" --image "$tmp/a.img" --peek $r)
    b=$("${sb[@]}" --image "$tmp/b.img" --peek $r)
    # DMA clock bits are shown, never set: compare the switch bits only.
    if [ $r = pwrcnt ]; then a=$((a & 0xB0000000)); b=$((b & 0xB0000000)); fi
    [ "$a" = "$b" ] || { echo "$r: board A $a, replayed board B $b"; fail=1; }
done
[ $fail = 0 ] && echo "1 passed, 0 failed" || echo "0 passed, 1 failed"
exit $fail
