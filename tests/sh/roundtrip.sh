#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# A saved report replays: status-all's report of one board, run as a
# script with writing enabled on a fresh board, fails nowhere and leaves
# the switches and clkset1 as the first board had them.
#
# Then the same from random board states, saved as the boot script's save
# does it (status-all and a clkset2.write line) and replayed onto another
# random board: the replay exits 0, a check of that board against the
# report exits 0, and every field the report sets holds the first board's
# value while every other bit (a field shown only as a comment, the bits no
# field decodes, the DMA clocks) is as the second board held it.  A round
# whose clkset1 would then run Hclk above Fclk, which the core cannot run,
# is refused at the store instead: the replay and the check exit 22 with
# the error line and hint, clkset1 stays as board B held it, and the rest
# is replayed.  The states come from a fixed seed, so a failure repeats.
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
[ $fail = 0 ] && pass=1 || pass=0

# r32 VAR: a random 32-bit value into VAR.  Set in this shell, never
# printed into a command substitution: a subshell reseeds RANDOM, and the
# rounds would no longer repeat.
RANDOM=37
r32() { printf -v "$1" '0x%04x%04x' $((RANDOM * 2 & 0xffff ^ RANDOM)) $((RANDOM * 2 & 0xffff ^ RANDOM)); }
hex() { printf '0x%08x' $(($1 & 0xffffffff)); }

# The random state of one board, with some rounds forced onto the edges a
# real board reaches: sets pw, c1, c2, ph (port H data) and dd (direction).
randomstate() {
    pw='' c1='' c2=''
    r32 pw; r32 c1; r32 c2
    ph=$((RANDOM & 0xff)) dd=$((RANDOM & 0xff))
    case $1 in
    fclk5) c1=$(hex "c1 & ~0x0e000000 | 5 << 25") ;;   # reserved fclkdiv codes
    fclk6) c1=$(hex "c1 & ~0x0e000000 | 6 << 25") ;;
    fclk7) c1=$(hex "c1 & ~0x0e000000 | 7 << 25") ;;
    byp1) c1=$(hex "c1 & ~(1 << 23)") ;;               # PLL1 bypassed
    byp2) c2=$(hex "c2 & ~(1 << 19)") ;;               # PLL2 bypassed
    pll2off) c2=$(hex "c2 & ~(1 << 18) | 1 << 19") ;;   # PLL2 stopped
    usb15) c2=$(hex "c2 | 0xf0000000") ;;              # usbdiv 15
    edges) c1=$(hex "c1 & ~0x0e800000 | 7 << 25") c2=$(hex "c2 & ~(1 << 19) | 0xf0000000") ;;
    esac
}

n=1 refused=0
kinds=(fclk5 fclk6 fclk7 byp1 byp2 pll2off usb15 edges random random random random random random)
for kind in "${kinds[@]}"; do
    name="round $((n++)) ($kind)"
    # Board A, saved; its Ethernet line may be an input (it is still read).
    randomstate "$kind"
    apw=$pw ac1=$c1 ac2=$c2 aph=$ph
    "${sb[@]}" --image "$tmp/a.img" --reset --poke pwrcnt="$pw" --poke clkset1="$c1" --poke clkset2="$c2" \
        --poke8 0x80840040="$ph" --poke8 0x80840044="$dd" || exit 1
    rm -f "$tmp/saved"   # -o appends
    "${sb[@]}" --image "$tmp/a.img" -- -o "$tmp/saved" 2>"$tmp/err" || { echo "FAIL: $name: status-all failed"; exit 1; }
    echo clkset2.write >>"$tmp/saved"
    if grep -vE '^$|^#|^[A-Za-z0-9_]+(\.[a-z0-9_]+)?(=[A-Za-z0-9]+)?$' "$tmp/saved"; then
        echo "FAIL: $name: report lines above are neither comments nor command items"; fail=1; continue
    fi
    # Board B: another random state, on the edges in the later rounds; its
    # Ethernet line an output, which a restore needs.
    randomstate "${kinds[(n + 6) % ${#kinds[@]}]}"
    dd=$((dd | 0x04))
    "${sb[@]}" --image "$tmp/b.img" --reset --poke pwrcnt="$pw" --poke clkset1="$c1" --poke clkset2="$c2" \
        --poke8 0x80840040="$ph" --poke8 0x80840044="$dd" || exit 1
    # What B must hold: A's value in every field the report sets, its own
    # elsewhere.  Comments set nothing: a reserved fclkdiv code and usbdiv
    # 15 of board A.  A clkset1 the core cannot run is not stored.
    m1=0x0fffffff m2=0xf00fffff
    (((ac1 >> 25 & 7) >= 5)) && m1=$((m1 & ~0x0e000000))
    (((ac2 >> 28 & 15) == 15)) && m2=$((m2 & ~0xf0000000))
    c1want=$(hex "ac1 & m1 | c1 & ~m1") wantrc=0 wanterr='' wantcheck='# the board matches'
    if ! c1clocks "$c1want"; then
        wantrc=22 wanterr=$(c1refusal "$c1want") wantcheck='' c1want=$c1 refused=$((refused + 1))
    fi
    want=("$(hex "apw & 0xb0000000 | pw & ~0xb0000000")" "$c1want"
        "$(hex "ac2 & m2 | c2 & ~m2")" "$(printf '0x%02x' $((aph & 4 | ph & ~4)))" "$(printf '0x%02x' "$dd")")
    "${sb[@]}" --image "$tmp/b.img" -- -w -i "$tmp/saved" >/dev/null 2>"$tmp/err"
    rc=$?
    if [ $rc != $wantrc ] || [ "$(cat "$tmp/err")" != "$wanterr" ]; then
        echo "FAIL: $name: the replay exited $rc, not $wantrc:"; sed 's/^/    /' "$tmp/err"; fail=1; continue
    fi
    "${sb[@]}" --image "$tmp/b.img" -- -c -i "$tmp/saved" >"$tmp/check" 2>"$tmp/err"
    rc=$?
    if [ $rc != $wantrc ] || [ "$(cat "$tmp/check")" != "$wantcheck" ] || [ "$(cat "$tmp/err")" != "$wanterr" ]; then
        echo "FAIL: $name: the check after the replay exited $rc, not $wantrc:"; sed 's/^/    /' "$tmp/check" "$tmp/err"
        fail=1; continue
    fi
    mapfile -t got < <("${sb[@]}" --image "$tmp/b.img" --peek pwrcnt --peek clkset1 --peek clkset2 \
        --peek8 0x80840040 --peek8 0x80840044)
    if [ "${got[*]}" != "${want[*]}" ]; then
        echo "FAIL: $name: board B holds ${got[*]} (pwrcnt clkset1 clkset2 port H data, direction),"
        echo "  not ${want[*]}; board A was $apw $ac1 $ac2 $(printf '0x%02x' "$aph")"; fail=1; continue
    fi
    pass=$((pass + 1))
done
echo "$pass passed, $((1 + ${#kinds[@]} - pass)) failed ($refused of the random rounds refused: Hclk above Fclk)"
exit $fail
