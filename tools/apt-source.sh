# SPDX-License-Identifier: MIT
# shellcheck shell=bash
# apt_source PACKAGE DIR: Debian's source package PACKAGE, fetched and
# unpacked into DIR (apt-get source), for the builds from Debian's sources
# (tools/build-musl-v4t, tests/kernel/run).
#
# apt-get source with an apt state of its own, in DIR/apt: the package
# sources the system has configured, every one turned into a source entry,
# and the index files apt-get update fetches for them.  The system's apt
# sources, lists and caches are read, never changed, so this needs no root.
# (Earlier versions of build-musl-v4t added murv-deb-src.sources or
# murv-deb-src.list to /etc/apt/sources.list.d when run as root; those are
# not read here, and may be deleted.)  Logs go to DIR/apt-*.log and are
# shown on a failure; the status is 0 or 1.
apt_source() {
  local pkg=$1 dir=$2 apt=$2/apt f
  mkdir -p "$apt/sources.list.d" "$apt/lists/partial" "$apt/cache/archives/partial" || return 1
  for f in /etc/apt/sources.list.d/*.sources; do
    case $f in */murv-deb-src.sources) continue ;; esac
    [ -f "$f" ] || continue
    # Each enabled stanza, as a source stanza.
    awk 'BEGIN { RS = ""; ORS = "\n\n" }
         /(^|\n)Types:/ && !/(^|\n)Enabled: *no/ {
           sub(/(^|\n)Types:[^\n]*/, "\nTypes: deb-src"); sub(/^\n/, ""); print }' "$f"
  done >"$apt/sources.list.d/system.sources"
  for f in /etc/apt/sources.list /etc/apt/sources.list.d/*.list; do
    case $f in */murv-deb-src.list) continue ;; esac
    [ -f "$f" ] || continue
    sed -n 's/^[[:space:]]*deb\(-src\)\{0,1\}[[:space:]]\{1,\}/deb-src /p' "$f"
  done | sort -u >"$apt/sources.list"
  if [ ! -s "$apt/sources.list" ] && [ ! -s "$apt/sources.list.d/system.sources" ]; then
    echo "apt has no package sources configured (/etc/apt/sources.list, /etc/apt/sources.list.d)" >&2
    return 1
  fi
  local -a aptopts=(-o Dir::Etc::SourceList="$apt/sources.list" -o Dir::Etc::SourceParts="$apt/sources.list.d"
    -o Dir::State::Lists="$apt/lists" -o Dir::Cache="$apt/cache")
  apt-get "${aptopts[@]}" -q update >"$dir/apt-update.log" 2>&1 ||
    { cat "$dir/apt-update.log" >&2; echo "apt-get update of the source entries failed" >&2; return 1; }
  (cd "$dir" && apt-get "${aptopts[@]}" source -q "$pkg") >"$dir/apt-source.log" 2>&1 ||
    { cat "$dir/apt-source.log" >&2; echo "apt-get source $pkg failed" >&2; return 1; }
}
