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
# conffile with the systemd unit and debhelper's maintainer scripts that
# enable them (and no profile), names the musl it carries in Built-Using,
# and lintian finds no error and no warning in it; installed, upgraded,
# removed, reinstalled and purged in a throwaway root, it leaves the boot
# script executable while installed, non-executable and quiet after a
# remove, and nothing but the profile after a purge; its members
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
# an upgrade); the maintainer scripts are murv's templates with debhelper's
# snippets, as dh_installinit --no-start and dh_installsystemd --no-start
# write them (debhelper's autoscripts, the same substitutions, the same
# order), and nothing else: no hand copy that drifts from debhelper.
ctl=$tmp/ctl
dpkg-deb -e "$d" "$ctl"
[ "$(cat "$ctl/conffiles" 2>&1)" = /etc/init.d/murv ] || bad "$deb: conffiles holds [$(cat "$ctl/conffiles" 2>&1)]"
got=$(cd "$ctl" && stat -c '%A %n' -- * | tr '\n' ' ')
want="-rw-r--r-- conffiles -rw-r--r-- control -rw-r--r-- md5sums -rwxr-xr-x postinst -rwxr-xr-x postrm -rwxr-xr-x preinst "
[ "$got" = "$want" ] || bad "$deb: the control part holds [$got]"
auto=/usr/share/debhelper/autoscripts
dhv=$(dpkg-query -W -f='${Version}' libdebhelper-perl 2>/dev/null)
[ -n "$dhv" ] && [ -d "$auto" ] || bad "no debhelper autoscripts in $auto (Debian: libdebhelper-perl)"
dhsnippet() { # <tool> <autoscript> <substitution: s/#KEY#/VALUE/...>
  printf '# Automatically added by %s/%s\n' "$1" "$dhv"
  sed "$3" "$auto/$2"
  echo '# End automatically added section'
}
init_s='s/#SCRIPT#/murv/g; s/#INITPARMS#/defaults/g; s/#ERROR_HANDLER#/exit 1/g'
unit_s="s/#UNITFILES\{0,1\}#/'murv.service'/g"
while read -r script snippets; do
  t=$top/packaging/deb/$script
  # The template: comments, set -e and the line debhelper fills.
  stray=$(grep -v -e '^#' -e '^$' -e '^set -e$' "$t")
  [ -z "$stray" ] && [ "$(grep -cx '#DEBHELPER#' "$t")" = 1 ] ||
    bad "packaging/deb/$script holds more than comments, set -e and one #DEBHELPER# line: [$stray]"
  {
    sed '/^#DEBHELPER#$/,$d' "$t"
    for sn in $snippets; do
      case ${sn%%:*} in
        dh_installinit) dhsnippet "${sn%%:*}" "${sn#*:}" "$init_s" ;;
        *) dhsnippet "${sn%%:*}" "${sn#*:}" "$unit_s" ;;
      esac
    done
    sed '1,/^#DEBHELPER#$/d' "$t"
  } >"$tmp/want-$script"
  cmp -s "$tmp/want-$script" "$ctl/$script" ||
    bad "$deb: $script is not debhelper's:"$'\n'"$(diff "$tmp/want-$script" "$ctl/$script" | sed 's/^/   /')"
  for sh in dash "busybox sh"; do
    $sh -n "$ctl/$script" || bad "$deb: $script is no valid sh for $sh"
  done
done <<'EOF_SCRIPTS'
preinst dh_installinit:preinst-init-chmod dh_installsystemd:preinst-systemd-stop
postinst dh_installinit:postinst-init-nostart dh_installsystemd:postinst-systemd-enable
postrm dh_installinit:postrm-init dh_installsystemd:postrm-systemd-reload-only dh_installsystemd:postrm-systemd
EOF_SCRIPTS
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

# The package's life in a throwaway root (dpkg --root: the maintainer
# scripts run chrooted in it): install, upgrade, remove, reinstall, remove
# and purge.  The root holds BusyBox (sh, chmod) and stand-ins for
# update-rc.d, deb-systemd-helper, deb-systemd-invoke and systemctl that
# log their arguments to /calls; no systemd runs there.
r=$tmp/root
calls() { # the stand-ins' calls since the last look
  cat "$r/calls" 2>/dev/null
  rm -f "$r/calls"
}
dpkgr() { # <step> <dpkg arguments...>
  local step=$1 out
  shift
  out=$(dpkg --root="$r" "$@" 2>&1) || bad "$step: dpkg $*:"$'\n'"$out"
}
xmode() { # <file in the root>: x, -, or gone
  if [ ! -e "$r/$1" ]; then echo gone; elif [ -x "$r/$1" ]; then echo x; else echo -; fi
}
if [ "$(id -u)" != 0 ]; then
  echo "note: not root: the package's install cycle in a throwaway root (dpkg --root chroots) is not tried"
elif ! mkdir -p "$r/dev" "$r/bin" "$r/usr/bin" "$r/usr/sbin" "$r/etc" "$r/var/lib/dpkg/info" \
  "$r/var/lib/dpkg/updates" "$r/var/lib/dpkg/triggers" ||
  ! mknod -m 0666 "$r/dev/null" c 1 3 || ! cp /bin/busybox "$r/bin/"; then
  bad "cannot make the throwaway root (mknod /dev/null, busybox)"
else
  : >"$r/var/lib/dpkg/status"
  : >"$r/var/lib/dpkg/available"
  for l in $(ldd /bin/busybox | grep -o '/[^ ]*'); do
    mkdir -p "$r${l%/*}" && cp "$l" "$r$l"
  done
  ln -s busybox "$r/bin/sh"
  ln -s busybox "$r/bin/chmod"
  for c in usr/sbin/update-rc.d usr/bin/deb-systemd-helper usr/bin/deb-systemd-invoke usr/bin/systemctl; do
    printf '#!/bin/sh\necho "%s $*" >>/calls\n' "${c##*/}" >"$r/$c"
    chmod 0755 "$r/$c"
  done
  dpkg --root="$r" --add-architecture armel
  # The next version, to upgrade to.
  dpkg-deb -R "$d" "$tmp/next"
  sed -i "s/^Version: .*/Version: $pkgversion+1/" "$tmp/next/DEBIAN/control"
  dpkg-deb --root-owner-group -Zgzip -b "$tmp/next" "$tmp/next.deb" >/dev/null
  enabled="update-rc.d murv defaults
deb-systemd-helper unmask murv.service
deb-systemd-helper --quiet was-enabled murv.service
deb-systemd-helper enable murv.service"
  installed="x x x -" # the boot script, the helper, murv, the unit
  state() { echo "$(xmode etc/init.d/murv) $(xmode usr/libexec/murv/boot) $(xmode usr/sbin/murv) $(xmode usr/lib/systemd/system/murv.service)"; }

  dpkgr install -i "$d"
  [ "$(state)" = "$installed" ] || bad "install: the files are [$(state)], not [$installed]"
  [ "$(calls)" = "$enabled" ] || bad "install: the maintainer scripts did not enable the script and the unit"
  # A user's edit of the conffile and the user's profile survive.
  echo '# edited' >>"$r/etc/init.d/murv"
  echo 'usb=on' >"$r/etc/murv.conf"
  dpkgr upgrade -i "$tmp/next.deb"
  [ "$(state)" = "$installed" ] || bad "upgrade: the files are [$(state)], not [$installed]"
  [ "$(calls)" = "$enabled" ] || bad "upgrade: the maintainer scripts did not enable the script and the unit again"
  [ "$(tail -n 1 "$r/etc/init.d/murv")" = '# edited' ] || bad "upgrade: the edit of /etc/init.d/murv is lost"
  dpkgr remove -r murv
  # The conffile stays, not executable, so that a boot no longer runs it.
  [ "$(state)" = "- gone gone gone" ] || bad "remove: the files are [$(state)], not [- gone gone gone]"
  [ -z "$(calls)" ] || bad "remove: the maintainer scripts ran [$(calls)]"
  # Run anyway (by sh), the script without its helper is quiet on start and
  # stop, and says in one line on status (4), check and save (5) that murv
  # is not installed.
  for sh in dash "busybox sh"; do
    for a in start:0 stop:0 restart:0 force-reload:0 status:4 check:5 save:5; do
      out=$(MURV_BOOT=$r/usr/libexec/murv/boot $sh "$r/etc/init.d/murv" "${a%:*}" 2>&1)
      rc=$?
      if [ "${a#*:}" = 0 ]; then
        [ $rc = 0 ] && [ -z "$out" ] || bad "removed, $sh: murv ${a%:*}: exit $rc, [$out], not 0 and nothing"
      else
        [ $rc = "${a#*:}" ] && [ "$(wc -l <<<"$out")" = 1 ] && [[ $out == "murv: $r/usr/libexec/murv/boot is missing"* ]] ||
          bad "removed, $sh: murv ${a%:*}: exit $rc, [$out], not ${a#*:} and one line"
      fi
    done
  done
  dpkgr reinstall -i "$tmp/next.deb"
  [ "$(state)" = "$installed" ] || bad "reinstall after remove: the files are [$(state)], not [$installed]"
  [ "$(calls)" = "$enabled" ] || bad "reinstall after remove: the maintainer scripts did not enable the script and the unit"
  dpkgr remove -r murv
  calls >/dev/null
  dpkgr purge -P murv
  [ "$(state)" = "gone gone gone gone" ] || bad "purge: the files are [$(state)], not all gone"
  [ "$(calls)" = $'update-rc.d murv remove\ndeb-systemd-helper purge murv.service' ] ||
    bad "purge: the maintainer scripts did not remove the script's links and the unit's state"
  [ "$(cat "$r/etc/murv.conf" 2>&1)" = usb=on ] || bad "purge: the profile /etc/murv.conf is gone"
  [ -z "$(dpkg --root="$r" -l murv 2>/dev/null | grep '^[a-z][a-z] ')" ] || bad "purge: dpkg still knows murv"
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
