# SPDX-License-Identifier: MIT
# shellcheck shell=bash
# The alignment plugin every ARM test runs under (tests/tools/qemu-align.c,
# loaded by the emulator words of cmake/qemu-align.cmake) stops at an
# unaligned access and lets an aligned one through: tests/align_probe does
# one access of each kind at each offset of a table, and a stop must give
# status 87, the access's size, kind and address and the instruction's
# address, and no output of the probe after it.  Run without the plugin the
# same unaligned LDR completes, with the bytes at the address: qemu-arm
# itself forgives what the ARM920T gets wrong, so a plugin that stopped
# loading would fail here, not pass everything.
#
#   bash tests/sh/align_plugin.sh BUILD-DIR MURV [EMULATOR...]
#
# Runs in the ARM builds (an emulator given); exits 77 in the others.  Needs
# binutils (nm).
set -u

build=$1
emu=("${@:3}")
if [ ${#emu[@]} -eq 0 ]; then
    echo "SKIP: not a build run under an emulator"
    exit 77
fi
fail=0
bad() { echo "FAIL: $*"; fail=1; }
probe=$build/tests/align_probe
[ -x "$probe" ] || { echo "FAIL: no $probe (cmake --build $build)"; exit 1; }

# The emulator words without the plugin, and the plugin's path.
bare=() plugin=""
for ((i = 0; i < ${#emu[@]}; i++)); do
    if [ "${emu[i]}" = -plugin ]; then
        plugin=${emu[i + 1]:-}
        i=$((i + 1))
    else
        bare+=("${emu[i]}")
    fi
done
case $plugin in */qemu-align-*.so) ;; *) echo "FAIL: the emulator words [${emu[*]}] load no alignment plugin"; exit 1 ;; esac
[ -f "$plugin" ] || { echo "FAIL: the plugin $plugin is missing (configure the build again)"; exit 1; }
arm926=0
[[ " ${emu[*]} " == *" -cpu arm926 "* ]] && arm926=1

sym() { nm "$probe" | awk -v s="$1" '$3 == s { print $1 }'; }
base=$(sym align_probe_buf)
[ -n "$base" ] || { echo "FAIL: nm finds no align_probe_buf in $probe"; exit 1; }
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

# kind offset size: an access the plugin must stop (size 0: let through,
# with the output given after it).
cases=(
    "ldr 0 0 0x33221100"
    "ldr 1 4"
    "ldr 2 4"
    "ldr 3 4"
    "ldr 4 0 0x77665544"
    "ldrh 2 0 0x3322"
    "ldrh 1 2"
    "ldrh 3 2"
    "str 4 0 0x33221100 0xa1b2c3d4 0xbbaa9988 0xffeeddcc"
    "str 2 4"
    "strh 2 0 0xa1b21100 0x77665544 0xbbaa9988 0xffeeddcc"
    "strh 1 2"
    "ldm 4 0 0x77665544 0xbbaa9988"
    "stm 4 0 0x33221100 0xa1b2c3d4 0x5e4d3c2b 0xffeeddcc"
)
# LDRD and STRD (ARMv5TE, so the glibc build's core only): a pair on a
# word that is no doubleword is a stop.
((arm926)) && cases+=(
    "ldrd 0 0 0x33221100 0x77665544"
    "ldrd 4 8"
    "strd 0 0 0xa1b2c3d4 0x5e4d3c2b 0xbbaa9988 0xffeeddcc"
    "strd 4 8"
)
n=0
for c in "${cases[@]}"; do
    read -r kind off size want <<<"$c"
    "${emu[@]}" "$probe" "$kind" "$off" >"$tmp/out" 2>"$tmp/err"
    rc=$?
    n=$((n + 1))
    if [ "$size" = 0 ]; then
        [ $rc = 0 ] && [ "$(cat "$tmp/out")" = "$want" ] && [ ! -s "$tmp/err" ] ||
            bad "$kind at +$off, aligned: status $rc, [$(cat "$tmp/out")] (want [$want]), [$(head -c 300 "$tmp/err")]"
        continue
    fi
    case $kind in ld*) dir=load ;; *) dir=store ;; esac
    at=$(printf '0x%08x' $((0x$base + off)))
    by=$(printf '0x%08x' $((0x$(sym "align_probe_$kind"))))
    line="qemu-align: unaligned $size-byte $dir at $at by the instruction at $by: "
    [ $rc = 87 ] || bad "$kind at +$off: status $rc, not 87: [$(head -c 300 "$tmp/err")]"
    [[ $(cat "$tmp/err") == "$line"* ]] || bad "$kind at +$off: [$(cat "$tmp/err")], not [$line...]"
    [ ! -s "$tmp/out" ] || bad "$kind at +$off: the probe went on after the stop: [$(cat "$tmp/out")]"
done

# qemu-arm alone reads the bytes at the address, as no ARMv4T or ARMv5 core
# does (the ARM920T would give 0x00332211, the aligned word rotated).
out=$("${bare[@]}" "$probe" ldr 1 2>&1)
rc=$?
[ $rc = 0 ] && [ "$out" = 0x44332211 ] ||
    bad "without the plugin, an LDR at +1: status $rc, [$out], not qemu-arm's 0x44332211 (is the probe's access unaligned?)"

# MURV_ALIGN_TOTALS: each run adds the number of accesses it checked.
MURV_ALIGN_TOTALS=$tmp/totals "${emu[@]}" "$probe" ldr 0 >/dev/null 2>&1
MURV_ALIGN_TOTALS=$tmp/totals "${emu[@]}" "$probe" ldr 1 >/dev/null 2>&1
lines=$(grep -c '^[1-9][0-9]*$' "$tmp/totals" 2>/dev/null)
[ "$lines" = 2 ] || bad "MURV_ALIGN_TOTALS: two runs left [$(cat "$tmp/totals" 2>/dev/null)], not two counts"

[ $fail = 0 ] && echo "PASS: $n accesses through the plugin, the stops with status 87; qemu-arm alone forgives them"
exit $fail
