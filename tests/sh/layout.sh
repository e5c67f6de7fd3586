#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The board binary's code layout is what cmake/layout.ld.in claims: every
# rule lays out code and every file and section it names is one it took in
# the link (by the link map, murv.map); by the symbol tables, start-up's
# cold files and the cold functions .text.cold names lie there, the rest of
# the cold code (the other cold files, every other .text.unlikely function)
# in the range the fragment gives it at the end of .text.hot, and the hot
# files' code in .text.hot before it.  tests/tools/layout-check.py reads the
# rules from the configured fragment and the cold files from the build's
# lists (layout-files.txt), so a reordered or extended fragment is checked
# as it stands.  Structure only: the pages and instructions are bench/run's
# to measure.
#
#   bash tests/sh/layout.sh BUILD-DIR MURV [EMULATOR...]
#
# Runs in the static ARMv4T build, whose C library the fragment's C library
# rules name (in the glibc build they match nothing, by design); exits 77 in
# the others.  Needs python3 and binutils (readelf, ar).
set -u

build=$1
if ! grep -q '^MURV_MUSL_V4T_DIR:' "$build/CMakeCache.txt" 2>/dev/null; then
    echo "SKIP: not a static ARMv4T build"
    exit 77
fi
top=$(cd "$(dirname "$0")/../.." && pwd)
exec python3 "$top/tests/tools/layout-check.py" "$build"
