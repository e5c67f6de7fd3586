#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The boot script packaging/init/murv.init under BusyBox sh and dash, each
# murv it runs on the simulated board: start with no profile, a good one, a
# bad one, one that leaves clkset2 unwritten, and murv.skip on the kernel
# command line; status and check; save, and a save cut off before its
# rename (a power cut), which leaves the old profile whole, and a save
# that syncs once more after its rename.
#   initscript.sh BUILD-DIR MURV [EMULATOR...]
set -u
# shellcheck source-path=SCRIPTDIR source=../tools/boardtest.sh
. "$(dirname "$0")/../tools/boardtest.sh" "$@"
board_image "$tmp/board.img"
init=$here/packaging/init/murv.init
fail=0
pass=0
bad() { echo "FAIL: $*"; fail=$((fail + 1)); }

# The murv the script runs: this build's, on the board image.
printf '#!/bin/bash\nexec' >"$tmp/murv"
printf ' %q' "${sb[@]}" >>"$tmp/murv"
printf ' -- "$@"\n' >>"$tmp/murv"
chmod +x "$tmp/murv"
conf=$tmp/etc/murv.conf
mkdir -p "$tmp/etc"
echo 'console=ttyAM0,57600 root=/dev/mtdblock1' >"$tmp/cmdline"

# fresh [--poke REG=VALUE...]: the board at its reset values, and those
fresh() { "${sb[@]}" --reset "$@" || exit 1; }
regs() { "${sb[@]}" --peek pwrcnt --peek clkset1 --peek clkset2 --peek8 0x80840040 | tr '\n' ' '; }

# t NAME SHELL ACTION STDOUT STATUS [REGISTERS]: the script's standard
# output and status, and the registers afterwards when given
t() {
    local name=$1 shell=$2 action=$3 want_out=$4 want_rc=$5 want_regs=${6:-} rc out
    local -a sh
    read -r -a sh <<<"$shell"
    out=$(MURV=$tmp/murv MURV_CONF=$conf MURV_CMDLINE=$tmp/cmdline "${sh[@]}" "$init" "$action" 2>"$tmp/err")
    rc=$?
    local ok=1
    [ "$out" = "$want_out" ] || { bad "$name ($shell): stdout [$out], expected [$want_out]"; ok=0; }
    [ "$rc" = "$want_rc" ] || { bad "$name ($shell): status $rc, expected $want_rc"; ok=0; }
    if [ -n "$want_regs" ] && [ "$(regs)" != "$want_regs" ]; then
        bad "$name ($shell): registers [$(regs)], expected [$want_regs]"; ok=0
    fi
    ((ok)) || sed 's/^/    stderr: /' "$tmp/err"
    ((ok)) && pass=$((pass + 1))
}

FRESH='0x1f0f0000 0x03959cd7 0x300c6273 0x04 '
PROFILE=$'# usb off, a slower CPU, a slower USB clock\nusb=off\nclkset1.pll1_ps=2\nclkset2.usbdiv=7\nclkset2.write\n'
DIFF=$'# usb: the board holds on\nusb=off\n# clkset1.pll1_ps: the board holds 1\nclkset1.pll1_ps=2\n'
DIFF+=$'# clkset1 gives pll1 Fout=119811KHz Fclk=59905KHz Hclk=59905KHz Pclk=29952KHz\n'
DIFF+=$'#   (the board: pll1 Fout=239622KHz Fclk=119811KHz Hclk=119811KHz Pclk=59905KHz)\n'
DIFF+=$'# clkset2.usbdiv: the board holds 3\nclkset2.usbdiv=7\n'
DIFF+=$'# clkset2 gives pll2 Fout=191698KHz USBclk=23962KHz\n'
DIFF+=$'#   (the board: pll2 Fout=191698KHz USBclk=47924KHz)\nclkset2.write\n# 3 of 3 settings differ'
RESTORED='0x0f0f0000 0x03969cd7 0x700c6273 0x04 '
shells=("busybox sh" dash)
for s in "${shells[@]}"; do
    command -v "${s%% *}" >/dev/null || { bad "no ${s%% *} (Debian: ${s%% *})"; continue; }
    rm -f "$conf"
    fresh
    t "start, no profile" "$s" start "murv: no profile $conf: nothing restored" 0 "$FRESH"
    t "status, no profile" "$s" status "murv: no profile $conf" 3
    t "check, no profile" "$s" check "murv: no profile $conf" 0

    printf '%s' "$PROFILE" >"$conf"
    t "status before start" "$s" status "$DIFF" 3 "$FRESH"
    t "check before start" "$s" check "$DIFF" 200 "$FRESH"
    t "start, good profile" "$s" start "murv: $conf restored, the board matches it" 0 "$RESTORED"
    t "status after start" "$s" status "# the board matches" 0 "$RESTORED"
    t "check after start" "$s" check "# the board matches" 0
    t "restart" "$s" restart "murv: $conf restored, the board matches it" 0 "$RESTORED"
    t "force-reload" "$s" force-reload "murv: $conf restored, the board matches it" 0 "$RESTORED"
    t "stop" "$s" stop "" 0 "$RESTORED"
    t "no action" "$s" "" "" 2

    # murv.skip, alone or with a value, keeps the board as it is.
    for word in murv.skip murv.skip=1; do
        fresh
        echo "console=ttyAM0,57600 $word root=/dev/mtdblock1" >"$tmp/cmdline"
        t "$word" "$s" start "murv: murv.skip on the kernel command line: $conf not restored" 0 "$FRESH"
    done
    echo 'console=ttyAM0,57600 root=/dev/mtdblock1 notmurv.skip' >"$tmp/cmdline"
    t "not murv.skip" "$s" start "murv: $conf restored, the board matches it" 0 "$RESTORED"

    # A bad profile: what ran before the failing line stays (the switch is
    # written at once), nothing after it, no commit; never a match.
    fresh
    printf 'usb=off\nxyz\nclkset1.pll1_ps=2\n' >"$conf"
    t "start, bad profile" "$s" start "murv: restoring $conf failed (status 38)" 1 '0x0f0f0000 0x03959cd7 0x300c6273 0x04 '
    rm -f "$conf"
    mkdir "$conf"
    fresh
    t "start, profile a directory" "$s" start "murv: restoring $conf failed (status 21)" 1 "$FRESH"
    rmdir "$conf"
    # clkset2 edits without clkset2.write are not written: the check says so.
    printf 'usb=on\nclkset2.usbdiv=7\n' >"$conf"
    t "start, clkset2 unwritten" "$s" start "murv: $conf restored, but 1 of 2 settings differ" 1 "$FRESH"

    # save: the board's status and clkset2.write; a fresh board restored
    # from it is the saved one.
    SAVED='0xa0f30000 0x03969cd7 0x500c6274 0x00 '
    fresh --poke pwrcnt=0xa0f30000 --poke clkset1=0x03969cd7 --poke clkset2=0x500c6274 --poke8 0x80840040=0x00
    echo 'usb=on' >"$conf"
    t "save" "$s" save "murv: the board saved to $conf" 0 "$SAVED"
    [ "$(tail -n 1 "$conf")" = clkset2.write ] || bad "save ($s): the profile does not end in clkset2.write"
    left=$(find "$tmp/etc" -mindepth 1 ! -name murv.conf)
    [ -z "$left" ] || bad "save ($s): left $left"
    fresh
    # The DMA clock bits are shown, never set: the fresh board's stay.
    t "start after save" "$s" start "murv: $conf restored, the board matches it" 0 '0xaf0f0000 0x03969cd7 0x500c6274 0x00 '

    # The rename itself reaches the disk before save says the board is
    # saved: a sync runs once the profile holds the new text.
    echo 'usb=on' >"$conf"
    mkdir -p "$tmp/logsync"
    printf '#!/bin/sh\ntail -n 1 "%s" >>"%s"\n' "$conf" "$tmp/synced" >"$tmp/logsync/sync"
    chmod +x "$tmp/logsync/sync"
    : >"$tmp/synced"
    PATH=$tmp/logsync:$PATH t "save syncs the rename" "$s" save "murv: the board saved to $conf" 0
    [ "$(tail -n 1 "$tmp/synced")" = clkset2.write ] ||
        bad "save syncs the rename ($s): no sync after the rename (the profile's last line at each sync: $(tr '\n' ' ' <"$tmp/synced"))"

    # A power cut before the rename: the sync before it never returns.
    echo 'usb=on' >"$conf"
    mkdir -p "$tmp/cut"
    printf '#!/bin/sh\nkill -9 $PPID\n' >"$tmp/cut/sync"
    chmod +x "$tmp/cut/sync"
    PATH=$tmp/cut:$PATH t "save cut off" "$s" save "" 137
    [ "$(cat "$conf")" = usb=on ] || bad "save cut off ($s): the profile holds [$(cat "$conf")]"
    # ... which the new profile had reached, whole, under another name.
    cut=$(find "$tmp/etc" -name 'murv.conf.new.*')
    [ -n "$cut" ] && [ "$(tail -n 1 "$cut")" = clkset2.write ] || bad "save cut off ($s): no whole new profile beside it"
    rm -f "$cut"
done

echo "$pass passed, $fail failed"
[ $fail = 0 ]
