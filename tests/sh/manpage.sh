#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The manual page, as the build configures and installs it, renders without
# a single warning, carries the version of the file VERSION, has the
# sections a section 8 page needs, and documents every option, every
# command word and every clock register field, no more and no fewer.  No
# line of alternating fonts (.RB, .BR, ...) runs two words together, and
# no text runs on after an indented block.  The library's page qv5810io(3)
# renders without a warning too, with the version; it names every function,
# variable and macro that the installed header declares, shows each macro
# with the header's value, and has ERRORS and ATTRIBUTES.  The two pages
# name each other under SEE ALSO.
#
#   bash tests/sh/manpage.sh <build-dir> <murv-path>
#
# Needs groff (Debian: groff-base); man (man-db) is used when present.
set -u

top=$(cd "$(dirname "$0")/../.." && pwd)
page=$1/doc/murv.8
fail=0
bad() { echo "FAIL: $*"; fail=1; }

if ! command -v groff >/dev/null; then
  echo "SKIP: groff is not installed"
  exit 77
fi
[ -r "$page" ] || { echo "FAIL: no manual page at $page"; exit 1; }

# Every warning category on (-ww): unknown macros and escapes, lines that
# cannot be broken at 80 columns, bad numeric arguments, and so on.
out=$(groff -man -Tutf8 -ww -z "$page" 2>&1)
[ -z "$out" ] || bad "groff warnings:"$'\n'"$out"

# The same page the way man shows it.
if command -v man >/dev/null; then
  out=$(LC_ALL=C.UTF-8 MANWIDTH=80 MANPAGER=cat man --warnings=w -l "$page" 2>&1 >/dev/null)
  [ -z "$out" ] || bad "man warnings:"$'\n'"$out"
fi
# mandb must find the whatis line in NAME.
if command -v lexgrog >/dev/null; then
  lexgrog "$page" >/dev/null 2>&1 || bad "lexgrog cannot parse the NAME section"
fi

# The title line names the one version; nothing is left unconfigured.
version=$(head -n 1 "$top/VERSION")
th=$(grep '^\.TH ' "$page")
[[ $th == ".TH MURV 8 "*" \"murv $version\" "* ]] || bad "title line [$th] does not name murv $version"
! grep -n '@[A-Za-z_]*@' "$page" || bad "placeholders left in $page"
# The source tree holds the template under its own name: no page there shows
# a placeholder to a reader who opens it.
for f in "$top"/doc/*.[1-9]; do
  [ ! -e "$f" ] || ! grep -q '@[A-Za-z_]*@' "$f" || bad "${f#"$top"/} shows placeholders"
done

for s in NAME SYNOPSIS DESCRIPTION OPTIONS COMMANDS "SCRIPT SYNTAX" "EXIT STATUS" FILES EXAMPLES "SEE ALSO"; do
  grep -qx "\.SH $s" "$page" || bad "no section $s"
done

# The tags (.TP items) of a section or subsection, first word only, with
# font escapes and the macro name removed: "ethernet", "clkset1.pll1_ps".
tags() { # <.SH or .SS line> ; prints one tag per line
  awk -v head="$1" '
    $0 == head { on = 1; next }
    on && /^\.S[HS] / { on = 0 }
    on && tp { sub(/^\.[A-Z]+ +/, ""); gsub(/\\f[BIRP]/, ""); sub(/[ =\[].*/, ""); print }
    { tp = on && /^\.TP/ }
  ' "$page"
}

same() { # <what> <expected, one line> <found, newline separated>
  local found
  found=$(echo "$3" | tr '\n' ' ' | sed 's/ $//')
  [ "$found" = "$2" ] || bad "$1: expected [$2], page has [$found]"
}

same "options" "-o -i -h --help --version -d -v -w -c -" "$(tags '.SH OPTIONS' | sed 's/\\-/-/g')"
same "command words" "chipid clkset1 clkset2 dma ethernet irda uart usb write" "$(tags '.SH COMMANDS' | sort)"
same "clkset1 fields" \
  "clkset1.pll1_x2ipd clkset1.pll1_x2fdb2 clkset1.pll1_x1fdb1 clkset1.pll1_ps clkset1.fclkdiv clkset1.hclkdiv clkset1.pclkdiv clkset1.nbyp1 clkset1.smcrom" \
  "$(tags '.SS clkset1 fields')"
same "clkset2 fields" \
  "clkset2.pll2_x2ipd clkset2.pll2_x2fdb2 clkset2.pll2_x1fdb1 clkset2.pll2_ps clkset2.nbyp2 clkset2.pll2_en clkset2.usbdiv" \
  "$(tags '.SS clkset2 fields')"

# An alternating-font macro joins its arguments without a space: two
# arguments where one ends and the next begins with a letter or digit render
# as one word ("(clkset1.write=1);ascript").
glued() { # <page>
  awk '/^\.(RB|BR|IR|RI|BI|IB) / && !/"/ {
    for (i = 2; i < NF; i++)
      if ($i ~ /[A-Za-z0-9]$/ && $(i + 1) ~ /^[A-Za-z0-9]/) { print FILENAME ":" FNR ": " $0; break }
  }' "$1"
}
out=$(glued "$page")
[ -z "$out" ] || bad "words run together:"$'\n'"$out"
# Text after an indented block (.RE) begins a paragraph of its own: without
# .PP it runs on from the block with no space between them, and reads as
# the tail of the example above it.
runon() { # <page>
  awk 'prev == ".RE" && $0 !~ /^\.(PP|P|LP|SH|SS|TP|IP|HP|RS)( |$)/ { print FILENAME ":" FNR ": " $0 }
    { prev = $0 }' "$1"
}
out=$(runon "$page")
[ -z "$out" ] || bad "no paragraph break after .RE:"$'\n'"$out"
text=$(groff -man -Tascii -P-cbou "$page" 2>/dev/null | tr -s ' \n' '  ')
[[ $text == *"(clkset1.write=1); a script that is also the report"* ]] || bad "the commit item line does not render with its spaces"

lib=$1/doc/qv5810io.3
if [ ! -r "$lib" ]; then
  bad "no manual page at $lib"
else
  out=$(groff -man -Tutf8 -ww -z "$lib" 2>&1)
  [ -z "$out" ] || bad "qv5810io.3: groff warnings:"$'\n'"$out"
  out=$(glued "$lib")
  [ -z "$out" ] || bad "qv5810io.3: words run together:"$'\n'"$out"
  th=$(grep '^\.TH ' "$lib")
  [[ $th == ".TH QV5810IO 3 "*" \"qv5810io $version\" "* ]] || bad "qv5810io.3: title line [$th] does not name $version"
  grep -qxF ".B #define QV5810IO_VERSION \\(dq$version\\(dq" "$lib" || bad "qv5810io.3 does not show QV5810IO_VERSION"
  for s in NAME SYNOPSIS DESCRIPTION "RETURN VALUE" ERRORS ATTRIBUTES EXAMPLES "SEE ALSO"; do
    grep -qx "\.SH $s" "$lib" || bad "qv5810io.3: no section $s"
  done
  out=$(runon "$lib")
  [ -z "$out" ] || bad "qv5810io.3: no paragraph break after .RE:"$'\n'"$out"

  # What the installed headers declare: the functions, the variables and
  # the macros (include guards aside), each named in the page outside its
  # comments; each macro shown in the synopsis with the header's value.
  headers=("$top/qv5810io/qv5810io.h" "$1/generated/qv5810io/qv5810io_version.h")
  text=$(grep -v '^\.\\"' "$lib")
  names=$(cat "${headers[@]}" | sed -n \
    -e 's/^[a-z][a-z0-9_ ]*[ *]\([a-z_][a-z0-9_]*\)(.*;$/\1/p' \
    -e 's/^extern [^;]*[ *]\([a-z_][a-z0-9_]*\);$/\1/p' \
    -e 's/^#define \([A-Z][A-Z0-9_]*\)[ (].*/\1/p')
  [ "$(wc -l <<<"$names")" -ge 60 ] || bad "only $(wc -l <<<"$names") names found in the headers"
  for n in $names; do
    grep -qw -- "$n" <<<"$text" || bad "qv5810io.3 does not document $n"
  done
  while read -r n v; do
    [ "$n" = QV5810IO_VERSION ] && v=${v//\"/\\(dq}
    grep -qxF ".B #define $n $v" "$lib" || bad "qv5810io.3 does not show #define $n $v"
  done < <(sed -n 's/^#define \([A-Z][A-Z0-9_]*\)  *\([^ ].*\)$/\1 \2/p' "${headers[@]}")

  see=$(sed -n '/^\.SH SEE ALSO/,/^\.SH/p' "$lib")
  grep -qx '\.BR murv (8),\{0,1\}' <<<"$see" || bad "qv5810io.3: SEE ALSO does not name murv(8)"
fi
see=$(sed -n '/^\.SH SEE ALSO/,/^\.SH/p' "$page")
grep -qx '\.BR qv5810io (3),\{0,1\}' <<<"$see" || bad "murv.8: SEE ALSO does not name qv5810io(3)"

[ $fail = 0 ] && echo "manual page: ok"
exit $fail
