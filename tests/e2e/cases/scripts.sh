# SPDX-License-Identifier: MIT
# shellcheck shell=bash
# Command scripts from a file and from standard input.
# t NAME ARGS STDOUT STDERR STATUS [KEY=VALUE...]   (see lib.sh)

# The note on standard error after a dry run that left a change unwritten.
NOTE_DRY=$'# dry run: the changes shown were not written; -w writes them\n'

# A word that selects no command: the dispatcher's error line, its hint,
# then the error lines of the callers, if any.
E38H() {
    printf '[murv] Function not implemented : %s\n%s\n' "$2" "$1"
    (($# <= 2)) || printf '[murv] Function not implemented : %s\n' "${@:3}"
}
E38() { E38H '[murv] the command words are ethernet, usb, dma, irda, uart, chipid, clkset1, clkset2 and write' "$@"; }
HASH='[murv] a comment starts a line: a # after an item is read as an item'
BOM='[murv] this item begins with a UTF-8 byte-order mark (EF BB BF): save the script without one'
WET=$'#\n# WARNING: write enabled, changes will be actioned.\nwrite=on\n'
# After a failing line's error lines: the script, as given to -i, and the
# line the failing command line starts on.
AT() { printf '[murv] in %s, line %s\n' "$1" "$2"; }

t sc-file               '-i s' "${WET}USB=on"$'\n' '' 0 mk:s=$'write=on\n# a comment\n\n  usb\n'
t sc-pipe               '-i -' $'USB=on\nIRDA=off\n' '' 0 in=$'usb\nirda\n' pipe=1
t sc-stdin-file         '-i' $'USB=on\nIRDA=off\n' '' 0 in=$'usb irda\n'
t sc-several-per-line   '-i s' $'USB=on\nIRDA=off\nethernet=on\n' '' 0 mk:s=$'usb\tirda  ether\n'
# From a file the first failing line ends the script: three error lines,
# the dispatcher's, the tokenizer's and the script reader's.
t sc-fail-stops         '-i s' $'USB=on\n' "$(E38 xyz xyz 'xyz irda')"$'\n'"$(AT s 2)"$'\n' 38 mk:s=$'usb\nxyz irda\nuart\n'
t sc-fail-mid-line      '-i s' $'USB=on\n' "$(E38 xyz xyz 'usb xyz irda')"$'\n'"$(AT s 1)"$'\n' 38 mk:s=$'usb xyz irda\n'
t sc-fail-pipe          '-i -' $'USB=on\n' "$(E38 xyz xyz xyz)"$'\n'"$(AT 'standard input' 2)"$'\n' 38 in=$'usb\nxyz\nirda\n' pipe=1
# A separator the dispatcher left cut shortens the script reader's context.
# A continued line is named by the line it starts on.
t sc-fail-continued     '-i s' $'USB=on\nIRDA=off\n' "$(E38 xyz xyz 'irda   xyz')"$'\n'"$(AT s 3)"$'\n' 38 \
    mk:s=$'# a profile\nusb\nirda \\\n xyz\nuart\n'
t sc-fail-cut-line      '-i s' $'USB=on\n' "$(E38 xyz xyz 'usb xyz')"$'\n'"$(AT s 1)"$'\n' 38 mk:s=$'usb xyz= irda\n'
t sc-hash-item          '-i s' $'USB=on\n' "$(E38H "$HASH" '#' '#' 'usb # note')"$'\n'"$(AT s 1)"$'\n' 38 mk:s=$'usb # note\nirda\n'
t sc-hash-after-item    '-i s' $'USB=off\n' "$(E38H "$HASH" '#' '#' 'usb=off   # power saving')"$'\n'"$(AT s 1)"$'\n'"$NOTE_DRY" 38 \
    mk:s=$'usb=off   # power saving\n'
# A script saved with a UTF-8 byte-order mark: its first item fails.
t sc-byte-order-mark    '-i s' '' "$(E38H "$BOM" $'\xef\xbb\xbfusb' $'\xef\xbb\xbfusb' $'\xef\xbb\xbfusb irda')"$'\n'"$(AT s 1)"$'\n' 38 \
    mk:s=$'\xef\xbb\xbfusb irda\n'
t sc-byte-order-mark-comment '-i s' '' "$(E38H "$BOM" $'\xef\xbb\xbf#' $'\xef\xbb\xbf#' $'\xef\xbb\xbf# note')"$'\n'"$(AT s 1)"$'\n' 38 \
    mk:s=$'\xef\xbb\xbf# note\nusb\n'
t sc-quoted-blank       '-i s' $'#\n# write disabled, changes will NOT be actioned.\nwrite=off\n' \
    $'[murv] Invalid argument : write= on\n[murv] write takes on or off\n[murv] Invalid argument : write= on\n[murv] Invalid argument : \'write= on\' usb\n'"$(AT s 1)"$'\n' 22 \
    mk:s=$'\'write= on\' usb\n'
# A rejected value: its hint line follows the dispatcher's error line, once;
# the tokenizer's and the script reader's error lines repeat the item, not
# the hint (name|item|what the item printed|hint).
E22() { printf '[murv] Invalid argument : %s\n' "$@"; }
SC1LOAD=$'\n# clkset1=0x03959cd7\n'
# shellcheck disable=SC2034 # read through ${!out}
SC2LOAD=$'\n# clkset2=0x300c6273\n' SCETHER=$'ethernet=on\n' SCDRY=$'#\n# write disabled, changes will NOT be actioned.\nwrite=off\n'
for h in 'sc-hint-range|clkset1.pll1_ps=7|SC1LOAD|clkset1.pll1_ps takes 0 to 3' \
    'sc-hint-switch|ether=of|SCETHER|ethernet takes on or off' \
    'sc-hint-write|write=yes|SCDRY|write takes on or off' \
    'sc-hint-no-field|clkset2.pll2_fbd=3|SC2LOAD|clkset2 has no field pll2_fbd' \
    'sc-hint-no-value|clkset1.write=on|SC1LOAD|clkset1.write takes no value'; do
    IFS='|' read -r name item out hintline <<<"$h"
    t "$name" '-i s' $'USB=on\n'"${!out}" \
        "$(E22 "$item")"$'\n'"[murv] $hintline"$'\n'"$(E22 "$item" "usb $item irda")"$'\n'"$(AT s 1)"$'\n' 22 \
        mk:s="usb $item irda"$'\nuart\n'
done
t sc-hint-number-pipe   '-i -' "$SC1LOAD" \
    $'"two" number expected\n'"$(E22 clkset1.pclkdiv=two)"$'\n[murv] clkset1.pclkdiv takes 0 to 3\n'"$(E22 clkset1.pclkdiv=two clkset1.pclkdiv=two)"$'\n'"$(AT 'standard input' 1)"$'\n' 22 \
    in=$'clkset1.pclkdiv=two\nusb\n' pipe=1
t sc-quoted-items       '-i s' $'USB=on\nIRDA=off\n' '' 0 mk:s=$'"usb"(irda)\n'
t sc-crlf               '-i s' $'USB=on\nIRDA=off\n' '' 0 mk:s=$'usb\r\nirda\r\n'
t sc-crlf-no-continue   '-i s' $'USB=on\nIRDA=off\n' '' 0 mk:s=$'usb \\\r\nirda\r\n'
t sc-continued          '-i s' $'ethernet=on\nUSB=off\n' "$NOTE_DRY" 0 mk:s=$'ethernet=on \\\n usb=off\n'
# A continued line that the end of input cuts off runs nothing and fails:
# one error line with its start, as a refused long line has, from a file, a
# pipe or a redirection alike; the lines before it have run, and no
# end-of-run commit follows.
E61() { printf '[murv] No data available : %s...\n' "$@"; }
t sc-continued-eof      '-i s' $'IRDA=off\n' "$(E61 usb)"$'\n'"$(AT s 2)"$'\n' 61 mk:s=$'irda\nusb \\\n'
t sc-continued-eof-pipe '-i -' $'IRDA=off\n' "$(E61 usb)"$'\n'"$(AT 'standard input' 2)"$'\n' 61 in=$'irda\nusb \\\n' pipe=1
t sc-continued-eof-stdin '-i' $'IRDA=off\n' "$(E61 usb)"$'\n'"$(AT 'standard input' 2)"$'\n' 61 in=$'irda\nusb \\\n'
t sc-continued-eof-joined '-i s' '' "$(E61 'ethernet=on   usb=off')"$'\n'"$(AT s 1)"$'\n' 61 mk:s=$'ethernet=on \\\n usb=off \\\n'
t sc-continued-eof-long '-i s' '' "$(E61 'usb irda uart ethernet dma chipid clkset')"$'\n'"$(AT s 1)"$'\n' 61 \
    mk:s=$'usb irda uart ethernet dma chipid clkset1 clkset2 \\\n'
t sc-continued-eof-comment '-i s' $'IRDA=off\n' "$(E61 '# note')"$'\n'"$(AT s 2)"$'\n' 61 mk:s=$'irda\n# note \\\n'
t sc-continued-eof-no-room '-i s' '' "$(E61 usb)"$'\n'"$(AT s 1)"$'\n' 61 mk:s="$(printf '%2043s' '')usb\\"$'\n'
t sc-continued-eof-no-commit '-w -i s' $'\n# clkset1=0x03959cd7\nclkset1.pll1_ps=2\n' "$(E61 usb)"$'\n'"$(AT s 2)"$'\n' 61 \
    mk:s=$'clkset1.pll1_ps=2\nusb \\\n' peek='clkset1=0x03959cd7'
t sc-last-no-newline    '-i s' $'IRDA=off\nUSB=on\n' '' 0 mk:s=$'irda\nusb'
# A last line that ends in a backslash, without a newline, would
# continue: the end of input cuts it off too, a comment line included.
t sc-last-backslash     '-i s' '' "$(E61 'usb\')"$'\n'"$(AT s 1)"$'\n' 61 mk:s=$'usb\\'
t sc-last-backslash-blank '-i s' $'IRDA=off\n' "$(E61 'irda=on \')"$'\n'"$(AT s 2)"$'\n' 61 \
    mk:s=$'irda\nirda=on \\'
t sc-last-backslash-comment '-i s' $'IRDA=off\n' "$(E61 '# note \')"$'\n'"$(AT s 2)"$'\n' 61 \
    mk:s=$'irda\n# note \\'
t sc-last-backslash-pipe '-i -' $'IRDA=off\n' "$(E61 'usb \')"$'\n'"$(AT 'standard input' 3)"$'\n' 61 \
    in=$'irda\n\nusb \\' pipe=1
t sc-comment-continues  '-i s' $'IRDA=off\n' '' 0 mk:s=$'# note \\\nusb\nirda\n'
t sc-separators-only    '-i s' '' '' 0 mk:s=$'\\ \n'
# A command line that does not fit in 2047 characters is refused whole: one
# error line naming its start, the rest of the physical line dropped, and
# from a file the script ends there.
E7() { printf '[murv] Argument list too long : %s...\n' "$@"; }
LONGC="#$(printf '%2054s' '')usb=off"
t sc-long-line          '-i s' '' "$(E7 ir)"$'\n'"$(AT s 1)"$'\n' 7 \
    mk:s="$(printf '%2045s' '')irda$(printf '%951s' '')"$'\nusb\n'
t sc-long-line-blanks   '-i s' '' "$(E7 '')"$'\n'"$(AT s 1)"$'\n' 7 mk:s="$(printf '%2047s' '')usb$(printf '%950s' '')"$'\n'
t sc-long-comment       '-w -i s' '' "$(E7 '#')"$'\n'"$(AT s 1)"$'\n' 7 mk:s="$LONGC"$'\nirda=on\n'
t sc-long-straddle      '-w -i s' $'USB=on\n' "$(E7 irda=off)"$'\n'"$(AT s 2)"$'\n' 7 \
    mk:s=$'usb\nirda=off'"$(printf '%2035s' '')"$'usb=off\nuart=on\n'
t sc-long-last-line     '-w -i s' '' "$(E7 '#')"$'\n'"$(AT s 1)"$'\n' 7 mk:s="$LONGC"
t sc-long-pipe          '-w -i -' '' "$(E7 '#')"$'\n'"$(AT 'standard input' 1)"$'\n' 7 in="$LONGC"$'\nirda=on\n' pipe=1
# Lines joined by continuation count together; the physical lines that
# continue the refused one go with it.
t sc-long-continued     '-w -i s' '' "$(E7 usb)"$'\n'"$(AT s 1)"$'\n' 7 \
    mk:s="usb $(printf '%2000s' '')\\"$'\n'"$(printf '%100s' '')usb=off \\"$'\nirda=on\nuart=on\n'
# From a file or pipe the reading stops at the refused line: an endless
# one ends too.  Where two rules meet: an over-long continued line that the
# end of input cuts off gives 7; a NUL byte inside an over-long line does
# not shorten it; over-long blank lines are refused like comment lines.
t sc-long-dev-zero      '-i /dev/zero' '' "$(E7 '')"$'\n'"$(AT /dev/zero 1)"$'\n' 7
t sc-long-zero-pipe     '-i -' '' "$(E7 "$(printf '%40s' '' | tr ' ' x)")"$'\n'"$(AT 'standard input' 1)"$'\n' 7 in="$(printf '%3000s' '' | tr ' ' 'x')" pipe=1
t sc-long-continued-eof '-w -i s' '' "$(E7 usb)"$'\n'"$(AT s 1)"$'\n' 7 \
    mk:s="usb $(printf '%2000s' '')\\"$'\n'"$(printf '%100s' '')usb=off \\"$'\n'
t sc-long-blank         '-w -i s' '' "$(E7 '')"$'\n'"$(AT s 1)"$'\n' 7 mk:s="$(printf '%2100s' '')"$'\nirda=on\n'
# Outside a check a NUL byte ends the text of its line, which runs, and a
# note on standard error names the line; a line of NUL bytes runs nothing.
# (A check refuses it: check.sh.)
NULNOTE() { printf '# in %s, line %s: the text after a NUL byte is not run: remove the NUL byte to run the whole line\n' "$@"; }
t sc-nul-note           '-i s' $'IRDA=off\nUSB=on\n# UART=on enables max baud of 460K, =off for max of 230K\nUART=off\n' \
    "$(NULNOTE s 2)"$'\n' 0 mkesc:s='irda\nusb\0000irda=on\nuart\n'
t sc-nul-only           '-w -i s' '' "$(NULNOTE s 1)"$'\n' 0 mkesc:s='\0000\0000\0000'
# Exactly 2047 characters and a newline fit; so does a last line of 2047
# characters without one.
t sc-2047-fits          '-i s' $'USB=on\nIRDA=off\n' '' 0 mk:s="$(printf '%2044s' '')usb"$'\nirda\n'
t sc-2047-last-line     '-i s' $'IRDA=off\nUSB=on\n' '' 0 mk:s=$'irda\n'"$(printf '%2044s' '')usb"
t sc-2047-continued     '-i s' $'USB=on\nIRDA=off\n' '' 0 \
    mk:s="$(printf '%1000s' '')usb\\"$'\n'"$(printf '%1043s' '')"$'\nirda\n'
t sc-missing            '-i nosuch' '' $'[murv] No such file or directory : nosuch\n' 2
t sc-directory          '-i .' '' $'[murv] Is a directory : .\n' 21
t sc-debug              '-d -i s' $'USB=on\n' $'processing cmd file: s\ncmdline:usb:\ncmd:usb  n=3  p=usb  p2=  s=\n' 0 mk:s=$'usb\n'
# Command items first, then the script; the first failure is the run's.
t sc-items-then-script  '-i s xyz' $'IRDA=off\n' "$(E38 xyz)"$'\n' 38 mk:s=$'irda\n'
t sc-items-then-failing '-i s usb' $'USB=on\n' "$(E38 xyz xyz xyz)"$'\n'"$(AT s 1)"$'\n' 38 mk:s=$'xyz\n'
