#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Runs the table cannot set up: a script that is the report through the
# shell's redirections, and a program started with an empty argument
# vector.  On the simulated board.
#   selfreport.sh BUILD-DIR MURV [EMULATOR...]
set -u
# shellcheck source-path=SCRIPTDIR source=../tools/boardtest.sh
. "$(dirname "$0")/../tools/boardtest.sh" "$@"
img=$tmp/board.img
board_image "$img"
pwrcnt0=$("${sb[@]}" --peek pwrcnt)
fail=0 pass=0

# check NAME WANT-STATUS WANT-STDERR STATUS STDERR-FILE
check() {
    local ok=1
    [ "$4" = "$2" ] || { echo "$1: exit status $4, expected $2"; ok=0; }
    diff -u <(printf '%s' "$3") "$5" || ok=0
    if [ $ok = 1 ]; then pass=$((pass + 1)); else echo "FAIL: $1"; fail=$((fail + 1)); fi
}

# A script that is the report file, by the report stream standard output:
# refused before any item runs; nothing written to the file or the board.
# A run that reads its own report back would grow the file without end:
# a file size limit and a time limit stop one.
SELF=': the script is also the report'
cd "$tmp" || exit 1
run() { (ulimit -f 256 && exec timeout -k 5 60 "${sb[@]}" -- "$@"); }
printf 'usb=off\n' >F
run -w -i F usb=off >>F 2>"$tmp/err"
check "-i F >>F" 22 "[murv] Invalid argument : F$SELF"$'\n' $? "$tmp/err"
run -w -i - <F >>F 2>"$tmp/err"
check "-i - <F >>F" 22 "[murv] Invalid argument : -$SELF"$'\n' $? "$tmp/err"
run -w -o F -i - <F 2>"$tmp/err"
check "-o F -i - <F" 22 "[murv] Invalid argument : -$SELF"$'\n' $? "$tmp/err"
run -w -i - <F >"$tmp/other" 2>"$tmp/err"
check "-i - <F >other runs" 0 '' $? "$tmp/err"
[ "$(cat F)" = usb=off ] || { echo "FAIL: F changed: $(head -c 200 F)"; fail=$((fail + 1)); }
[ "$(cat "$tmp/other")" = USB=off ] || { echo "FAIL: the run into another file printed: $(cat "$tmp/other")"; fail=$((fail + 1)); }
# Only that last run may have switched USB off.
[ "$("${sb[@]}" --peek pwrcnt)" = "$(printf '0x%08x' $((pwrcnt0 & ~(1 << 28))))" ] ||
    { echo "FAIL: PwrCnt is $("${sb[@]}" --peek pwrcnt)"; fail=$((fail + 1)); }

# An empty argument vector: the program still names itself murv.  The
# launcher runs only a host-native murv; a kernel since 5.18 hands the
# program argv[0] "" for it, an older one argc 0.
if [ ${#emu[@]} -eq 0 ] && command -v cc >/dev/null; then
    cat >"$tmp/noargv.c" <<'EOF'
#include <stdio.h>
#include <unistd.h>
int main(int argc, char **argv)
{
    char *none[] = {NULL};
    extern char **environ;
    if (argc < 2)
        return 2;
    execve(argv[1], none, environ);
    perror(argv[1]);
    return 127;
}
EOF
    if cc -o "$tmp/noargv" "$tmp/noargv.c"; then
        "$here/tools/simboard" --image "$img" --murv "$murv" --emulator "$tmp/noargv" --no-mem -- \
            >"$tmp/out" 2>"$tmp/err"
        check "empty argv" 2 $'[murv] No such file or directory : Could Not initialise GPIO pointers.\n[murv] this kernel provides no /dev/mem: it needs one built with CONFIG_DEVMEM\n' $? "$tmp/err"
    else
        echo "FAIL: cannot build the launcher"
        fail=$((fail + 1))
    fi
fi

echo "$pass passed, $fail failed"
[ $fail = 0 ]
