# SPDX-License-Identifier: MIT
# What murv links and, in an ARM build, what it is built for.
#
# Every build: murv needs the C library alone (no libstdc++, libgcc_s or
# libm).  An ARM build adds: a 32-bit little-endian ARM ELF, and the
# project's own objects tagged for the ARM920T's architecture, ARMv4T.  The
# dynamically linked ARM build also fits 40 KiB when stripped.  (The static
# ARMv4T build's own limits are checked by v4t_binary.sh.)
#
#   bash tests/sh/arm_binary.sh <build-dir> <murv-path>
#
# Needs binutils (readelf); in an ARM build, arm-linux-gnueabi-strip
# (Debian: binutils-arm-linux-gnueabi).
# shellcheck shell=bash
set -u

build=$1 murv=$2
fail=0
bad() { echo "FAIL: $*"; fail=1; }

[ -f "$murv" ] || { echo "FAIL: no murv at $murv"; exit 1; }
header=$(readelf -hW "$murv" 2>&1) || { echo "FAIL: $murv is no ELF file: $header"; exit 1; }
machine=$(sed -n 's/^ *Machine: *//p' <<<"$header")
needed=$(readelf -dW "$murv" | sed -n 's/.*(NEEDED).*\[\(.*\)\]$/\1/p' | tr '\n' ' ')
needed=${needed% }

# A sanitized build links the sanitizer run times; libstdc++ stays out.
if grep -q '^MURV_SANITIZE:BOOL=ON$' "$build/CMakeCache.txt" 2>/dev/null; then
  case " $needed" in *" libstdc++"*) bad "murv needs libstdc++: $needed" ;; esac
else
  for lib in $needed; do
    [ "$lib" = libc.so.6 ] || bad "murv needs $lib (only libc.so.6 may be needed)"
  done
fi

# The build's target, as CMake determined it, so that a cross build that
# produced a host binary fails instead of passing as a host build.
cross_arm=0
grep -qs 'CMAKE_SYSTEM_PROCESSOR "arm"' "$build"/CMakeFiles/*/CMakeSystem.cmake && cross_arm=1
if [ "$machine" != ARM ]; then
  [ $cross_arm = 0 ] || bad "the build targets ARM but murv is for $machine"
  [ $fail = 0 ] && echo "PASS: murv needs ${needed:-nothing} (built for $machine: no ARM checks)"
  exit $fail
fi

grep -q '^ *Class: *ELF32$' <<<"$header" || bad "murv is not a 32-bit ELF"
grep -q '^ *Data: .*little endian' <<<"$header" || bad "murv is not little endian"

# The project's own code: every object of its libraries and of murv.
for t in qv5810io murvbase scsubs murvcmd murvscript murv; do
  objs=$(find "$build" -name '*.o' -path "*CMakeFiles/$t.dir*")
  [ -n "$objs" ] || { bad "no object files of target $t under $build"; continue; }
  for o in $objs; do
    arch=$(readelf -A "$o" | sed -n 's/^ *Tag_CPU_arch: *//p')
    [ "$arch" = v4T ] || bad "${o#"$build"/} is tagged ${arch:-with no architecture}, not v4T"
  done
done

# The glibc build: a dynamic loader, libc.so.6 alone, and at most 40 KiB
# once stripped (about 35 KiB of code and data with the usage texts, hints,
# lock wait, compare-and-store and the check's NUL and stream rules;
# anything of libstdc++ or a static C library would add far more).  The
# stripped file grows in whole pages: its writable segment starts at the
# offset that ends RELRO on a page boundary, on the code's last page while
# the code and read-only data end at least RELRO's size before that page's
# end, else on the page after it (measured: code to 0x8964 and 0x65c of
# RELRO make a file of 38,704 B, 64 B before that edge; code to 0x8a0c and
# 0x66c of RELRO, one of 42,808 B).
if readelf -lW "$murv" | grep -q '^ *INTERP '; then
  [ "$needed" = libc.so.6 ] || bad "murv needs '$needed', not exactly libc.so.6"
  strip=arm-linux-gnueabi-strip
  if command -v $strip >/dev/null; then
    tmp=$(mktemp)
    trap 'rm -f "$tmp"' EXIT
    $strip -o "$tmp" "$murv"
    size=$(stat -c %s "$tmp")
    [ "$size" -le 40960 ] || bad "stripped murv is $size bytes, more than 40960"
  else
    bad "$strip not found"
  fi
fi

[ $fail = 0 ] && echo "PASS: ARM murv, libraries: ${needed:-none}${size:+, stripped $size bytes}"
exit $fail
