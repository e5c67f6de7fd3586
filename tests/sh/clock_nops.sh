# SPDX-License-Identifier: MIT
# The board binary's clock stores: a store to ClkSet1 or ClkSet2 switches
# the PLL and the bus clocks under the running core, and the next eight
# instructions must be no-operations that touch no bus.  The compiler could
# move a load between them, and nothing at run time would show it; so the
# machine code is read.  Each of the four clock writers that murv links,
# the store with its read-back and the compare-and-store of either
# register, must reach (in its own body or a function it calls or jumps
# to) a word store followed by eight nops.  (The library's plain
# syscon_set_clkset1/2 are the store with its read-back, the value read
# back dropped; murv does not link them.)
#
#   bash tests/sh/clock_nops.sh <build-dir> <murv-path>
#
# Applies to an ARM murv only (the static ARMv4T board binary, the armel
# build); exits 77 for any other, or without arm-linux-gnueabi-objdump
# (binutils-arm-linux-gnueabi).
# shellcheck shell=bash
set -u

murv=$2
fail=0
bad() { echo "FAIL: $*"; fail=1; }

if ! readelf -hW "$murv" 2>/dev/null | grep -q '^ *Machine: *ARM$'; then
  echo "SKIP: murv is not an ARM binary"
  exit 77
fi
objdump=arm-linux-gnueabi-objdump
if ! command -v "$objdump" >/dev/null; then
  echo "SKIP: no $objdump (binutils-arm-linux-gnueabi)"
  exit 77
fi

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
"$objdump" -d --no-show-raw-insn "$murv" >"$tmp/dis" || { echo "FAIL: $objdump -d failed"; exit 1; }

# The body of function $1: its lines up to the blank line that ends it.
body() { awk -v f="<$1>:" '$2 == f { on = 1; next } on && /^$/ { exit } on' "$tmp/dis"; }

# The functions that the body on standard input calls or jumps to, by name
# (a branch to a place inside a function has "+" in its target).
callees() {
  awk -F'\t' '$2 ~ /^bl?(eq|ne|cs|cc|mi|pl|vs|vc|hi|ls|ge|lt|gt|le|al)?$/ {
      if (match($3, /<[^>+]*>$/)) print substr($3, RSTART + 1, RLENGTH - 2)
    }' | sort -u
}

# How many word stores in the body on standard input have eight nops
# right after them.
guarded() {
  awk -F'\t' '{ m = $2; sub(/[ \t]+$/, "", m) }
    run >= 0 && m == "nop" { if (++run == 8) n++; next }
    { run = -1 }
    m == "str" { run = 0 }
    END { print n + 0 }'
}

for f in syscon_store_clkset1 syscon_store_clkset2 syscon_cmpset_clkset1 syscon_cmpset_clkset2; do
  own=$(body "$f")
  if [ -z "$own" ]; then
    bad "$f is not in murv's disassembly"
    continue
  fi
  names=$f
  n=$(guarded <<<"$own")
  for c in $(callees <<<"$own"); do
    [ "$c" = "$f" ] && continue
    names+=" $c"
    n=$((n + $(body "$c" | guarded)))
  done
  if [ "$n" -ge 1 ]; then
    echo "ok: $f: a clock store and eight nops (in $names)"
  else
    bad "$f: no store followed by eight nops in $names"
  fi
done

[ $fail = 0 ] && echo "PASS: every clock store of murv is followed by eight nops"
exit $fail
