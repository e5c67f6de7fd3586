#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Two writers of PwrCnt at once on the simulated board: murv -w toggling the
# USB clock (bit 28) through a script of 20,000 items, and a co-writer that
# toggles DMA bit 16 under an exclusive flock of the same device file.  The
# co-writer checks, under its lock, that its bit still holds what it last
# stored; murv's read-modify-writes under the same lock can never undo it.
# Without that lock one is lost now and then.  A fault test: it counts
# undone bits and asserts none, it measures no time.
#   cowriter.sh BUILD-DIR MURV [EMULATOR...]
set -u
command -v python3 >/dev/null || { echo "python3 missing"; exit 1; }
# shellcheck source-path=SCRIPTDIR source=../tools/boardtest.sh
. "$(dirname "$0")/../tools/boardtest.sh" "$@"
cowriter=
trap '[ -n "$cowriter" ] && kill "$cowriter" 2>/dev/null; rm -rf "$tmp"' EXIT
img=$tmp/board.img
board_image "$img"

# The co-writer: runs until the file "stop" appears, then prints how many
# stores it made and how many of them were undone.
cat >"$tmp/cowriter.py" <<'EOF'
import ctypes, fcntl, mmap, os, sys
img, ready, stop = sys.argv[1:4]
fd = os.open(img, os.O_RDWR)
page = mmap.mmap(fd, 4096, mmap.MAP_SHARED, mmap.PROT_READ | mmap.PROT_WRITE, offset=0x80930000)
pwrcnt = ctypes.c_uint32.from_buffer(page, 4)   # one 32-bit load or store each
bit = 1 << 16
stores = undone = 0
want = pwrcnt.value & bit
open(ready, "w").close()
while not os.path.exists(stop):
    for _ in range(200):
        fcntl.flock(fd, fcntl.LOCK_EX)
        v = pwrcnt.value
        if v & bit != want:
            undone += 1
        want ^= bit
        pwrcnt.value = (v & ~bit) | want
        stores += 1
        fcntl.flock(fd, fcntl.LOCK_UN)
print(stores, undone)
EOF
python3 "$tmp/cowriter.py" "$img" "$tmp/ready" "$tmp/stop" >"$tmp/count" &
cowriter=$!
while [ ! -e "$tmp/ready" ]; do
    kill -0 "$cowriter" 2>/dev/null || { echo "FAIL: the co-writer did not start"; exit 1; }
    sleep 0.1
done

for _ in $(seq 10000); do printf 'usb=off\nusb=on\n'; done >"$tmp/script"
"${sb[@]}" -- -w -i "$tmp/script" >"$tmp/out" 2>"$tmp/err"
status=$?
: >"$tmp/stop"
wait "$cowriter"
cowriter=
read -r stores undone <"$tmp/count"

fail=0
[ $status = 0 ] || { echo "FAIL: murv exit status $status: $(head -c 300 "$tmp/err")"; fail=1; }
n=$(grep -c -x 'USB=off' "$tmp/out")
[ "$n" = 10000 ] || { echo "FAIL: $n lines USB=off, expected 10000"; fail=1; }
echo "co-writer: $stores stores, $undone undone by murv"
[ "${undone:-x}" = 0 ] || { echo "FAIL: murv undid the co-writer's bit $undone times"; fail=1; }
# Both writers' last stores stand: USB on (bit 28), bit 16 as last stored.
want=$(( (0x1f0f0000 & ~(1 << 16)) | (stores % 2 == 0 ? 1 << 16 : 0) ))
got=$("${sb[@]}" --peek pwrcnt)
[ "$got" = "$(printf '0x%08x' $want)" ] || { echo "FAIL: PwrCnt is $got, expected $(printf '0x%08x' $want)"; fail=1; }
[ $fail = 0 ] && echo "concurrent writers: ok"
exit $fail
