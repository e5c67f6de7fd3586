# SPDX-License-Identifier: MIT
# shellcheck shell=bash
# The clock register editors on the reset board: clkset1 0x03959cd7
# (pll1_x2ipd 23, pll1_x2fdb2 38, pll1_x1fdb1 19, every other field 1) and
# clkset2 0x300c6273 (19, 19, 12, ps 0, nbyp2 1, pll2_en 1, usbdiv 3).
# t NAME ARGS STDOUT STDERR STATUS [KEY=VALUE...]   (see lib.sh)

C1LOAD=$'\n# clkset1=0x03959cd7\n'
# fdiv R: fclkdiv holds a reserved code, listed as a comment.
c1fields() {   # x2ipd x2fdb2 x1fdb1 ps fclkdiv fdiv hclkdiv hdiv pclkdiv pdiv nbyp1 smcrom
    printf 'clkset1.pll1_x2ipd=%s\nclkset1.pll1_x2fdb2=%s\nclkset1.pll1_x1fdb1=%s\nclkset1.pll1_ps=%s\n' "$1" "$2" "$3" "$4"
    if [[ $6 == R ]]; then
        printf '# Fclk = fout/1 (fclkdiv=%s is reserved: the chip divides by 1)\n# clkset1.fclkdiv=%s\n' "$5" "$5"
    else
        printf '# Fclk = fout/%s\nclkset1.fclkdiv=%s\n' "$6" "$5"
    fi
    printf '# Hclk = fout/%s\nclkset1.hclkdiv=%s\n' "$8" "$7"
    printf '# Pclk = Hclk/%s\nclkset1.pclkdiv=%s\nclkset1.nbyp1=%s\nclkset1.smcrom=%s\n' "${10}" "$9" "${11}" "${12}"
}
C1FIELDS=$(c1fields 23 38 19 1 1 2 1 2 1 2 1 1)$'\n'
c1freq() { printf '# pll1 Fout=%sKHz   Fclk=%sKHz   (processor clock)\n#      Hclk=%sKHz   Pclk=%sKHz\n' "$@"; }
F1=$(c1freq 239622 119811 119811 59905)$'\n'
F1PS2=$(c1freq 119811 59905 59905 29952)$'\n'
C1UNCH=$'#\n# clkset1=0x03959cd7 and is unchanged\n'"$F1"
NEW1PS2=$'#\n# new clkset1=0x03969cd7\n'
NOT=$'#  ....has NOT been actioned.\n'
DONE=$'#  ....has been actioned.\n'
BYP1=$'# pll1 bypassed (nbyp1=0): clocks from the 14746KHz oscillator\n'
# After the clocks of a value that would run Hclk above Fclk, which the
# core cannot run and -w never stores.
HABOVE=$'# Hclk above Fclk: the ARM920T needs Fclk at least Hclk; -w refuses to store it\n'
# The hint after the error line of such a store (VALUE HCLK FCLK).
abovehint() { printf '[murv] clkset1=0x%s would run Hclk %sKHz above Fclk %sKHz: the ARM920T needs Fclk at least Hclk\n' "$@"; }
EINVAL1() { printf '[murv] Invalid argument : %s\n' "$@"; }
# The notes on standard error at the end of a run: a dry run's change not
# written, and clkset2 edited but not written (HOLDS EDITS).
NOTE_DRY=$'# dry run: the changes shown were not written; -w writes them\n'
c2note() { printf '# clkset2 not written: it holds 0x%s, the edits make 0x%s; clkset2.write writes it' "$1" "$2"; }

t c1-bare               'clkset1' "${C1LOAD}${C1FIELDS}${C1UNCH}${C1UNCH}" '' 0
t c1-ps2-dry            'clkset1.pll1_ps=2' "${C1LOAD}clkset1.pll1_ps=2"$'\n'"${NEW1PS2}${NOT}${F1PS2}" "$NOTE_DRY" 0
t c1-ps2-w              '-w clkset1.pll1_ps=2' "${C1LOAD}clkset1.pll1_ps=2"$'\n'"${NEW1PS2}${DONE}${F1PS2}" '' 0 \
    peek='clkset1=0x03969cd7'
t c1-ps2-caps           '-w clkset1.PLL1_PS=2' "${C1LOAD}clkset1.pll1_ps=2"$'\n'"${NEW1PS2}${DONE}${F1PS2}" '' 0 \
    peek='clkset1=0x03969cd7'
t c1-ps2-write-later    'clkset1.pll1_ps=2 write=on' "${C1LOAD}clkset1.pll1_ps=2"$'\n#\n# WARNING: write enabled, changes will be actioned.\nwrite=on\n'"${NEW1PS2}${DONE}${F1PS2}" '' 0 \
    peek='clkset1=0x03969cd7'
t c1-ps2-write-off      '-w clkset1.pll1_ps=2 write=off' "${C1LOAD}clkset1.pll1_ps=2"$'\n#\n# write disabled, changes will NOT be actioned.\nwrite=off\n'"${NEW1PS2}${NOT}${F1PS2}" "$NOTE_DRY" 0
# A failed run commits nothing, whatever the write mode.
t c1-failed-run         '-w clkset1.pll1_ps=2 xyz' "${C1LOAD}clkset1.pll1_ps=2"$'\n' \
    $'[murv] Function not implemented : xyz\n[murv] the command words are ethernet, usb, dma, irda, uart, chipid, clkset1, clkset2 and write\n' 38
# The whole value: no load line, but compared with what the board holds.
# Another value is new (0 too, stored plainly: PLL1 bypassed), the board's
# own is unchanged: no store, no lock, no dry-run note.
F1ZERO="${BYP1}$(c1freq 14746 14746 14746 14746)"$'\n'
t c1-whole              'clkset1=0x03969cd7' "$(c1fields 23 38 19 2 1 2 1 2 1 2 1 1)"$'\n'"${NEW1PS2}${NOT}${F1PS2}${NEW1PS2}${NOT}${F1PS2}" "$NOTE_DRY" 0
t c1-zero-w             '-w clkset1=0' "$(c1fields 0 0 0 0 0 1 0 1 0 1 0 0)"$'\n#\n# new clkset1=0x00000000\n'"${NOT}${F1ZERO}"$'#\n# new clkset1=0x00000000\n'"${DONE}${F1ZERO}" '' 0 \
    peek='clkset1=0x00000000'
t c1-zero-write         'clkset1=0 clkset1.write' "$(c1fields 0 0 0 0 0 1 0 1 0 1 0 0)"$'\n#\n# new clkset1=0x00000000\n'"${NOT}${F1ZERO}"$'#\n# new clkset1=0x00000000\n'"${DONE}${F1ZERO}"$'#\n# clkset1=0x00000000 and is unchanged\n'"${F1ZERO}" '' 0 \
    peek='clkset1=0x00000000'
t c1-whole-same         '-w clkset1=0x03959cd7' "${C1FIELDS}${C1UNCH}${C1UNCH}" '' 0
t c1-whole-same-dry     'clkset1=0x03959cd7 clkset1.write' "${C1FIELDS}${C1UNCH}${C1UNCH}${C1UNCH}" '' 0
t c1-whole-bad          'clkset1=zz' '' $'"zz" number expected\n[murv] Invalid argument : clkset1=zz\n' 22
# clkset1.write writes at once, even in a dry run; the end-of-run commit
# then compares with what it stored: unchanged, no second store.
t c1-write-dry          'clkset1.pll1_ps=2 clkset1.write' "${C1LOAD}clkset1.pll1_ps=2"$'\n'"${NEW1PS2}${DONE}${F1PS2}"$'#\n# clkset1=0x03969cd7 and is unchanged\n'"${F1PS2}" '' 0 \
    peek='clkset1=0x03969cd7'
t c1-write-w            '-w clkset1.pll1_ps=2 clkset1.WRITE' "${C1LOAD}clkset1.pll1_ps=2"$'\n'"${NEW1PS2}${DONE}${F1PS2}"$'#\n# clkset1=0x03969cd7 and is unchanged\n'"${F1PS2}" '' 0 \
    peek='clkset1=0x03969cd7'
# An undo after an explicit write is compared with what that write stored,
# so it is written, and the report says what the register holds: on the
# command line, in a script and for clkset2 (at a terminal prompt in
# interactive.sh).
UNDO1=$'#\n# new clkset1=0x03959cd7\n'"${DONE}${F1}"
t c1-undo-w             '-w clkset1.pll1_ps=2 clkset1.write clkset1.pll1_ps=1' \
    "${C1LOAD}clkset1.pll1_ps=2"$'\n'"${NEW1PS2}${DONE}${F1PS2}clkset1.pll1_ps=1"$'\n'"$UNDO1" '' 0 \
    peek='clkset1=0x03959cd7'
t c1-undo-write-twice   'clkset1.pll1_ps=2 clkset1.write clkset1.pll1_ps=1 clkset1.write' \
    "${C1LOAD}clkset1.pll1_ps=2"$'\n'"${NEW1PS2}${DONE}${F1PS2}clkset1.pll1_ps=1"$'\n'"${UNDO1}${C1UNCH}" '' 0 \
    peek='clkset1=0x03959cd7'
t c1-undo-script        '-w -i s' \
    "${C1LOAD}clkset1.pll1_ps=2"$'\n'"${NEW1PS2}${DONE}${F1PS2}clkset1.pll1_ps=1"$'\n'"$UNDO1" '' 0 \
    peek='clkset1=0x03959cd7' mk:s=$'clkset1.pll1_ps=2 clkset1.write\nclkset1.pll1_ps=1\n'
t c1-write-first        '-w clkset1.write' "${C1LOAD}${C1UNCH}${C1UNCH}" '' 0
t c1-one-field          'clkset1.pll1_ps' "${C1LOAD}clkset1.pll1_ps=1"$'\n'"${C1UNCH}" '' 0
# A field that is not there, and write given a value, would change nothing:
# refused as a value out of range is, after the load line, with one hint
# (name|item|load line|hint).
C2LOAD=$'\n# clkset2=0x300c6273\n'
for nop in 'c1-unknown-field|clkset1.pll1_fbd=3|C1LOAD|clkset1 has no field pll1_fbd' \
    'c1-unknown-field-bare|clkset1.pll1_fbd|C1LOAD|clkset1 has no field pll1_fbd' \
    'c1-other-register-field|clkset1.usbdiv=3|C1LOAD|clkset1 has no field usbdiv' \
    'c1-write-with-value|clkset1.write=1|C1LOAD|clkset1.write takes no value' \
    'c1-write-caps-with-value|clkset1.WRITE=on|C1LOAD|clkset1.write takes no value' \
    'c2-unknown-field|clkset2.usb_div=3|C2LOAD|clkset2 has no field usb_div' \
    'c2-write-with-value|clkset2.write=0|C2LOAD|clkset2.write takes no value'; do
    IFS='|' read -r name item load hintline <<<"$nop"
    t "$name" "-w $item" "${!load}" "[murv] Invalid argument : $item"$'\n'"[murv] $hintline"$'\n' 22
done
# The first failure is the run's: the edit before the refused item is not
# committed, and nothing after it runs.
t c1-unknown-field-stops '-w clkset1.pll1_ps=2 clkset1.pll1_fbd=3 usb=off' "${C1LOAD}clkset1.pll1_ps=2"$'\n' \
    $'[murv] Invalid argument : clkset1.pll1_fbd=3\n[murv] clkset1 has no field pll1_fbd\n' 22
t c2-write-value-stops  'clkset2.usbdiv=7 clkset2.write=1 clkset2.write' "${C2LOAD}"$'# USBCLK = Fout/8 Hz\nclkset2.usbdiv=7\n' \
    $'[murv] Invalid argument : clkset2.write=1\n[murv] clkset2.write takes no value\n'"$(c2note 300c6273 700c6273)"$'\n' 22
t c1-hclkdiv3           'clkset1.hclkdiv=3' "${C1LOAD}# Hclk = fout/5"$'\n'"clkset1.hclkdiv=3"$'\n#\n# new clkset1=0x03b59cd7\n'"${NOT}$(c1freq 239622 119811 47924 23962)"$'\n' "$NOTE_DRY" 0
# (A value whose Hclk is above its Fclk: the comment after its clocks.)
t c1-fclkdiv4           'clkset1.fclkdiv=4' "${C1LOAD}# Fclk = fout/16"$'\n'"clkset1.fclkdiv=4"$'\n#\n# new clkset1=0x09959cd7\n'"${NOT}$(c1freq 239622 14976 119811 59905)"$'\n'"$HABOVE" "$NOTE_DRY" 0
# Fclk divider codes 5..7 are reserved, and the chip divides by 1 for them.
# A register that holds one is listed with its code in a comment, so that
# its report replays: onto the same board it changes nothing, onto a fresh
# one it sets every other field (here pll1_ps=2) and leaves fclkdiv as it
# was.  Field edits to 5..7 are refused (c1-range-*); a whole value may hold
# one, and a field edit keeps it.
F1PS2R=$(c1freq 119811 119811 59905 29952)$'\n'
C1REPLAYED=$'clkset1.pll1_x2ipd=23\nclkset1.pll1_x2fdb2=38\nclkset1.pll1_x1fdb1=19\nclkset1.pll1_ps=2\n# Hclk = fout/2\nclkset1.hclkdiv=1\n# Pclk = Hclk/2\nclkset1.pclkdiv=1\nclkset1.nbyp1=1\nclkset1.smcrom=1\n'
for rsv in 5:0x0b969cd7 6:0x0d969cd7 7:0x0f969cd7; do
    code=${rsv%%:*} reg=${rsv#*:}
    unch=$'#\n# clkset1='"$reg"$' and is unchanged\n'"$F1PS2R"
    listing=$'\n# clkset1='"$reg"$'\n'"$(c1fields 23 38 19 2 "$code" R 1 2 1 2 1 1)"$'\n'"$unch"
    t "c1-reserved-$code-listed" 'clkset1' "${listing}${unch}" '' 0 poke="clkset1=$reg"
    t "c1-reserved-$code-replay-same" '-w -i saved' $'\n# clkset1='"$reg"$'\n'"${C1REPLAYED}${unch}" '' 0 \
        poke="clkset1=$reg" mk:saved="$listing"
    t "c1-reserved-$code-replay-fresh" '-w -i saved' "${C1LOAD}${C1REPLAYED}${NEW1PS2}${DONE}${F1PS2}" '' 0 \
        mk:saved="$listing" peek='clkset1=0x03969cd7'
done
t c1-reserved-edit      '-w clkset1.pll1_ps=2' $'\n# clkset1=0x0f959cd7\nclkset1.pll1_ps=2\n#\n# new clkset1=0x0f969cd7\n'"${DONE}${F1PS2R}" '' 0 \
    poke='clkset1=0x0f959cd7' peek='clkset1=0x0f969cd7'
t c1-reserved-whole     '-w clkset1=0x0d959cd7' "$(c1fields 23 38 19 1 6 R 1 2 1 2 1 1)"$'\n#\n# new clkset1=0x0d959cd7\n'"${NOT}$(c1freq 239622 239622 119811 59905)"$'\n#\n# new clkset1=0x0d959cd7\n'"${DONE}$(c1freq 239622 239622 119811 59905)"$'\n' '' 0 \
    peek='clkset1=0x0d959cd7'

# PLL1 bypassed: the dividers run from the oscillator.  Listing, field edits
# into and out of the bypass, a whole value.
C1BYP=$'\n# clkset1=0x077b3de1\n'
F1BYP="${BYP1}$(c1freq 14746 1843 460 115)"$'\n'
t c1-bypass-shown       'clkset1' "${C1BYP}$(c1fields 1 47 7 3 3 8 7 32 2 4 0 1)"$'\n#\n# clkset1=0x077b3de1 and is unchanged\n'"${F1BYP}"$'#\n# clkset1=0x077b3de1 and is unchanged\n'"${F1BYP}" '' 0 \
    poke='clkset1=0x077B3DE1'
t c1-bypass-into        '-w clkset1.nbyp1=0' "${C1LOAD}clkset1.nbyp1=0"$'\n#\n# new clkset1=0x03159cd7\n'"${DONE}${BYP1}$(c1freq 14746 7373 7373 3686)"$'\n' '' 0 \
    peek='clkset1=0x03159cd7'
t c1-bypass-out         '-w clkset1.nbyp1=1' "${C1BYP}clkset1.nbyp1=1"$'\n#\n# new clkset1=0x07fb3de1\n'"${DONE}$(c1freq 353904 44238 11059 2764)"$'\n' '' 0 \
    poke='clkset1=0x077B3DE1' peek='clkset1=0x07fb3de1'
t c1-bypass-whole       'clkset1=0x077B3DE1' "$(c1fields 1 47 7 3 3 8 7 32 2 4 0 1)"$'\n#\n# new clkset1=0x077b3de1\n'"${NOT}${F1BYP}"$'#\n# new clkset1=0x077b3de1\n'"${NOT}${F1BYP}" "$NOTE_DRY" 0
t c1-whole-max          'clkset1=0xffffffff' "$(c1fields 31 63 31 3 7 R 7 32 3 8 1 1)"$'\n#\n# new clkset1=0xffffffff\n'"${NOT}$(c1freq 117968 117968 3686 460)"$'\n#\n# new clkset1=0xffffffff\n'"${NOT}$(c1freq 117968 117968 3686 460)"$'\n' "$NOTE_DRY" 0

# No value that would run Hclk above Fclk is stored: not by the end-of-run
# commit, nor clkset1.write, nor after a whole value; 22, the hint, the
# board as it was, and in a dry run the comment.  The clocks are those
# listed: a bypassed PLL1 and a reserved Fclk code (which runs as /1) count
# as they run.  Equal clocks run; a value on the way to one that runs is
# no store, and a value the board already holds is no store either.
F1ABOVE=$(c1freq 239622 59905 119811 59905)$'\n'"$HABOVE"
NEWF2=$'#\n# new clkset1=0x05959cd7\n'"$NOT"
EX=$'# Fclk = fout/16\nclkset1.fclkdiv=4\n# Hclk = fout/1\nclkset1.hclkdiv=0\nclkset1.pll1_ps=0\n#\n# new clkset1=0x09849cd7\n'"${NOT}$(c1freq 479245 29952 479245 239622)"$'\n'"$HABOVE"
t c1-above-dry          'clkset1.fclkdiv=4 clkset1.hclkdiv=0 clkset1.pll1_ps=0' "${C1LOAD}${EX}" "$NOTE_DRY" 0
t c1-above-commit       '-w clkset1.fclkdiv=4 clkset1.hclkdiv=0 clkset1.pll1_ps=0' "${C1LOAD}${EX}" \
    "$(EINVAL1 clkset1)"$'\n'"$(abovehint 09849cd7 479245 29952)"$'\n' 22
t c1-above-write        '-w clkset1.fclkdiv=2 clkset1.write usb=off' \
    "${C1LOAD}"$'# Fclk = fout/4\nclkset1.fclkdiv=2\n'"${NEWF2}${F1ABOVE}" \
    "$(EINVAL1 clkset1.write)"$'\n'"$(abovehint 05959cd7 119811 59905)"$'\n' 22
t c1-above-write-dry    'clkset1.fclkdiv=2 clkset1.write' \
    "${C1LOAD}"$'# Fclk = fout/4\nclkset1.fclkdiv=2\n'"${NEWF2}${F1ABOVE}" \
    "$(EINVAL1 clkset1.write)"$'\n'"$(abovehint 05959cd7 119811 59905)"$'\n' 22
C1F2=$(c1fields 23 38 19 1 2 4 1 2 1 2 1 1)$'\n'
t c1-above-whole        '-w clkset1=0x05959cd7' "${C1F2}${NEWF2}${F1ABOVE}${NEWF2}${F1ABOVE}" \
    "$(EINVAL1 clkset1)"$'\n'"$(abovehint 05959cd7 119811 59905)"$'\n' 22
t c1-above-whole-write  'clkset1=0x05959cd7 clkset1.write' "${C1F2}${NEWF2}${F1ABOVE}${NEWF2}${F1ABOVE}" \
    "$(EINVAL1 clkset1.write)"$'\n'"$(abovehint 05959cd7 119811 59905)"$'\n' 22
t c1-above-script       '-w -i s' "${C1LOAD}"$'# Fclk = fout/4\nclkset1.fclkdiv=2\n'"${NEWF2}${F1ABOVE}" \
    "$(EINVAL1 clkset1.write)"$'\n'"$(abovehint 05959cd7 119811 59905)"$'\n'"$(EINVAL1 clkset1.write 'clkset1.fclkdiv=2 clkset1.write')"$'\n[murv] in s, line 1\n' 22 \
    mk:s=$'clkset1.fclkdiv=2 clkset1.write\nusb=off\n'
t c1-above-bypass       '-w clkset1.nbyp1=0 clkset1.hclkdiv=0' \
    "${C1LOAD}"$'clkset1.nbyp1=0\n# Hclk = fout/1\nclkset1.hclkdiv=0\n#\n# new clkset1=0x03059cd7\n'"${NOT}${BYP1}$(c1freq 14746 7373 14746 7373)"$'\n'"$HABOVE" \
    "$(EINVAL1 clkset1)"$'\n'"$(abovehint 03059cd7 14746 7373)"$'\n' 22
t c1-above-listed       'clkset1' $'\n# clkset1=0x05959cd7\n'"${C1F2}"$'#\n# clkset1=0x05959cd7 and is unchanged\n'"${F1ABOVE}"$'#\n# clkset1=0x05959cd7 and is unchanged\n'"${F1ABOVE}" \
    '' 0 poke='clkset1=0x05959cd7'
t c1-above-held         '-w clkset1.write' $'\n# clkset1=0x05959cd7\n#\n# clkset1=0x05959cd7 and is unchanged\n'"${F1ABOVE}"$'#\n# clkset1=0x05959cd7 and is unchanged\n'"${F1ABOVE}" \
    '' 0 poke='clkset1=0x05959cd7'
t c1-equal-clocks       '-w clkset1.fclkdiv=2 clkset1.hclkdiv=2' \
    "${C1LOAD}"$'# Fclk = fout/4\nclkset1.fclkdiv=2\n# Hclk = fout/4\nclkset1.hclkdiv=2\n#\n# new clkset1=0x05a59cd7\n'"${DONE}$(c1freq 239622 59905 59905 29952)"$'\n' \
    '' 0 peek='clkset1=0x05a59cd7'
t c1-equal-reserved     '-w clkset1=0x0f859cd7' \
    "$(c1fields 23 38 19 1 7 R 0 1 1 2 1 1)"$'\n#\n# new clkset1=0x0f859cd7\n'"${NOT}$(c1freq 239622 239622 239622 119811)"$'\n#\n# new clkset1=0x0f859cd7\n'"${DONE}$(c1freq 239622 239622 239622 119811)"$'\n' \
    '' 0 peek='clkset1=0x0f859cd7'
t c1-equal-reserved-edit '-w clkset1.hclkdiv=0' \
    $'\n# clkset1=0x0b959cd7\n# Hclk = fout/1\nclkset1.hclkdiv=0\n#\n# new clkset1=0x0b859cd7\n'"${DONE}$(c1freq 239622 239622 239622 119811)"$'\n' \
    '' 0 poke='clkset1=0x0b959cd7' peek='clkset1=0x0b859cd7'
# A saved report of a board that runs Hclk above Fclk replays as a script
# (its comment is a comment); with -w its store is refused.
t c1-above-replay       '-w -i saved' \
    "${C1LOAD}"$'clkset1.pll1_x2ipd=23\nclkset1.pll1_x2fdb2=38\nclkset1.pll1_x1fdb1=19\nclkset1.pll1_ps=1\n# Fclk = fout/4\nclkset1.fclkdiv=2\n# Hclk = fout/2\nclkset1.hclkdiv=1\n# Pclk = Hclk/2\nclkset1.pclkdiv=1\nclkset1.nbyp1=1\nclkset1.smcrom=1\n'"${NEWF2}${F1ABOVE}" \
    "$(EINVAL1 clkset1)"$'\n'"$(abovehint 05959cd7 119811 59905)"$'\n' 22 \
    mk:saved=$'\n# clkset1=0x05959cd7\n'"${C1F2}"$'#\n# clkset1=0x05959cd7 and is unchanged\n'"${F1ABOVE}"

# Out of range or not a number: 22, nothing changes, and one hint line
# gives the field's range (field=value:largest).
for bad in pll1_ps=4:3 fclkdiv=5:4 fclkdiv=6:4 fclkdiv=7:4 fclkdiv=8:4 hclkdiv=8:7 pclkdiv=4:3 nbyp1=2:1 smcrom=2:1 \
    pll1_x2ipd=32:31 pll1_x2fdb2=64:63 pll1_x1fdb1=32:31; do
    item=clkset1.${bad%:*} max=${bad##*:}
    t "c1-range-${bad%:*}" "-w $item" "$C1LOAD" "[murv] Invalid argument : $item"$'\n'"[murv] ${item%=*} takes 0 to $max"$'\n' 22
done
for bad in pll2_x2ipd=32:31 pll2_x2fdb2=64:63 pll2_x1fdb1=32:31 pll2_ps=4:3 nbyp2=2:1 pll2_en=2:1 usbdiv=15:14; do
    item=clkset2.${bad%:*} max=${bad##*:}
    t "c2-range-${bad%:*}" "-w $item" "$C2LOAD" "[murv] Invalid argument : $item"$'\n'"[murv] ${item%=*} takes 0 to $max"$'\n' 22
done
PS03=$'[murv] clkset1.pll1_ps takes 0 to 3\n'
t c1-negative           '-w clkset1.pll1_ps=-1' "$C1LOAD" $'"-1" number expected\n[murv] Invalid argument : clkset1.pll1_ps=-1\n'"$PS03" 22
t c1-negative-hex       '-w clkset1.pll1_ps=0x-1' "$C1LOAD" $'[murv] Invalid argument : clkset1.pll1_ps=0x-1\n'"$PS03" 22
# Numbers past 64 bits must not wrap round to a small value that fits.
t c1-wraps-decimal      '-w clkset1.pll1_ps=18446744073709551617' "$C1LOAD" $'"18446744073709551617" number expected\n[murv] Invalid argument : clkset1.pll1_ps=18446744073709551617\n'"$PS03" 22
t c1-wraps-hex          '-w clkset1.pll1_ps=0x10000000000000001' "$C1LOAD" $'"0x10000000000000001" number expected\n[murv] Invalid argument : clkset1.pll1_ps=0x10000000000000001\n'"$PS03" 22
t c1-whole-wraps        '-w clkset1=18446744073709551617' '' $'"18446744073709551617" number expected\n[murv] Invalid argument : clkset1=18446744073709551617\n' 22
t c1-not-a-number       '-w clkset1.HCLKDIV=fast' "$C1LOAD" $'"fast" number expected\n[murv] Invalid argument : clkset1.HCLKDIV=fast\n[murv] clkset1.hclkdiv takes 0 to 7\n' 22
t c2-not-a-number       'clkset2.usbdiv=1.5' "$C2LOAD" $'"1.5" number expected\n[murv] Invalid argument : clkset2.usbdiv=1.5\n[murv] clkset2.usbdiv takes 0 to 14\n' 22
# The script still runs after a failing item, but the item's failure is
# the run's: no commit report.
t c1-reject-then-script "-w -i s clkset1.pll1_ps=4" "${C1LOAD}USB=on"$'\n' \
    $'[murv] Invalid argument : clkset1.pll1_ps=4\n'"$PS03" 22 mk:s=$'usb\n'

# usbdiv 15, which no item may set, is listed as a comment.
U15=$'# USBCLK = Fout/16 (usbdiv=15: the chip divides by 16; an item may set 0 to 14)\n# clkset2.usbdiv=15\n'
c2fields() {   # x2ipd x2fdb2 x1fdb1 ps nbyp2 pll2_en usbdiv
    printf 'clkset2.pll2_x2ipd=%s\nclkset2.pll2_x2fdb2=%s\nclkset2.pll2_x1fdb1=%s\nclkset2.pll2_ps=%s\n' "$1" "$2" "$3" "$4"
    printf 'clkset2.nbyp2=%s\nclkset2.pll2_en=%s\n' "$5" "$6"
    if (($7 == 15)); then
        printf '%s' "$U15"
    else
        printf '# USBCLK = Fout/%s Hz\nclkset2.usbdiv=%s\n' "$(($7 + 1))" "$7"
    fi
}
C2UNCH=$'#\n# clkset2=0x300c6273 and is unchanged\n# pll2 Fout=191698KHz   USBclk=47924KHz\n'
NEW2U7=$'#\n# new clkset2=0x700c6273\n'
F2U7=$'# pll2 Fout=191698KHz   USBclk=23962KHz\n'
U7=$'# USBCLK = Fout/8 Hz\nclkset2.usbdiv=7\n'
BYP2=$'# pll2 bypassed (nbyp2=0): clocks from the 14746KHz oscillator\n'
OFF2=$'# pll2 disabled (pll2_en=0): no USB host clock\n# pll2 Fout=0KHz   USBclk=0KHz\n'

t c2-bare               'clkset2' "${C2LOAD}$(c2fields 19 19 12 0 1 1 3)"$'\n'"${C2UNCH}" '' 0
t c2-usbdiv7-write      'clkset2.usbdiv=7 clkset2.write' "${C2LOAD}${U7}${NEW2U7}${DONE}${F2U7}" '' 0 \
    peek='clkset2=0x700c6273'
t c2-undo               'clkset2.usbdiv=2 clkset2.write clkset2.usbdiv=3 clkset2.write' \
    "${C2LOAD}"$'# USBCLK = Fout/3 Hz\nclkset2.usbdiv=2\n#\n# new clkset2=0x200c6273\n'"${DONE}"$'# pll2 Fout=191698KHz   USBclk=63899KHz\n# USBCLK = Fout/4 Hz\nclkset2.usbdiv=3\n#\n# new clkset2=0x300c6273\n'"${DONE}"$'# pll2 Fout=191698KHz   USBclk=47924KHz\n' \
    '' 0 peek='clkset2=0x300c6273'
# No end-of-run commit for clkset2, not even with writing enabled.
t c2-usbdiv7-w          '-w clkset2.usbdiv=7' "${C2LOAD}${U7}" "$(c2note 300c6273 700c6273)"$'\n' 0
t c2-pll2en             'clkset2.pll2_en=0 clkset2' "${C2LOAD}clkset2.pll2_en=0"$'\n'"$(c2fields 19 19 12 0 1 0 3)"$'\n#\n# new clkset2=0x30086273\n'"${NOT}${OFF2}" "$(c2note 300c6273 30086273)"$'\n' 0
t c2-pll2en-back        'clkset2.pll2_en=0 clkset2.pll2_en=1 clkset2.write' "${C2LOAD}clkset2.pll2_en=0"$'\n'"clkset2.pll2_en=1"$'\n'"${C2UNCH}" '' 0
t c2-nbyp2              'clkset2.nbyp2=0 clkset2.write' "${C2LOAD}clkset2.nbyp2=0"$'\n#\n# new clkset2=0x30046273\n'"${DONE}${BYP2}"$'# pll2 Fout=14746KHz   USBclk=3686KHz\n' '' 0 \
    peek='clkset2=0x30046273'
# Bypassed, PLL2's enable plays no part; stopped, there is no USB clock.
t c2-bypass-shown       'clkset2' $'\n# clkset2=0x30006273\n'"$(c2fields 19 19 12 0 0 0 3)"$'\n#\n# clkset2=0x30006273 and is unchanged\n'"${BYP2}"$'# pll2 Fout=14746KHz   USBclk=3686KHz\n' '' 0 \
    poke='clkset2=0x30006273'
t c2-bypass-out         'clkset2.nbyp2=1 clkset2.write' $'\n# clkset2=0x30046273\nclkset2.nbyp2=1\n#\n# new clkset2=0x300c6273\n'"${DONE}# pll2 Fout=191698KHz   USBclk=47924KHz"$'\n' '' 0 \
    poke='clkset2=0x30046273' peek='clkset2=0x300c6273'
t c2-disabled-whole     'clkset2=0x70086273 clkset2.write' "${C2LOAD}$(c2fields 19 19 12 0 1 0 7)"$'\n#\n# new clkset2=0x70086273\n'"${NOT}${OFF2}"$'#\n# new clkset2=0x70086273\n'"${DONE}${OFF2}" '' 0 \
    peek='clkset2=0x70086273'
t c2-disabled-out       'clkset2.pll2_en=1 clkset2.write' $'\n# clkset2=0x30086273\nclkset2.pll2_en=1\n#\n# new clkset2=0x300c6273\n'"${DONE}# pll2 Fout=191698KHz   USBclk=47924KHz"$'\n' '' 0 \
    poke='clkset2=0x30086273' peek='clkset2=0x300c6273'
t c2-shows-15           'clkset2.usbdiv' $'\n# clkset2=0xf00c6273\n'"$U15" '' 0 \
    poke='clkset2=0xf00c6273'
# The whole value: loaded first, so the hardware value stays the base.
t c2-whole              '-w clkset2=0x700c6273' "${C2LOAD}$(c2fields 19 19 12 0 1 1 7)"$'\n'"${NEW2U7}${NOT}${F2U7}" "$(c2note 300c6273 700c6273)"$'\n' 0
t c2-whole-bad          'clkset2=zz' "$C2LOAD" $'"zz" number expected\n[murv] Invalid argument : clkset2=zz\n' 22
t c2-whole-unsigned     'clkset2=0xF00C6273 clkset2.write' "${C2LOAD}$(c2fields 19 19 12 0 1 1 15)"$'\n#\n# new clkset2=0xf00c6273\n'"${NOT}# pll2 Fout=191698KHz   USBclk=11981KHz"$'\n#\n# new clkset2=0xf00c6273\n'"${DONE}# pll2 Fout=191698KHz   USBclk=11981KHz"$'\n' '' 0 \
    peek='clkset2=0xf00c6273'
t c2-whole-decimal-max  'clkset2=4294967295' "${C2LOAD}$(c2fields 31 63 31 3 1 1 15)"$'\n#\n# new clkset2=0xffffffff\n'"${NOT}# pll2 Fout=117968KHz   USBclk=7373KHz"$'\n' "$(c2note 300c6273 ffffffff)"$'\n' 0
t c2-whole-too-big      'clkset2=4294967296' "$C2LOAD" $'"4294967296" number expected\n[murv] Invalid argument : clkset2=4294967296\n' 22
t c2-write-unchanged    'clkset2.write' "${C2LOAD}${C2UNCH}" '' 0
