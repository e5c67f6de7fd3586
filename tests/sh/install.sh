#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# "cmake --install" puts exactly the program, its manual page, its bash
# completion, the boot-time restore helper and the board I/O library with its header, pkg-config file and
# CMake package under the prefix given at install time, with the
# GNUInstallDirs names; honours DESTDIR; and strips the program with --strip.
#
#   bash tests/sh/install.sh <build-dir> <murv-path>
set -u

build=$1
top=$(cd "$(dirname "$0")/../.." && pwd)

# A build configured without install rules has nothing to check.
if ! grep -qs 'file(INSTALL' "$build/cmake_install.cmake"; then
  echo "SKIP: no install rules in $build"
  exit 77
fi

# The cmake that configured the build, so that it reads its own files.
cmake=$(sed -n 's/^CMAKE_COMMAND:INTERNAL=//p' "$build/CMakeCache.txt" 2>/dev/null)
[ -x "${cmake:-}" ] || cmake=cmake
libdir=$(sed -n 's/^CMAKE_INSTALL_LIBDIR:PATH=//p' "$build/CMakeCache.txt")
[ -n "$libdir" ] || { echo "FAIL: no CMAKE_INSTALL_LIBDIR in $build/CMakeCache.txt"; exit 1; }

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

fail=0
bad() { echo "FAIL: $*"; fail=1; }

install() { # <cmake --install arguments...>
  local out
  if ! out=$("$cmake" --install "$build" "$@" 2>&1); then
    echo "FAIL: cmake --install $*:"
    echo "$out"
    exit 1
  fi
}

unset DESTDIR
install --prefix "$tmp/usr"

# Exactly these files, nothing more.
want=$(sort <<EOF2
include/qv5810io/qv5810io.h
include/qv5810io/qv5810io_version.h
$libdir/cmake/qv5810io/qv5810ioConfig.cmake
$libdir/cmake/qv5810io/qv5810ioConfigVersion.cmake
$libdir/cmake/qv5810io/qv5810ioTargets.cmake
$libdir/cmake/qv5810io/qv5810ioTargets-CONFIG.cmake
$libdir/libqv5810io.a
$libdir/pkgconfig/qv5810io.pc
libexec/murv/boot
sbin/murv
share/bash-completion/completions/murv
share/man/man3/qv5810io.3
share/man/man8/murv.8
EOF2
)
# One file of imported targets per build type (-release, -debug, ...).
got=$(cd "$tmp/usr" && find . -type f -o -type l | sed 's|^\./||; s|\(qv5810ioTargets-\)[a-z]*\.cmake$|\1CONFIG.cmake|' | sort)
[ "$got" = "$want" ] || bad "installed files differ:"$'\n'"$(diff <(echo "$want") <(echo "$got") | sed -n 's/^[<>]/   &/p')"

same() { # <installed> <original>
  if [ ! -f "$tmp/usr/$1" ]; then
    bad "$1 not installed"
  elif ! cmp -s "$tmp/usr/$1" "$2"; then
    bad "$1 differs from $2"
  fi
}
same share/man/man8/murv.8 "$build/doc/murv.8"
same share/bash-completion/completions/murv "$top/completion/murv"
same include/qv5810io/qv5810io.h "$top/qv5810io/qv5810io.h"
same include/qv5810io/qv5810io_version.h "$build/generated/qv5810io/qv5810io_version.h"
same share/man/man3/qv5810io.3 "$build/doc/qv5810io.3"
same libexec/murv/boot "$top/packaging/init/boot"
[ -x "$tmp/usr/libexec/murv/boot" ] || bad "libexec/murv/boot is not executable"
grep -qx "#define QV5810IO_VERSION \"$(head -n 1 "$top/VERSION")\"" "$tmp/usr/include/qv5810io/qv5810io_version.h" ||
  bad "qv5810io_version.h does not define QV5810IO_VERSION as VERSION says"
# The program itself may be relinked on install (run path), so it is only
# checked to be there and executable.
[ -s "$tmp/usr/sbin/murv" ] && [ -x "$tmp/usr/sbin/murv" ] || bad "sbin/murv missing or not executable"
# The archive holds the I/O layer, and nothing of the front end.
members=$(ar t "$tmp/usr/$libdir/libqv5810io.a" 2>/dev/null | sort | tr '\n' ' ')
[ "$members" = "adcdio.cpp.o pages.cpp.o qv5810io.cpp.o " ] || bad "libqv5810io.a holds [$members]"
# pkg-config names the prefix of the install, not the one configured.
grep -qx "prefix=$tmp/usr" "$tmp/usr/$libdir/pkgconfig/qv5810io.pc" || bad "qv5810io.pc does not name prefix=$tmp/usr"

# DESTDIR: the files go below it, and name the prefix without it.
DESTDIR=$tmp/stage "$cmake" --install "$build" --prefix /opt/qv >/dev/null 2>&1 || bad "cmake --install with DESTDIR failed"
[ -x "$tmp/stage/opt/qv/sbin/murv" ] || bad "DESTDIR: no $tmp/stage/opt/qv/sbin/murv"
[ -f "$tmp/stage/opt/qv/share/man/man8/murv.8" ] || bad "DESTDIR: no manual page"
grep -qx "prefix=/opt/qv" "$tmp/stage/opt/qv/$libdir/pkgconfig/qv5810io.pc" 2>/dev/null ||
  bad "DESTDIR: qv5810io.pc does not name prefix=/opt/qv"
[ ! -e /opt/qv ] || bad "DESTDIR: /opt/qv was created outside DESTDIR"
[ "$(cd "$tmp/stage" && find . -type f | wc -l)" = "$(echo "$want" | wc -l)" ] || bad "DESTDIR: not the same number of files"

# --strip: the symbol table goes; without it, a Release build keeps one.
symtab() { readelf -SW "$1" 2>/dev/null | grep -q ' \.symtab '; }
install --prefix "$tmp/s" --strip
symtab "$tmp/usr/sbin/murv" || bad "the plain install has no symbol table to strip (cannot tell --strip works)"
! symtab "$tmp/s/sbin/murv" || bad "cmake --install --strip left a symbol table in sbin/murv"
cmp -s "$tmp/s/share/man/man8/murv.8" "$build/doc/murv.8" || bad "--strip: the manual page differs"

[ $fail = 0 ] && echo "install: ok"
exit $fail
