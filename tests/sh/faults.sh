#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Faults of the run's surroundings, each with its exact error line and exit
# status: closed standard streams, a report that cannot be written or
# opened, a device the kernel refuses to open or to map.
#   faults.sh BUILD-DIR MURV [EMULATOR...]
set -u
# shellcheck source-path=SCRIPTDIR source=../tools/boardtest.sh
. "$(dirname "$0")/../tools/boardtest.sh" "$@"
chmod 0755 "$tmp"
pass=0 fail=0

# check NAME WANT-STATUS WANT-STDERR GOT-STATUS GOT-STDERR-FILE
check() {
    local ok=1
    [ "$4" = "$2" ] || { echo "  exit status $4, expected $2"; ok=0; }
    if ! diff -u <(printf '%s' "$3") "$5" | sed 's/^/  /'; then :; fi
    cmp -s <(printf '%s' "$3") "$5" || ok=0
    # Nothing may have reached physical memory outside the register pages:
    # the first page stands for where a misdirected report would land.
    local low
    low=$("${sb[@]}" --image "$tmp/b.img" --peek 0x0)
    [ "$low" = 0x00000000 ] || { echo "  physical address 0 holds $low"; ok=0; }
    if [ $ok = 1 ]; then pass=$((pass + 1)); else echo "FAIL: $1"; fail=$((fail + 1)); fi
}

fresh() { "${sb[@]}" --image "$tmp/b.img" --reset || exit 1; }

# Standard output closed: the device must not take descriptor 1; the
# report cannot be written, and that is the item's failure, and the run's.
fresh
"${sb[@]}" --image "$tmp/b.img" -- usb >&- 2>"$tmp/err"
check "stdout closed" 9 $'[murv] Bad file descriptor : usb\n[murv] Bad file descriptor : stdout\n' $? "$tmp/err"

# Standard error closed: the error line is lost, the status is not.
fresh
"${sb[@]}" --image "$tmp/b.img" -- usbx >"$tmp/out" 2>&-
rc=$?
: >"$tmp/none"
check "stderr closed" 38 '' $rc "$tmp/none"

# Standard input closed: a script from it ends at once.
fresh
"${sb[@]}" --image "$tmp/b.img" -- -i - <&- >"$tmp/out" 2>"$tmp/err"
check "stdin closed" 0 '' $? "$tmp/err"

# A full device takes no report.
fresh
"${sb[@]}" --image "$tmp/b.img" -- -o /dev/full usb 2>"$tmp/err"
check "report on a full device" 28 $'[murv] No space left on device : usb\n[murv] No space left on device : /dev/full\n' $? "$tmp/err"

# A failing command's code comes before the report's, even when its own
# report line is the one that cannot be written.
fresh
"${sb[@]}" --image "$tmp/b.img" -- -o /dev/full ethernet=maybe usb 2>"$tmp/err"
check "full device and a failing item" 22 \
    $'[murv] Invalid argument : ethernet=maybe\n[murv] ethernet takes on or off\n[murv] No space left on device : /dev/full\n' $? "$tmp/err"

# --version and --help end with the status of their own text: a text that
# cannot be written is no success.
fresh
"${sb[@]}" --image "$tmp/b.img" -- --version >/dev/full 2>"$tmp/err"
check "--version on a full device" 28 $'[murv] No space left on device : stdout\n' $? "$tmp/err"
fresh
"${sb[@]}" --image "$tmp/b.img" -- --help >/dev/full 2>"$tmp/err"
check "--help on a full device" 28 $'[murv] No space left on device : stdout\n' $? "$tmp/err"
fresh
"${sb[@]}" --image "$tmp/b.img" -- --version >&- 2>"$tmp/err"
check "--version, stdout closed" 9 $'[murv] Bad file descriptor : stdout\n' $? "$tmp/err"

# A report file in a missing directory.
fresh
(cd "$tmp" && "${sb[@]}" --image "$tmp/b.img" -- -o nodir/rep usb 2>"$tmp/err")
check "report in a missing directory" 2 $'[murv] No such file or directory : nodir/rep\n' $? "$tmp/err"

# A report file the user may not write (root may write anything).
if [ "$(id -u)" = 0 ]; then
    fresh
    : >"$tmp/ro"
    chmod 0444 "$tmp/ro"
    "${sb[@]}" --image "$tmp/b.img" --user 65534 -- -o "$tmp/ro" usb 2>"$tmp/err"
    check "report file not writable" 13 "[murv] Permission denied : $tmp/ro"$'\n' $? "$tmp/err"
fi

# A kernel that refuses the mapping (EPERM) gets a second line naming the
# remedy.  A write-sealed memory file refuses shared writable mappings the
# same way.
if command -v python3 >/dev/null; then
    fresh
    python3 - "$tmp/err" "${sb[@]}" --image "$tmp/b.img" <<'PY'
import fcntl, os, subprocess, sys
fd = os.memfd_create("sealed", os.MFD_ALLOW_SEALING)
os.ftruncate(fd, 4096)
fcntl.fcntl(fd, fcntl.F_ADD_SEALS, fcntl.F_SEAL_WRITE | fcntl.F_SEAL_SHRINK | fcntl.F_SEAL_GROW)
err = open(sys.argv[1], "w")
cmd = sys.argv[2:] + ["--dev-mem-link", "/proc/%d/fd/%d" % (os.getpid(), fd), "--", "usb"]
rc = subprocess.run(cmd, stderr=err, pass_fds=(fd,)).returncode
sys.exit(rc)
PY
    check "mapping refused" 1 $'[murv] Operation not permitted : Could Not initialise GPIO pointers.\n[murv] the kernel refuses to map this I/O page: boot with iomem=relaxed, or use a kernel built without CONFIG_IO_STRICT_DEVMEM\n' $? "$tmp/err"
fi

# An open the kernel refuses with EPERM (on /dev/mem: no CAP_SYS_RAWIO, or
# a locked-down kernel) names the capability, not the mapping.  An
# immutable file refuses an open for writing the same way.
if [ "$(id -u)" = 0 ] && : >"$tmp/immutable" && chattr +i "$tmp/immutable" 2>/dev/null; then
    fresh
    "${sb[@]}" --image "$tmp/b.img" --dev-mem "$tmp/immutable" -- usb 2>"$tmp/err"
    check "open refused" 1 $'[murv] Operation not permitted : Could Not initialise GPIO pointers.\n[murv] opening /dev/mem needs the CAP_SYS_RAWIO capability (run murv as root) and a kernel that is not locked down\n' $? "$tmp/err"
    chattr -i "$tmp/immutable"
fi

echo "$pass passed, $fail failed"
[ $fail = 0 ]
