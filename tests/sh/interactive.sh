#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The interactive prompt on a real terminal: a pty made by the driver, the
# program answered at each prompt, never timed.
#   interactive.sh BUILD-DIR MURV [EMULATOR...]
set -u
here=$(cd "$(dirname "$0")/../.." && pwd)
murv=$(realpath "$2")
shift 2
emu=("$@")
command -v python3 >/dev/null || { echo "python3 missing"; exit 1; }
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
fail=0 pass=0

# case NAME MURV-ARGS INPUT EXPECTED-OUTPUT EXIT [REG=VALUE after]
case_() {
    local name=$1 args=$2 input=$3 want=$4 wantrc=$5 reg=${6:-}
    local img=$tmp/$name.img
    printf '%s' "$input" >"$tmp/in"
    local sb=("$here/tools/simboard" --image "$img" --reset --murv "$murv")
    [ ${#emu[@]} -gt 0 ] && sb+=(--emulator "${emu[*]}")
    # shellcheck disable=SC2086
    python3 "$here/tests/pty/drive.py" "$tmp/in" -- "${sb[@]}" -- $args >"$tmp/out"
    local rc=$?
    local ok=1
    if ! diff -u <(printf '%s' "$want") "$tmp/out"; then ok=0; fi
    [ "$rc" = "$wantrc" ] || { echo "exit status $rc, expected $wantrc"; ok=0; }
    if [ -n "$reg" ]; then
        local got
        got=$("$here/tools/simboard" --image "$img" --peek "${reg%%=*}")
        [ "$got" = "${reg#*=}" ] || { echo "${reg%%=*} is $got, expected ${reg#*=}"; ok=0; }
    fi
    if [ $ok = 1 ]; then pass=$((pass + 1)); else echo "FAIL: $name"; fail=$((fail + 1)); fi
}

NL=$'\n'
P=$'\nmurv> '
DRY=$'#\n# write disabled, changes will NOT be actioned.\nwrite=off\n'
WET=$'#\n# WARNING: write enabled, changes will be actioned.\nwrite=on\n'
E38=$'[murv] Function not implemented : xyz\n'

case_ errors-carry-on "-i -" $'usb\nxyz\nirda\n' \
    "${DRY}${P}USB=on${NL}${P}${E38}${E38}${E38}${P}IRDA=off${NL}${P}" 0
case_ comments-and-blanks "-i" $'# note\n\n  usb  \n' \
    "${DRY}${P}${P}${P}USB=on${NL}${P}" 0
# The last line's failure is the run's: no end-of-run commit, the clock
# register keeps its value although writing was enabled.
case_ last-line-fails "-w -i -" $'clkset1.pll1_ps=2\nxyz\n' \
    "${WET}${P}"$'\n# clkset1=0x03959cd7\nclkset1.pll1_ps=2\n'"${P}${E38}${E38}${E38}${P}" 38 clkset1=0x03959cd7
case_ commit-at-end "-w -i -" $'clkset1.pll1_ps=2\n' \
    "${WET}${P}"$'\n# clkset1=0x03959cd7\nclkset1.pll1_ps=2\n'"${P}"$'#\n# new clkset1=0x03969cd7\n#  ....has been actioned.\n# pll1 Fout=119811KHz   Fclk=59905KHz   (processor clock)\n#      Hclk=59905KHz   Pclk=29952KHz\n' 0 clkset1=0x03969cd7
case_ empty-input "-i -" "" "${DRY}${P}" 0

echo "$pass passed, $fail failed"
[ $fail = 0 ]
