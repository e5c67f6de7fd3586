#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The board I/O layer as other programs get it: installed into a scratch
# prefix, a small C program (strict C99, warnings as errors) is built against
# the installed files alone, once through pkg-config and once through
# find_package(qv5810io), with this build's C compiler; each is run on the
# simulated board and must read back the digital lines that the test set in
# port B (lines 0..7) and port F (line 8), and drive one line.  Linking it
# with the C compiler driver must need nothing of the C++ run time.  It
# prints QV5810IO_VERSION, which must be VERSION's, and, before dio_init and
# syscon_init, what a line and a register read give (-1 and 0: no crash).
#
#   bash tests/sh/libqv5810io.sh <build-dir> <murv-path> [emulator words...]
#
# Runs in the host and ARM glibc builds; exits 77 in the sanitizer, fuzz and
# static ARMv4T builds, whose libraries only their own link flags can link.
# Needs pkg-config (Debian: pkgconf).
set -u

build=$1
shift 2
emu=("$@")
top=$(cd "$(dirname "$0")/../.." && pwd)
cache=$build/CMakeCache.txt
if grep -q '^MURV_SANITIZE:BOOL=ON' "$cache" || grep -q '^MURV_FUZZ:BOOL=ON' "$cache" ||
   grep -q '^MURV_MUSL_V4T_DIR:' "$cache"; then
  echo "SKIP: a library of this build needs the build's own link flags"
  exit 77
fi
command -v pkg-config >/dev/null || { echo "FAIL: no pkg-config (Debian: pkgconf)"; exit 1; }
val() { sed -n "s/^$1:[A-Z]*=//p" "$cache"; }
cmake=$(val CMAKE_COMMAND)
# A toolchain file's compiler is not in the cache, only in CMake's record.
cc=$(sed -n 's/^set(CMAKE_C_COMPILER "\(.*\)")$/\1/p' "$build"/CMakeFiles/[0-9]*/CMakeCCompiler.cmake | head -n 1)
[ -x "$cc" ] || { echo "FAIL: no C compiler recorded in $build/CMakeFiles"; exit 1; }
toolchain=$(val CMAKE_TOOLCHAIN_FILE)
libdir=$(val CMAKE_INSTALL_LIBDIR)

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
fail=0
bad() { echo "FAIL: $*"; fail=1; }

prefix=$tmp/prefix
version=$(head -n 1 "$top/VERSION")
if ! out=$(env -u DESTDIR "$cmake" --install "$build" --prefix "$prefix" 2>&1); then
  echo "FAIL: cmake --install:"$'\n'"$out"
  exit 1
fi

# Nothing of the C++ run time, nor of the front end, is needed.
undef=$(nm -u "$prefix/$libdir/libqv5810io.a" | awk 'NF == 2 { print $2 }' | sort -u)
cxx=$(grep -E '^_Z|^__cxa|^__gxx|^_Unwind' <<<"$undef")
[ -z "$cxx" ] || bad "libqv5810io.a needs the C++ run time: ${cxx//$'\n'/ }"

mkdir "$tmp/src"
cat >"$tmp/src/dioread.c" <<'EOC'
/* SPDX-License-Identifier: MIT */
/* Prints the library's version and what reads before the init give, then
 * the nine digital lines, 0 first, then drives line 4 high. */
#include <stdio.h>

#include <qv5810io/qv5810io.h>

int main(void)
{
    unsigned line;
    int rc;
    printf("qv5810io %s before init: line 0 %d byte %d chipid %lu\n", QV5810IO_VERSION, getdioline(0),
           dio_get_byte(), (unsigned long)syscon_get_chipid());
    rc = dio_init();
    if (rc != 0) {
        fprintf(stderr, "dio_init: %d\n", rc);
        return 1;
    }
    printf("lines ");
    for (line = 0; line <= 8; line++)
        printf("%d", getdioline(line));
    printf(" byte 0x%02x bit8 %d line9 %d\n", dio_get_byte(), dio_get_bit8(), getdioline(9));
    return setdioline(4, 1) == 1 ? 0 : 2;
}
EOC
cat >"$tmp/src/CMakeLists.txt" <<'EOC'
# SPDX-License-Identifier: MIT
cmake_minimum_required(VERSION 3.16)
project(dioread C)
find_package(qv5810io 0.1 REQUIRED)
message(STATUS "qv5810io version [${qv5810io_VERSION}]")
add_executable(dioread dioread.c)
set_target_properties(dioread PROPERTIES C_STANDARD 99 C_STANDARD_REQUIRED ON C_EXTENSIONS OFF)
target_compile_options(dioread PRIVATE -Wall -Wextra -pedantic -Werror)
target_link_libraries(dioread PRIVATE qv5810io::qv5810io)
EOC

# pkg-config, seeing only the installed file.
pc=$(PKG_CONFIG_LIBDIR=$prefix/$libdir/pkgconfig PKG_CONFIG_PATH="" pkg-config --cflags --libs qv5810io 2>&1) ||
  bad "pkg-config qv5810io: $pc"
# pkg-config and the CMake package give the same version: the numeric part
# of VERSION, which CMake can compare (QV5810IO_VERSION keeps the whole).
numeric=$(sed 's/^\([0-9][0-9]*\(\.[0-9][0-9]*\)*\).*/\1/' <<<"$version")
modver=$(PKG_CONFIG_LIBDIR=$prefix/$libdir/pkgconfig pkg-config --modversion qv5810io 2>/dev/null)
[ "$modver" = "$numeric" ] || bad "pkg-config says version [$modver], VERSION's numeric part is [$numeric]"
# shellcheck disable=SC2086 # the flags are words
"$cc" -std=c99 -pedantic -Wall -Wextra -Werror -o "$tmp/dioread-pc" "$tmp/src/dioread.c" $pc \
  >"$tmp/pc.log" 2>&1 || bad "build through pkg-config failed:"$'\n'"$(cat "$tmp/pc.log")"

# find_package, the package found through the installed config file.
args=(-S "$tmp/src" -B "$tmp/fp" -DCMAKE_BUILD_TYPE=Release "-Dqv5810io_DIR=$prefix/$libdir/cmake/qv5810io")
[ -z "$toolchain" ] || args+=("-DCMAKE_TOOLCHAIN_FILE=$toolchain")
if ! "$cmake" "${args[@]}" >"$tmp/fp.log" 2>&1; then
  bad "configure with find_package(qv5810io) failed:"$'\n'"$(tail -n 20 "$tmp/fp.log")"
elif ! grep -qxF -- "-- qv5810io version [$numeric]" "$tmp/fp.log"; then
  bad "find_package(qv5810io): $(grep -F 'qv5810io version' "$tmp/fp.log"), pkg-config and VERSION say [$numeric]"
elif ! "$cmake" --build "$tmp/fp" -v >"$tmp/fp-build.log" 2>&1; then
  bad "build with find_package(qv5810io) failed:"$'\n'"$(tail -n 20 "$tmp/fp-build.log")"
else
  cp "$tmp/fp/dioread" "$tmp/dioread-fp"
  grep -q -- "$prefix/$libdir/libqv5810io.a" "$tmp/fp-build.log" || bad "find_package: not linked with the installed library"
fi

# Two boards, so that no fixed answer passes: port B 0xa5 and port F bit 0
# set, then port B 0x3c and port F 0xfe.  Line 4 becomes an output, high.
run() { # <program> <port B> <port F> <expected lines> <expected port B after> <port B direction after>
  local img=$tmp/board.img out want
  want="qv5810io $version before init: line 0 -1 byte -1 chipid 0"$'\n'"lines $4 byte $(printf '0x%02x' "$2") bit8 $(( $3 & 1 )) line9 -1"$'\n'"$5"$'\n'"$6"$'\n'"$(printf '0x%02x' "$3")"
  out=$("$top/tools/simboard" --image "$img" --reset --poke8 "0x80840004=$2" --poke8 "0x80840030=$3" \
    --murv "$1" ${emu[@]:+--emulator "${emu[*]}"} --peek8 0x80840004 --peek8 0x80840014 --peek8 0x80840030 -- 2>&1)
  local rc=$?
  [ $rc = 0 ] && [ "$out" = "$want" ] ||
    bad "${1##*/} on port B $2, port F $3: exit $rc, printed"$'\n'"$out"$'\n'"  expected"$'\n'"$want"
}
for p in "$tmp/dioread-pc" "$tmp/dioread-fp"; do
  [ -x "$p" ] || continue
  needed=$(readelf -dW "$p" | sed -n 's/.*(NEEDED).*\[\(.*\)\]$/\1/p' | tr '\n' ' ')
  case $needed in *libstdc++*) bad "${p##*/} needs libstdc++: $needed" ;; esac
  run "$p" 0xa5 0x01 101001011 0xb5 0x10
  run "$p" 0x3c 0xfe 001111000 0x3c 0x10
done

[ $fail = 0 ] && echo "qv5810io library: ok (pkg-config and find_package)"
exit $fail
