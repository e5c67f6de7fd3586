# SPDX-License-Identifier: MIT
# shellcheck shell=bash
# Write mode, power switches, DMA clock bits and chip id.
# t NAME ARGS STDOUT STDERR STATUS [KEY=VALUE...]   (see lib.sh)
# A case without peek= asserts that the register pages are unchanged.

DRYLINES=$'#\n# write disabled, changes will NOT be actioned.\nwrite=off\n'
WETLINES=$'#\n# WARNING: write enabled, changes will be actioned.\nwrite=on\n'
NOTE_DRY=$'# dry run: the changes shown were not written; -w writes them\n'
UARTNOTE=$'# UART=on enables max baud of 460K, =off for max of 230K\n'

t sw-usb-show            'usb'            $'USB=on\n'       '' 0
t sw-usb-show-off        'usb'            $'USB=off\n'      '' 0 poke='pwrcnt=0x0f0f0000'
t sw-uart-show           'uart'           "${UARTNOTE}UART=off"$'\n' '' 0
t sw-irda-show           'IRDA'           $'IRDA=off\n'     '' 0

# A dry run shows the state asked for and writes nothing.
t sw-dry-ether-off       'ethernet=off'   $'ethernet=off\n' "$NOTE_DRY" 0
t sw-dry-usb-off         'usb=OFF'        $'USB=off\n'      "$NOTE_DRY" 0
t sw-dry-irda-on         'irda=On'        $'IRDA=on\n'      "$NOTE_DRY" 0
t sw-dry-uart-on         'uart=on'        "${UARTNOTE}UART=on"$'\n' "$NOTE_DRY" 0

# With writing enabled exactly the one bit changes, and the line shows the
# state read back.
t sw-w-ether-off         '-w ethernet=off' $'ethernet=off\n' '' 0 peek8='0x80840040=0x00'
t sw-w-usb-off           '-w usb=off'     $'USB=off\n'      '' 0 peek='pwrcnt=0x0f0f0000'
t sw-w-irda-on           '-w irda=ON'     $'IRDA=on\n'      '' 0 peek='pwrcnt=0x9f0f0000'
t sw-w-irda-off          '-w irda=off'    $'IRDA=off\n'     '' 0 poke='pwrcnt=0xffffffff' peek='pwrcnt=0x7fffffff'
t sw-w-uart-on           '-w uart=on'     "${UARTNOTE}UART=on"$'\n' '' 0 peek='pwrcnt=0x3f0f0000'
t sw-w-ether-on-bit7     '-w ethernet=on' $'ethernet=on\n' '' 0 \
    poke8='0x80840040=0xfb 0x80840044=0x84' peek8='0x80840040=0xff'
t sw-ether-high-byte     'ethernet'       $'ethernet=off\n' '' 0 poke8='0x80840040=0xfb 0x80840044=0x84'

# The PHY line must be an output before it can be driven: the store is
# refused, the line shows what the board holds, and a hint says why (in a
# script once, after the first of the item's error lines).
UNDRIVEN=$'[murv] port H line 2 (Ethernet PHY power) is an input: the board\'s set-up does not drive it\n'
t sw-w-ether-input       '-w ethernet=on' $'ethernet=off\n' \
    $'[murv] Input/output error : ethernet=on\n'"$UNDRIVEN" 5 poke8='0x80840040=0x00 0x80840044=0xfb'
t sw-w-ether-input-off   '-w -i s' $'ethernet=on\n' \
    $'[murv] Input/output error : ethernet=off\n'"$UNDRIVEN"$'[murv] Input/output error : ethernet=off\n[murv] Input/output error : ethernet=off usb=off\n[murv] in s, line 1\n' 5 \
    poke8='0x80840040=0x04 0x80840044=0x00' mk:s=$'ethernet=off usb=off\n'

# A value that is no on/off word changes nothing; the line shows the
# hardware, and one hint line follows the error line.  It names the switch
# by its whole command word, also when ether was typed.
t sw-bad-value           '-w usb=maybe'   $'USB=on\n' $'[murv] Invalid argument : usb=maybe\n[murv] usb takes on or off\n' 22
t sw-bad-value-blank     "-w 'uart= on'"  "${UARTNOTE}UART=off"$'\n' $'[murv] Invalid argument : uart= on\n[murv] uart takes on or off\n' 22
t sw-bad-value-ether     '-w ether=1'     $'ethernet=on\n' $'[murv] Invalid argument : ether=1\n[murv] ethernet takes on or off\n' 22
t sw-bad-value-irda      'IRDA=yes'       $'IRDA=off\n' $'[murv] Invalid argument : IRDA=yes\n[murv] irda takes on or off\n' 22

# write=on and write=off switch the mode for the items after them.
t sw-write-on-later      'usb=off write=on usb=off' "USB=off"$'\n'"${WETLINES}USB=off"$'\n' "$NOTE_DRY" 0 \
    peek='pwrcnt=0x0f0f0000'
t sw-write-off-later     '-w write=off usb=off irda=on' "${DRYLINES}USB=off"$'\n'"IRDA=on"$'\n' "$NOTE_DRY" 0
t sw-write-bare          'write'          "$DRYLINES"       '' 0
t sw-write-bare-w        '-w write'       "$WETLINES"       '' 0
t sw-write-maybe         '-w write=maybe' "$WETLINES"       $'[murv] Invalid argument : write=maybe\n[murv] write takes on or off\n' 22

# Read-only status commands.
t sw-dma                 'dma' $'#\n# PwrCnt=0x1f0f0000\n# DMA clock status.....\n# DMA M2P CH1 = ON\n# DMA M2P CH0 = ON\n# DMA M2P CH3 = ON\n# DMA M2P CH2 = ON\n# DMA M2P CH5 = OFF\n# DMA M2P CH4 = OFF\n# DMA M2P CH7 = OFF\n# DMA M2P CH6 = OFF\n# DMA M2P CH9 = ON\n# DMA M2P CH8 = ON\n# DMA M2M CH0 = ON\n# DMA M2M CH1 = ON\n#\n' '' 0
t sw-dma-alternate       'dma' $'#\n# PwrCnt=0x00a50000\n# DMA clock status.....\n# DMA M2P CH1 = ON\n# DMA M2P CH0 = OFF\n# DMA M2P CH3 = ON\n# DMA M2P CH2 = OFF\n# DMA M2P CH5 = OFF\n# DMA M2P CH4 = ON\n# DMA M2P CH7 = OFF\n# DMA M2P CH6 = ON\n# DMA M2P CH9 = OFF\n# DMA M2P CH8 = OFF\n# DMA M2M CH0 = OFF\n# DMA M2M CH1 = OFF\n#\n' '' 0 poke='pwrcnt=0x00a50000'
t sw-dma-value           '-w dma=1' '' $'PwrCnt: cannot write to this register\n[murv] Input/output error : dma=1\n' 5
t sw-chipid              'chipid' $'\n# chipid    =0x30009213\n# chipid.ID =0x9213d\n# chipid.REV=3\n' '' 0
t sw-chipid-small        'chipid' $'\n# chipid    =0x10000012\n# chipid.ID =0x12d\n# chipid.REV=1\n' '' 0 poke='chipid=0x10000012'
t sw-chipid-rev15        'chipid' $'\n# chipid    =0xf000abcd\n# chipid.ID =0xABCDd\n# chipid.REV=15\n' '' 0 poke='chipid=0xf000abcd'
t sw-chipid-value        'chipid=1' '' $'chipid: cannot write to this register\n[murv] Input/output error : chipid=1\n' 5
