# SPDX-License-Identifier: MIT
# shellcheck shell=bash disable=SC2153 # E2E_FILE and the like are set by run
# The case runner of the end-to-end tests, sourced by tests/e2e/run.
#
# A case file (tests/e2e/cases/*.sh) is a table of cases, one call each:
#
#   t NAME ARGS STDOUT STDERR STATUS [KEY=VALUE...]
#
#   NAME    the case's name, unique in the suite, shown when it fails
#   ARGS    murv's arguments as shell words, split with eval:
#             'usb -o rep'    "'' usb" (an empty first argument)
#   STDOUT  the exact standard output expected ($'...' for newlines)
#   STDERR  the exact standard error expected
#   STATUS  the exit status expected
#
#   KEY=VALUE options, in any order:
#   in=TEXT          standard input (default: empty), read from a file
#   pipe=1           standard input through a pipe instead of from a file
#   tty=1            standard input from a terminal, for interactive mode:
#                    TEXT is typed on it (pty.py), then an end of file.
#                    Standard output and error still go to files
#   tty='in out err' the streams to put on the terminal, any of the three
#                    (tty=1 is tty=in).  The terminal does not echo; what
#                    murv writes to it is compared with STDOUT when "out"
#                    is on it, else with STDERR.  With both "out" and "err"
#                    on it, STDOUT holds both, interleaved as shown, and
#                    STDERR is ''
#   poke='R=V ...'   registers set on the fresh board before the run; R is
#                    a register name (`tools/simboard --regs`, at its own
#                    width) or an address (32 bits)
#   poke8='A=V ...', poke16='A=V ...'   8- and 16-bit stores at addresses
#   peek='R=V ...'   registers expected after the run; peek8=, peek16= alike.
#                    Every other byte of the GPIO page (0x80840000) and the
#                    System Controller page (0x80930000) must hold what it
#                    held before the run: a case without peek= asserts that
#                    murv changed nothing there
#   mk:NAME=TEXT     create the file NAME holding TEXT in the scratch
#                    directory before the run (repeatable)
#   mkesc:NAME=TEXT  the same, TEXT written with printf %b: \0000 a NUL byte
#                    (a shell word cannot hold one), \\ a backslash
#   file:NAME=TEXT   after the run the file NAME holds exactly TEXT (repeatable)
#   nofile=NAME      after the run there is no file NAME (repeatable)
#   sim='OPTIONS'    more simboard options, as shell words: '--no-mem',
#                    '--dev-mem /dev/null', '--user 65534' (a case with
#                    --user is skipped unless the suite runs as root)
#
# murv runs with the case's scratch directory as its working directory, so
# relative names in ARGS, mk:, file: and nofile: all mean files there.
# Each case has its own board image and directory, so no case depends on
# another.  Each case file is a test of its own (ctest runs them in
# parallel): a file defines the variables it uses itself.
# A case is given up after 60 seconds (exit status 124).
#
# The fresh board holds the reset values of tools/qv5810.board (simboard -h):
# PwrCnt 0x1f0f0000, clkset1 0x03959cd7, clkset2 0x300c6273, chipid
# 0x30009213, port H data 0x04 and direction 0x04.

# The version, from the one file that holds it, as the build reads it.
# shellcheck disable=SC2034 # the case files show it
MURV_VERSION=$(head -n 1 "$E2E_DIR/../../VERSION")
E2E_PAGES=(0x80840000 0x80930000)
E2E_TIMEOUT=60

e2e_begin() {
    E2E_PASS=0
    E2E_FAIL=0
    E2E_SKIP=0
    E2E_N=0
    declare -gA E2E_SEEN=() E2E_REG_ADDR=() E2E_REG_WIDTH=()
    local n a w page
    while read -r n a w; do
        [[ $n == name ]] && continue
        E2E_REG_ADDR[$n]=$a
        E2E_REG_WIDTH[$n]=$w
    done < <("$SIMBOARD" --regs)
    E2E_TMP=$(mktemp -d "${TMPDIR:-/tmp}/murv-e2e.XXXXXX") || exit 1
    # Cases that run murv as another user need to reach their directory.
    chmod 0755 "$E2E_TMP"
    if [[ ${E2E_KEEP:-} ]]; then
        echo "e2e: scratch directories are kept in $E2E_TMP"
    else
        trap 'rm -rf -- "$E2E_TMP"' EXIT
    fi
    # The fresh board, made once and copied for every case.
    local -a dump=()
    for page in "${E2E_PAGES[@]}"; do dump+=(--dump "$page"); done
    "$SIMBOARD" --image "$E2E_TMP/fresh.img" --reset "${dump[@]}" >"$E2E_TMP/fresh.regs" ||
        { echo "e2e: cannot make a board image"; exit 1; }
}

e2e_end() {
    if ((E2E_SKIP)); then
        echo "$E2E_PASS passed, $E2E_FAIL failed, $E2E_SKIP skipped"
    else
        echo "$E2E_PASS passed, $E2E_FAIL failed"
    fi
    ((E2E_FAIL == 0))
}

# e2e_reg REG=VALUE DEFAULT_WIDTH -> sets reg_addr, reg_width, reg_value from
# "NAME=VALUE" or "ADDRESS=VALUE"
e2e_reg() {
    local name=${1%%=*} value=${1#*=} width=$2
    local num='^(0[xX][0-9a-fA-F]{1,8}|[0-9]{1,10})$'
    [[ $1 == *=* && $value =~ $num ]] || return 1
    [[ $value == 0[xX]* ]] || value=10#$value
    reg_value=$((value))
    if [[ -n ${E2E_REG_ADDR[${name,,}]:-} ]]; then
        reg_addr=$((E2E_REG_ADDR[${name,,}]))
        reg_width=${width:-${E2E_REG_WIDTH[${name,,}]}}
    elif [[ $name =~ $num ]]; then
        [[ $name == 0[xX]* ]] || name=10#$name
        reg_addr=$((name))
        reg_width=${width:-32}
    else
        return 1
    fi
    ((reg_value < 1 << reg_width))
}

# e2e_check LABEL EXPECTED_FILE ACTUAL_FILE: on a difference clears `ok` and
# adds a diff to `report`, both locals of e2e_run_case
e2e_check() {
    cmp -s -- "$2" "$3" && return
    local context=3
    [[ $1 == registers ]] && context=1
    ok=0
    report+=$'\n'$(diff -U "$context" --label "expected $1" --label "actual $1" -- "$2" "$3" | sed "s/^/    /")
}

# e2e_bad TEXT: a case that cannot run as written
e2e_bad() {
    echo "e2e: $E2E_FILE: $*" >&2
    E2E_FAIL=$((E2E_FAIL + 1))
}

# t NAME ARGS STDOUT STDERR STATUS [KEY=VALUE...]: checks one case of a table, then runs it
t() {
    if (($# < 5)); then
        e2e_bad "case \"${1:-}\" needs NAME ARGS STDOUT STDERR STATUS"
        return
    fi
    local name=$1 args=$2 want_out=$3 want_err=$4 want_rc=$5
    shift 5
    # shellcheck disable=SC2034 # the peek lists are read through ${!list}
    local in='' pipe='' tty='' poke='' poke8='' poke16='' peek='' peek8='' peek16='' sim=''
    local -a mk_names=() mk_texts=() mk_forms=() file_names=() file_texts=() nofiles=()
    e2e_options "$@" || return 0

    if [[ -n ${E2E_SEEN[$name]:-} ]]; then
        e2e_bad "case name \"$name\" is used twice"
        return
    fi
    E2E_SEEN[$name]=1
    # shellcheck disable=SC2053 # the filter is a glob
    [[ -z ${E2E_CASES:-} || $name == $E2E_CASES ]] || return 0

    local -a argv simopts
    e2e_validate || return 0
    if [[ " ${simopts[*]} " == *" --user"[\ =]* ]] && ((EUID != 0)); then
        E2E_SKIP=$((E2E_SKIP + 1))
        [[ ${E2E_VERBOSE:-} ]] && echo "skip: $name (needs root)"
        return 0
    fi

    E2E_N=$((E2E_N + 1))
    local dir=$E2E_TMP/$E2E_N
    local work=$dir/work img=$dir/board.img
    mkdir -p "$work" && chmod 0755 "$dir" "$work" || exit 1
    if e2e_run_case; then
        E2E_PASS=$((E2E_PASS + 1))
        [[ ${E2E_VERBOSE:-} ]] && echo "pass: $name"
    else
        E2E_FAIL=$((E2E_FAIL + 1))
    fi
    [[ ${E2E_KEEP:-} ]] || rm -rf -- "$dir"
}

# e2e_options KEY=VALUE...: a case's options into the locals of t; fails on a bad one
e2e_options() {
    local kv key val
    for kv; do
        if [[ $kv != *=* ]]; then
            e2e_bad "case \"$name\": \"$kv\" is not KEY=VALUE"
            return 1
        fi
        key=${kv%%=*}
        val=${kv#*=}
        case $key in
        in | pipe | tty | poke | poke8 | poke16 | peek | peek8 | peek16 | sim) printf -v "$key" '%s' "$val" ;;
        mk:?*) mk_names+=("${key#mk:}") mk_texts+=("$val") mk_forms+=('%s') ;;
        mkesc:?*) mk_names+=("${key#mkesc:}") mk_texts+=("$val") mk_forms+=('%b') ;;
        file:?*) file_names+=("${key#file:}") file_texts+=("$val") ;;
        nofile) nofiles+=("$val") ;;
        *)
            e2e_bad "case \"$name\": unknown key \"$key\""
            return 1 ;;
        esac
    done
}

# e2e_validate: splits ARGS and sim= for t, checks tty= and the registers; fails on a bad case
e2e_validate() {
    if ! eval "argv=($args)" || ! eval "simopts=($sim)"; then
        e2e_bad "case \"$name\": ARGS or sim= are not valid shell words"
        return 1
    fi
    [[ $tty == 1 ]] && tty=in
    if [[ -n $tty && ! ${tty//,/ } =~ ^\ *((in|out|err)\ *)+$ ]]; then
        e2e_bad "case \"$name\": tty= wants 1 or some of in, out and err, not \"$tty\""
        return 1
    fi
    local w list rv reg_addr reg_width reg_value
    for w in "" 8 16; do
        for list in poke$w peek$w; do
            for rv in ${!list}; do
                e2e_reg "$rv" "$w" && continue
                e2e_bad "case \"$name\": $list: \"$rv\" is not REGISTER=VALUE, or the value does not fit"
                return 1
            done
        done
    done
}

# e2e_run_case: a case's body, in the scope of t (its locals); the status is the verdict
e2e_run_case() {
    # Prints the report of a failing case.
    local -a setup=()
    e2e_setup || return 1
    local rc
    e2e_run_murv
    e2e_registers
    local ok=1 report=''
    e2e_verdict
    ((ok)) && return 0
    e2e_report_failure
    return 1
}

# e2e_setup: makes the case's board image, its files and its input; fills `setup`
e2e_setup() {
    # The fresh board, with the case's registers on top.
    local rv page
    for rv in $poke; do setup+=(--poke "$rv"); done
    for rv in $poke8; do setup+=(--poke8 "$rv"); done
    for rv in $poke16; do setup+=(--poke16 "$rv"); done
    cp --sparse=always -- "$E2E_TMP/fresh.img" "$img" || exit 1
    if ((${#setup[@]} == 0)); then
        cp -- "$E2E_TMP/fresh.regs" "$dir/regs.before"
    else
        for page in "${E2E_PAGES[@]}"; do setup+=(--dump "$page"); done
        if ! "$SIMBOARD" --image "$img" "${setup[@]}" >"$dir/regs.before" 2>"$dir/setup.err"; then
            echo "FAIL: $name ($E2E_FILE): the board could not be set up:"
            sed 's/^/    /' "$dir/setup.err"
            return 1
        fi
    fi
    local i
    for i in "${!mk_names[@]}"; do
        mkdir -p "$(dirname -- "$work/${mk_names[i]}")"
        # shellcheck disable=SC2059 # the format is %s or %b
        printf "${mk_forms[i]}" "${mk_texts[i]}" >"$work/${mk_names[i]}"
    done
    printf '%s' "$in" >"$dir/in"
}

# e2e_run_murv: runs murv on the case's board; sets `rc` of e2e_run_case
e2e_run_murv() {
    # The run.  On a terminal, what murv shows there stands for the stream
    # it is compared with.
    local -a cmd=("$SIMBOARD" --image "$img" --murv "$MURV")
    [[ -n $EMULATOR ]] && cmd+=(--emulator "$EMULATOR")
    cmd+=("${simopts[@]}" -- "${argv[@]}")
    local screen=$dir/out
    if [[ -n $tty ]]; then
        [[ " ${tty//,/ } " == *" out "* ]] || screen=$dir/err
        cmd=(python3 "$E2E_DIR/pty.py" "$tty" "$screen" -- "${cmd[@]}")
    fi
    if [[ -n $pipe ]]; then
        # shellcheck disable=SC2002 # the pipe is the point
        (cd "$work" && cat "$dir/in" | timeout -k 5 "$E2E_TIMEOUT" "${cmd[@]}" >"$dir/out" 2>"$dir/err")
        rc=$?
    else
        (cd "$work" && timeout -k 5 "$E2E_TIMEOUT" "${cmd[@]}" <"$dir/in" >"$dir/out" 2>"$dir/err")
        rc=$?
    fi
}

# e2e_registers: writes the registers after the run (regs.got) and those expected (regs.want)
e2e_registers() {
    # What they should be: the words of the pages as before the run, with
    # the case's peeks put in; peeks outside those pages on lines of their own.
    local -a want_regs after=() extra=()
    local a n word idx shift_ mask w list p rv page i reg_addr reg_width reg_value
    mapfile -t want_regs <"$dir/regs.before"
    for page in "${E2E_PAGES[@]}"; do after+=(--dump "$page"); done
    for w in "" 8 16; do
        list=peek$w
        for rv in ${!list}; do
            e2e_reg "$rv" "$w"
            word=$((reg_addr & ~3))
            idx=-1
            for p in "${!E2E_PAGES[@]}"; do
                ((word >> 12 == E2E_PAGES[p] >> 12)) && idx=$((p * 1024 + (word & 4095) / 4))
            done
            if ((idx >= 0)); then
                a=${want_regs[idx]}
                shift_=$(((reg_addr & 3) * 8))
                mask=$((((1 << reg_width) - 1) << shift_))
                printf -v 'want_regs[idx]' '0x%08x=0x%08x' "$word" \
                    $(((${a#*=} & ~mask) | ((reg_value << shift_) & mask)))
            else
                printf -v a "0x%08x=0x%0$((reg_width / 4))x" "$reg_addr" "$reg_value"
                want_regs+=("$a")
                printf -v a '0x%08x=' "$reg_addr"
                extra+=("$a")
                after+=("--peek${reg_width#32}" "$reg_addr")
            fi
        done
    done
    printf '%s\n' "${want_regs[@]}" >"$dir/regs.want"
    local -a got
    mapfile -t got < <("$SIMBOARD" --image "$img" "${after[@]}" 2>&1)
    n=$((${#E2E_PAGES[@]} * 1024))
    for i in "${!extra[@]}"; do got[n + i]=${extra[i]}${got[n + i]:-}; done
    printf '%s\n' "${got[@]}" >"$dir/regs.got"
}

# e2e_verdict: compares the outcome with the case's; clears `ok` and fills `report` on a difference
e2e_verdict() {
    local i
    printf '%s' "$want_out" >"$dir/out.want"
    printf '%s' "$want_err" >"$dir/err.want"
    e2e_check stdout "$dir/out.want" "$dir/out"
    # The error text is the C library's own: musl words EIO differently.
    sed -i 's/\] I\/O error : /] Input\/output error : /' "$dir/err"
    e2e_check stderr "$dir/err.want" "$dir/err"
    if [[ $rc != "$want_rc" ]]; then
        ok=0
        report+=$'\n'"    exit status: expected $want_rc, got $rc"
        [[ $rc == 124 || $rc == 137 ]] && report+=" (timed out after ${E2E_TIMEOUT}s?)"
    fi
    e2e_check registers "$dir/regs.want" "$dir/regs.got"
    for i in "${!file_names[@]}"; do
        printf '%s' "${file_texts[i]}" >"$dir/file.want"
        if [[ ! -f $work/${file_names[i]} ]]; then
            ok=0
            report+=$'\n'"    file ${file_names[i]}: missing"
        else
            e2e_check "file ${file_names[i]}" "$dir/file.want" "$work/${file_names[i]}"
        fi
    done
    for i in "${nofiles[@]}"; do
        if [[ -e $work/$i || -L $work/$i ]]; then
            ok=0
            report+=$'\n'"    file $i: exists, but should not"
        fi
    done
}

# e2e_report_failure: prints a failing case's name, how to run it by hand and its differences
e2e_report_failure() {
    echo "FAIL: $name ($E2E_FILE)"
    # How to run it by hand on the default image.
    local shown='' o
    for o in "${setup[@]}"; do
        [[ $o == --dump ]] && break
        printf -v shown '%s %q' "$shown" "$o"
    done
    echo "    board: tools/simboard --reset$shown"
    printf -v shown ' %q' "${simopts[@]}" -- "${argv[@]}"
    echo "    run:   tools/simboard$shown"
    [[ ${E2E_KEEP:-} ]] && echo "    in:    $work"
    printf '%s\n' "${report#$'\n'}"
}
