#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The bash completion for murv: sourced in a clean bash, its function is
# called the way readline calls it (COMP_WORDS split at COMP_WORDBREAKS,
# so "usb=o" is three words) and COMPREPLY is checked.
#
#   bash tests/sh/completion.sh <build-dir> <murv-path>
set -u

script=$(cd "$(dirname "$0")/../.." && pwd)/completion/murv
[ -r "$script" ] || { echo "FAIL: no completion script at $script"; exit 1; }

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
touch "$tmp/rep1.txt" "$tmp/rep2.txt" "$tmp/other.txt"

# Each case: expected replies (sorted, blank separated) | the line up to
# the cursor | the words readline makes of it.
bash --norc --noprofile -s "$script" "$tmp" <<'EOF'
fail=0
out=$(source "$1" 2>&1) || { echo "FAIL: sourcing: $out"; exit 1; }
[ -z "$out" ] || { echo "FAIL: sourcing printed: $out"; fail=1; }
source "$1"
t=$2

got=$(complete -p murv)
[ "$got" = "complete -F _murv murv" ] || { echo "FAIL: complete -p murv: $got"; fail=1; }

check() { # <expected> <line> <word>...
  local want=$1
  COMP_LINE=$2 COMP_POINT=${#2}
  shift 2
  COMP_WORDS=("$@") COMP_CWORD=$(($# - 1))
  COMPREPLY=()
  _murv murv "${COMP_WORDS[COMP_CWORD]}" "${COMP_WORDS[COMP_CWORD-1]}" 2>/dev/null
  local got
  got=$(printf '%s\n' "${COMPREPLY[@]}" | sort | tr '\n' ' ' | sed 's/ $//')
  if [ "$got" != "$want" ]; then
    echo "FAIL: [$COMP_LINE]: expected [$want], got [$got]"
    fail=1
  fi
}

check "clkset1 clkset2"  "murv cl"  murv cl
check "chipid clkset1 clkset2 dma ethernet irda uart usb write"  "murv -w "  murv -w ""
check "clkset1.pll1_ps clkset1.pll1_x1fdb1 clkset1.pll1_x2fdb2 clkset1.pll1_x2ipd" \
      "murv clkset1.pll1_"  murv clkset1.pll1_
check "clkset2.nbyp2 clkset2.pll2_en clkset2.pll2_ps clkset2.pll2_x1fdb1 clkset2.pll2_x2fdb2 clkset2.pll2_x2ipd clkset2.usbdiv clkset2.write" \
      "murv clkset2."  murv clkset2.
check "off on"  "murv usb="  murv usb =
check "off on"  "murv -w usb=o"  murv -w usb = o
check "off"  "murv ether=of"  murv ether = of
check ""  "murv clkset1.pll1_ps="  murv clkset1.pll1_ps =
check "--help --version -c -d -h -i -input -o -output -v -w"  "murv -"  murv -
check "-c"  "murv -c"  murv -c
check "-i -input"  "murv -c -i"  murv -c -i
check "--help --version"  "murv --"  murv --
check "--version"  "murv -w --v"  murv -w --v
check "-i -input"  "murv -d -i"  murv -d -i
# Command words, fields and values ignore case, as murv does; options not.
check "clkset2.nbyp2 clkset2.pll2_en clkset2.pll2_ps clkset2.pll2_x1fdb1 clkset2.pll2_x2fdb2 clkset2.pll2_x2ipd clkset2.usbdiv clkset2.write" \
      "murv CLKSET2."  murv CLKSET2.
check "clkset1.pclkdiv clkset1.pll1_ps clkset1.pll1_x1fdb1 clkset1.pll1_x2fdb2 clkset1.pll1_x2ipd" \
      "murv ClkSet1.P"  murv ClkSet1.P
check "clkset1 clkset2"  "murv CL"  murv CL
check "ethernet"  "murv -w ETH"  murv -w ETH
check "off on"  "murv USB=O"  murv USB = O
check "on"  "murv Ether=ON"  murv Ether = ON
check ""  "murv -W"  murv -W
# Options end at the first command item.
check ""  "murv usb -"  murv usb -
# File names after -o and -i, also when the name itself looks like an option.
check "$t/rep1.txt $t/rep2.txt"  "murv -o $t/rep"  murv -o "$t/rep"
check "$t/other.txt"  "murv -w -input $t/o"  murv -w -input "$t/o"

[ $fail = 0 ] && echo "completion: ok"
exit $fail
EOF
