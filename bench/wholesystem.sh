# SPDX-License-Identifier: MIT
# shellcheck shell=bash disable=SC2154 # root, here, work and the rest are bench/run's
# bench/wholesystem.sh - the whole-system count of bench/run: what a run
# costs the whole system, kernel and user, under the real kernel of
# tests/kernel/run.  Sourced by bench/run, which sets root, here, work,
# simboard, jobs, runpath and the helpers build, runas, gen_items, note,
# die, commas, calc, met and row.
#
# The machine: qemu-system-arm -M sx1 (ARM925T, ARMv4T), the "open" kernel
# of tests/kernel/run (Linux 6.1, allnoconfig plus tests/kernel/kernel.config)
# and its BusyBox (with devmem), both built and cached by
# "tests/kernel/run --prepare".  -icount shift=0,sleep=off (virtual time
# follows the instruction count, the timer interrupts fall at the same
# instructions) and a real-time clock that starts at a fixed date and
# follows virtual time make the boot deterministic: two boots give the same
# counts.  norandmaps: the stack, the mappings and the heap at the same
# addresses in every run, so that a run's count does not move with where
# they fall (exec's randomisation itself costs about 53,000 instructions
# here: with it, status-all to a file counts about 200,000).
#
# The counter: the TCG plugin bench/wscount.c (built by
# tools/build-qemu-plugin) counts every guest instruction and splits each
# window into user code and kernel segments named by their entry (each
# system call by its number, the page faults, the interrupts); see its
# head comment for the method.  The init: bench/wsinit.c runs each row
# five times in one boot and marks each run's window: from the child's
# execve to the parent's return from wait4.  The table shows each row's
# median, the least and the most, and the median run's breakdown.
#
# The board: nothing answers at the EP930x's addresses on the sx1 (loads
# read 0, stores are dropped), so murv, the floor and busybox devmem read
# an all-zero board through the kernel's own /dev/mem; the floor's prebuilt
# report is murv's report of an all-zero simulated board, and the init
# checks that murv's report under the kernel has the same bytes.  The boot
# helper's row binds a board image (the format of tools/simboard, reset
# values) at /dev/mem, since the real device drops the fix's stores: the
# profile differs from it in one switch (USB) and one clock
# (clkset1.pclkdiv), so "start" checks, fixes and checks again.

# The rows: NAME OUT IMAGE COMMAND..., as bench/wsinit.c reads them.
ws_rows() {
    local pwrcnt porth clkset1 clkset2 chipid
    pwrcnt=$(ws_reg PWRCNT) porth=$(ws_reg PORTH) clkset1=$(ws_reg CLKSET1)
    clkset2=$(ws_reg CLKSET2) chipid=$(ws_reg CHIPID)
    cat <<EOF
status-file file - /usr/sbin/murv
status-console console - /usr/sbin/murv
status-null null - /usr/sbin/murv
floor file - /floor
usb file - /usr/sbin/murv usb
devmem-pwrcnt file - /bin/busybox devmem $pwrcnt
devmem-porth file - /bin/busybox devmem $porth 8
devmem-clkset1 file - /bin/busybox devmem $clkset1
devmem-clkset2 file - /bin/busybox devmem $clkset2
devmem-chipid file - /bin/busybox devmem $chipid
s1000 file - /usr/sbin/murv -i /s1000.txt
s2000 file - /usr/sbin/murv -i /s2000.txt
boot file image /etc/init.d/S40murv start
EOF
}
ws_reg() { sed -En "s/^BOARD_REG\\( *$1, *(0x[0-9a-fA-F]+),.*/\\1/p" "$root/tools/qv5810.board"; }

# Where to look after a failure: the work directory goes unless kept.
ws_see() { if ((keep)); then echo "see $work/$1"; else echo "run bench/run --keep to keep $work/$1"; fi; }

# POSIX cksum of a file, as bench/wsinit.c prints it: "BYTES CRC".
ws_cksum() { cksum <"$1" | awk '{ print $2, $1 }'; }

system_measure() {
    local prep rc
    note "whole system: the kernel and BusyBox of tests/kernel/run"
    prep=$("$root/tests/kernel/run" --prepare "$work/v4t" 2>&1)
    rc=$?
    ((rc == 0)) || { printf '%s\n' "$prep" >&2; die "tests/kernel/run --prepare failed (status $rc): the whole-system table needs its kernel and BusyBox (tools/deps cross kernel), or run bench/run --no-system"; }
    ws_kernels=$(sed -n 's|^kernels \(/.*\)$|\1|p' <<<"$prep")
    ws_busybox=$(sed -n 's|^busybox \(/.*\)$|\1|p' <<<"$prep")
    [[ -f $ws_kernels/zImage-open && -x $ws_busybox/busybox ]] || die "tests/kernel/run --prepare named no kernel or BusyBox: run it by hand to see why"
    ws_plugin=$("$root/tools/build-qemu-plugin" "$here/wscount.c") || die "cannot build the counting plugin bench/wscount.c (above)"
    local nr=$ws_kernels/headers/include/asm/unistd-eabi.h calnr
    calnr=$(sed -n 's/^#define __NR_getpid (__NR_SYSCALL_BASE *+ *\([0-9]*\))$/\1/p' "$nr")
    [[ -n $calnr ]] || die "no __NR_getpid in $nr: remove $ws_kernels, and tests/kernel/run --prepare builds it again"
    sed -n 's/^#define __NR_\([a-z0-9_]*\) (__NR_SYSCALL_BASE *+ *\([0-9]*\))$/\2 \1/p' "$nr" >ws-sysnames

    # The all-zero board: the reports murv writes of it, the floor's report.
    local size w
    size=$(sed -n 's/^BOARD_IMAGE(\(0x[0-9a-fA-F]*\)).*/\1/p' "$root/tools/qv5810.board")
    mkdir -p ws
    rm -f ws/zero.img
    truncate -s "$((size))" ws/zero.img
    gen_items 1000 >ws/s1000.txt
    gen_items 2000 >ws/s2000.txt
    runas host/murv
    "$simboard" --image ws/zero.img --murv "$runpath" -- >ws/status.want
    "$simboard" --image ws/zero.img --murv "$runpath" -- usb >ws/usb.want
    "$simboard" --image ws/zero.img --murv "$runpath" -- -i ws/s1000.txt >ws/s1000.want 2>/dev/null
    "$simboard" --image ws/zero.img --murv "$runpath" -- -i ws/s2000.txt >ws/s2000.want 2>/dev/null
    { echo '/* Made by bench/run: the report murv writes of an all-zero board. */'
      echo 'static const unsigned char report[] = {'
      od -An -v -tx1 ws/status.want | sed 's/ \([0-9a-f][0-9a-f]\)/0x\1,/g'
      echo '};'; } >ws/floor_report.h
    build v4t-ws "$here" "${v4t_toolchain[@]}" -DMURV_BENCH_REPORT_DIR="$work/ws"

    # The boot helper's board: reset values; its profile, a saved report
    # (with the clkset2.write that "boot save" appends) of that board with
    # one switch and one clock changed.
    "$simboard" --image ws/board.img --reset
    "$simboard" --image ws/board.img --murv "$runpath" -- >ws/board.report
    { sed 's/^USB=on$/USB=off/; s/^clkset1\.pclkdiv=1$/clkset1.pclkdiv=2/' ws/board.report; echo clkset2.write; } >ws/murv.conf
    w=$(diff ws/board.report ws/murv.conf | grep -c '^>' || true)
    ((w == 3)) || die "the boot helper's profile does not differ from the board in USB and clkset1.pclkdiv alone"
    dd if=ws/board.img of=ws/gpio.page bs=4096 skip=$(($(ws_reg PORTH) / 4096)) count=1 status=none
    dd if=ws/board.img of=ws/syscon.page bs=4096 skip=$(($(ws_reg PWRCNT) / 4096)) count=1 status=none
    printf 'size %s\n0x%x /image-gpio\n0x%x /image-syscon\n' "$size" \
        $(($(ws_reg PORTH) / 4096 * 4096)) $(($(ws_reg PWRCNT) / 4096 * 4096)) >ws/image
    ws_rows >ws/rows

    cat >ws/list <<EOF
dir /dev 0755 0 0
nod /dev/console 0600 0 0 c 5 1
nod /dev/null 0666 0 0 c 1 3
nod /dev/mem 0600 0 0 c 1 1
dir /proc 0755 0 0
dir /tmp 1777 0 0
dir /bin 0755 0 0
dir /etc 0755 0 0
dir /etc/init.d 0755 0 0
dir /usr 0755 0 0
dir /usr/sbin 0755 0 0
dir /usr/libexec 0755 0 0
dir /usr/libexec/murv 0755 0 0
file /init $work/v4t-ws/wsinit 0755 0 0
file /floor $work/v4t-ws/floor_report 0755 0 0
file /bin/busybox $ws_busybox/busybox 0755 0 0
slink /bin/sh busybox 0777 0 0
slink /bin/cat busybox 0777 0 0
file /usr/sbin/murv $work/v4t/murv 0755 0 0
file /usr/libexec/murv/boot $root/packaging/init/boot 0755 0 0
file /etc/init.d/S40murv $root/packaging/buildroot/murv/S40murv 0755 0 0
file /etc/murv.conf $work/ws/murv.conf 0644 0 0
file /rows $work/ws/rows 0644 0 0
file /image $work/ws/image 0644 0 0
file /image-gpio $work/ws/gpio.page 0644 0 0
file /image-syscon $work/ws/syscon.page 0644 0 0
file /s1000.txt $work/ws/s1000.txt 0644 0 0
file /s2000.txt $work/ws/s2000.txt 0644 0 0
EOF
    "$ws_kernels/gen_init_cpio" ws/list >ws/initramfs.cpio || die "gen_init_cpio failed"

    note "whole system: one boot under the counting plugin, five runs of each row"
    local t0=$SECONDS
    rm -f ws/plugin.log
    timeout 600 qemu-system-arm -M sx1 -m 32 -kernel "$ws_kernels/zImage-open" -initrd ws/initramfs.cpio \
        -append "console=ttyS0,115200 panic=1 loglevel=1 norandmaps" -icount shift=0,sleep=off \
        -rtc base=2000-01-01T00:00:00,clock=vm \
        -plugin "$ws_plugin,cal=$calnr" -d plugin -D "$work/ws/plugin.log" \
        -nographic -no-reboot -serial stdio -monitor none </dev/null >ws/console.raw 2>&1
    rc=$?
    ws_seconds=$((SECONDS - t0))
    tr -d '\r' <ws/console.raw >ws/console
    ((rc == 0)) && grep -qx 'murv-ws: end' ws/console ||
        { tail -n 20 ws/console >&2; die "the whole-system boot did not end (qemu status $rc): $(ws_see ws/console)"; }

    # One line a run, the console's k-th with the plugin's k-th window:
    # ws/runs "NAME RUN TOTAL", ws/parts "NAME RUN PART COUNT INSTRUCTIONS".
    awk -v runs=ws/runs -v parts=ws/parts '
        FILENAME == ARGV[1] { sys[$1] = $2; next }
        FILENAME == ARGV[2] && $1 == "murv-ws" {
            w = $2
            if ($3 == "insns") { tot[w] = $4; usr[w] = $6; nw++ }
            else if ($3 == "lost") { print "window " w ": the parts miss " $4 " of its " $5 " instructions" > "/dev/stderr"; bad = 1 }
            else if ($3 == "svc") { np[w]++; part[w, np[w]] = (($4 in sys) ? sys[$4] : "syscall" $4) " " $5 " " $6 }
            else { np[w]++; part[w, np[w]] = $3 " " $4 " " $5 }
            next
        }
        FILENAME == ARGV[3] && $1 == "==" {
            k++
            if ($4 != "exit" || $5 != 0 || !(k in tot)) { print "bad run: " $0 > "/dev/stderr"; bad = 1; next }
            print $2, $3, tot[k] > runs
            print $2, $3, "user 1", usr[k] > parts
            for (i = 1; i <= np[k]; i++) print $2, $3, part[k, i] > parts
        }
        END { if (bad || k == 0 || k != nw) { print "runs " k ", windows " nw > "/dev/stderr"; exit 1 } }
    ' ws-sysnames ws/plugin.log ws/console || die "the whole-system runs did not all succeed: $(ws_see ws/console)"

    # Each run did what it measures: the reports are murv's on the host.
    local name want
    for name in status-file:status floor:status usb:usb s1000:s1000 s2000:s2000; do
        want=$(ws_cksum "ws/${name#*:}.want")
        [[ $(awk -v n="${name%%:*}" '$1 == "==" && $2 == n { print $7, $8 }' ws/console | sort -u) == "$want" ]] ||
            die "${name%%:*} under the kernel did not write the report of ws/${name#*:}.want: $(ws_see ws/console)"
    done
    grep -qx '1| murv: /etc/murv.conf restored, the board matches it' ws/console ||
        die "the boot helper did not restore the profile: $(ws_see ws/console)"
}

# ws_median NAME: "MEDIAN LEAST MOST RUN" of the row's totals (RUN: the median's run)
ws_median() {
    awk -v n="$1" '$1 == n { print $3, $2 }' ws/runs | sort -n |
        awk '{ t[NR] = $1; r[NR] = $2 } END { m = int((NR + 1) / 2); print t[m], t[1], t[NR], r[m] }'
}

# ws_parts NAME RUN: the run's parts, "PART COUNT INSTRUCTIONS", biggest first
ws_parts() {
    awk -v n="$1" -v r="$2" '$1 == n && $2 == r { print $3, $4, $5 }' ws/parts | sort -k3,3nr
}

# ws_cells PARTS-FILE TOTAL: the breakdown's cells: user, execve, exit_group,
# faults, other system calls, interrupts and the rest
ws_cells() {
    awk -v total="$2" '
        function c(n) { s = sprintf("%.0f", n); o = ""; while (length(s) > 3) { o = "," substr(s, length(s) - 2) o; s = substr(s, 1, length(s) - 3) } return s o }
        function n2(n) { return n == int(n) ? c(n) : sprintf("%.3f", n) }
        function pc(n) { return c(n) " (" sprintf("%.1f", 100 * n / total) "%)" }
        $1 == "user" { user += $3; next }
        $1 == "execve" { ex += $3; next }
        $1 == "exit_group" { eg += $3; next }
        $1 == "pabt" || $1 == "dabt" { fn += $2; fi += $3; next }
        $1 == "irq" { irq += $3; next }
        $1 == "und" || $1 == "other" { rest += $3; next }
        $1 == "armprivate" { $1 = "ARM private call" }
        { sc = sc (sc == "" ? "" : "; ") $1 " " ($2 == 1 ? "" : n2($2) "× ") c($3); sci += $3 }
        END {
            printf "%s|%s|%s|%s, %s fault(s)|%s: %s|%s\n", pc(user), pc(ex), pc(eg), pc(fi), n2(fn), pc(sci), sc,
                pc(irq + rest)
        }' "$1"
}

system_table() {
    local s_file fl usb dm dm5 s1 s2 bt name
    declare -A med least most mrun
    for name in status-file status-console status-null floor usb devmem-pwrcnt devmem-porth devmem-clkset1 \
                devmem-clkset2 devmem-chipid s1000 s2000 boot; do
        read -r med[$name] least[$name] most[$name] mrun[$name] < <(ws_median "$name")
    done
    s_file=${med[status-file]} fl=${med[floor]}
    usb=${med[usb]} dm=${med[devmem-pwrcnt]} s1=${med[s1000]} s2=${med[s2000]} bt=${med[boot]}
    dm5=$((dm + med[devmem-porth] + med[devmem-clkset1] + med[devmem-clkset2] + med[devmem-chipid]))
    # Per item: the median runs of 2,000 and 1,000 items, part by part, over 1,000.
    ws_parts s2000 "${mrun[s2000]}" >ws/item.2000
    ws_parts s1000 "${mrun[s1000]}" >ws/item.1000
    awk 'NR == FNR { c[$1] += $2; i[$1] += $3; next } { c[$1] -= $2; i[$1] -= $3 }
         END { for (p in c) if (i[p] >= 500 || i[p] <= -500) print p, c[p] / 1000, i[p] / 1000 }' ws/item.2000 ws/item.1000 |
        sort -k3,3nr >ws/item.parts
    local item item_write
    item=$(calc %.0f "($s2 - $s1) / 1000")
    item_write=$(awk '$1 == "write" { printf "%.0f", $3 }' ws/item.parts)
    # The console's wire time of status-all at 115,200 baud: 10 bits a
    # character, a CR before each LF.
    local chars wire
    chars=$(($(wc -c <ws/status.want) + $(wc -l <ws/status.want)))
    wire=$(calc %.0f "$chars * 10 / 115.2")
    rng() { printf '%s [%s–%s]' "$(commas "$1")" "$(commas "$2")" "$(commas "$3")"; }
    r() { rng "${med[$1]}" "${least[$1]}" "${most[$1]}"; }

    cat <<EOF

**Whole system under the real kernel** — guest instructions, kernel and user, on \`qemu-system-arm -M sx1\` (ARM925T,
ARMv4T; $(qemu-system-arm --version | head -1)), the kernel of tests/kernel/run ($(cat "$ws_kernels/stamp")) and its
BusyBox ($(cut -d' ' -f1 "$ws_busybox/stamp")); \`-icount shift=0,sleep=off\`, a virtual-time clock, \`norandmaps\`; counted by bench/wscount.c from the child's
\`execve\` to the parent's return from \`wait4\`; each row run five times in one boot (bench/wsinit.c), the median shown
[least–most]. Nothing answers at the EP930x's addresses there: murv, the floor and devmem read an all-zero board; the boot
helper's row runs on a board image bound at \`/dev/mem\`. Instructions of an ARM925T with its own UART, not the EP9301's
cycles; the console's wire time of status-all's $(commas "$chars") characters at 115,200 baud, $(commas "$wire") ms, dwarfs
every figure here. The boot took $ws_seconds s.

EOF
    row "Run (whole system, guest instructions)" murv "Compared with" Ratio Target Met
    row --- --- --- --- --- ---
    row "status-all, report to a file" "$(r status-file)" "the floor $(r floor)" "$(calc %.2f "$s_file / $fl")" "≤ 1.20" "$(met "$s_file / $fl <= 1.20")"
    row "status-all, report to the console (ttyS0)" "$(r status-console)" "" "" "" ""
    row "status-all, report to /dev/null" "$(r status-null)" "" "" "" ""
    row "\`murv usb\` (one reading, to a file)" "$(r usb)" "\`busybox devmem\` of PwrCnt $(r devmem-pwrcnt)" "$(calc %.2f "$usb / $dm")" "≤ 0.85" "$(met "$usb / $dm <= 0.85")"
    row "status-all, to a file" "$(commas "$s_file")" "five \`busybox devmem\` (port H, PwrCnt, clkset1, clkset2, chipid) $(commas "$dm5")" \
        "$(calc %.2f "$s_file / $dm5")" "≤ 0.18" "$(met "$s_file / $dm5 <= 0.18")"
    row "a script of 1,000 items to a file, per item (2,000 items minus 1,000, over 1,000)" \
        "$(commas "$item") ($(commas "${item_write:-0}") of it \`write\`)" "" "" "≤ 1,000" "$(met "$item <= 1000")"
    row "the boot helper's \`start\` (BusyBox sh; check, fix, check) on a board image, one switch and one clock differing" \
        "$(r boot)" "" "" "≤ 2,300,000" "$(met "$bt <= 2300000")"

    cat <<EOF

Where the median run's instructions go: user code (murv's, musl's, BusyBox's; the kernel's user helpers among it), and
kernel segments by their entry: \`execve\` (to the new program's first instruction), \`exit_group\` (to the parent's
return from \`wait4\`), page faults (prefetch and data aborts from user code), each other system call, and the interrupts.

EOF
    row Run Total User execve exit_group "Page faults" "Other system calls" Interrupts
    row --- --- --- --- --- --- --- ---
    local -a cells
    for name in status-file status-console status-null floor usb devmem-pwrcnt s1000 boot; do
        ws_parts "$name" "${mrun[$name]}" >ws/parts.one
        IFS='|' read -r -a cells < <(ws_cells ws/parts.one "${med[$name]}")
        row "$name" "$(commas "${med[$name]}")" "${cells[@]}"
    done
    IFS='|' read -r -a cells < <(ws_cells ws/item.parts "$item")
    row "per script item" "$(commas "$item")" "${cells[@]}"
}
