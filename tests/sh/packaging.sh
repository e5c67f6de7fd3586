#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The recipes under packaging/ and a build done the way Buildroot's and
# Yocto's cmake infrastructures do it.
#
# Recipes: the Buildroot package and the Yocto recipe name the version of
# VERSION (murv.mk's MURV_VERSION, the recipe's file name murv_<version>.bb
# with "~" before the pre-release letters),
# declare the MIT license and the LICENSE file with its checksum (sha256 in
# murv.hash, md5 in LIC_FILES_CHKSUM), build on the cmake infrastructure and
# turn the tests off.
#
# Builds, each on a fresh directory out of the source tree with GoogleTest
# hidden (tests/tools/without-gtest), with the ARM cross toolchain file:
#   buildroot  Makefiles; Release, BUILD_TESTING=OFF, CMAKE_INSTALL_PREFIX=/usr,
#              BUILD_SHARED_LIBS=ON, CMAKE_COLOR_MAKEFILE=OFF and MURV_CONF_OPTS;
#              DESTDIR=... cmake --install
#   yocto      Ninja; Release, CMAKE_INSTALL_PREFIX=/usr, relative install
#              directories (bin, sbin, lib, include, share, share/man) and
#              EXTRA_OECMAKE; DESTDIR=... cmake --build --target install
# and the staged tree holds exactly usr/sbin/murv (an ARM executable), the
# manual page, the completion, the library (ARM objects), its header, the
# .pc file and the CMake package, none of them naming the build's paths.
#
#   bash tests/sh/packaging.sh <build-dir> <murv-path>
#
# Runs in the ARM glibc build (cmake/arm-linux-gnueabi.cmake); exits 77 in
# the others.  Needs ninja (Debian: ninja-build).
set -u

build=$1
top=$(cd "$(dirname "$0")/../.." && pwd)
toolchain=$(sed -n 's/^CMAKE_TOOLCHAIN_FILE:[A-Z]*=//p' "$build/CMakeCache.txt" 2>/dev/null)
if [ "${toolchain##*/}" != arm-linux-gnueabi.cmake ]; then
  echo "SKIP: runs in the ARM glibc build only"
  exit 77
fi
cmake=$(sed -n 's/^CMAKE_COMMAND:INTERNAL=//p' "$build/CMakeCache.txt")
command -v ninja >/dev/null || { echo "FAIL: no ninja (Debian: ninja-build)"; exit 1; }

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
fail=0
bad() { echo "FAIL: $*"; fail=1; }

version=$(head -n 1 "$top/VERSION")
br=$top/packaging/buildroot/murv
yo=$top/packaging/yocto/recipes-support/murv
sha=$(sha256sum "$top/LICENSE" | cut -d' ' -f1)
md5=$(md5sum "$top/LICENSE" | cut -d' ' -f1)

# In a git checkout, the recipes are part of the tree (a release archive
# holds what git holds, and an ignore pattern can hide a file).
if git -C "$top" rev-parse --git-dir >/dev/null 2>&1; then
  for f in "$br/Config.in" "$br/murv.mk" "$br/murv.hash" "$top/packaging/README.md" "$yo"/murv_*.bb; do
    git -C "$top" ls-files --error-unmatch "$f" >/dev/null 2>&1 || bad "${f#"$top"/} is not in git"
  done
fi

# --- Buildroot
mkvar() { sed -n "s/^$1 *[:+]\{0,1\}= *//p" "$br/murv.mk"; }
[ "$(mkvar MURV_VERSION)" = "$version" ] || bad "murv.mk: MURV_VERSION [$(mkvar MURV_VERSION)], VERSION [$version]"
[ "$(mkvar MURV_LICENSE)" = MIT ] || bad "murv.mk: MURV_LICENSE is not MIT"
[ "$(mkvar MURV_LICENSE_FILES)" = LICENSE ] || bad "murv.mk: MURV_LICENSE_FILES is not LICENSE"
[ "$(mkvar MURV_INSTALL_STAGING)" = YES ] || bad "murv.mk: the library is not installed to staging"
grep -qx '\$(eval \$(cmake-package))' "$br/murv.mk" || bad "murv.mk is not a cmake-package"
# cmake-package passes -DBUILD_TESTING=OFF itself (the builds below do).
br_opts=$(mkvar MURV_CONF_OPTS)
[[ " $br_opts " != *" -DBUILD_TESTING="* ]] || bad "murv.mk: MURV_CONF_OPTS [$br_opts] sets BUILD_TESTING, which cmake-package does"
# The init script is the package's own, as Buildroot's packages carry
# theirs: S40murv beside murv.mk, tab-indented, not executable, its DAEMON
# named as the file is, calling the boot helper.
s40=$br/S40murv
[ -f "$s40" ] && [ ! -x "$s40" ] || bad "S40murv is missing or executable"
grep -qx 'DAEMON="murv"' "$s40" || bad "S40murv does not set DAEMON=\"murv\""
! grep -q '^ ' "$s40" || bad "S40murv is indented with blanks"
grep -q '/usr/libexec/\$DAEMON/boot' "$s40" || bad "S40murv does not call the boot helper"
grep -q '$(MURV_PKGDIR)/S40murv' "$br/murv.mk" || bad "murv.mk does not install the package's S40murv"
hashes=$(awk '$1 == "sha256" && $3 == "LICENSE" { print $2 }' "$br/murv.hash")
[ "$hashes" = "$sha" ] || bad "murv.hash: LICENSE sha256 [$hashes], the file's is $sha"
grep -q '^config BR2_PACKAGE_MURV$' "$br/Config.in" || bad "Config.in defines no BR2_PACKAGE_MURV"

# --- Yocto
# The package version puts "~" before the pre-release letters (0.1~beta),
# so that it sorts before the final release.
pv=$(sed 's/^\([0-9][0-9.]*\)\([A-Za-z]\)/\1~\2/' <<<"$version")
recipes=$(cd "$yo" && ls murv_*.bb 2>/dev/null | tr '\n' ' ')
[ "$recipes" = "murv_$pv.bb " ] || bad "Yocto recipes [$recipes], VERSION wants murv_$pv.bb"
bb=$yo/murv_$pv.bb
# S stays the default (${UNPACKDIR}/${BP} or ${WORKDIR}/${BP}, by release).
! grep -Eq '^S *[?:]*=' "$bb" || bad "the recipe sets S"
bbvar() { sed -n "s/^$1 *= *\"\(.*\)\"$/\1/p" "$bb" 2>/dev/null; }
[ "$(bbvar LICENSE)" = MIT ] || bad "the recipe's LICENSE is not MIT"
[ "$(bbvar LIC_FILES_CHKSUM)" = "file://LICENSE;md5=$md5" ] ||
  bad "the recipe's LIC_FILES_CHKSUM [$(bbvar LIC_FILES_CHKSUM)], the file's md5 is $md5"
grep -Eq '^inherit( [a-z-]+)* cmake( |$)' "$bb" || bad "the recipe does not inherit cmake"
yo_opts=$(bbvar EXTRA_OECMAKE)
[[ " $yo_opts " == *" -DBUILD_TESTING=OFF "* ]] || bad "the recipe's EXTRA_OECMAKE [$yo_opts] leaves the tests on"

# --- The builds
ng=$top/tests/tools/without-gtest
tc=$top/cmake/arm-linux-gnueabi.cmake
# shellcheck disable=SC2206 # the recipes' options are words
br_args=(-G "Unix Makefiles" -DCMAKE_TOOLCHAIN_FILE="$tc" -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX=/usr
  -DCMAKE_COLOR_MAKEFILE=OFF -DBUILD_TESTING=OFF -DBUILD_SHARED_LIBS=ON $br_opts)
# shellcheck disable=SC2206
yo_args=(-G Ninja -DCMAKE_TOOLCHAIN_FILE="$tc" -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX:PATH=/usr
  -DCMAKE_INSTALL_BINDIR:PATH=bin -DCMAKE_INSTALL_SBINDIR:PATH=sbin -DCMAKE_INSTALL_LIBDIR:PATH=lib
  -DCMAKE_INSTALL_INCLUDEDIR:PATH=include -DCMAKE_INSTALL_LIBEXECDIR:PATH=libexec -DCMAKE_INSTALL_DATAROOTDIR:PATH=share
  -DCMAKE_INSTALL_MANDIR:PATH=share/man -DCMAKE_INSTALL_SO_NO_EXE=0 -DCMAKE_EXPORT_NO_PACKAGE_REGISTRY=ON $yo_opts)

want=$(sort <<EOF2
usr/include/qv5810io/qv5810io.h
usr/include/qv5810io/qv5810io_version.h
usr/lib/cmake/qv5810io/qv5810ioConfig.cmake
usr/lib/cmake/qv5810io/qv5810ioConfigVersion.cmake
usr/lib/cmake/qv5810io/qv5810ioTargets-release.cmake
usr/lib/cmake/qv5810io/qv5810ioTargets.cmake
usr/lib/libqv5810io.a
usr/lib/pkgconfig/qv5810io.pc
usr/libexec/murv/boot
usr/sbin/murv
usr/share/bash-completion/completions/murv
usr/share/man/man3/qv5810io.3
usr/share/man/man8/murv.8
EOF2
)

check_stage() { # <label> <stage dir>
  local l=$1 s=$2 got m
  got=$(cd "$s" && find . -type f -o -type l | sed 's|^\./||' | sort)
  [ "$got" = "$want" ] || bad "$l: staged files differ:"$'\n'"$(diff <(echo "$want") <(echo "$got") | sed -n 's/^[<>]/   &/p')"
  m=$(readelf -hW "$s/usr/sbin/murv" 2>/dev/null)
  grep -q '^ *Machine: *ARM$' <<<"$m" && grep -q '^ *Type: *\(EXEC\|DYN\) ' <<<"$m" ||
    bad "$l: usr/sbin/murv is not an ARM executable"
  [ -x "$s/usr/sbin/murv" ] || bad "$l: usr/sbin/murv is not executable"
  file -b "$s/usr/sbin/murv" 2>/dev/null | grep -q 'ELF 32-bit LSB .*ARM' || bad "$l: file(1) does not see an ARM ELF"
  m=$(readelf -hW "$s/usr/lib/libqv5810io.a" 2>/dev/null | sed -n 's/^ *Machine: *//p' | sort -u)
  [ "$m" = ARM ] || bad "$l: libqv5810io.a holds objects for [${m//$'\n'/ }]"
  grep -q "^\.TH MURV 8 .*\"murv $version\"" "$s/usr/share/man/man8/murv.8" || bad "$l: the manual page lacks the version"
  cmp -s "$s/usr/include/qv5810io/qv5810io.h" "$top/qv5810io/qv5810io.h" || bad "$l: the header differs"
  cmp -s "$s/usr/share/bash-completion/completions/murv" "$top/completion/murv" || bad "$l: the completion differs"
  cmp -s "$s/usr/libexec/murv/boot" "$top/packaging/init/boot" && [ -x "$s/usr/libexec/murv/boot" ] ||
    bad "$l: usr/libexec/murv/boot is not the executable boot helper"
  grep -qx 'prefix=/usr' "$s/usr/lib/pkgconfig/qv5810io.pc" || bad "$l: qv5810io.pc does not say prefix=/usr"
  grep -qx 'libdir=${prefix}/lib' "$s/usr/lib/pkgconfig/qv5810io.pc" || bad "$l: qv5810io.pc: libdir is not \${prefix}/lib"
  grep -q 'add_library(qv5810io::qv5810io STATIC IMPORTED)' "$s/usr/lib/cmake/qv5810io/qv5810ioTargets.cmake" ||
    bad "$l: the CMake package exports no qv5810io::qv5810io"
  ! grep -rlF -e "$tmp" -e "$top" "$s" || bad "$l: staged files name the build's directories"
}

build_one() { # <label> <install command: cmake or target> <cmake arguments...>
  local l=$1 how=$2 b=$tmp/$1 stage=$tmp/$1-stage
  shift 2
  if ! (cd "$tmp" && "$ng" "$cmake" -S "$top" -B "$b" "$@") >"$tmp/$l.log" 2>&1; then
    bad "$l: configure failed:"$'\n'"$(tail -n 20 "$tmp/$l.log")"; return
  fi
  if ! "$ng" "$cmake" --build "$b" -j"${MURV_JOBS:-$(nproc)}" >>"$tmp/$l.log" 2>&1; then
    bad "$l: build failed:"$'\n'"$(tail -n 20 "$tmp/$l.log")"; return
  fi
  [ ! -e "$b/unit_tests" ] && [ ! -e "$b/tests" ] && [ ! -e "$b/googletest" ] || bad "$l: tests were configured"
  if [ "$how" = cmake ]; then
    DESTDIR=$stage "$cmake" --install "$b" >>"$tmp/$l.log" 2>&1
  else
    DESTDIR=$stage "$cmake" --build "$b" --target install >>"$tmp/$l.log" 2>&1
  fi || { bad "$l: install failed:"$'\n'"$(tail -n 20 "$tmp/$l.log")"; return; }
  check_stage "$l" "$stage"
}
# Both at once; each reports its failures and ends with its own status.
(build_one buildroot cmake "${br_args[@]}"; exit $fail) &
p1=$!
(build_one yocto target "${yo_args[@]}"; exit $fail) &
p2=$!
wait $p1 || fail=1
wait $p2 || fail=1

# The toolchain file adds its root to the user's own (a staging tree).
mkdir -p "$tmp/roots"
printf '%s\n' '# SPDX-License-Identifier: MIT' 'cmake_minimum_required(VERSION 3.16)' 'project(roots C)' \
  'message(STATUS "roots=[${CMAKE_FIND_ROOT_PATH}]")' >"$tmp/roots/CMakeLists.txt"
roots=$("$cmake" -S "$tmp/roots" -B "$tmp/roots/b" -DCMAKE_TOOLCHAIN_FILE="$tc" -DCMAKE_FIND_ROOT_PATH=/opt/staging 2>&1 |
  sed -n 's/^-- roots=//p')
[ "$roots" = "[/opt/staging;/usr/arm-linux-gnueabi]" ] ||
  bad "arm-linux-gnueabi.cmake: CMAKE_FIND_ROOT_PATH is $roots, not [/opt/staging;/usr/arm-linux-gnueabi]"

[ $fail = 0 ] && echo "packaging: ok (Buildroot and Yocto recipes, staged ARM trees)"
exit $fail
