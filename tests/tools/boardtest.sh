# SPDX-License-Identifier: MIT
# shellcheck shell=bash
# Set-up shared by the shell tests that run murv on the simulated board.
# Sourced with the test's own arguments:
#
#   . "$(dirname "$0")/../tools/boardtest.sh" "$@"    # BUILD-DIR MURV [EMULATOR...]
#
# Sets here (the repository root), murv (its absolute path), emu (the
# emulator words), tmp (a scratch directory, removed at exit) and sb, the
# tools/simboard command that runs this murv under that emulator.
# shellcheck disable=SC2034 # the variables are the sourcing test's
here=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
murv=$(realpath "$2")
emu=("${@:3}")
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
sb=("$here/tools/simboard" --murv "$murv")
[ ${#emu[@]} -gt 0 ] && sb+=(--emulator "${emu[*]}")

# board_image IMG: sb works on IMG from now on, made afresh.  Where no
# private mount namespace can be had (simboard's own failure, 125), the
# test is skipped.
board_image() {
    sb+=(--image "$1")
    "${sb[@]}" --reset || { echo "FAIL: cannot make a board image"; exit 1; }
    "${sb[@]}" -- chipid >/dev/null 2>"$tmp/probe"
    [ $? = 125 ] && { echo "SKIP: $(tail -n1 "$tmp/probe")"; exit 77; }
}

# c1clocks VALUE: the clocks clkset1 VALUE runs, in kHz, into c1fclk and
# c1hclk, from the register's fields alone: PLL1's output (the 14746 kHz
# oscillator when nbyp1 bypasses it), Fclk = Fout / 2^fclkdiv (Fout for the
# reserved codes 5..7), Hclk = Fout / hdiv[hclkdiv].  True when the core
# can run them: Fclk at least Hclk.
c1clocks() {
    local v=$(($1)) fout fd hdiv=(1 2 4 5 6 8 16 32)
    fout=14746
    ((v >> 23 & 1)) &&
        fout=$((14746 * ((v >> 11 & 31) + 1) * ((v >> 5 & 63) + 1) / (((v & 31) + 1) << (v >> 16 & 3))))
    fd=$((v >> 25 & 7))
    ((fd > 4)) && fd=0
    c1fclk=$((fout >> fd)) c1hclk=$((fout / hdiv[v >> 20 & 7]))
    ((c1hclk <= c1fclk))
}
# c1refusal VALUE: the error line and hint of a store of a clkset1 VALUE
# that would run Hclk above Fclk (c1clocks sets the clocks first).
c1refusal() {
    printf '[murv] Invalid argument : clkset1\n[murv] clkset1=0x%08x would run Hclk %sKHz above Fclk %sKHz: the ARM920T needs Fclk at least Hclk\n' \
        $(($1)) "$c1hclk" "$c1fclk"
}
