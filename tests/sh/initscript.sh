#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The boot-time restore under BusyBox sh and dash, each murv it runs on the
# simulated board: the helper packaging/init/boot, run by the SysV script
# packaging/init/murv.init, by Buildroot's S40murv and (as murv.service
# does) by itself.
#   start: no profile, a good one, one the board already matches, bad ones
#          (a bad item after good ones, a value out of range: nothing is
#          written), one without clkset2.write, a fix that does not take,
#          murv.skip on the kernel command line (also in quotes), and words
#          that only look like it;
#   start, status and check of what is no profile, refused unread: a link
#          to nothing, a link loop, a directory, a FIFO, a device, a
#          socket, a profile /etc/default/murv names that is missing, and
#          murv's statuses for no settings and for a NUL byte;
#   /etc/default/murv: its MURV_CONF= line in each form, read and never
#          run; the environment over it;
#   status and check, also with Debian's systemd redirect in place (which
#          takes start and stop, never these);
#   save:  the profile's contents, mode and owner, a new profile's mode; a
#          profile that is a symbolic link (the link stays, its target is
#          the new profile), also from a read-only directory; a directory,
#          a FIFO, a link to a device (refused); a link planted at the
#          temporary file's old name (not followed); a save cut off before
#          its rename (a power cut: the old profile stays whole); a save
#          that syncs once more after its rename; a save ended by HUP, INT
#          or TERM (no temporary file stays).
# And the unit: its ordering and systemd-analyze verify, where systemd is.
#   initscript.sh BUILD-DIR MURV [EMULATOR...]
set -u
# shellcheck source-path=SCRIPTDIR source=../tools/boardtest.sh
. "$(dirname "$0")/../tools/boardtest.sh" "$@"
board_image "$tmp/board.img"
init=$here/packaging/init/murv.init
s40=$here/packaging/buildroot/murv/S40murv
helper=$here/packaging/init/boot
unit=$here/packaging/init/murv.service
fail=0
pass=0
bad() { echo "FAIL: $*"; fail=$((fail + 1)); }

# The murv the script runs: this build's, on the board image.
printf '#!/bin/bash\nexec' >"$tmp/murv"
printf ' %q' "${sb[@]}" >>"$tmp/murv"
printf ' -- "$@"\n' >>"$tmp/murv"
chmod +x "$tmp/murv"
conf=$tmp/etc/murv.conf
mkdir -p "$tmp/etc" "$tmp/bin"
echo 'console=ttyAM0,57600 root=/dev/mtdblock1' >"$tmp/cmdline"

# Debian's /lib/lsb/init-functions under systemd, as far as it matters
# here: it hands these actions of an init script to systemctl and ends the
# script, unless SYSTEMCTL_SKIP_REDIRECT is set.
cat >"$tmp/init-functions" <<'EOF_LSB'
# shellcheck shell=sh
if [ -z "${SYSTEMCTL_SKIP_REDIRECT:-}" ]; then
    case "$1" in
    start | stop | restart | reload | force-reload | try-restart | status)
        echo "systemctl $1 murv.service"
        exit 0 ;;
    esac
fi
EOF_LSB
# ... and where nothing redirects (BusyBox, SysV init).
echo '# shellcheck shell=sh' >"$tmp/no-redirect"

# fresh [--poke REG=VALUE...]: the board at its reset values, and those
fresh() { "${sb[@]}" --reset "$@" || exit 1; }
regs() { "${sb[@]}" --peek pwrcnt --peek clkset1 --peek clkset2 --peek8 0x80840040 | tr '\n' ' '; }

# t NAME SHELL ACTION STDOUT STATUS [REGISTERS]: what the script $script
# prints on standard output and its status, and the registers afterwards
# when given.  The script and the helper it calls run under SHELL (its
# first words may be a wrapper that ends in exec "$@"); $lsb, when set, is
# the init-functions file the SysV script reads; $prog is the murv they
# run; the profile is $tconf when set (empty: none in the environment),
# else $conf; $defaults is the helper's /etc/default/murv (none by default:
# the host's own is never read); wrap, when set, is a command that runs the
# shell (ending in exec "$@").
script=$init
wrap=()
lsb=
prog=$tmp/murv
defaults=$tmp/no-defaults
unset tconf
t() {
    local name=$1 shell=$2 action=$3 want_out=$4 want_rc=$5 want_regs=${6:-} rc out
    local -a sh
    read -r -a sh <<<"$shell"
    out=$(MURV=$prog MURV_CONF=${tconf-$conf} MURV_DEFAULTS=$defaults MURV_CMDLINE=$tmp/cmdline \
        MURV_BOOT=$tmp/bin/boot-${sh[0]} MURV_INIT_FUNCTIONS=${lsb:-$tmp/no-redirect} \
        "${wrap[@]}" "${sh[@]}" "$script" "$action" 2>"$tmp/err")
    rc=$?
    local ok=1 what="$name (${wrap[*]:+${wrap[*]##*/} }$shell, ${script##*/})"
    [ "$out" = "$want_out" ] || { bad "$what: stdout [$out], expected [$want_out]"; ok=0; }
    [ "$rc" = "$want_rc" ] || { bad "$what: status $rc, expected $want_rc"; ok=0; }
    if [ -n "$want_regs" ] && [ "$(regs)" != "$want_regs" ]; then
        bad "$what: registers [$(regs)], expected [$want_regs]"; ok=0
    fi
    ((ok)) || sed 's/^/    stderr: /' "$tmp/err"
    ((ok)) && pass=$((pass + 1))
}

# noleft WHAT: save left nothing beside the profile (a temporary file) in
# etc/ or data/; what it left is removed, so that the next case starts clean
noleft() {
    local left
    left=$(find "$tmp/etc" "$tmp/data" -mindepth 1 ! -name murv.conf 2>/dev/null)
    [ -z "$left" ] || { bad "$1: left $left"; rm -f $left; }
}

FRESH='0x1f0f0000 0x03959cd7 0x300c6273 0x04 '
PROFILE=$'# usb off, a slower CPU, a slower USB clock\nusb=off\nclkset1.pll1_ps=2\nclkset2.usbdiv=7\nclkset2.write\n'
DIFF=$'# usb: the board holds on\nusb=off\n# clkset1.pll1_ps: the board holds 1\nclkset1.pll1_ps=2\n'
DIFF+=$'# clkset1 gives pll1 Fout=119811KHz Fclk=59905KHz Hclk=59905KHz Pclk=29952KHz\n'
DIFF+=$'#   (the board: pll1 Fout=239622KHz Fclk=119811KHz Hclk=119811KHz Pclk=59905KHz)\n'
DIFF+=$'# clkset2.usbdiv: the board holds 3\nclkset2.usbdiv=7\n'
DIFF+=$'# clkset2 gives pll2 Fout=191698KHz USBclk=23962KHz\n'
DIFF+=$'#   (the board: pll2 Fout=191698KHz USBclk=47924KHz)\nclkset2.write\n# 3 of 3 settings differ'
RESTORED='0x0f0f0000 0x03969cd7 0x700c6273 0x04 '
SAVED='0xa0f30000 0x03969cd7 0x500c6274 0x00 '
saved_board() { fresh --poke pwrcnt=0xa0f30000 --poke clkset1=0x03969cd7 --poke clkset2=0x500c6274 --poke8 0x80840040=0x00; }
MATCHES="murv: the board matches $conf already: nothing written"
shells=("busybox sh" dash)
for s in "${shells[@]}"; do
    command -v "${s%% *}" >/dev/null || { bad "no ${s%% *} (Debian: ${s%% *})"; continue; }
    # The helper under the same shell, as its #!/bin/sh would be on a
    # system whose sh this shell is.
    printf '#!/bin/sh\nexec %s %q "$@"\n' "$s" "$helper" >"$tmp/bin/boot-${s%% *}"
    chmod +x "$tmp/bin/boot-${s%% *}"
    script=$init
    rm -f "$conf"
    fresh
    t "start, no profile" "$s" start "murv: no profile $conf: nothing restored" 0 "$FRESH"
    t "status, no profile" "$s" status "murv: no profile $conf" 3
    t "check, no profile" "$s" check "murv: no profile $conf" 0

    printf '%s' "$PROFILE" >"$conf"
    t "status before start" "$s" status "$DIFF" 3 "$FRESH"
    t "check before start" "$s" check "$DIFF" 200 "$FRESH"
    t "start, good profile" "$s" start "murv: $conf restored, the board matches it" 0 "$RESTORED"
    t "status after start" "$s" status "# the board matches" 0 "$RESTORED"
    t "check after start" "$s" check "# the board matches" 0
    t "restart" "$s" restart "$MATCHES" 0 "$RESTORED"
    t "force-reload" "$s" force-reload "$MATCHES" 0 "$RESTORED"
    t "stop" "$s" stop "" 0 "$RESTORED"
    t "no action" "$s" "" "" 2

    # murv.skip, alone or with a value, keeps the board as it is; in the
    # quotes the kernel's parameter parsing strips too.
    for word in murv.skip murv.skip=1 '"murv.skip"' '"murv.skip=1"' 'murv.skip="a b"'; do
        fresh
        echo "console=ttyAM0,57600 $word root=/dev/mtdblock1" >"$tmp/cmdline"
        t "$word" "$s" start "murv: murv.skip on the kernel command line: $conf not restored" 0 "$FRESH"
    done
    # Words are matched as they stand: no file name expansion, even where
    # a file of that name is at hand.
    mkdir -p "$tmp/cwd"
    : >"$tmp/cwd/murv.skip"
    # Inside another parameter's quoted value it is part of that value.
    for word in notmurv.skip 'murv.s*' 'murv.ski?' 'murv.[s]kip' 'opt="a murv.skip b"' 'opt="a murv.skip=1"'; do
        fresh
        echo "console=ttyAM0,57600 root=/dev/mtdblock1 $word" >"$tmp/cmdline"
        cd "$tmp/cwd" || exit 1
        t "not murv.skip: $word" "$s" start "murv: $conf restored, the board matches it" 0 "$RESTORED"
        cd "$here" || exit 1
    done
    echo 'console=ttyAM0,57600 root=/dev/mtdblock1' >"$tmp/cmdline"

    # A bad profile changes nothing: the check runs first, and a profile
    # it cannot run as a whole is not applied.  murv's own lines reach the
    # console as they are.
    rc_line() { echo "murv: $conf not restored: checking it failed (status $1), nothing written"; }
    fresh
    printf 'usb=off\nclkset1.pll1_ps=9\n' >"$conf"
    t "start, value out of range" "$s" start "$(rc_line 22)" 1 "$FRESH"
    grep -qxF '[murv] Invalid argument : clkset1.pll1_ps=9' "$tmp/err" ||
        bad "start, value out of range ($s): murv's error line is not on standard error"
    printf 'usb=off\nxyz\nclkset1.pll1_ps=2\n' >"$conf"
    t "start, bad item" "$s" start "$(rc_line 38)" 1 "$FRESH"

    # Anything at the profile's path but a regular file is refused by
    # start, check and status without being read (a FIFO would hold the
    # boot), each with one line: start and check exit 1, status 4 (LSB:
    # unknown), and nothing is written.  A link to nothing (the data
    # partition did not mount) is no "no profile".
    # refusal NAME LINE: the three on what is at $conf now; LINE is the
    # helper's line without its outcome
    # refusal NAME LINE [MURV-LINE]: the three on what is at $conf now;
    # LINE is the helper's line without its outcome; MURV-LINE, murv's
    # error line that each leaves on standard error (CONF: the profile)
    refusal() {
        local a outcome rc
        fresh
        for a in start:"nothing restored":1 check:"nothing checked":1 status:"nothing checked":4; do
            IFS=: read -r a outcome rc <<<"$a"
            t "$a, $1" "$s" "$a" "murv: $2: $outcome" "$rc" "$FRESH"
            [ -z "${3:-}" ] || grep -qxF "${3//CONF/$conf}" "$tmp/err" ||
                bad "$a, $1 ($s): no [${3//CONF/$conf}] on standard error"
        done
    }
    rm -rf "$conf" "$tmp/data"
    mkdir -p "$tmp/data"
    ln -s "$tmp/data/murv.conf" "$conf"
    refusal "a link to nothing" "$conf links to $tmp/data/murv.conf, which is missing"
    rm -f "$conf"
    ln -s ../data/murv.conf "$conf"
    refusal "a relative link to nothing" "$conf links to $tmp/etc/../data/murv.conf, which is missing"
    rm -f "$conf"
    ln -s "$tmp/data/first" "$conf"
    ln -s second "$tmp/data/first"
    refusal "links to nothing" "$conf links to $tmp/data/second, which is missing"
    rm -f "$conf" "$tmp/data/first"
    ln -s murv.conf "$conf"
    refusal "a link loop" "$conf: its symbolic links cannot be followed"
    rm -f "$conf"
    mkdir "$conf"
    refusal "a directory" "$conf is a directory, not a profile"
    rmdir "$conf"
    mkfifo "$conf"
    refusal "a FIFO" "$conf is a FIFO, not a profile"
    rm -f "$conf"
    mkfifo "$tmp/data/fifo"
    ln -s ../data/fifo "$conf"
    refusal "a link to a FIFO" "$tmp/etc/../data/fifo, which $conf links to, is a FIFO, not a profile"
    rm -f "$conf" "$tmp/data/fifo"
    ln -s /dev/null "$conf"
    refusal "a link to /dev/null" "/dev/null, which $conf links to, is a character device, not a profile"
    rm -f "$conf"
    if ((EUID == 0)); then
        mknod "$conf" b 7 254
        refusal "a block device" "$conf is a block device, not a profile"
        rm -f "$conf"
    fi
    if command -v python3 >/dev/null; then
        python3 -c 'import socket, sys; socket.socket(socket.AF_UNIX).bind(sys.argv[1])' "$conf"
        refusal "a socket" "$conf is a socket, not a profile"
        rm -f "$conf"
    fi
    # A profile /etc/default/murv names is one the integrator set up: its
    # absence is a failure too.
    printf 'MURV_CONF=%s\n' "$tmp/data/none.conf" >"$tmp/default-murv"
    tconf='' defaults=$tmp/default-murv refusal "named in /etc/default/murv, missing" \
        "$tmp/default-murv names $tmp/data/none.conf, which is missing"
    # What murv's check refuses, by its status, after murv's own lines
    # (which name the script line): a profile of no settings (42: empty,
    # only comments and blank lines, only NUL bytes, what a crash leaves)
    # and one with a NUL byte anywhere (74: in a line, the NUL padding a
    # power cut leaves after a whole profile).
    NOSET='[murv] No message of desired type : -c compared no setting'
    NUL='is damaged (it holds a NUL byte)'
    while IFS='|' read -r name text line murvline; do
        printf '%b' "$text" >"$conf"
        refusal "$name" "$conf $line" "$murvline"
    done <<EOF_MURV
an empty profile||holds no settings|$NOSET
comments and blank lines|# saved by hand\\n\\n   \\n# usb=on\\n|holds no settings|$NOSET
NUL bytes only|\\0\\0\\0\\n\\0\\0|holds no settings|$NOSET
a NUL byte in a line|usb=on\\0irda=on\\n|$NUL|[murv] in CONF, line 1
NUL padding after a profile|usb=on\\nirda=off\\n\\0\\0\\0\\0|$NUL|[murv] in CONF, line 3
EOF_MURV
    # clkset2 edits without clkset2.write: the check compares clkset2
    # anyway, and its fix writes it.
    printf 'usb=on\nclkset2.usbdiv=7\n' >"$conf"
    t "start, no clkset2.write" "$s" start "murv: $conf restored, the board matches it" 0 '0x1f0f0000 0x03959cd7 0x700c6273 0x04 '
    # A fix that does not take: the Ethernet PHY line is an input on this
    # board, so the fix runs with status 0 and sets usb alone; the second
    # check's own status and count end start.
    fresh --poke8 0x80840040=0x00 --poke8 0x80840044=0xfb
    printf 'ethernet=on\nusb=off\n' >"$conf"
    t "start, a fix that does not take" "$s" start "murv: $conf restored, but 1 of 2 settings differ" 1 \
        '0x0f0f0000 0x03959cd7 0x300c6273 0x00 '

    # /etc/default/murv names the profile where the environment does not:
    # its MURV_CONF= line as a shell assignment may be written (the last
    # one counts), read and never run; the environment wins over it.
    mkdir -p "$tmp/data"
    printf 'usb=on\n' >"$tmp/data/murv.conf"
    printf 'usb=off\n' >"$conf"
    fresh
    for form in "MURV_CONF=$tmp/data/murv.conf" "MURV_CONF=\"$tmp/data/murv.conf\"" \
        "  export MURV_CONF='$tmp/data/murv.conf'  # the data partition"; do
        printf '# murv boot restore\nMURV_CONF=/nowhere\necho ran >%s\n%s\n' "$tmp/ran" "$form" >"$tmp/default-murv"
        tconf='' defaults=$tmp/default-murv t "check, /etc/default/murv: $form" "$s" check "# the board matches" 0
    done
    [ ! -e "$tmp/ran" ] || bad "/etc/default/murv ($s): a command in it was run"
    tconf='' defaults=$tmp/default-murv t "start, /etc/default/murv" "$s" start \
        "murv: the board matches $tmp/data/murv.conf already: nothing written" 0 "$FRESH"
    defaults=$tmp/default-murv t "check, the environment over /etc/default/murv" "$s" check \
        $'# usb: the board holds on\nusb=off\n# 1 of 1 settings differ' 200
    rm -rf "$tmp/data" "$tmp/ran"

    # Under systemd, Debian's helpers take start and stop (the unit's
    # work); status, check and save still compare and save the board.
    lsb=$tmp/init-functions
    printf '%s' "$PROFILE" >"$conf"
    fresh
    t "systemd: start" "$s" start "systemctl start murv.service" 0 "$FRESH"
    t "systemd: stop" "$s" stop "systemctl stop murv.service" 0 "$FRESH"
    t "systemd: status" "$s" status "$DIFF" 3 "$FRESH"
    t "systemd: check" "$s" check "$DIFF" 200 "$FRESH"
    saved_board
    t "systemd: save" "$s" save "murv: the board saved to $conf" 0 "$SAVED"
    [ "$(tail -n 1 "$conf")" = clkset2.write ] || bad "systemd: save ($s): the profile is not saved"
    lsb=

    # save: the board's status and clkset2.write; a fresh board restored
    # from it is the saved one.  The profile keeps its mode and owner.
    saved_board
    echo 'usb=on' >"$conf"
    chmod 0600 "$conf"
    ((EUID == 0)) && chown 65534:65534 "$conf"
    t "save" "$s" save "murv: the board saved to $conf" 0 "$SAVED"
    [ "$(tail -n 1 "$conf")" = clkset2.write ] || bad "save ($s): the profile does not end in clkset2.write"
    [ "$(stat -c %a "$conf")" = 600 ] || bad "save ($s): the profile's mode is now $(stat -c %a "$conf"), not 600"
    ((EUID == 0)) && [ "$(stat -c %u:%g "$conf")" != 65534:65534 ] &&
        bad "save ($s): the profile's owner is now $(stat -c %u:%g "$conf"), not 65534:65534"
    noleft "save ($s)"
    fresh
    # The DMA clock bits are shown, never set: the fresh board's stay.
    t "start after save" "$s" start "murv: $conf restored, the board matches it" 0 '0xaf0f0000 0x03969cd7 0x500c6274 0x00 '

    # A profile that is a symbolic link: the new profile is written beside
    # the link's target and renamed there; the link stays.  Absolute and
    # relative, the target there or not yet.
    mkdir -p "$tmp/data"
    for link in "$tmp/data/murv.conf" ../data/murv.conf; do
        saved_board
        rm -f "$conf" "$tmp/data/murv.conf"
        [ "${link:0:1}" = / ] && echo 'usb=on' >"$tmp/data/murv.conf"
        ln -s "$link" "$conf"
        target=$link
        [ "${link:0:1}" = / ] || target=$tmp/etc/$link
        t "save, link to $link" "$s" save "murv: the board saved to $target, which $conf links to" 0 "$SAVED"
        [ -L "$conf" ] && [ "$(readlink "$conf")" = "$link" ] || bad "save, link to $link ($s): the link is gone"
        [ "$(tail -n 1 "$tmp/data/murv.conf" 2>&1)" = clkset2.write ] ||
            bad "save, link to $link ($s): its target is not the new profile"
        noleft "save, link to $link ($s)"
    done
    rm -f "$conf" "$tmp/data/murv.conf"

    # A directory is no profile: nothing is written into it.
    mkdir "$conf"
    t "save, profile a directory" "$s" save "murv: $conf is a directory, not a profile: nothing saved" 1
    [ -z "$(find "$conf" -mindepth 1)" ] || bad "save, profile a directory ($s): it holds $(find "$conf" -mindepth 1)"
    rmdir "$conf"
    # Nor is anything else but a regular file, also at the end of a link
    # (a profile masked by a link to /dev/null): it stays what it is.
    mkfifo "$conf"
    t "save, profile a FIFO" "$s" save "murv: $conf is a FIFO, not a profile: nothing saved" 1
    [ -p "$conf" ] || bad "save, profile a FIFO ($s): it is a FIFO no longer"
    rm -f "$conf"
    if ((EUID == 0)); then
        mkdir -p "$tmp/data"
        mknod "$tmp/data/null" c 1 3
        ln -s ../data/null "$conf"
        t "save, a link to a character device" "$s" save \
            "murv: $tmp/etc/../data/null, which $conf links to, is a character device, not a profile: nothing saved" 1
        [ -c "$tmp/data/null" ] || bad "save, a link to a character device ($s): it is a device no longer"
        rm -f "$conf" "$tmp/data/null"
        noleft "save, a link to a character device ($s)"
    fi

    # The temporary file is a new one, whatever is at a name it once had
    # (murv.conf.new.PID: the wrapper plants the link and execs the
    # helper, which keeps its pid): the link's target keeps its text.
    echo precious >"$tmp/victim"
    printf '#!/bin/bash\nln -s %q "%s.new.$$"\nexec "$@"\n' "$tmp/victim" "$conf" >"$tmp/plant"
    chmod +x "$tmp/plant"
    echo 'usb=on' >"$conf"
    saved_board
    wrap=("$tmp/plant")
    t "save, a link planted" "$s" save "murv: the board saved to $conf" 0 "$SAVED"
    wrap=()
    [ "$(cat "$tmp/victim")" = precious ] || bad "save, a link planted ($s): its target holds [$(cat "$tmp/victim")]"
    [ "$(tail -n 1 "$conf")" = clkset2.write ] || bad "save, a link planted ($s): the profile is not saved"
    rm -f "$conf".new.*
    # A new profile gets 0666 less the umask, as a file the shell creates.
    for mask in 022:644 027:640; do
        rm -f "$conf"
        printf '#!/bin/bash\numask %s\nexec "$@"\n' "${mask%:*}" >"$tmp/umask"
        chmod +x "$tmp/umask"
        wrap=("$tmp/umask")
        t "save, a new profile, umask ${mask%:*}" "$s" save "murv: the board saved to $conf" 0
        wrap=()
        [ "$(stat -c %a "$conf")" = "${mask#*:}" ] ||
            bad "save, a new profile, umask ${mask%:*} ($s): its mode is $(stat -c %a "$conf"), not ${mask#*:}"
        noleft "save, a new profile, umask ${mask%:*} ($s)"
    done
    # A read-only root: the link's own directory cannot be written, its
    # target's can (in a mount namespace of its own, etc/ bound read-only).
    cat >"$tmp/ro-etc" <<EOF_RO
#!/bin/bash
unshare -m bash -c 'mount --bind "\$0" "\$0" && mount -o remount,bind,ro "\$0" &&
    ! touch "\$0/.w" 2>/dev/null && exec "\$@"' "$tmp/etc" "\$@"
EOF_RO
    chmod +x "$tmp/ro-etc"
    mkdir -p "$tmp/data"
    echo 'usb=on' >"$tmp/data/murv.conf"
    rm -f "$conf"
    ln -s ../data/murv.conf "$conf"
    saved_board
    wrap=("$tmp/ro-etc")
    t "save, a link in a read-only directory" "$s" save \
        "murv: the board saved to $tmp/etc/../data/murv.conf, which $conf links to" 0 "$SAVED"
    wrap=()
    [ -L "$conf" ] && [ "$(tail -n 1 "$tmp/data/murv.conf")" = clkset2.write ] ||
        bad "save, a link in a read-only directory ($s): the link's target is not the new profile"
    noleft "save, a link in a read-only directory ($s)"
    rm -rf "$conf" "$tmp/data"

    # The rename itself reaches the disk before save says the board is
    # saved: a sync runs once the profile holds the new text.
    echo 'usb=on' >"$conf"
    mkdir -p "$tmp/logsync"
    printf '#!/bin/sh\ntail -n 1 "%s" >>"%s"\n' "$conf" "$tmp/synced" >"$tmp/logsync/sync"
    chmod +x "$tmp/logsync/sync"
    : >"$tmp/synced"
    PATH=$tmp/logsync:$PATH t "save syncs the rename" "$s" save "murv: the board saved to $conf" 0
    [ "$(tail -n 1 "$tmp/synced")" = clkset2.write ] ||
        bad "save syncs the rename ($s): no sync after the rename (the profile's last line at each sync: $(tr '\n' ' ' <"$tmp/synced"))"

    # A power cut before the rename: the sync before it never returns.
    echo 'usb=on' >"$conf"
    mkdir -p "$tmp/cut"
    printf '#!/bin/sh\nkill -9 $PPID\n' >"$tmp/cut/sync"
    chmod +x "$tmp/cut/sync"
    PATH=$tmp/cut:$PATH t "save cut off" "$s" save "" 137
    [ "$(cat "$conf")" = usb=on ] || bad "save cut off ($s): the profile holds [$(cat "$conf")]"
    # ... which the new profile had reached, whole, under another name.
    cut=$(find "$tmp/etc" -name 'murv.conf.new.*')
    [ -n "$cut" ] && [ "$(tail -n 1 "$cut")" = clkset2.write ] || bad "save cut off ($s): no whole new profile beside it"
    rm -f "$cut"

    # A save ended by a signal (the terminal hung up, ^C, a shutdown)
    # leaves the old profile and no temporary file.
    mkdir -p "$tmp/sig"
    for sig in HUP:129 INT:130 TERM:143; do
        printf '#!/bin/sh\nkill -%s $PPID\n' "${sig%:*}" >"$tmp/sig/sync"
        chmod +x "$tmp/sig/sync"
        PATH=$tmp/sig:$PATH t "save ended by ${sig%:*}" "$s" save "" "${sig#*:}"
        [ "$(cat "$conf")" = usb=on ] || bad "save ended by ${sig%:*} ($s): the profile holds [$(cat "$conf")]"
        noleft "save ended by ${sig%:*} ($s)"
    done

    # Buildroot's S40murv, and the helper alone as murv.service runs it:
    # the same restore.
    for script in "$s40" "$helper"; do
        printf '%s' "$PROFILE" >"$conf"
        fresh
        t "check before start" "$s" check "$DIFF" 200 "$FRESH"
        t "start" "$s" start "murv: $conf restored, the board matches it" 0 "$RESTORED"
        t "start again" "$s" start "$MATCHES" 0 "$RESTORED"
        t "status after start" "$s" status "# the board matches" 0 "$RESTORED"
        printf 'usb=off\nclkset1.pll1_ps=9\n' >"$conf"
        fresh
        t "start, value out of range" "$s" start "$(rc_line 22)" 1 "$FRESH"
        saved_board
        t "save" "$s" save "murv: the board saved to $conf" 0 "$SAVED"
        [ "$(tail -n 1 "$conf")" = clkset2.write ] || bad "save ($s, ${script##*/}): the profile is not saved"
    done
    script=$s40
    t "stop" "$s" stop "" 0
    t "no action" "$s" "" "Usage: $s40 {start|stop|restart|reload|status|check|save}" 1
    script=$helper
    t "no action" "$s" "" "" 2
done

# The unit: early in the boot (after the local file systems and the
# modules, before the network and sysinit.target), the helper's start, its
# line on the console; the helper where the package installs it.
want_unit='DefaultDependencies=no
After=local-fs.target systemd-modules-load.service
Before=network-pre.target sysinit.target shutdown.target
Wants=network-pre.target
Conflicts=shutdown.target
Type=oneshot
RemainAfterExit=yes
ExecStart=/usr/libexec/murv/boot start
StandardOutput=journal+console
WantedBy=sysinit.target'
got_unit=$(grep -E '^(DefaultDependencies|After|Before|Wants|Conflicts|Type|RemainAfterExit|ExecStart|Standard[A-Za-z]*|WantedBy|Condition[A-Za-z]*)=' "$unit")
[ "$got_unit" = "$want_unit" ] || bad "murv.service:"$'\n'"$(diff <(echo "$want_unit") <(echo "$got_unit"))"
for f in "$init" "$s40"; do
    grep -q '/usr/libexec/murv/boot' "$f" || bad "${f##*/} does not call /usr/libexec/murv/boot"
done
grep -q '^# X-Start-Before: *\$network$' "$init" || bad "murv.init: no X-Start-Before: \$network"
if command -v systemd-analyze >/dev/null; then
    # In a root of its own holding the helper, so that the check of
    # ExecStart finds it; every remark is a failure.
    r=$tmp/sdroot
    install -D -m 0644 "$unit" "$r/usr/lib/systemd/system/murv.service"
    install -D -m 0755 "$helper" "$r/usr/libexec/murv/boot"
    if ! v=$(systemd-analyze verify --man=no --root="$r" murv.service 2>&1) || [ -n "$v" ]; then
        bad "systemd-analyze verify murv.service:"$'\n'"$v"
    else
        pass=$((pass + 1))
    fi
else
    bad "no systemd-analyze (Debian: systemd)"
fi

echo "$pass passed, $fail failed"
[ $fail = 0 ]
