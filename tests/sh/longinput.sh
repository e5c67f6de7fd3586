#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Long scripts on the simulated board: 100,000 lines, 10 MB of mixed lines
# read to the end (long physical lines, continuations, quoting, CRLF), and
# 10 MB of random bytes.  No crash, the exit status the script's first
# failing line gives (0 when none fails), nothing written in a dry run, and
# memory that does not grow with the script: the peak RSS of each long run
# stays within 512 KiB of a 10-line script's.
#   longinput.sh BUILD-DIR MURV
#
# Applies to a host-native murv only (exit 77 otherwise), and needs GNU time
# and a private mount namespace (tools/simboard).
set -u
here=$(cd "$(dirname "$0")/../.." && pwd)
murv=$(realpath "$2")
[ -f "$murv" ] || { echo "FAIL: no murv at $2"; exit 1; }
sb=("$here/tools/simboard" --murv "$murv")
skip() { echo "SKIP: $*"; exit 77; }

# ELF class and machine of a file, as hex bytes.
elfid() { [ "$(head -c4 "$1" | od -An -c | tr -d ' ')" = 177ELF ] && od -An -tx1 -j4 -N1 "$1" && od -An -tx1 -j18 -N2 "$1"; }
id=$(elfid "$murv") || skip "$murv is not an ELF file"
[ "$id" = "$(elfid "$BASH")" ] || skip "$murv is not a host-native binary"
[ -x /usr/bin/time ] || skip "GNU time (/usr/bin/time) is not installed"
[ -x "${sb[0]}" ] || skip "no tools/simboard"

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
img=$tmp/board.img
"${sb[@]}" --image "$img" --reset || { echo "FAIL: cannot make a board image"; exit 1; }
"${sb[@]}" --image "$img" -- chipid >/dev/null 2>"$tmp/probe"
[ $? = 125 ] && skip "$(tail -n1 "$tmp/probe")"
regs() { "${sb[@]}" --image "$img" --peek pwrcnt --peek clkset1 --peek clkset2 --peek porth; }
regs0=$(regs)
fail=0
bad() { echo "FAIL: $*"; fail=$((fail + 1)); }

# run NAME SCRIPT: runs murv -i SCRIPT; sets status and rss (KiB).
run() {
    "${sb[@]}" --image "$img" --emulator "/usr/bin/time -f %M -o $tmp/rss.$1" -- -i "$2" \
        >"$tmp/out.$1" 2>"$tmp/err.$1"
    status=$?
    rss=$(tail -n1 "$tmp/rss.$1")
    echo "$1: $(wc -c <"$2") bytes, exit status $status, peak RSS $rss KiB"
    [ $status -lt 128 ] || bad "$1: killed by signal $((status - 128))"
    grep -aq -m1 'runtime error\|Sanitizer' "$tmp/err.$1" && bad "$1: sanitizer report"
    [ "$(regs)" = "$regs0" ] || bad "$1: a dry run changed the registers"
}

# The scripts change switches and edit clkset2 in a dry run: the two notes
# are all the standard error of a run without a failing line.
notes='# dry run: the changes shown were not written; -w writes them
# clkset2 not written: it holds 0x300c6273, the edits make 0x700c6273; clkset2.write writes it'

# expect_ok NAME: exit 0, no error line, the notes.
expect_ok() {
    [ $status = 0 ] || bad "$1: exit status $status, expected 0"
    [ "$(cat "$tmp/err.$1")" = "$notes" ] || bad "$1: error lines: $(head -c 300 "$tmp/err.$1")"
}

# count NAME PATTERN N: the report holds N lines matching PATTERN.
count() {
    local got
    got=$(grep -ac -x -- "$2" "$tmp/out.$1")
    [ "$got" = "$3" ] || bad "$1: $got report lines [$2], expected $3"
}

# A block of ten physical lines, every one of them running.
block() {
    printf '%s\n' usb 'ethernet=off irda=on' "'clkset1.pll1_ps= 2' \"uart=off\"" \
        '(clkset2.usbdiv=7) dma' '# a comment' '' "chipid \\" '  clkset1.hclkdiv=3' 'write=off'
    printf 'usb=on\r\n'
}

block >"$tmp/small"
run small "$tmp/small"
expect_ok small
small_rss=$rss

# 100,000 lines.
for _ in $(seq 10000); do block; done >"$tmp/lines"
run lines "$tmp/lines"
expect_ok lines
count lines 'USB=on' 20000
count lines 'clkset1.hclkdiv=3' 10000

# 10 MB read to the end: the block, a physical line of 2000 characters
# (500 items, near the 2047 a command line holds), and a line joined from
# 100 continued ones.
long=$(printf 'usb %.0s' $(seq 500))
joined=$(printf 'irda \\\n%.0s' $(seq 100))
{
    n=0
    while [ $n -lt 3500 ]; do
        block
        printf '%s\n%s\nuart\n' "$long" "$joined"
        n=$((n + 1))
    done
} >"$tmp/mixed"
run mixed "$tmp/mixed"
expect_ok mixed
count mixed 'USB=on' $((3500 * (2 + 500)))
count mixed 'IRDA=off' $((3500 * 100))

# 10 MB of random bytes: the first line that runs fails (or is too long),
# and its code is the exit status, as the script reader's error line (the
# last) names it.
head -c $((10 * 1024 * 1024)) /dev/urandom >"$tmp/random"
run random "$tmp/random"
if [ $status != 0 ]; then
    case $status in
        5) text='Input/output error' ;;
        6) text='No such device or address' ;;
        7) text='Argument list too long' ;;
        22) text='Invalid argument' ;;
        38) text='Function not implemented' ;;
        *) text= ;;
    esac
    [ -n "$text" ] || bad "random: exit status $status is no code a command item gives"
    # The failing line's last error line, then the hint that names the line.
    last=$(tail -n2 "$tmp/err.random" | head -n1 | head -c $((${#text} + 10)))
    [ "$last" = "[murv] $text : " ] || bad "random: last error line does not name $status: $last"
    where=$(tail -n1 "$tmp/err.random")
    [[ $where =~ ^\[murv\]\ in\ .*/random,\ line\ [1-9][0-9]*$ ]] ||
        bad "random: the last line does not name the failing line: $where"
fi

# Constant memory: nothing grows with the script.
for r in lines mixed random; do
    got=$(tail -n1 "$tmp/rss.$r")
    [ "$got" -le $((small_rss + 512)) ] || bad "$r: peak RSS $got KiB, 10-line script $small_rss KiB"
done

[ $fail = 0 ] && echo "long input: ok"
exit $((fail > 0))
