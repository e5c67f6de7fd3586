# SPDX-License-Identifier: MIT
# The static ARMv4T build (cmake/armv4t-musl.cmake): murv is one static
# binary, ARMv4T throughout (the C library and compiler helpers included), at
# most 64 KiB stripped, with no allocator and no stdio stream linked, and it
# runs on an ARMv4T core model.
#
#   bash tests/sh/v4t_binary.sh <build-dir> <murv-path>
#
# Applies only to a build configured with that toolchain file; exits 77 for
# any other.  Needs binutils (readelf, nm), binutils-arm-linux-gnueabi (strip)
# and qemu-user (qemu-arm), and the alignment plugin (tests/tools/qemu-align.sh).
# shellcheck shell=bash
set -u

build=$1 murv=$2
fail=0
bad() { echo "FAIL: $*"; fail=1; }

# Known by the build's configuration, not by the binary, so that a v4t build
# gone dynamic fails rather than skips.
if ! grep -q '^MURV_MUSL_V4T_DIR:' "$build/CMakeCache.txt" 2>/dev/null; then
  echo "SKIP: not a static ARMv4T build"
  exit 77
fi
[ -f "$murv" ] || { echo "FAIL: no murv at $murv"; exit 1; }

readelf -hW "$murv" | grep -q '^ *Machine: *ARM$' || bad "murv is not an ARM binary"
! readelf -lW "$murv" | grep -q '^ *INTERP ' || bad "murv asks for a dynamic loader"
needed=$(readelf -dW "$murv" | sed -n 's/.*(NEEDED).*\[\(.*\)\]$/\1/p')
[ -z "$needed" ] || bad "murv needs shared libraries: ${needed//$'\n'/ }"

# The linker gives the output the highest architecture of all its inputs.
arch=$(readelf -A "$murv" | sed -n 's/^ *Tag_CPU_arch: *//p')
[ "$arch" = v4T ] || bad "murv is tagged ${arch:-with no architecture}, not v4T"

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
if arm-linux-gnueabi-strip -o "$tmp/murv" "$murv"; then
  size=$(stat -c %s "$tmp/murv")
  [ "$size" -le 65536 ] || bad "stripped murv is $size bytes, more than 65536"
else
  bad "arm-linux-gnueabi-strip failed"
fi

# murv writes and reads with write(2) and read(2) through buffers of its
# own: neither musl's allocator nor its stdio streams may be linked in.
linked=$(nm "$murv" | awk '$2 ~ /^[TtWw]$/ { print $3 }' |
  grep -xE 'malloc|calloc|realloc|free|fopen|fdopen|fclose|fgets|getc|fputs|fwrite|fflush|setvbuf|printf|fprintf|vfprintf|__stdio_write|__stdio_read|__fwritex')
[ -z "$linked" ] || bad "the board binary links an allocator or stdio: ${linked//$'\n'/ }"

# -h prints the usage and ends with -1 before any register is touched; the
# alignment plugin watches the run, as it does every ARM test's.
top=$(cd "$(dirname "$0")/../.." && pwd)
# shellcheck source=tests/tools/qemu-align.sh
. "$top/tests/tools/qemu-align.sh"
align_qemu ti925t || exit 1
"${qemu[@]}" "$murv" -h >"$tmp/out" 2>"$tmp/err"
rc=$?
[ $rc = 255 ] || bad "murv -h under qemu-arm -cpu ti925t exited $rc, not 255: $(head -c 300 "$tmp/err")"
grep -q '^Usage: ' "$tmp/out" || bad "murv -h printed no usage line"

# The toolchain file adds the musl root to the user's own roots.
mkdir -p "$tmp/roots"
printf '%s\n' '# SPDX-License-Identifier: MIT' 'cmake_minimum_required(VERSION 3.16)' 'project(roots C)' \
  'message(STATUS "roots=[${CMAKE_FIND_ROOT_PATH}]")' >"$tmp/roots/CMakeLists.txt"
musl=$(sed -n 's/^MURV_MUSL_V4T_DIR:[A-Z]*=//p' "$build/CMakeCache.txt")
roots=$(cmake -S "$tmp/roots" -B "$tmp/roots/b" -DCMAKE_TOOLCHAIN_FILE="$top/cmake/armv4t-musl.cmake" \
  -DMURV_MUSL_V4T_DIR="$musl" -DCMAKE_FIND_ROOT_PATH=/opt/staging 2>&1 | sed -n 's/^-- roots=//p')
[ "$roots" = "[/opt/staging;$musl]" ] || bad "armv4t-musl.cmake: CMAKE_FIND_ROOT_PATH is $roots, not [/opt/staging;$musl]"

[ $fail = 0 ] && echo "PASS: static v4T murv, stripped $size bytes, runs on ti925t"
exit $fail
