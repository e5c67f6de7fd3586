# SPDX-License-Identifier: MIT
# shellcheck shell=bash
# Check mode (-c): the board compared with what the items and the script ask
# for.  Standard output holds only the differences, as a script that makes
# the board match, and a closing count; nothing is written, so no case here
# has a peek= (the pages must be as before the run).  The fresh board has
# ethernet and usb on, irda and uart off, clkset1 0x03959cd7 and clkset2
# 0x300c6273.
# t NAME ARGS STDOUT STDERR STATUS [KEY=VALUE...]   (see lib.sh)

DIFFERS=200
MATCH=$'# the board matches\n'
# A profile as a saved report has it, with clkset2's commit item added.
PROFILE=$'ethernet=on\nUSB=on\nIRDA=off\n# UART=on enables max baud of 460K, =off for max of 230K\nUART=off\n'
PROFILE+=$'#\n# PwrCnt=0x1f0f0000\n# DMA M2P CH1 = ON\n#\n\n# clkset1=0x03959cd7\n'
PROFILE+=$'clkset1.pll1_x2ipd=23\nclkset1.pll1_x2fdb2=38\nclkset1.pll1_x1fdb1=19\nclkset1.pll1_ps=1\n'
PROFILE+=$'# Fclk = fout/2\nclkset1.fclkdiv=1\n# Hclk = fout/2\nclkset1.hclkdiv=1\n# Pclk = Hclk/2\n'
PROFILE+=$'clkset1.pclkdiv=1\nclkset1.nbyp1=1\nclkset1.smcrom=1\n#\n# clkset1=0x03959cd7 and is unchanged\n'
PROFILE+=$'\n# clkset2=0x300c6273\nclkset2.pll2_x2ipd=19\nclkset2.pll2_x2fdb2=19\nclkset2.pll2_x1fdb1=12\n'
PROFILE+=$'clkset2.pll2_ps=0\nclkset2.nbyp2=1\nclkset2.pll2_en=1\n# USBCLK = Fout/4 Hz\nclkset2.usbdiv=3\n'
PROFILE+=$'clkset2.write\n'
G1=$'# clkset1 gives pll1 Fout=239622KHz Fclk=119811KHz Hclk=119811KHz Pclk=59905KHz\n'
B1=$'#   (the board: pll1 Fout=239622KHz Fclk=119811KHz Hclk=119811KHz Pclk=59905KHz)\n'
G1PS2=$'# clkset1 gives pll1 Fout=119811KHz Fclk=59905KHz Hclk=59905KHz Pclk=29952KHz\n'
B1PS2=$'#   (the board: pll1 Fout=119811KHz Fclk=59905KHz Hclk=59905KHz Pclk=29952KHz)\n'
G2=$'# clkset2 gives pll2 Fout=191698KHz USBclk=47924KHz\n'
B2=$'#   (the board: pll2 Fout=191698KHz USBclk=47924KHz)\n'
E_EINVAL='[murv] Invalid argument : '

# A matching board: the count comment alone, status 0.
t ck-switches-match     '-c ethernet=on usb=on irda=off uart=off' "$MATCH" '' 0
t ck-profile-match      '-c -i prof' "$MATCH" '' 0  mk:prof="$PROFILE"
# A check that compares no setting fails with ENOMSG (42), a status of its
# own: no items (the status-all mode), items that ask for nothing (show
# only, a commit, the write mode), a profile of blank lines and comments.
NOTHING=$'[murv] No message of desired type : -c compared no setting\n'
NOTHING+=$'[murv] a check needs settings to compare with the board, such as usb=on, or -i with a saved report\n'
t ck-status-all         '-c' '' "$NOTHING" 42
t ck-show-only          '-c usb clkset1 clkset2.usbdiv dma chipid' '' "$NOTHING" 42
t ck-nothing-commit     '-c clkset1.write' '' "$NOTHING" 42
t ck-nothing-write-on   '-c write=on' '' "$NOTHING" 42
t ck-nothing-empty      '-c -i prof' '' "$NOTHING" 42  mk:prof=''
t ck-nothing-comments   '-c -i prof' '' "$NOTHING" 42  mk:prof=$'# saved\n\n  \n#usb=off\n'
# A check reads text only: a NUL byte in its script is damage, refused with
# EBADMSG (74), naming the first line that holds one; the rule comes before
# the line-length limit.  Only a script of nothing but NUL bytes, blanks and
# comments, what a crash leaves of a file being written, is a check of
# nothing (42).
BADNUL=$'[murv] Bad message : a NUL byte: a check reads text only; save the profile again\n'
NULS=$(printf '\\0000%.0s' {1..4096})
t ck-nul-in-line        '-c -i prof' '' "$BADNUL"$'[murv] in prof, line 2\n' 74 \
    mkesc:prof='ethernet=on\nusb=off\0000irda=on\nuart=off\n'
t ck-nul-padding-only   '-c -i prof' '' "$NOTHING" 42  mkesc:prof="$NULS"
t ck-nul-blank-comments '-c -i prof' '' "$NOTHING" 42  mkesc:prof="# c\\n \\0000\\0000 \\n\\n$NULS\\n# d\\n"
# (The profile holds no backslash, which %b would read.)
t ck-nul-after-profile  '-c -i prof' '' "${BADNUL}[murv] in prof, line $(($(printf '%s' "$PROFILE" | wc -l) + 1))"$'\n' 74 \
    mkesc:prof="$PROFILE$NULS"
t ck-nul-then-item      '-c -i prof' '' "$BADNUL"$'[murv] in prof, line 2\n' 74 \
    mkesc:prof="# c\\n\\0000\\0000\\n\\nusb=on\\n"
t ck-nul-then-nul-text  '-c -i prof' '' "$BADNUL"$'[murv] in prof, line 1\n' 74 \
    mkesc:prof="\\0000\\n\\0000usb=on\\n"
t ck-nul-beats-length   '-c -i prof' '' "$BADNUL"$'[murv] in prof, line 1\n' 74 \
    mkesc:prof="usb=on$NULS\\nirda=off\\n"
# Padding with nothing before it is the script's end: the items compared.
t ck-nul-script-items   '-c -i prof usb=on' "$MATCH" '' 0  mkesc:prof="$NULS"
t ck-nul-dev-zero       '-c -i /dev/zero' '' "$BADNUL"$'[murv] in /dev/zero, line 1\n' 74
# One switch: the board's state, then the item that sets it, by its whole
# command word.
t ck-usb-differs        '-c usb=off' $'# usb: the board holds on\nusb=off\n# 1 of 1 settings differ\n' '' "$DIFFERS"
t ck-ether-word         '-c ETHER=OFF irda=on' \
    $'# ethernet: the board holds on\nethernet=off\n# irda: the board holds off\nirda=on\n# 2 of 2 settings differ\n' \
    '' "$DIFFERS"
# The Ethernet line set as an input by the board's set-up: no store can
# fix it, so the fix tells it in a comment (still a difference) and sets
# the rest, and runs with status 0 (tests/sh/checkroundtrip.sh).
t ck-ether-input        '-c ethernet=on usb=off' \
    $'# ethernet: the board holds off\n# ethernet=on cannot be set: port H line 2 (Ethernet PHY power) is an input: the board\'s set-up does not drive it\n# usb: the board holds on\nusb=off\n# 2 of 2 settings differ\n' \
    '' "$DIFFERS" poke8='0x80840040=0x00 0x80840044=0xfb'
# The last item for a switch is the one compared.
t ck-last-wins          '-c usb=off usb=on' "$MATCH" '' 0
t ck-profile-usb        '-c -i prof' $'# usb: the board holds off\nusb=on\n# 1 of 20 settings differ\n' '' "$DIFFERS" \
    mk:prof="$PROFILE" poke='pwrcnt=0x0f0f0000'
# Clock fields: each differing field with the board's value, then the
# frequencies the fix gives beside the board's; clkset2 is followed by its
# commit item, so that the fix writes it.
t ck-c1-field           '-c clkset1.pll1_ps=2' \
    $'# clkset1.pll1_ps: the board holds 1\nclkset1.pll1_ps=2\n'"${G1PS2}${B1}"$'# 1 of 1 settings differ\n' '' "$DIFFERS"
t ck-c1-profile         '-c -i prof' \
    $'# clkset1.pll1_ps: the board holds 2\nclkset1.pll1_ps=1\n'"${G1}${B1PS2}"$'# 1 of 20 settings differ\n' '' "$DIFFERS" \
    mk:prof="$PROFILE" poke='clkset1=0x03969cd7'
t ck-c2-fields          '-c clkset2.usbdiv=7 clkset2.pll2_en=0 clkset2.pll2_ps=0' \
    $'# clkset2.pll2_en: the board holds 1\nclkset2.pll2_en=0\n# clkset2.usbdiv: the board holds 3\nclkset2.usbdiv=7\n'$'# clkset2 gives pll2 Fout=0KHz USBclk=0KHz\n'"${B2}"$'clkset2.write\n# 2 of 3 settings differ\n' \
    '' "$DIFFERS"
t ck-c2-profile         '-c -i prof' \
    $'# clkset2.pll2_x2ipd: the board holds 20\nclkset2.pll2_x2ipd=19\n'"${G2}"$'#   (the board: pll2 Fout=182569KHz USBclk=45642KHz)\nclkset2.write\n# 1 of 20 settings differ\n' \
    '' "$DIFFERS" mk:prof="$PROFILE" poke='clkset2=0x300c6274'
t ck-both-registers     '-c clkset2.nbyp2=0 clkset1.nbyp1=0' \
    $'# clkset1.nbyp1: the board holds 1\nclkset1.nbyp1=0\n# clkset1 gives pll1 Fout=14746KHz Fclk=7373KHz Hclk=7373KHz Pclk=3686KHz\n'"${B1}"$'# clkset2.nbyp2: the board holds 1\nclkset2.nbyp2=0\n# clkset2 gives pll2 Fout=14746KHz USBclk=3686KHz\n'"${B2}"$'clkset2.write\n# 2 of 2 settings differ\n' \
    '' "$DIFFERS"
# The divider fields, each with a value of its own on the board and in the
# fix, so that each frequency shows which field it was divided by: fclkdiv
# 3 (/8), hclkdiv 4 (/6), pclkdiv 2 (/4) on the board; hclkdiv 2 (/4) and
# pclkdiv 3 (/8) asked, fclkdiv the board's.
t ck-c1-dividers        '-c clkset1.hclkdiv=2 clkset1.pclkdiv=3' \
    $'# clkset1.hclkdiv: the board holds 4\nclkset1.hclkdiv=2\n# clkset1.pclkdiv: the board holds 2\nclkset1.pclkdiv=3\n# clkset1 gives pll1 Fout=239622KHz Fclk=29952KHz Hclk=59905KHz Pclk=7488KHz\n#   (the board: pll1 Fout=239622KHz Fclk=29952KHz Hclk=39937KHz Pclk=9984KHz)\n# 2 of 2 settings differ\n' \
    '' "$DIFFERS" poke='clkset1=0x07c99cd7'
# All three asked of the fresh board (each 1 there): fclkdiv 4 (/16),
# hclkdiv 3 (/5), pclkdiv 0 (/1).
t ck-c1-all-dividers    '-c clkset1.pclkdiv=0 clkset1.fclkdiv=4 clkset1.hclkdiv=3' \
    $'# clkset1.fclkdiv: the board holds 1\nclkset1.fclkdiv=4\n# clkset1.hclkdiv: the board holds 1\nclkset1.hclkdiv=3\n# clkset1.pclkdiv: the board holds 1\nclkset1.pclkdiv=0\n# clkset1 gives pll1 Fout=239622KHz Fclk=14976KHz Hclk=47924KHz Pclk=47924KHz\n'"${B1}"$'# 3 of 3 settings differ\n' \
    '' "$DIFFERS"
# A whole value asks for every field; bits no field decodes are not
# compared (clkset1 28..31, clkset2 20..27).
t ck-whole-fields       '-c clkset1=0x03969cd7' \
    $'# clkset1.pll1_ps: the board holds 1\nclkset1.pll1_ps=2\n'"${G1PS2}${B1}"$'# 1 of 9 settings differ\n' '' "$DIFFERS"
t ck-whole-undecoded    '-c clkset1=0xf3959cd7 clkset2=0x3ffc6273' "$MATCH" '' 0
# A reserved fclkdiv code (or usbdiv 15) no field item may set: the fix is
# a whole value, the board's with the fields asked for put in.
t ck-whole-reserved     '-c clkset1=0x0b969cd7' \
    $'# clkset1.pll1_ps: the board holds 1\n# clkset1.fclkdiv: the board holds 1\nclkset1=0xfb969cd7\n# clkset1 gives pll1 Fout=119811KHz Fclk=119811KHz Hclk=59905KHz Pclk=29952KHz\n#   (the board: pll1 Fout=239622KHz Fclk=119811KHz Hclk=119811KHz Pclk=59905KHz)\n# 2 of 9 settings differ\n' \
    '' "$DIFFERS" poke='clkset1=0xf3959cd7'
t ck-whole-usbdiv15     '-c clkset2=0xf00c6273' \
    $'# clkset2.usbdiv: the board holds 3\nclkset2=0xf00c6273\n# clkset2 gives pll2 Fout=191698KHz USBclk=11981KHz\n'"${B2}"$'clkset2.write\n# 1 of 7 settings differ\n' \
    '' "$DIFFERS"
# write items, and both commit items, change nothing: the commits are
# compared as the end of the run would.
t ck-write-items        '-c write=on usb=off clkset1.pll1_ps=2 clkset1.write clkset2.pll2_ps=1 clkset2.write' \
    $'# usb: the board holds on\nusb=off\n# clkset1.pll1_ps: the board holds 1\nclkset1.pll1_ps=2\n'"${G1PS2}${B1}"$'# clkset2.pll2_ps: the board holds 0\nclkset2.pll2_ps=1\n# clkset2 gives pll2 Fout=95849KHz USBclk=23962KHz\n'"${B2}"$'clkset2.write\n# 3 of 3 settings differ\n' \
    '' "$DIFFERS"
t ck-profile-writes     '-c -i prof' $'# uart: the board holds off\nuart=on\n# 1 of 1 settings differ\n' '' "$DIFFERS" \
    mk:prof=$'write=on\nuart=on\nclkset1.write\nclkset2.write\n'
# Items first, then the script, as in other runs.
t ck-items-and-script   '-c -i prof usb=off' $'# usb: the board holds on\nusb=off\n# 1 of 2 settings differ\n' '' "$DIFFERS" \
    mk:prof=$'irda=off\n'
# -c with -w is refused before anything is opened; -c combines with other
# letters.
CW=$'[murv] a check writes nothing: restore with -w, then check with -c\n'
t ck-w-refused          '-c -w usb=off' '' "${E_EINVAL}-c -w"$'\n'"$CW" 22 sim='--no-mem'
t ck-wc-refused         '-wc -o rep usb=off' '' "${E_EINVAL}-c -w"$'\n'"$CW" 22 nofile=rep
t ck-cv                 '-cv usb=off' $'# usb: the board holds on\nusb=off\n# 1 of 1 settings differ\n' \
    $'# murv version 0.1beta\n# Output File is "stdout"\n# GPIO pointers initialised \n# SysCon pointers initialised \n' "$DIFFERS"
# A failing profile gives its error as usual, nothing on standard output,
# and never the status of a board that differs.
t ck-bad-item           '-c usb=off xyz' '' \
    $'[murv] Function not implemented : xyz\n[murv] the command words are ethernet, usb, dma, irda, uart, chipid, clkset1, clkset2 and write\n' 38
t ck-bad-value          '-c usb=maybe' '' "${E_EINVAL}usb=maybe"$'\n[murv] usb takes on or off\n' 22
t ck-bad-field          '-c clkset1.pll1_ps=4' '' "${E_EINVAL}clkset1.pll1_ps=4"$'\n[murv] clkset1.pll1_ps takes 0 to 3\n' 22
t ck-missing-profile    '-c -i nofile' '' $'[murv] No such file or directory : nofile\n' 2
t ck-profile-fails      '-c -i prof' '' \
    "${E_EINVAL}clkset1.pll1_ps=9"$'\n[murv] clkset1.pll1_ps takes 0 to 3\n'"${E_EINVAL}clkset1.pll1_ps=9"$'\n'"${E_EINVAL}clkset1.pll1_ps=9"$'\n[murv] in prof, line 2\n' \
    22 mk:prof=$'usb=off\nclkset1.pll1_ps=9\n'
# A check typed at a terminal into a fix file: the prompt is not in the fix.
t ck-terminal-fix       '-c -i -' $'# usb: the board holds on\nusb=off\n# 1 of 1 settings differ\n' \
    $'\nmurv> \nmurv> ' "$DIFFERS" in=$'usb=off\n' tty='in err'
t ck-no-board           '-c usb=off' '' \
    $'[murv] No such file or directory : Could Not initialise GPIO pointers.\n[murv] this kernel provides no /dev/mem: it needs one built with CONFIG_DEVMEM\n' \
    2 sim='--no-mem'
# -o: the differences are added to the file.
t ck-report-file        '-c -o rep usb=off' '' '' "$DIFFERS" mk:rep=$'old\n' \
    file:rep=$'old\n# usb: the board holds on\nusb=off\n# 1 of 1 settings differ\n'
t ck-report-file-match  '-c -o rep usb=on' '' '' 0 file:rep="$MATCH"
# A report that cannot be written is a failure, never a board that
# differs (nor one that matches).
t ck-report-full        '-c -o /dev/full usb=off' '' $'[murv] No space left on device : /dev/full\n' 28
t ck-report-full-match  '-c -o /dev/full usb=on' '' $'[murv] No space left on device : /dev/full\n' 28
# At a terminal: the prompts, and no write-mode or other report lines.
t ck-terminal           '-c -i -' $'\nmurv> \nmurv> \nmurv> # irda: the board holds off\nirda=on\n# 1 of 1 settings differ\n' '' \
    "$DIFFERS" in=$'usb\nirda=on\n' tty='in out err'
t ck-terminal-out       '-c usb=on clkset1' "$MATCH" '' 0 tty='out err'
