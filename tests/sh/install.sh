#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# "cmake --install" puts exactly the program, its manual page, its bash
# completion, the boot-time restore helper and the board I/O library with its header, pkg-config file and
# CMake package under the prefix given at install time, with the
# GNUInstallDirs names; honours DESTDIR; and strips the program with --strip.
# The installed boot helper runs the installed program.  With
# MURV_INSTALL_SYSTEMD_UNIT and MURV_INSTALL_INIT_SCRIPT on (a build of its
# own), the unit and the SysV script are installed too, calling the
# installed helper, the unit into pkg-config's systemd directory only when
# that lies inside the prefix; no install writes a file outside the prefix
# or DESTDIR.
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
# The installed helper names the installed program; the rest is the file
# the packages copy.
filled() { # <file> <text> <replacement>: the file with the text replaced
  local t
  t=$(cat "$1") && [[ $t == *"$2"* ]] && printf '%s\n' "${t/"$2"/"$3"}"
}
cmp -s "$tmp/usr/libexec/murv/boot" <(filled "$top/packaging/init/boot" 'MURV=${MURV:-/usr/sbin/murv}' \
  "MURV=\${MURV:-$tmp/usr/sbin/murv}") || bad "libexec/murv/boot is not packaging/init/boot calling $tmp/usr/sbin/murv"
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

# No file outside the prefix or DESTDIR: the manifest lists only files
# under the prefix, each of them below DESTDIR.
outside=$(grep -v "^/opt/qv/" "$build/install_manifest.txt")
[ -z "$outside" ] || bad "DESTDIR: files installed outside the prefix /opt/qv:"$'\n'"$outside"
while read -r f; do
  [ -e "$tmp/stage$f" ] || bad "DESTDIR: $f is not below it"
done <"$build/install_manifest.txt"

# The unit and the init script, in a build of their own with the options on.
opts=$tmp/opts
tc=$(sed -n 's/^CMAKE_TOOLCHAIN_FILE:[A-Z]*=//p' "$build/CMakeCache.txt")
stamp=$tmp/stamp
touch "$stamp"
if ! { "$cmake" -S "$top" -B "$opts" -DBUILD_TESTING=OFF -DCMAKE_BUILD_TYPE=Release ${tc:+-DCMAKE_TOOLCHAIN_FILE="$tc"} \
  -DMURV_INSTALL_SYSTEMD_UNIT=ON -DMURV_INSTALL_INIT_SCRIPT=ON &&
  "$cmake" --build "$opts" -j"${MURV_JOBS:-3}"; } >"$tmp/opts.log" 2>&1; then
  bad "the build with the unit and the init script failed:"$'\n'"$(tail -n 20 "$tmp/opts.log")"
else
  p=$tmp/p
  "$cmake" --install "$opts" --prefix "$p" >"$tmp/opts-install.log" 2>&1 ||
    bad "cmake --install with the unit and the init script:"$'\n'"$(tail -n 20 "$tmp/opts-install.log")"
  got=$(cd "$p" && find . -type f | sed 's|^\./||' | grep -v -e '^include/' -e '^share/' -e "^$libdir/cmake/" \
    -e "^$libdir/pkgconfig/" -e "^$libdir/libqv5810io\.a$" | sort)
  want_opts=$'etc/init.d/murv\nlib/systemd/system/murv.service\nlibexec/murv/boot\nsbin/murv'
  [ "$got" = "$want_opts" ] || bad "with the options, installed [${got//$'\n'/ }], not [${want_opts//$'\n'/ }]"
  [ -x "$p/etc/init.d/murv" ] || bad "etc/init.d/murv is not executable"
  [ ! -x "$p/lib/systemd/system/murv.service" ] || bad "murv.service is executable"
  cmp -s "$p/lib/systemd/system/murv.service" <(filled "$top/packaging/init/murv.service" \
    'ExecStart=/usr/libexec/murv/boot ' "ExecStart=$p/libexec/murv/boot ") ||
    bad "murv.service is not packaging/init/murv.service starting $p/libexec/murv/boot"
  cmp -s "$p/etc/init.d/murv" <(filled "$top/packaging/init/murv.init" 'MURV_BOOT=${MURV_BOOT:-/usr/libexec/murv/boot}' \
    "MURV_BOOT=\${MURV_BOOT:-$p/libexec/murv/boot}") ||
    bad "etc/init.d/murv is not packaging/init/murv.init calling $p/libexec/murv/boot"
  # What each calls is the installed one: the script runs the helper, which
  # runs the program (here a stand-in that says how it was called).
  printf '#!/bin/sh\necho "installed murv $*"\n' >"$p/sbin/murv"
  echo usb=on >"$tmp/profile"
  out=$(cd / && env -u MURV -u MURV_BOOT MURV_CONF=$tmp/profile MURV_CMDLINE=/dev/null sh "$p/etc/init.d/murv" check 2>&1)
  [[ $out == "installed murv -c -i $tmp/profile"* ]] || bad "the installed init script's check ran [$out], not the installed murv"
  # pkg-config's systemd directory when it lies inside the prefix: prefix /
  # (under DESTDIR) and systemd's own directory.
  sd=$(pkg-config --variable=systemdsystemunitdir systemd 2>/dev/null)
  if [ -n "$sd" ]; then
    DESTDIR=$tmp/root "$cmake" --install "$opts" --prefix / >/dev/null 2>&1 || bad "cmake --install --prefix / failed"
    [ -f "$tmp/root$sd/murv.service" ] || bad "prefix /: murv.service is not in pkg-config's $sd"
    grep -qx 'ExecStart=/libexec/murv/boot start' "$tmp/root$sd/murv.service" ||
      bad "prefix /: murv.service does not start /libexec/murv/boot"
  else
    echo "note: pkg-config names no systemd unit directory: its use is not tried"
  fi
  # The last install's manifest (prefix /) lists every file below DESTDIR;
  # the one before (prefix $p), reinstalled, lists every file below $p.
  while read -r f; do
    [ -e "$tmp/root$f" ] || bad "prefix /: $f is not below DESTDIR"
  done <"$opts/install_manifest.txt"
  "$cmake" --install "$opts" --prefix "$p" >/dev/null 2>&1
  outside=$(grep -v "^$p/" "$opts/install_manifest.txt")
  [ -z "$outside" ] || bad "with the options, files installed outside the prefix $p:"$'\n'"$outside"
  for f in /etc/init.d/murv /lib/systemd/system/murv.service /usr/lib/systemd/system/murv.service ${sd:+"$sd/murv.service"} \
    /usr/local/etc/init.d/murv /usr/local/lib/systemd/system/murv.service; do
    [ ! "$f" -nt "$stamp" ] || bad "$f was written outside the prefix and DESTDIR"
  done
fi

# --strip: the symbol table goes; without it, a Release build keeps one.
symtab() { readelf -SW "$1" 2>/dev/null | grep -q ' \.symtab '; }
install --prefix "$tmp/s" --strip
symtab "$tmp/usr/sbin/murv" || bad "the plain install has no symbol table to strip (cannot tell --strip works)"
! symtab "$tmp/s/sbin/murv" || bad "cmake --install --strip left a symbol table in sbin/murv"
cmp -s "$tmp/s/share/man/man8/murv.8" "$build/doc/murv.8" || bad "--strip: the manual page differs"

[ $fail = 0 ] && echo "install: ok"
exit $fail
