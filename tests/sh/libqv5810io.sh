#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The board I/O layer as other programs get it: installed into a scratch
# prefix, a small C program (strict C99, warnings as errors) is built against
# the installed files alone, once through pkg-config and once through
# find_package(qv5810io), with this build's C compiler; each is run on the
# simulated board and must read back the digital lines that the test set in
# port B (lines 0..7) and port F (line 8), and drive one line.  Linking it
# with the C compiler driver must need nothing of the C++ run time.  It
# prints QV5810IO_VERSION, which must be VERSION's, and the numeric macros
# (QV5810IO_VERSION_MAJOR, _MINOR, _PATCH and QV5810IO_VERNUM), which must
# be the version that pkg-config and the CMake package give; before
# dio_init and syscon_init, what a line and a register read give (-1 and 0:
# no crash) and errno beside them (ENXIO), then errno after a line out of
# range (EINVAL) and after a write that succeeds (as it was).  The installed
# headers declare no test hook.  A copy of the source tree with another
# VERSION, configured, gives its numbers to all three.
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
/* Prints the library's version and what reads before the init give, with
 * errno, then the nine digital lines, 0 first, then drives line 4 high. */
#include <errno.h>
#include <stdio.h>

#include <qv5810io/qv5810io.h>

#if QV5810IO_VERNUM != ((QV5810IO_VERSION_MAJOR << 16) | (QV5810IO_VERSION_MINOR << 8) | QV5810IO_VERSION_PATCH)
#error "QV5810IO_VERNUM is not major, minor and patch, a byte each"
#endif
#if QV5810IO_VERNUM < 0x000100
#error "QV5810IO_VERNUM does not compare in #if"
#endif

static const char *errname(int e)
{
    return e == ENXIO ? "ENXIO" : e == EINVAL ? "EINVAL" : e == 4321 ? "kept" : "other";
}

int main(void)
{
    unsigned line;
    int rc, line0, byte, e0, e1, e2, line9, set4;
    unsigned long chipid;
    printf("version %d.%d.%d vernum 0x%06lx\n", QV5810IO_VERSION_MAJOR, QV5810IO_VERSION_MINOR,
           QV5810IO_VERSION_PATCH, (unsigned long)QV5810IO_VERNUM);
    errno = 4321;
    line0 = getdioline(0);
    e0 = errno;
    errno = 4321;
    byte = dio_get_byte();
    e1 = errno;
    errno = 4321;
    chipid = (unsigned long)syscon_get_chipid();
    e2 = errno;
    printf("qv5810io %s before init: line 0 %d %s byte %d %s chipid %lu %s\n", QV5810IO_VERSION, line0,
           errname(e0), byte, errname(e1), chipid, errname(e2));
    rc = dio_init();
    if (rc != 0) {
        fprintf(stderr, "dio_init: %d\n", rc);
        return 1;
    }
    printf("lines ");
    for (line = 0; line <= 8; line++)
        printf("%d", getdioline(line));
    errno = 4321;
    line9 = getdioline(9);
    e0 = errno;
    printf(" byte 0x%02x bit8 %d line9 %d %s\n", dio_get_byte(), dio_get_bit8(), line9, errname(e0));
    errno = 4321;
    set4 = setdioline(4, 1);
    e0 = errno;
    printf("line 4 set %d %s\n", set4, errname(e0));
    return set4 == 1 ? 0 : 2;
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
# The numeric macros say the same, as major.minor.patch (a patch of 0 where
# VERSION has no third number): "0.1" is 0.1.0, QV5810IO_VERNUM 0x000100.
three() { # <version> ; prints it as major.minor.patch
  awk -F. '{ printf "%d.%d.%d\n", $1, $2, $3 }' <<<"$1"
}
vernum() { # <major.minor.patch> ; prints it as QV5810IO_VERNUM
  awk -F. '{ printf "0x%02x%02x%02x\n", $1, $2, $3 }' <<<"$1"
}
want_numbers="version $(three "$numeric") vernum $(vernum "$(three "$numeric")")"

# The installed headers are the interface alone: the layer's test hook
# (qv_dropstores) stays in murv's own tree.
hooks=$(grep -rlw qv_dropstores "$prefix/include" 2>/dev/null)
[ -z "$hooks" ] || bad "installed headers declare the test hook qv_dropstores: $hooks"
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
  want="$want_numbers"$'\n'"qv5810io $version before init: line 0 -1 ENXIO byte -1 ENXIO chipid 0 ENXIO"$'\n'"lines $4 byte $(printf '0x%02x' "$2") bit8 $(( $3 & 1 )) line9 -1 EINVAL"$'\n'"line 4 set 1 kept"$'\n'"$5"$'\n'"$6"$'\n'"$(printf '0x%02x' "$3")"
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

# Another VERSION, in a copy of the source tree: configured, the header's
# macros, pkg-config's file and the CMake package all take its numbers, and
# a VERSION of two numbers has patch 0 (the one above).
mkdir "$tmp/tree"
(cd "$top" && tar -cf - --exclude='./build*' --exclude=./.git --exclude=./dist .) | tar -xf - -C "$tmp/tree"
echo 2.7.3rc1 >"$tmp/tree/VERSION"
if ! "$cmake" -S "$tmp/tree" -B "$tmp/other" -DBUILD_TESTING=OFF >"$tmp/other.log" 2>&1; then
  bad "configure with VERSION 2.7.3rc1 failed:"$'\n'"$(tail -n 20 "$tmp/other.log")"
else
  h=$tmp/other/generated/qv5810io/qv5810io_version.h
  got=$(sed -n 's/^#define \(QV5810IO_VERSION[A-Z_]*\|QV5810IO_VERNUM\)  *\(..*\)$/\1 \2/p' "$h" | tr '\n' ' ')
  [ "$got" = 'QV5810IO_VERSION "2.7.3rc1" QV5810IO_VERSION_MAJOR 2 QV5810IO_VERSION_MINOR 7 QV5810IO_VERSION_PATCH 3 QV5810IO_VERNUM 0x020703 ' ] ||
    bad "VERSION 2.7.3rc1: the header defines [$got]"
  grep -qx 'Version: 2.7.3' "$tmp/other/qv5810io.pc.in" || bad "VERSION 2.7.3rc1: pkg-config's file says $(grep '^Version' "$tmp/other/qv5810io.pc.in")"
  grep -q 'set(PACKAGE_VERSION "2.7.3")' "$tmp/other/qv5810ioConfigVersion.cmake" ||
    bad "VERSION 2.7.3rc1: the CMake package's version is not 2.7.3"
fi

[ $fail = 0 ] && echo "qv5810io library: ok (pkg-config and find_package)"
exit $fail
