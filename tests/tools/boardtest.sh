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
