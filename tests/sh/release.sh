#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# tools/release into a scratch directory: exactly the source archive, the
# board binary, the Debian package and SHA256SUMS, named with the version of
# VERSION; the sums check; the archive is byte for byte the commit's git
# archive; the binary is a stripped static ARMv4T executable that answers
# --version on an ARMv4T core model and runs on the simulated board; the
# package (version 0.1~beta, sorting before 0.1) holds that binary as
# /usr/sbin/murv, the gzipped manual page, the completion, a
# machine-readable copyright file, the boot helper, the boot script as a
# conffile with the systemd unit and the maintainer scripts that enable
# them and reload systemd's units (and no profile), names the musl it
# carries in Built-Using, and lintian finds no error and no warning in it; its members
# are gzip-compressed (control.tar.gz, data.tar.gz), for dpkg before
# 1.17.6; the Buildroot package beside them holds the archive and its hash.
#
#   bash tests/sh/release.sh <build-dir> <murv-path>
#
# Runs in the static ARMv4T build (whose configuration found the musl for
# ARMv4T), like v4t_binary.sh; exits 77 in the others, and in a source tree
# that is no git checkout.  Needs git, qemu-user, binutils, dpkg, lintian.
set -u

build=$1
top=$(cd "$(dirname "$0")/../.." && pwd)
if ! grep -q '^MURV_MUSL_V4T_DIR:' "$build/CMakeCache.txt" 2>/dev/null; then
  echo "SKIP: not a static ARMv4T build"
  exit 77
fi
if ! git -C "$top" rev-parse --git-dir >/dev/null 2>&1; then
  echo "SKIP: $top is not a git checkout"
  exit 77
fi
musl=$(sed -n 's/^MURV_MUSL_V4T_DIR:[A-Z]*=//p' "$build/CMakeCache.txt")
# The runs on the core model load the alignment plugin, as the ARM tests do.
# shellcheck source=tests/tools/qemu-align.sh
. "$top/tests/tools/qemu-align.sh"
align_qemu ti925t || exit 1

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
fail=0
bad() { echo "FAIL: $*"; fail=1; }

version=$(git -C "$top" show HEAD:VERSION | head -n 1)
name=murv-$version
# shellcheck disable=SC2001 # a pattern with groups
pkgversion=$(sed 's/^\([0-9][0-9.]*\)\([A-Za-z]\)/\1~\2/' <<<"$version")
deb=murv_${pkgversion}_armel.deb
dist=$tmp/dist
if ! MURV_MUSL_V4T=$musl "$top/tools/release" -o "$dist" >"$tmp/release.log" 2>&1; then
  echo "FAIL: tools/release:"; cat "$tmp/release.log"; exit 1
fi

export LC_ALL=C
got=$(cd "$dist" && ls -A | tr '\n' ' ')
[ "$got" = "SHA256SUMS buildroot $name-armv4t $name.tar.gz $deb " ] || bad "dist holds [$got]"

# The sums: the three files, and they check.
listed=$(awk '{ print $2 }' "$dist/SHA256SUMS" | sort | tr '\n' ' ')
[ "$listed" = "$name-armv4t $name.tar.gz $deb " ] || bad "SHA256SUMS lists [$listed]"
(cd "$dist" && sha256sum --quiet --strict -c SHA256SUMS) || bad "SHA256SUMS does not check"

# The archive is the commit's tree, under murv-<version>/.
git -C "$top" archive --format=tar --prefix="$name/" HEAD >"$tmp/want.tar"
if ! gzip -dc "$dist/$name.tar.gz" >"$tmp/got.tar"; then
  bad "$name.tar.gz is no gzip file"
elif ! cmp -s "$tmp/want.tar" "$tmp/got.tar"; then
  bad "$name.tar.gz is not git archive of HEAD"
fi
tar -tzf "$dist/$name.tar.gz" "$name/LICENSE" "$name/VERSION" >/dev/null 2>&1 ||
  bad "the archive has no $name/LICENSE or $name/VERSION"

# The binary.
bin=$dist/$name-armv4t
elf=$(readelf -hlSA "$bin" 2>&1)
grep -q '^ *Machine: *ARM$' <<<"$elf" || bad "$name-armv4t is not an ARM binary"
grep -q '^ *Type: *EXEC ' <<<"$elf" || bad "$name-armv4t is not a (non-PIE) executable"
! grep -q '^ *INTERP ' <<<"$elf" || bad "$name-armv4t asks for a dynamic loader"
grep -q '^ *Tag_CPU_arch: *v4T$' <<<"$elf" || bad "$name-armv4t is not tagged v4T"
# The Thumb tag says Thumb-2 for musl's atomics (ARM code assembled under
# ".arch armv7-a"); the build's unstripped binary, the same program, shows
# ARM mapping symbols ($a), and Thumb code (the cold paths) of the ARM920T's
# kind only: no 32-bit Thumb instruction but bl, no blx, and no return that
# loads pc, which would not switch between ARM and Thumb code on ARMv4T.
thumb=$(sed -n 's/^ *Tag_THUMB_ISA_use: *//p' <<<"$elf")
case $thumb in
  Thumb-1 | Thumb-2) ;;
  *) bad "$name-armv4t: Tag_THUMB_ISA_use is [$thumb]" ;;
esac
syms=$(nm "$2" 2>&1)
grep -q ' \$a' <<<"$syms" || bad "$2 has no ARM mapping symbols"
tab=$'\t'
code=$(arm-linux-gnueabi-objdump -d "$2" 2>&1)
thumb2=$(grep -E "^ *[0-9a-f]+:${tab}[0-9a-f]{4} [0-9a-f]{4} *$tab" <<<"$code" | grep -v "${tab}bl$tab" | head -3)
[ -z "$thumb2" ] || bad "$2 holds Thumb-2 code: $thumb2"
! grep -q "${tab}blx$tab" <<<"$code" || bad "$2 calls with blx: $(grep -m3 "${tab}blx$tab" <<<"$code")"
loadpc=$(grep -E "$tab((pop|ldm[a-z]*)${tab}[^;]*[{,] *pc}|mov${tab}pc,)" <<<"$code" | head -3)
[ -z "$loadpc" ] || bad "$2 returns by loading pc: $loadpc"
! grep -q ' \.comment ' <<<"$elf" || bad "$name-armv4t has a .comment section"
! grep -q ' \.symtab ' <<<"$elf" || bad "$name-armv4t is not stripped"
size=$(stat -c %s "$bin")
[ "$size" -le 65536 ] || bad "$name-armv4t is $size bytes, more than 65536"
# Copied to the board as murv, it is murv.
ln -s "$bin" "$tmp/murv"
out=$("${qemu[@]}" "$tmp/murv" --version 2>&1)
rc=$?
[ $rc = 0 ] && [ "$out" = "murv $version" ] || bad "murv --version on ti925t: exit $rc, [$out]"
out=$("$top/tools/simboard" --image "$tmp/board.img" --murv "$bin" --emulator "${qemu[*]}" usb irda 2>&1)
rc=$?
[ $rc = 0 ] && [ "$out" = $'USB=on\nIRDA=off' ] || bad "the release binary on the simulated board: exit $rc, [$out]"

# The Debian package.
d=$dist/$deb
members=$(ar t "$d" 2>&1 | tr '\n' ' ')
[ "$members" = "debian-binary control.tar.gz data.tar.gz " ] || bad "$deb has the members [$members]"
for f in Package:murv Version:$pkgversion Architecture:armel; do
  got=$(dpkg-deb -f "$d" "${f%%:*}" 2>&1)
  [ "$got" = "${f#*:}" ] || bad "$deb: ${f%%:*} is [$got], not ${f#*:}"
done
[ -z "$(dpkg-deb -f "$d" Depends Pre-Depends 2>&1)" ] || bad "$deb depends on something"
# The musl the static binary carries: the version its build's stamp names.
musl_version=$(sed -n 's/.* musl=\([^ ]*\).*/\1/p' "$musl/stamp")
got=$(dpkg-deb -f "$d" Built-Using 2>&1)
[ -n "$musl_version" ] && [ "$got" = "musl (= $musl_version)" ] ||
  bad "$deb: Built-Using is [$got], the musl build's stamp says [$musl_version]"
# A pre-release sorts before the final release: 0.1~beta < 0.1 < 0.1.1.
final=${version%%[A-Za-z~]*}
dpkg --compare-versions "$pkgversion" lt "$final" || bad "dpkg sorts $pkgversion after $final"
files=$(dpkg-deb -c "$d" | awk '$1 !~ /^d/ { print $1, $6 }')
want='-rwxr-xr-x ./etc/init.d/murv
-rw-r--r-- ./usr/lib/systemd/system/murv.service
-rwxr-xr-x ./usr/libexec/murv/boot
-rwxr-xr-x ./usr/sbin/murv
-rw-r--r-- ./usr/share/bash-completion/completions/murv
-rw-r--r-- ./usr/share/doc/murv/changelog.gz
-rw-r--r-- ./usr/share/doc/murv/copyright
-rw-r--r-- ./usr/share/lintian/overrides/murv
-rw-r--r-- ./usr/share/man/man8/murv.8.gz'
[ "$files" = "$want" ] || bad "$deb holds:"$'\n'"$files"
owners=$(dpkg-deb -c "$d" | awk '{ print $2 }' | sort -u)
[ "$owners" = root/root ] || bad "$deb: files owned by [$owners]"
x=$tmp/deb
dpkg-deb -x "$d" "$x"
cmp -s "$x/usr/sbin/murv" "$bin" || bad "$deb: usr/sbin/murv is not $name-armv4t"
out=$("${qemu[@]}" "$x/usr/sbin/murv" --version 2>&1)
[ "$out" = "murv $version" ] || bad "$deb: usr/sbin/murv --version on ti925t: [$out]"
th=$(gzip -dc "$x/usr/share/man/man8/murv.8.gz" | grep '^\.TH ')
[[ $th == ".TH MURV 8 "*" \"murv $version\" "* ]] || bad "$deb: the manual page's title line is [$th]"
cmp -s "$x/usr/share/bash-completion/completions/murv" "$top/completion/murv" || bad "$deb: the completion differs"
cmp -s "$x/etc/init.d/murv" "$top/packaging/init/murv.init" || bad "$deb: etc/init.d/murv is not packaging/init/murv.init"
cmp -s "$x/usr/libexec/murv/boot" "$top/packaging/init/boot" || bad "$deb: usr/libexec/murv/boot is not packaging/init/boot"
cmp -s "$x/usr/lib/systemd/system/murv.service" "$top/packaging/init/murv.service" ||
  bad "$deb: murv.service is not packaging/init/murv.service"
# The control part: the boot script is a conffile (a user's edit survives
# an upgrade), the maintainer scripts register the script and the unit and
# take them out again on purge.
ctl=$tmp/ctl
dpkg-deb -e "$d" "$ctl"
[ "$(cat "$ctl/conffiles" 2>&1)" = /etc/init.d/murv ] || bad "$deb: conffiles holds [$(cat "$ctl/conffiles" 2>&1)]"
got=$(cd "$ctl" && stat -c '%A %n' -- * | tr '\n' ' ')
[ "$got" = "-rw-r--r-- conffiles -rw-r--r-- control -rw-r--r-- md5sums -rwxr-xr-x postinst -rwxr-xr-x postrm " ] ||
  bad "$deb: the control part holds [$got]"
grep -q '^ *update-rc.d murv defaults' "$ctl/postinst" || bad "$deb: postinst does not register the boot script"
grep -q '^ *deb-systemd-helper enable murv.service' "$ctl/postinst" || bad "$deb: postinst does not enable the unit"
grep -q '^ *update-rc.d murv remove' "$ctl/postrm" || bad "$deb: postrm does not remove the boot script's links"
grep -q '^ *deb-systemd-helper purge murv.service' "$ctl/postrm" || bad "$deb: postrm does not purge the unit"
# systemd reads the unit again after it changed, as debhelper's scripts do.
for f in postinst postrm; do
  grep -q '^ *systemctl --system daemon-reload' "$ctl/$f" || bad "$deb: $f does not reload systemd's units"
done
for f in postinst postrm; do
  sh -n "$ctl/$f" || bad "$deb: $f is no valid sh"
done
! grep -q 'etc/init.d/murv\|murv.conf' "$ctl/md5sums" || bad "$deb: md5sums lists a conffile or a profile"
c=$x/usr/share/doc/murv/copyright
{ [ "$(head -n 1 "$c")" = "Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/" ] &&
  grep -qx 'License: Expat' "$c" &&
  grep -qx ' THE SOFTWARE IS PROVIDED "AS IS", WITHOUT WARRANTY OF ANY KIND, EXPRESS OR' "$c"; } ||
  bad "$deb: copyright is not in the machine-readable format with the license text"
if command -v lintian >/dev/null; then
  if ! lint=$(lintian --fail-on error,warning "$d" 2>&1); then
    bad "lintian $deb:"$'\n'"$lint"
  fi
else
  bad "no lintian (Debian: lintian)"
fi

# The Buildroot package: the package of the archive, the archive beside
# murv.mk, its sha256 in murv.hash as in SHA256SUMS, no more skipped check.
br=$dist/buildroot
tar -xzf "$dist/$name.tar.gz" -C "$tmp" "$name/packaging/buildroot" 2>/dev/null || bad "the archive has no packaging/buildroot"
want=$( (cd "$tmp/$name/packaging/buildroot" && find . -type f; echo "./murv/$name.tar.gz") | LC_ALL=C sort)
got=$( (cd "$br" && find . -type f) | LC_ALL=C sort)
[ "$got" = "$want" ] || bad "dist/buildroot holds:"$'\n'"$got"
cmp -s "$br/murv/$name.tar.gz" "$dist/$name.tar.gz" || bad "dist/buildroot/murv/$name.tar.gz is not the release archive"
for f in murv.mk Config.in; do
  cmp -s "$br/murv/$f" "$tmp/$name/packaging/buildroot/murv/$f" || bad "dist/buildroot/murv/$f is not the archive's"
done
sum=$(awk -v f="$name.tar.gz" '$2 == f { print $1 }' "$dist/SHA256SUMS")
hashes=$(awk -v f="$name.tar.gz" '$1 == "sha256" && $3 == f { print $2 }' "$br/murv/murv.hash")
[ -n "$sum" ] && [ "$hashes" = "$sum" ] || bad "murv.hash: the archive's sha256 is [$hashes], SHA256SUMS says [$sum]"
grep -q '^sha256  [0-9a-f]\{64\}  LICENSE$' "$br/murv/murv.hash" || bad "murv.hash lost the LICENSE line"
! grep -q BR_NO_CHECK_HASH_FOR "$br/murv/murv.mk" || bad "murv.mk still skips a hash"

# dist/ is no part of the tree.
git -C "$top" check-ignore -q dist/x || bad "dist/ is not ignored by git"

[ $fail = 0 ] && echo "release: ok ($name-armv4t, $size bytes stripped)"
exit $fail
