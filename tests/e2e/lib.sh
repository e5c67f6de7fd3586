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
#   tty=1            standard input from a terminal (a pty, through
#                    script(1)), for interactive mode; standard output and
#                    error still go to files and are compared exactly.  The
#                    terminal's line discipline echoes the input on the
#                    terminal, not on murv's stdout, and sends an end of
#                    file after the last line of TEXT.  TEXT must end with
#                    a newline: a partial last line would swallow the end
#                    of file, and the case would hang until its timeout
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
#   file:NAME=TEXT   after the run the file NAME holds exactly TEXT (repeatable)
#   nofile=NAME      after the run there is no file NAME (repeatable)
#   sim='OPTIONS'    more simboard options, as shell words: '--no-mem',
#                    '--dev-mem /dev/null', '--user 65534' (a case with
#                    --user is skipped unless the suite runs as root)
#
# murv runs with the case's scratch directory as its working directory, so
# relative names in ARGS, mk:, file: and nofile: all mean files there.
# Each case has its own board image and directory, and cases run several at
# a time (E2E_JOBS), so no case may depend on another.  All case files are
# sourced into one shell: a file defines the variables it uses itself.
# A case is given up after 60 seconds (exit status 124).
#
# The fresh board holds the reset values of tools/simboard (simboard -h):
# PwrCnt 0x1f0f0000, clkset1 0x03959cd7, clkset2 0x300c6273, chipid
# 0x30009213, port H data 0x04 and direction 0x04.

E2E_PAGES=(0x80840000 0x80930000)
E2E_TIMEOUT=60

e2e_begin() {
    E2E_PASS=0
    E2E_FAIL=0
    E2E_SKIP=0
    E2E_N=0
    E2E_NEXT=1
    E2E_RUNNING=0
    E2E_JOBS=${E2E_JOBS:-$(nproc 2>/dev/null || echo 2)}
    ((E2E_JOBS >= 1)) || E2E_JOBS=1
    declare -gA E2E_SEEN=() E2E_REG_ADDR=() E2E_REG_WIDTH=()
    local n a w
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
}

e2e_end() {
    wait
    e2e_collect all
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

# e2e_diff LABEL EXPECTED_FILE ACTUAL_FILE: 0 when equal, else prints a diff
e2e_diff() {
    cmp -s -- "$2" "$3" && return 0
    local context=3
    [[ $1 == registers ]] && context=1
    diff -U "$context" --label "expected $1" --label "actual $1" -- "$2" "$3" | sed "s/^/    /"
    return 1
}

# e2e_check LABEL EXPECTED_FILE ACTUAL_FILE: on a difference clears `ok` and
# adds the diff to `report`, both locals of the calling t
e2e_check() {
    local d
    if ! d=$(e2e_diff "$@"); then
        ok=0
        report+=$'\n'$d
    fi
}

t() {
    if (($# < 5)); then
        echo "e2e: $E2E_FILE: case \"${1:-}\" needs NAME ARGS STDOUT STDERR STATUS" >&2
        E2E_FAIL=$((E2E_FAIL + 1))
        return
    fi
    local name=$1 args=$2 want_out=$3 want_err=$4 want_rc=$5
    shift 5
    # shellcheck disable=SC2034 # the peek lists are read through ${!list}
    local in='' pipe='' tty='' poke='' poke8='' poke16='' peek='' peek8='' peek16='' sim=''
    local kv key val
    local -a mk_names=() mk_texts=() file_names=() file_texts=() nofiles=()
    for kv; do
        if [[ $kv != *=* ]]; then
            echo "e2e: $E2E_FILE: case \"$name\": \"$kv\" is not KEY=VALUE" >&2
            E2E_FAIL=$((E2E_FAIL + 1))
            return
        fi
        key=${kv%%=*}
        val=${kv#*=}
        case $key in
        in | pipe | tty | poke | poke8 | poke16 | peek | peek8 | peek16 | sim) printf -v "$key" '%s' "$val" ;;
        mk:?*) mk_names+=("${key#mk:}") mk_texts+=("$val") ;;
        file:?*) file_names+=("${key#file:}") file_texts+=("$val") ;;
        nofile) nofiles+=("$val") ;;
        *)
            echo "e2e: $E2E_FILE: case \"$name\": unknown key \"$key\"" >&2
            E2E_FAIL=$((E2E_FAIL + 1))
            return ;;
        esac
    done

    if [[ -n ${E2E_SEEN[$name]:-} ]]; then
        echo "e2e: $E2E_FILE: case name \"$name\" is used twice" >&2
        E2E_FAIL=$((E2E_FAIL + 1))
        return
    fi
    E2E_SEEN[$name]=1
    # shellcheck disable=SC2053 # the filter is a glob
    [[ -z ${E2E_CASES:-} || $name == $E2E_CASES ]] || return 0

    local -a argv simopts
    if ! eval "argv=($args)" || ! eval "simopts=($sim)"; then
        echo "e2e: $E2E_FILE: case \"$name\": ARGS or sim= are not valid shell words" >&2
        E2E_FAIL=$((E2E_FAIL + 1))
        return
    fi
    local w list rv reg_addr reg_width reg_value
    for w in "" 8 16; do
        for list in poke$w peek$w; do
            for rv in ${!list}; do
                e2e_reg "$rv" "$w" && continue
                echo "e2e: $E2E_FILE: case \"$name\": $list: \"$rv\" is not REGISTER=VALUE, or the value does not fit" >&2
                E2E_FAIL=$((E2E_FAIL + 1))
                return
            done
        done
    done
    if [[ " ${simopts[*]} " == *" --user"[\ =]* ]] && ((EUID != 0)); then
        E2E_SKIP=$((E2E_SKIP + 1))
        [[ ${E2E_VERBOSE:-} ]] && echo "skip: $name (needs root)"
        return 0
    fi

    E2E_N=$((E2E_N + 1))
    local dir=$E2E_TMP/$E2E_N
    local work=$dir/work img=$dir/board.img
    mkdir -p "$work" && chmod 0755 "$dir" "$work" || exit 1
    printf "%s (%s)\n" "$name" "$E2E_FILE" >"$dir/name"

    # The case runs in the background, E2E_JOBS at a time; its verdict is
    # printed in the order of the cases.
    e2e_run_case >"$dir/verdict" 2>&1 &
    E2E_RUNNING=$((E2E_RUNNING + 1))
    if ((E2E_RUNNING >= E2E_JOBS)); then
        wait -n
        E2E_RUNNING=$((E2E_RUNNING - 1))
    fi
    e2e_collect
}

# e2e_result pass|fail: the last step of a case; renamed into place, so that
# e2e_collect never reads a half-written result
e2e_result() {
    echo "$1" >"$dir/result.new" && mv -f "$dir/result.new" "$dir/result"
}

# e2e_run_case: the body of a case, run in a subshell that sees the locals
# of t.  Prints the case's report and ends by writing "pass" or "fail" to
# $dir/result.
e2e_run_case() {
    # The fresh board, with the case's registers on top.
    local -a setup=(--image "$img" --reset)
    local rv
    for rv in $poke; do setup+=(--poke "$rv"); done
    for rv in $poke8; do setup+=(--poke8 "$rv"); done
    for rv in $poke16; do setup+=(--poke16 "$rv"); done
    local page
    for page in "${E2E_PAGES[@]}"; do setup+=(--dump "$page"); done
    if ! "$SIMBOARD" "${setup[@]}" >"$dir/regs.before" 2>"$dir/setup.err"; then
        echo "FAIL: $name ($E2E_FILE): the board could not be set up:"
        sed 's/^/    /' "$dir/setup.err"
        e2e_result fail
        return
    fi
    local i
    for i in "${!mk_names[@]}"; do
        mkdir -p "$(dirname -- "$work/${mk_names[i]}")"
        printf '%s' "${mk_texts[i]}" >"$work/${mk_names[i]}"
    done
    printf '%s' "$in" >"$dir/in"

    # The run.
    local -a cmd=("$SIMBOARD" --image "$img" --murv "$MURV")
    [[ -n $EMULATOR ]] && cmd+=(--emulator "$EMULATOR")
    cmd+=("${simopts[@]}" -- "${argv[@]}")
    local rc
    if [[ -n $tty ]]; then
        local line
        printf -v line '%q ' "${cmd[@]}"
        (cd "$work" && timeout -k 5 "$E2E_TIMEOUT" script -qec \
            "$line >$(printf %q "$dir/out") 2>$(printf %q "$dir/err")" /dev/null \
            <"$dir/in" >"$dir/tty.log" 2>&1)
        rc=$?
    elif [[ -n $pipe ]]; then
        # shellcheck disable=SC2002 # the pipe is the point
        (cd "$work" && cat "$dir/in" | timeout -k 5 "$E2E_TIMEOUT" "${cmd[@]}" >"$dir/out" 2>"$dir/err")
        rc=$?
    else
        (cd "$work" && timeout -k 5 "$E2E_TIMEOUT" "${cmd[@]}" <"$dir/in" >"$dir/out" 2>"$dir/err")
        rc=$?
    fi

    # The registers afterwards, and what they should be: the words of the
    # pages as before the run, with the case's peeks put in.
    local -a want_regs extra=()
    local a v word idx shift_ mask w list p
    mapfile -t want_regs <"$dir/regs.before"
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
                extra+=("$reg_width $reg_addr $reg_value")
            fi
        done
    done
    printf '%s\n' "${want_regs[@]}" >"$dir/regs.want"
    local -a after=(--image "$img")
    for page in "${E2E_PAGES[@]}"; do after+=(--dump "$page"); done
    "$SIMBOARD" "${after[@]}" >"$dir/regs.got" 2>&1
    # Peeks outside those pages, one line each.
    for p in "${extra[@]}"; do
        read -r w a v <<<"$p"
        printf "0x%08x=0x%0$((w / 4))x\n" "$a" "$v" >>"$dir/regs.want"
        printf '0x%08x=%s\n' "$a" "$("$SIMBOARD" --image "$img" "--peek${w#32}" "$a" 2>&1)" >>"$dir/regs.got"
    done

    # The verdict.
    local ok=1 report=''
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

    if ((ok)); then
        echo "pass: $name"
        e2e_result pass
    else
        echo "FAIL: $name ($E2E_FILE)"
        # How to run it by hand on the default image.
        local shown='' o
        for o in "${setup[@]:3}"; do
            [[ $o == --dump ]] && break
            printf -v shown '%s %q' "$shown" "$o"
        done
        echo "    board: tools/simboard --reset$shown"
        printf -v shown ' %q' "${simopts[@]}" -- "${argv[@]}"
        echo "    run:   tools/simboard$shown"
        [[ ${E2E_KEEP:-} ]] && echo "    in:    $work"
        printf '%s\n' "${report#$'\n'}"
        e2e_result fail
    fi
}

# e2e_collect [all]: counts and prints the verdicts of the finished cases, in
# case order, up to the first that is still running ("all": every case; one
# that left no result counts as failed)
e2e_collect() {
    local dir result
    while ((E2E_NEXT <= E2E_N)); do
        dir=$E2E_TMP/$E2E_NEXT
        if [[ -e $dir/result ]]; then
            read -r result <"$dir/result"
        elif [[ ${1:-} == all ]]; then
            result=lost
        else
            return
        fi
        case $result in
        pass)
            E2E_PASS=$((E2E_PASS + 1))
            [[ ${E2E_VERBOSE:-} ]] && cat "$dir/verdict" ;;
        *)
            E2E_FAIL=$((E2E_FAIL + 1))
            cat "$dir/verdict"
            [[ $result == lost ]] && echo "FAIL: $(<"$dir/name"): the case ended without a verdict" ;;
        esac
        [[ ${E2E_KEEP:-} ]] || rm -rf -- "$dir"
        E2E_NEXT=$((E2E_NEXT + 1))
    done
}
