#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The switches a packager's build relies on, tried on fresh build
# directories of the host compiler:
#   - BUILD_TESTING=OFF configures and builds everything on a machine with no
#     GoogleTest at all (tests/tools/without-gtest), where BUILD_TESTING=ON
#     cannot even configure;
#   - warnings are no errors by default, and are with MURV_WERROR=ON.
#
#   bash tests/sh/build_switches.sh <build-dir> <murv-path>
#
# Runs once, in the plain host build (no toolchain file, no sanitizers);
# exits 77 in the others.
set -u

build=$1
top=$(cd "$(dirname "$0")/../.." && pwd)
cache=$build/CMakeCache.txt
if grep -q '^CMAKE_TOOLCHAIN_FILE:' "$cache" || grep -q '^MURV_SANITIZE:BOOL=ON' "$cache" ||
   grep -q '^MURV_FUZZ:BOOL=ON' "$cache"; then
  echo "SKIP: runs in the plain host build only"
  exit 77
fi
cmake=$(sed -n 's/^CMAKE_COMMAND:INTERNAL=//p' "$cache")
[ -x "${cmake:-}" ] || cmake=cmake

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
fail=0
bad() { echo "FAIL: $*"; fail=1; }
ng=$top/tests/tools/without-gtest

# A flag that makes every compilation warn: a macro defined twice.
warn="-DMURV_W=1 -DMURV_W=2"

# No GoogleTest, tests off: configure and build all, warnings and all.
if ! "$ng" "$cmake" -S "$top" -B "$tmp/off" -DBUILD_TESTING=OFF \
    "-DCMAKE_C_FLAGS=$warn" "-DCMAKE_CXX_FLAGS=$warn" >"$tmp/off.log" 2>&1; then
  bad "BUILD_TESTING=OFF does not configure without GoogleTest:"$'\n'"$(tail -n 20 "$tmp/off.log")"
elif ! "$ng" "$cmake" --build "$tmp/off" -j"${MURV_JOBS:-$(nproc)}" >"$tmp/off-build.log" 2>&1; then
  bad "BUILD_TESTING=OFF, default MURV_WERROR: the build fails:"$'\n'"$(grep -m5 -i error "$tmp/off-build.log")"
else
  [ -x "$tmp/off/murv" ] || bad "BUILD_TESTING=OFF built no murv"
  grep -q 'redefined' "$tmp/off-build.log" || bad "the warning flag gave no warning (cannot tell -Werror is off)"
  ! grep -q googletest "$tmp/off/CMakeCache.txt" || bad "BUILD_TESTING=OFF still looked at GoogleTest"
  [ ! -e "$tmp/off/tests" ] || bad "BUILD_TESTING=OFF still configured tests/"
fi

# The same machine with the tests on: GoogleTest is really gone.
if "$ng" "$cmake" -S "$top" -B "$tmp/on" -DBUILD_TESTING=ON >"$tmp/on.log" 2>&1; then
  bad "BUILD_TESTING=ON configured without GoogleTest: the hiding does not work"
elif ! grep -q googletest "$tmp/on.log"; then
  bad "BUILD_TESTING=ON failed, but not for want of GoogleTest:"$'\n'"$(tail -n 20 "$tmp/on.log")"
else
  # One error that names the package and the way to build without tests.
  n=$(grep -c '^CMake Error' "$tmp/on.log")
  [ "$n" = 1 ] || bad "BUILD_TESTING=ON without GoogleTest: $n CMake errors, not one:"$'\n'"$(tail -n 20 "$tmp/on.log")"
  tr -s ' \n' '  ' <"$tmp/on.log" | grep -q "install Debian's googletest package (or libgtest-dev), or configure with -DBUILD_TESTING=OFF" ||
    bad "BUILD_TESTING=ON without GoogleTest: the error names neither the package nor -DBUILD_TESTING=OFF:"$'\n'"$(tail -n 20 "$tmp/on.log")"
  ! grep -q 'add_subdirectory' "$tmp/on.log" || bad "BUILD_TESTING=ON without GoogleTest: add_subdirectory's own errors still show"
fi

# MURV_WERROR=ON: the same warning fails the build.
if ! "$cmake" -S "$top" -B "$tmp/werror" -DBUILD_TESTING=OFF -DMURV_WERROR=ON \
    "-DCMAKE_CXX_FLAGS=$warn" >"$tmp/werror.log" 2>&1; then
  bad "MURV_WERROR=ON does not configure:"$'\n'"$(tail -n 20 "$tmp/werror.log")"
elif "$cmake" --build "$tmp/werror" --target qv5810io >"$tmp/werror-build.log" 2>&1; then
  bad "MURV_WERROR=ON: a warning did not fail the build"
elif ! grep -q 'error: "MURV_W" redefined' "$tmp/werror-build.log"; then
  bad "MURV_WERROR=ON: the build failed, but not on the warning:"$'\n'"$(grep -m5 -i error "$tmp/werror-build.log")"
fi

[ $fail = 0 ] && echo "build switches: ok"
exit $fail
