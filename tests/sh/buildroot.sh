# SPDX-License-Identifier: MIT
# shellcheck shell=bash
# The Buildroot package of packaging/buildroot, as tools/release writes it
# (tools/buildroot-package: the archive beside murv.mk, its sha256 in
# murv.hash), built by the real Buildroot the way packaging/README.md tells a
# user: the package copied into the tree's package/ and sourced from
# package/Config.in.  Then
#   make murv               checks the archive's hash (and a wrong hash in
#                           murv.hash fails the download), configures, builds
#                           and installs it for an ARM920T
#                           target with Debian's arm-linux-gnueabi compiler
#                           (as a custom external toolchain), and the target's
#                           usr/sbin/murv answers --version under
#                           qemu-arm -cpu arm926 (Debian's armel C library is
#                           built for ARMv5TE), with the alignment plugin;
#   the boot script         with BusyBox init, make murv installs
#                           etc/init.d/S40murv (the package's init script)
#                           and no unit; with systemd, the unit murv.service
#                           and no init script; with no init, neither (no
#                           init script or unit of murv anywhere in the
#                           target: one restore); the boot helper
#                           usr/libexec/murv/boot always;
#   make murv-legal-info    finds the MIT license file with its hash;
#   utils/check-package     has nothing to say about the package, its
#                           init script S40murv included (shellcheck at
#                           every severity);
# and the same package once more through BR2_EXTERNAL (the release's
# buildroot/ folder), with package/ of the tree as Buildroot has it:
#   make murv               checks the hash, builds, and the program answers.
#
#   MURV_BUILDROOT=<tree or snapshot .tar.xz> bash tests/sh/buildroot.sh [<build-dir>]
#
# Without MURV_BUILDROOT it skips (exit 77).  A snapshot archive is unpacked
# once into ~/.cache/murv-packagers/<its sha256>/; the work tree, the output
# directory with the host tools (host-tar and host-pkgconf, from Debian's
# source packages: Buildroot would download them) and the wrapped toolchain
# are kept there too, and only the package is rebuilt.  Needs cpio, rsync,
# python3-magic, flake8, dpkg-dev (apt-get source), g++-arm-linux-gnueabi,
# qemu-user and a way to Debian's source packages the first time.
set -u

top=$(cd "$(dirname "$0")/../.." && pwd)
# Slow: from ctest (a build directory as the argument) in the host build
# only; tools/check runs it once, in a step of its own, without one.
if [ $# -ge 1 ] && [ -f "$1/CMakeCache.txt" ] &&
  grep -Eq '^(CMAKE_TOOLCHAIN_FILE:|MURV_SANITIZE:BOOL=ON)' "$1/CMakeCache.txt"; then
  echo "SKIP: runs in the host build only"
  exit 77
fi
src=${MURV_BUILDROOT:-}
if [ -z "$src" ]; then
  echo "SKIP: MURV_BUILDROOT names no Buildroot tree or snapshot archive"
  exit 77
fi
[ -e "$src" ] || { echo "FAIL: MURV_BUILDROOT=$src does not exist"; exit 1; }
jobs=${MURV_JOBS:-4}
fail=0
bad() { echo "FAIL: $*"; fail=1; }
die() { echo "FAIL: $*"; exit 1; }

# --- The tree and the cache, one user at a time.
if [ -d "$src" ]; then
  key=$(cd "$src" && pwd | sha256sum | cut -c1-16)
else
  key=$(sha256sum "$src" | cut -c1-16)
fi
cache=${XDG_CACHE_HOME:-$HOME/.cache}/murv-packagers/$key
mkdir -p "$cache"
exec 9>"$cache/lock"
flock 9
if [ -d "$src" ]; then
  tree=$(cd "$src" && pwd)
else
  tree=$cache/buildroot
  if [ ! -f "$tree/Makefile" ]; then
    rm -rf "$cache/unpack"
    mkdir -p "$cache/unpack"
    tar -xJf "$src" -C "$cache/unpack" || die "cannot unpack $src"
    mv "$cache/unpack/buildroot" "$tree" || die "$src holds no buildroot/"
    rm -rf "$cache/unpack"
  fi
fi
{ [ -f "$tree/Makefile" ] && [ -d "$tree/package" ]; } || die "$tree is no Buildroot tree"

# The user's tree: a copy of the pristine one, the package put in by hand.
work=$cache/work
out=$work/output
# The target's murv runs under the alignment plugin, as the ARM tests do.
# shellcheck source=tests/tools/qemu-align.sh
. "$top/tests/tools/qemu-align.sh"
align_qemu arm926 -L "$out/target" || exit 1
rsync -a --delete --exclude=/package/murv --exclude=/output --exclude=/local.mk --exclude="/.config*" --exclude=/..config.tmp "$tree/" "$work/" || die "cannot copy $tree"
rm -rf "$work/package/murv"
sed -i '/^menu "Hardware handling"/a\	source "package/murv/Config.in"' "$work/package/Config.in"
grep -q 'source "package/murv/Config.in"' "$work/package/Config.in" || die "no Hardware handling menu in package/Config.in"

# The release archive, as tools/release makes it (git archive of the
# commit under murv-<version>/), of the tree as it is now, and the package
# that tools/release writes beside it.
version=$(head -n 1 "$top/VERSION")
name=murv-$version
rel=$cache/release
rm -rf "$rel"
mkdir -p "$rel"
if git -C "$top" rev-parse --git-dir >/dev/null 2>&1; then
  commit=$(git -C "$top" stash create 2>/dev/null)
  git -C "$top" archive --format=tar --prefix="$name/" "${commit:-HEAD}" | gzip -n >"$rel/$name.tar.gz"
else
  tar -czf "$rel/$name.tar.gz" -C "$top/.." --transform="s|^${top##*/}|$name|" \
    --exclude='build*' --exclude=dist "${top##*/}"
fi || die "cannot make $name.tar.gz"
"$top/tools/buildroot-package" "$rel/$name.tar.gz" "$rel/buildroot" || die "tools/buildroot-package failed"
cp -r "$rel/buildroot/murv" "$work/package/murv"
archsum=$(sha256sum "$rel/$name.tar.gz" | cut -d' ' -f1)

# --- Debian's cross compiler as a custom external toolchain.  Buildroot
# refuses a compiler configured --with-sysroot=/: the wrappers give it a
# sysroot of its own, a copy of /usr/arm-linux-gnueabi.
tc=$cache/toolchain
if [ ! -x "$tc/bin/arm-linux-gnueabi-gcc" ]; then
  rm -rf "$tc"
  mkdir -p "$tc/bin" "$tc/sysroot"
  cp -a /usr/arm-linux-gnueabi/. "$tc/sysroot/" || die "no /usr/arm-linux-gnueabi (g++-arm-linux-gnueabi)"
  # Buildroot looks for the kernel headers under usr/include.
  mkdir -p "$tc/sysroot/usr"
  cp -a "$tc/sysroot/include" "$tc/sysroot/usr/include"
  for f in "$tc"/sysroot/lib/*.so; do
    grep -q 'GNU ld script' "$f" 2>/dev/null && sed -i 's|/usr/arm-linux-gnueabi/lib/||g' "$f"
  done
  for t in /usr/bin/arm-linux-gnueabi-*; do
    case ${t##*-} in gcc | g++ | cpp) ;; *) ln -s "$t" "$tc/bin/${t##*/}" ;; esac
  done
  for t in gcc g++ cpp; do
    cat >"$tc/bin/arm-linux-gnueabi-$t" <<EOF
#!/bin/sh
# SPDX-License-Identifier: MIT
# Debian's arm-linux-gnueabi-$t with a sysroot of its own.
sysroot=$tc/sysroot
for a; do
  case \$a in --sysroot=*) sysroot=\${a#--sysroot=} ;; esac
done
for a; do
  if [ "\$a" = -v ]; then
    /usr/bin/arm-linux-gnueabi-$t --sysroot="\$sysroot" -B"\$sysroot/lib/" "\$@" 2>&1 |
      sed "s|--with-sysroot=/ |--with-sysroot=$tc/sysroot |" >&2
    exit 0
  fi
done
exec /usr/bin/arm-linux-gnueabi-$t --sysroot="\$sysroot" -B"\$sysroot/lib/" "\$@"
EOF
    chmod +x "$tc/bin/arm-linux-gnueabi-$t"
  done
fi

# --- host-tar and host-pkgconf from Debian's source packages, through a
# private apt configuration (the system's sources stay as they are).
debsrc=$cache/debsrc
if [ ! -f "$debsrc/done" ]; then
  rm -rf "$debsrc"
  mkdir -p "$debsrc/etc/sources.list.d" "$debsrc/lists/partial" "$debsrc/archives/partial" "$debsrc/src"
  cat >"$debsrc/etc/sources.list.d/src.sources" <<EOF
Types: deb-src
URIs: http://deb.debian.org/debian
Suites: bookworm
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg
EOF
  apt_opts=(-o Dir::Etc::SourceList=/dev/null -o Dir::Etc::SourceParts="$debsrc/etc/sources.list.d"
    -o Dir::State::Lists="$debsrc/lists" -o Dir::Cache::Archives="$debsrc/archives"
    -o APT::Sandbox::User=root -q)
  { apt-get "${apt_opts[@]}" update && (cd "$debsrc/src" && apt-get "${apt_opts[@]}" source tar pkgconf); } \
    >"$debsrc/log" 2>&1 || die "apt-get source tar pkgconf:"$'\n'"$(tail -n 5 "$debsrc/log")"
  touch "$debsrc/done"
fi
tarsrc=$(find "$debsrc/src" -maxdepth 1 -type d -name 'tar-*' | head -n 1)
pkgconfsrc=$(find "$debsrc/src" -maxdepth 1 -type d -name 'pkgconf-*' | head -n 1)
{ [ -n "$tarsrc" ] && [ -n "$pkgconfsrc" ]; } || die "no unpacked tar or pkgconf source in $debsrc/src"
cat >"$work/local.mk" <<EOF
HOST_TAR_OVERRIDE_SRCDIR = $tarsrc
HOST_PKGCONF_OVERRIDE_SRCDIR = $pkgconfsrc
EOF

# --- The configuration: the board's core, no shell, no image; the init
# system is added by configure.
cat >"$cache/murv_defconfig.base" <<EOF
BR2_arm=y
BR2_arm920t=y
BR2_DL_DIR="$cache/dl"
BR2_JLEVEL=$jobs
BR2_TOOLCHAIN_EXTERNAL=y
BR2_TOOLCHAIN_EXTERNAL_CUSTOM=y
BR2_TOOLCHAIN_EXTERNAL_PREINSTALLED=y
BR2_TOOLCHAIN_EXTERNAL_PATH="$tc"
BR2_TOOLCHAIN_EXTERNAL_CUSTOM_PREFIX="arm-linux-gnueabi"
BR2_TOOLCHAIN_EXTERNAL_GCC_12=y
BR2_TOOLCHAIN_EXTERNAL_HEADERS_6_1=y
BR2_TOOLCHAIN_EXTERNAL_CUSTOM_GLIBC=y
# BR2_TOOLCHAIN_EXTERNAL_INET_RPC is not set
BR2_TOOLCHAIN_EXTERNAL_CXX=y
BR2_TOOLCHAIN_EXTERNAL_OPENMP=y
BR2_TOOLCHAIN_EXTERNAL_HAS_SSP=y
BR2_SYSTEM_BIN_SH_NONE=y
# BR2_TARGET_ROOTFS_TAR is not set
BR2_PACKAGE_MURV=y
EOF
export FORCE_UNSAFE_CONFIGURE=1   # tar's configure, as root
mk() { make -C "$work" "$@"; }
log=$cache/make.log
: >"$log"
# writeconfig INIT-LINES...: the configuration file, with these lines.
writeconfig() {
  { cat "$cache/murv_defconfig.base"; printf '%s\n' "$@"; } >"$cache/murv_defconfig"
}
# configure INIT-LINES...: the configuration with these lines (and
# BR2_EXTERNAL empty: none of an earlier run's external trees); the
# package's boot files of an earlier run are taken out of the target, so
# that each configuration shows what it installs itself.
configure() {
  writeconfig "$@"
  mk BR2_EXTERNAL= BR2_DEFCONFIG="$cache/murv_defconfig" defconfig >>"$log" 2>&1 || die "defconfig:"$'\n'"$(tail -n 20 "$log")"
  local l
  for l in BR2_PACKAGE_MURV=y "$1"; do
    grep -qx "$l" "$work/.config" || die "$l is not in the configuration"
  done
  rm -f "$out"/target/etc/init.d/S??murv "$out/target/usr/lib/systemd/system/murv.service"
}
# boot_files: the package's boot files in the target, one per line: every
# init script and unit of murv anywhere in it (cmake --install's own, under
# options that the package leaves off, would be a second restore).
boot_files() {
  (cd "$out/target" && find . \( -path '*/init.d/*murv*' -o -path '*/systemd/*murv*' \) -print 2>/dev/null |
    sed 's|^\./||' | sort)
}
noinit=(BR2_INIT_NONE=y '# BR2_PACKAGE_BUSYBOX is not set')
configure "${noinit[@]}"

# --- A wrong hash of the archive in murv.hash fails the download.
hashfile=$work/package/murv/murv.hash
cp "$hashfile" "$cache/murv.hash.good"
sed -i "s/$archsum/$(printf '%064d' 0)/" "$hashfile"
mk murv-dirclean >>"$log" 2>&1
rm -rf "$cache/dl/murv"
if mk murv-source >"$cache/badhash.log" 2>&1; then
  bad "make murv-source passed with a wrong hash of $name.tar.gz in murv.hash"
elif ! grep -q "$name.tar.gz has wrong sha256 hash" "$cache/badhash.log"; then
  bad "make murv-source failed, but not on the hash:"$'\n'"$(tail -n 10 "$cache/badhash.log")"
fi
cp "$cache/murv.hash.good" "$hashfile"

# --- make murv, from scratch for the package.
mk murv-dirclean >>"$log" 2>&1
rm -rf "$cache/dl/murv"
mk murv >"$cache/murv.log" 2>&1
rc=$?
cat "$cache/murv.log" >>"$log"
if [ $rc != 0 ]; then
  bad "make murv:"$'\n'"$(grep -E 'error|Error|cannot|No such' "$log" | tail -n 15)"$'\n'"$(tail -n 15 "$log")"
else
  grep -q "$name.tar.gz: OK (sha256: $archsum)" "$cache/murv.log" || bad "make murv did not check the hash of $name.tar.gz"
  bin=$out/target/usr/sbin/murv
  m=$(readelf -hA "$bin" 2>&1)
  grep -q '^ *Machine: *ARM$' <<<"$m" || bad "target/usr/sbin/murv is not an ARM program"
  # murv's own code for the ARM920T (the C library's start files are ARMv5TE).
  o=$out/build/murv-$version/buildroot-build/CMakeFiles/murv.dir/murv/main.cpp.o
  readelf -A "$o" 2>&1 | grep -q '^ *Tag_CPU_arch: *v4T$' || bad "murv/main.cpp was not compiled for ARMv4T"
  got=$("${qemu[@]}" "$bin" --version 2>&1)
  [ "$got" = "murv $version" ] || bad "target's murv --version under qemu-arm -cpu arm926: [$got]"
  # Still there: target-finalize, which would remove both, has not run.
  for f in usr/share/man/man8/murv.8 usr/share/bash-completion/completions/murv; do
    [ -f "$out/target/$f" ] || bad "target has no $f after make murv"
  done
  # The boot helper, whatever the init: the init script and the unit call it.
  [ -x "$out/target/usr/libexec/murv/boot" ] && cmp -s "$out/target/usr/libexec/murv/boot" "$top/packaging/init/boot" ||
    bad "target has no usr/libexec/murv/boot, the boot helper"
  for f in usr/include/qv5810io/qv5810io.h usr/lib/libqv5810io.a usr/lib/pkgconfig/qv5810io.pc \
    usr/lib/cmake/qv5810io/qv5810ioConfig.cmake; do
    [ -f "$out/host/arm-buildroot-linux-gnueabi/sysroot/$f" ] || bad "staging has no $f"
  done
  # Built out of the source tree (the program murv and the folder murv/
  # would collide in it).
  [ -d "$out/build/murv-$version/buildroot-build" ] || bad "murv was not built in buildroot-build/"
  [ -z "$(boot_files)" ] || bad "with no init, make murv installed [$(boot_files)]"
fi

# --- make murv-legal-info (into an empty legal-info/: it adds to one)
rm -rf "$out/legal-info"
if ! mk murv-legal-info >>"$log" 2>&1; then
  bad "make murv-legal-info:"$'\n'"$(tail -n 15 "$log")"
else
  lic=$out/legal-info/licenses/murv-$version/LICENSE
  cmp -s "$lic" "$top/LICENSE" || bad "legal-info holds no copy of LICENSE at ${lic#"$out"/}"
  { [ "$(grep -c '^"murv",' "$out/legal-info/manifest.csv")" = 1 ] &&
    grep -q "^\"murv\",\"$version\",\"MIT\",\"LICENSE\",\"$name.tar.gz\"," "$out/legal-info/manifest.csv"; } ||
    bad "legal-info/manifest.csv: [$(grep '^"murv"' "$out/legal-info/manifest.csv")]"
fi

# --- The boot script with BusyBox init and the unit with systemd: only
# the package is installed again (neither BusyBox nor systemd is built, so
# nothing is downloaded).
init_case() { # <init line> <expected boot file> <its source in the tree> <mode>
  configure "$1"
  mk murv-dirclean >>"$log" 2>&1
  if ! mk murv >>"$log" 2>&1; then
    bad "make murv with $1:"$'\n'"$(tail -n 15 "$log")"
    return
  fi
  local got
  got=$(boot_files)
  [ "$got" = "$2" ] || { bad "with $1, make murv installed [$got], not [$2]"; return; }
  cmp -s "$out/target/$2" "$top/$3" || bad "with $1, target/$2 is not $3"
  [ "$(stat -c %a "$out/target/$2")" = "$4" ] || bad "with $1, target/$2 has mode $(stat -c %a "$out/target/$2")"
}
init_case BR2_INIT_BUSYBOX=y etc/init.d/S40murv packaging/buildroot/murv/S40murv 755
init_case BR2_INIT_SYSTEMD=y usr/lib/systemd/system/murv.service packaging/init/murv.service 644

# --- utils/check-package, with Debian's python (python3-magic, flake8).
got=$(cd "$work" && /usr/bin/python3 utils/check-package package/murv/* 2>&1)
[ "$(tail -n 1 <<<"$got")" = "0 warnings generated" ] || bad "utils/check-package:"$'\n'"$got"

# --- The same package through BR2_EXTERNAL: the release's buildroot/ folder,
# the tree's package/ without murv.
writeconfig "${noinit[@]}"
rm -rf "$work/package/murv"
sed -i '/source "package\/murv\/Config.in"/d' "$work/package/Config.in"
ext=$rel/buildroot
if ! mk BR2_EXTERNAL="$ext" BR2_DEFCONFIG="$cache/murv_defconfig" defconfig >>"$log" 2>&1; then
  bad "defconfig with BR2_EXTERNAL=$ext:"$'\n'"$(tail -n 15 "$log")"
elif ! grep -qx 'BR2_PACKAGE_MURV=y' "$work/.config"; then
  bad "BR2_EXTERNAL: BR2_PACKAGE_MURV is not in the configuration"
else
  mk murv-dirclean >>"$log" 2>&1
  rm -rf "$cache/dl/murv" "$out/target/usr/sbin/murv"
  if ! mk murv >"$cache/murv-ext.log" 2>&1; then
    bad "make murv through BR2_EXTERNAL:"$'\n'"$(tail -n 15 "$cache/murv-ext.log")"
  else
    grep -q "$name.tar.gz: OK (sha256: $archsum)" "$cache/murv-ext.log" ||
      bad "BR2_EXTERNAL: make murv did not check the hash of $name.tar.gz"
    grep -q "^export BR2_EXTERNAL_MURV_PATH = $ext\$" "$out/.br2-external.mk" ||
      bad "BR2_EXTERNAL: the tree is not the external MURV: $(cat "$out/.br2-external.mk")"
    got=$("${qemu[@]}" "$out/target/usr/sbin/murv" --version 2>&1)
    [ "$got" = "murv $version" ] || bad "BR2_EXTERNAL: target's murv --version under qemu-arm -cpu arm926: [$got]"
  fi
fi

# The output directory forgets the external tree again: a later run, this
# test's or one of an older checkout, starts from the tree alone.
mk BR2_EXTERNAL= BR2_DEFCONFIG="$cache/murv_defconfig" defconfig >>"$log" 2>&1 ||
  bad "defconfig without BR2_EXTERNAL:"$'\n'"$(tail -n 15 "$log")"

[ $fail = 0 ] && echo "buildroot: ok (the hash checked, make murv in package/ and through BR2_EXTERNAL, the boot files with BusyBox init and systemd, murv-legal-info, check-package in ${tree##*/})"
exit $fail
