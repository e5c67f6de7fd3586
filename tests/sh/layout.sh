#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The board binary's code layout is what cmake/layout.ld.in claims: every
# file and section its rules name is matched in the link (by the link map,
# murv.map), and the cold code lies in .text.cold, the rest of the hot
# files' in .text.hot (by the symbol tables).  tests/tools/layout-check.py
# reads the rules from the configured fragment, so a reordered or extended
# one is checked as it stands.  Structure only: the pages and instructions
# are bench/run's to measure.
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
