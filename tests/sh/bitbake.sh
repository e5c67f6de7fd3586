# SPDX-License-Identifier: MIT
# shellcheck shell=bash
# The Yocto recipe of packaging/yocto, read and started by the real bitbake
# of each poky release given, the way packaging/README.md tells a user: the
# recipe in a layer of its own, the release archive in its files/.  For
# MACHINE qemuarm, offline:
#   bitbake -p                           the whole configuration parses
#   bitbake-layers show-recipes murv     the layer's recipe, version 0.1~beta
#   bitbake -e murv                      PV, S and the sources as meant, the
#                                        init classes inherited, with
#                                        INITSCRIPT_NAME and SYSTEMD_SERVICE,
#                                        one boot script and one unit
#                                        installed (by the recipe; cmake's
#                                        options for them off)
#   bitbake murv -c fetch, -c unpack     the archive lands in S
#   bitbake -b <recipe> -c populate_lic  LIC_FILES_CHKSUM matches LICENSE
#   the recipe changed to a git SRC_URI as the README says: unpacks into S
# and the package version sorts before the final release for bitbake
# (bb.utils.vercmp_string) and dpkg.  Configure and compile need
# cmake-native and a cross compiler, which poky would download: the
# imitation in packaging.sh covers them.
#
#   MURV_POKY="<tree or snapshot .tar.xz> ..." bash tests/sh/bitbake.sh [<build-dir>]
#
# MURV_POKY names one poky or several, blank separated.  Without it the test
# skips (exit 77).  bitbake refuses to run as root: as root, the test runs
# it as the ordinary user murvbb (created when missing), whose
# ~/.cache/murv-packagers/<snapshot's sha256>/ keeps the unpacked tree and
# the build directory between runs.  Needs the en_US.UTF-8 locale, chrpath,
# diffstat, gawk, texinfo, socat, python3, git, dpkg (tools/deps).
set -u

top=$(cd "$(dirname "$0")/../.." && pwd)
# Slow: from ctest (a build directory as the argument) in the host build
# only; tools/check runs it once, in a step of its own, without one.
if [ $# -ge 1 ] && [ -f "$1/CMakeCache.txt" ] &&
  grep -Eq '^(CMAKE_TOOLCHAIN_FILE:|MURV_SANITIZE:BOOL=ON)' "$1/CMakeCache.txt"; then
  echo "SKIP: runs in the host build only"
  exit 77
fi
if [ -z "${MURV_POKY:-}" ]; then
  echo "SKIP: MURV_POKY names no poky tree or snapshot archive"
  exit 77
fi
jobs=${MURV_JOBS:-4}
fail=0
bad() { echo "FAIL: $*"; fail=1; }

version=$(head -n 1 "$top/VERSION")
# The package version: a "~" before the pre-release letters.
# shellcheck disable=SC2001 # a pattern with groups
pv=$(sed 's/^\([0-9][0-9.]*\)\([A-Za-z]\)/\1~\2/' <<<"$version")
name=murv-$version
recipes=("$top"/packaging/yocto/recipes-support/murv/murv_*.bb)
{ [ ${#recipes[@]} = 1 ] && [ -f "${recipes[0]}" ]; } || { echo "FAIL: not one recipe: ${recipes[*]}"; exit 1; }
recipe=${recipes[0]##*/}

if ! locale -a 2>/dev/null | grep -qix 'en_US.utf-\{0,1\}8'; then
  echo "FAIL: no en_US.UTF-8 locale, which bitbake wants (tools/deps makes it)"
  exit 1
fi

user=$(id -un)
home=$HOME
if [ "$(id -u)" = 0 ]; then
  user=murvbb
  id "$user" >/dev/null 2>&1 || useradd -m -s /bin/bash "$user" || { echo "FAIL: useradd $user"; exit 1; }
  home=$(getent passwd "$user" | cut -d: -f6)
fi

# What the user sees: the layer, the archive in files/, readable by the
# user that runs bitbake.  At the same path every time: bitbake parses
# every recipe again when the path of a layer changes.
as_user() { # <command...>: as the user that runs bitbake
  if [ "$user" = "$(id -un)" ]; then "$@"; else runuser -u "$user" -- env HOME="$home" "$@"; fi
}
as_user mkdir -p "$home/.cache/murv-packagers" || { echo "FAIL: cannot make $home/.cache/murv-packagers"; exit 1; }
stage=$home/.cache/murv-packagers/stage
mkdir -p "$stage"
exec 9>"$stage.lock"
flock 9
rm -rf "${stage:?}"/*
mkdir -p "$stage/meta-qv5810/conf"
cp -r "$top/packaging/yocto/recipes-support" "$stage/meta-qv5810/"
cat >"$stage/meta-qv5810/conf/layer.conf" <<'EOF'
BBPATH .= ":${LAYERDIR}"
BBFILES += "${LAYERDIR}/recipes-*/*/*.bb"
BBFILE_COLLECTIONS += "qv5810"
BBFILE_PATTERN_qv5810 = "^${LAYERDIR}/"
BBFILE_PRIORITY_qv5810 = "6"
LAYERDEPENDS_qv5810 = "core"
LAYERSERIES_COMPAT_qv5810 = "scarthgap whinlatter"
EOF
mkdir -p "$stage/meta-qv5810/recipes-support/murv/files"
if git -C "$top" rev-parse --git-dir >/dev/null 2>&1; then
  commit=$(git -C "$top" stash create 2>/dev/null)
  git -C "$top" archive --format=tar --prefix="$name/" "${commit:-HEAD}" | gzip -n
else
  tar -cz -C "$top/.." --transform="s|^${top##*/}|$name|" --exclude='build*' --exclude=dist "${top##*/}"
fi >"$stage/meta-qv5810/recipes-support/murv/files/$name.tar.gz" || { echo "FAIL: cannot make $name.tar.gz"; exit 1; }

# The recipe as packaging/README.md tells to point it at a git tree: the
# git URL with ";destsuffix=${BP}", SRCREV, nothing else changed.  Here the
# tree is a local bare repository (file protocol: no network), and the
# recipe is named murv-git to sit beside murv.
if [ -n "${commit:-}" ] || git -C "$top" rev-parse --git-dir >/dev/null 2>&1; then
  rev=${commit:-$(git -C "$top" rev-parse HEAD)}
  { git init -q --bare "$stage/murv.git" && git -C "$top" push -q "$stage/murv.git" "$rev:refs/heads/main"; } ||
    { echo "FAIL: cannot make the git tree for the git recipe"; exit 1; }
  gitrecipe=$stage/meta-qv5810/recipes-support/murv/murv-git_${recipe#murv_}
  # shellcheck disable=SC2016 # ${BP} is bitbake's
  sed 's|^SRC_URI = .*|SRC_URI = "git://'"$stage"'/murv.git;protocol=file;branch=main;destsuffix=${BP}"\nSRCREV = "'"$rev"'"|' \
    "${recipes[0]}" >"$gitrecipe"
  grep -q '^SRCREV' "$gitrecipe" || { echo "FAIL: the recipe has no SRC_URI line to change"; exit 1; }
  # A file:// git tree is no network access, but bitbake asks for network
  # rights all the same; no host is allowed.
  printf 'BB_NO_NETWORK = "0"\nBB_ALLOWED_NETWORKS = "localhost.invalid"\n' >>"$gitrecipe"
fi

# The version sorts before the final release, for dpkg too.
if command -v dpkg >/dev/null; then
  final=${version%%[A-Za-z]*}
  dpkg --compare-versions "$pv" lt "$final" || bad "dpkg sorts $pv after $final"
fi

chmod -R a+rX "$stage"
# git in bitbake's fetch task sees none of the caller's git configuration:
# the repository must be the user's own.
[ ! -d "$stage/murv.git" ] || [ "$user" = "$(id -un)" ] || chown -R "$user" "$stage/murv.git"

one_poky() { # <tree or archive>
  local src=$1 key cache tree b log got
  fail=0
  if [ -d "$src" ]; then
    key=$(cd "$src" && pwd | sha256sum | cut -c1-16)
  else
    key=$(sha256sum "$src" | cut -c1-16)
  fi
  cache=$home/.cache/murv-packagers/$key
  as_user mkdir -p "$cache" || { bad "$src: cannot make $cache"; return; }
  if [ -d "$src" ]; then
    tree=$(cd "$src" && pwd)
  else
    tree=$cache/poky
    if [ ! -f "$tree/oe-init-build-env" ]; then
      # shellcheck disable=SC2016 # expanded by the inner shell
      as_user bash -c 'rm -rf "$1/unpack" && mkdir "$1/unpack" && tar -xJf "$2" -C "$1/unpack" &&
        mv "$1/unpack/poky" "$1/poky" && rmdir "$1/unpack"' - "$cache" "$src" ||
        { bad "$src: cannot unpack it into $cache"; return; }
    fi
  fi
  [ -f "$tree/oe-init-build-env" ] || { bad "$src: $tree is no poky tree"; return; }
  b=$cache/build
  log=$stage/bitbake-$key.log
  # The trees may belong to another user: git, which bitbake runs on the
  # layers, is told that is fine.
  printf '[safe]\n\tdirectory = *\n' >"$stage/gitconfig"
  chmod a+r "$stage/gitconfig"

  as_user env GIT_CONFIG_GLOBAL="$stage/gitconfig" LANG=en_US.UTF-8 LC_ALL=en_US.UTF-8 \
    bash -s "$tree" "$b" "$stage/meta-qv5810" "$jobs" "$recipe" >"$log" 2>&1 <<'EOF'
set -u
tree=$1 b=$2 layer=$3 jobs=$4 recipe=$5
mkdir -p "$b/conf"
cat >"$b/conf/bblayers.conf" <<EOT
BBPATH = "\${TOPDIR}"
BBFILES ?= ""
BBLAYERS = "$tree/meta $tree/meta-poky $layer"
EOT
cat >"$b/conf/local.conf" <<EOT
MACHINE = "qemuarm"
DISTRO = "poky"
BB_NO_NETWORK = "1"
INHERIT:remove = "uninative"
BB_NUMBER_THREADS = "$jobs"
BB_NUMBER_PARSE_THREADS = "$jobs"
CONF_VERSION = "2"
EOT
cd "$tree" || exit 1
# shellcheck disable=SC1091
set +u
. ./oe-init-build-env "$b" >/dev/null || exit 1
# The recipe's work directory, from scratch.
bitbake murv -c cleanall >/dev/null 2>&1
step() { echo "=== $*"; "$@" || { echo "=== FAILED: $*"; exit 1; }; }
step bitbake -p
step bitbake-layers show-recipes murv
bitbake -e murv >"$b/murv.env" || { echo "=== FAILED: bitbake -e murv"; exit 1; }
echo "=== bitbake -e murv"
grep -E '^(PV|S|WORKDIR|UNPACKDIR|SRC_URI|LICENSE|INITSCRIPT_NAME|INITSCRIPT_PARAMS|SYSTEMD_SERVICE:murv)=' "$b/murv.env"
step bitbake murv -c fetch
step bitbake murv -c unpack
step bitbake -b "$layer/recipes-support/murv/$recipe" -c populate_lic
if [ -f "$layer/recipes-support/murv/murv-git_${recipe#murv_}" ]; then
  bitbake murv-git -c cleanall >/dev/null 2>&1
  step bitbake murv-git -c unpack
  bitbake -e murv-git >"$b/murv-git.env" || { echo "=== FAILED: bitbake -e murv-git"; exit 1; }
fi
echo "=== vercmp"
pv=$(sed -n 's/^PV="\(.*\)"$/\1/p' "$b/murv.env")
PYTHONPATH=$tree/bitbake/lib python3 -c 'import sys, bb.utils; print(bb.utils.vercmp_string(sys.argv[1], sys.argv[2]))' "$pv" "${pv%%[~A-Za-z]*}"
EOF
  local rc=$? rel
  rel=$(sed -n 's/^DISTRO_VERSION="\(.*\)"$/\1/p' "$b/murv.env" 2>/dev/null)
  if [ $rc != 0 ]; then
    bad "${src##*/} (poky ${rel:-?}):"$'\n'"$(grep -E '^(ERROR|=== FAILED)' "$log" | head -n 20)"$'\n'"$(tail -n 20 "$log")"
    return
  fi
  got=$(grep -A 3 '^murv:$' "$log" | sed -n 's/^ *meta-qv5810 *//p')
  [ "$got" = "$pv" ] || bad "poky $rel: show-recipes gives murv [$got], not $pv"
  local envpv envs unp
  envpv=$(sed -n 's/^PV="\(.*\)"$/\1/p' "$b/murv.env")
  envs=$(sed -n 's/^S="\(.*\)"$/\1/p' "$b/murv.env")
  unp=$(sed -n 's/^UNPACKDIR="\(.*\)"$/\1/p' "$b/murv.env")
  [ -n "$unp" ] || unp=$(sed -n 's/^WORKDIR="\(.*\)"$/\1/p' "$b/murv.env")
  [ "$envpv" = "$pv" ] || bad "poky $rel: PV is [$envpv], not $pv"
  [ "$envs" = "$unp/murv-$pv" ] || bad "poky $rel: S is [$envs], not $unp/murv-$pv"
  # The unpacked tree is the archive's.
  for f in CMakeLists.txt LICENSE VERSION murv/main.cpp; do
    [ -f "$envs/$f" ] || bad "poky $rel: no $f in S after do_unpack"
  done
  cmp -s "$envs/LICENSE" "$top/LICENSE" || bad "poky $rel: S/LICENSE is not LICENSE"
  # The boot script and the unit, by their classes, from the unpacked tree.
  local v
  for v in 'INITSCRIPT_NAME="murv"' 'INITSCRIPT_PARAMS="start 40 S ."' 'SYSTEMD_SERVICE:murv="murv.service"'; do
    grep -qx "$v" "$b/murv.env" || bad "poky $rel: bitbake -e murv has no $v"
  done
  # One restore: the recipe installs the boot script and the unit itself,
  # once each, and leaves cmake --install's own (its options) off.
  ! grep '^EXTRA_OECMAKE=' "$b/murv.env" | grep -Eqi 'MURV_INSTALL_(SYSTEMD_UNIT|INIT_SCRIPT)(:BOOL)?=(ON|1|YES|TRUE|Y)' ||
    bad "poky $rel: EXTRA_OECMAKE has cmake --install the unit or the init script, which the recipe installs too"
  for v in packaging/init/murv.init packaging/init/murv.service; do
    [ "$(sed -n '/^do_install() {/,/^}/p' "$b/murv.env" | grep -c "install .*/$v ")" = 1 ] ||
      bad "poky $rel: do_install does not install $v once"
  done
  # Every class the recipe inherits is among the files bitbake included.
  for v in update-rc.d systemd; do
    grep '^BBINCLUDED=' "$b/murv.env" | grep -q "/classes[a-z-]*/$v\\.bbclass[ \"]" ||
      bad "poky $rel: the recipe does not inherit $v"
  done
  for f in packaging/init/murv.init packaging/init/murv.service packaging/init/boot; do
    cmp -s "$envs/$f" "$top/$f" || bad "poky $rel: no $f in S as in the tree"
  done
  local gits=none
  if [ -f "$b/murv-git.env" ]; then
    gits=$(sed -n 's/^S="\(.*\)"$/\1/p' "$b/murv-git.env")
    { cmp -s "$gits/LICENSE" "$top/LICENSE" && [ -f "$gits/murv/main.cpp" ]; } ||
      bad "poky $rel: the git recipe's S [$gits] holds no unpacked tree"
    rm -f "$b/murv-git.env"
  fi
  [ "$(grep -A 1 '^=== vercmp' "$log" | tail -n 1)" = -1 ] ||
    bad "poky $rel: bb.utils.vercmp_string does not sort $envpv before ${envpv%%[~A-Za-z]*}"
  [ $fail = 0 ] && echo "poky $rel: ok: $(grep -A 3 '^murv:$' "$log" | sed -n 's/^ *\(meta-qv5810\) */\1 /p'), S ${envs#"$unp"/}, git S ${gits##*/}"
}

all=0
for p in $MURV_POKY; do
  one_poky "$p"
  [ $fail = 0 ] || all=1
done
fail=$all
[ $fail = 0 ] && echo "bitbake: ok (parse, show-recipes, -e, fetch, unpack, populate_lic on every poky)"
exit $fail
