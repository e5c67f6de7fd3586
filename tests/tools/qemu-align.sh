# SPDX-License-Identifier: MIT
# shellcheck shell=bash
# For the scripts that run an ARM program under qemu-arm themselves, outside
# a build's emulator words: the same alignment plugin the ARM tests load
# (tests/tools/qemu-align.c, built by tools/build-qemu-plugin), which stops
# the run with status 87 at an access the ARM920T would get wrong.
#
#   . "$top/tests/tools/qemu-align.sh"
#   align_qemu ti925t || exit 1             # qemu=(qemu-arm -cpu ti925t -plugin ...)
#   align_qemu arm926 -L "$root" || exit 1  # QEMU-ARGS come before -plugin
#   "${qemu[@]}" ./program
#
# align_qemu CPU [QEMU-ARGS...] sets the array qemu, or prints why the plugin
# cannot be had (tools/build-qemu-plugin's message: the package or network
# missing) and returns 1.
align_qemu() {
    local top so
    top=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
    so=$("$top/tools/build-qemu-plugin" "$top/tests/tools/qemu-align.c" 2>"${TMPDIR:-/tmp}/qemu-align.$$.log") || {
        cat "${TMPDIR:-/tmp}/qemu-align.$$.log"
        rm -f "${TMPDIR:-/tmp}/qemu-align.$$.log"
        echo "FAIL: no alignment plugin for qemu-arm (above): install or reach what it names"
        return 1
    }
    rm -f "${TMPDIR:-/tmp}/qemu-align.$$.log"
    # shellcheck disable=SC2034 # the sourcing script's
    qemu=(qemu-arm -cpu "$1" "${@:2}" -plugin "$so")
}
