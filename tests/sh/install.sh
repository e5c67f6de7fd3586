# SPDX-License-Identifier: MIT
# "cmake --install" puts the program, its manual page and its bash
# completion where a Debian-style prefix expects them, unchanged.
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

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

if ! out=$(env -u DESTDIR "$cmake" --install "$build" --prefix "$tmp/usr" 2>&1); then
  echo "FAIL: cmake --install:"
  echo "$out"
  exit 1
fi

fail=0
same() { # <installed> <original>
  if [ ! -f "$tmp/usr/$1" ]; then
    echo "FAIL: $1 not installed"; fail=1
  elif ! cmp -s "$tmp/usr/$1" "$2"; then
    echo "FAIL: $1 differs from $2"; fail=1
  fi
}
same share/man/man8/murv.8 "$top/doc/murv.8"
same share/bash-completion/completions/murv "$top/completion/murv"
# The program itself may be relinked on install (run path), so it is only
# checked to be there and executable.
[ -s "$tmp/usr/sbin/murv" ] && [ -x "$tmp/usr/sbin/murv" ] ||
  { echo "FAIL: sbin/murv missing or not executable"; fail=1; }

[ $fail = 0 ] && echo "install: ok"
exit $fail
