# SPDX-License-Identifier: MIT
# shellcheck shell=bash
# What a user at a terminal sees: report and error lines in the order they
# were made, the note after a dry run that changed nothing, and a refused
# over-long line in an interactive session.
# t NAME ARGS STDOUT STDERR STATUS [KEY=VALUE...]   (see lib.sh)

TP=$'\nmurv> '
TC1LOAD=$'\n# clkset1=0x03959cd7\n'
NOTE=$'# dry run: the changes shown were not written; -w writes them\n'

# A report on a terminal goes out line by line: the load line comes before
# the error lines of the same command.
t tm-order-one-command  'clkset1.pll1_ps=x' \
    "$TC1LOAD"$'"x" number expected\n[murv] Invalid argument : clkset1.pll1_ps=x\n[murv] clkset1.pll1_ps takes 0 to 3\n' '' 22 tty='out err'
t tm-order-items        'usb clkset1.hclkdiv=9' \
    $'USB=on\n'"$TC1LOAD"$'[murv] Invalid argument : clkset1.hclkdiv=9\n[murv] clkset1.hclkdiv takes 0 to 7\n' '' 22 tty='out err'

# A dry run asked to change a switch or a clkset1 field ends with a note,
# a comment line; reads, runs that write, and clkset1.write print none.
t tm-note-switch        'ethernet=off' $'ethernet=off\n' "$NOTE" 0 tty=err
t tm-note-switch-fails  'usb=off xyz' $'USB=off\n' $'[murv] Function not implemented : xyz\n[murv] the command words are ethernet, usb, dma, irda, uart, chipid, clkset1, clkset2 and write\n'"$NOTE" 38 tty=err
t tm-note-script        '-i s' $'IRDA=on\n' "$NOTE" 0 tty=err mk:s=$'irda=on\n'
t tm-note-clkset1       'clkset1.pll1_ps=2' \
    "$TC1LOAD"$'clkset1.pll1_ps=2\n#\n# new clkset1=0x03969cd7\n#  ....has NOT been actioned.\n# pll1 Fout=119811KHz   Fclk=59905KHz   (processor clock)\n#      Hclk=59905KHz   Pclk=29952KHz\n' \
    "$NOTE" 0 tty=err
t tm-no-note-read       'ethernet usb irda' $'ethernet=on\nUSB=on\nIRDA=off\n' '' 0 tty=err
t tm-no-note-written    '-w ethernet=off' $'ethernet=off\n' '' 0 tty=err peek='porth=0x00'
t tm-no-note-bad-value  'ethernet=maybe' $'ethernet=on\n' $'[murv] Invalid argument : ethernet=maybe\n[murv] ethernet takes on or off\n' 22 tty=err
# A switch asked for the state it already has is no change: no note (the
# fresh board has the PHY and USB on, IrDA and the UART clock off), unless
# another item of the run is one.
t tm-no-note-same-ether 'ethernet=on'    $'ethernet=on\n' '' 0 tty=err
t tm-no-note-same-usb   'usb=on'         $'USB=on\n' '' 0 tty=err
t tm-no-note-same-irda  'irda=OFF'       $'IRDA=off\n' '' 0 tty=err
t tm-no-note-same-uart  'uart=off'       $'# UART=on enables max baud of 460K, =off for max of 230K\nUART=off\n' '' 0 tty=err
t tm-no-note-same-script '-i s'          $'USB=on\nIRDA=off\n' '' 0 tty=err mk:s=$'usb=on\nirda=off\n'
t tm-note-one-changed   'usb=on irda=on' $'USB=on\nIRDA=on\n' "$NOTE" 0 tty=err
t tm-no-note-clkset1-written 'clkset1.pll1_ps=2 clkset1.write' \
    "$TC1LOAD"$'clkset1.pll1_ps=2\n#\n# new clkset1=0x03969cd7\n#  ....has been actioned.\n# pll1 Fout=119811KHz   Fclk=59905KHz   (processor clock)\n#      Hclk=59905KHz   Pclk=29952KHz\n#\n# clkset1=0x03969cd7 and is unchanged\n# pll1 Fout=119811KHz   Fclk=59905KHz   (processor clock)\n#      Hclk=59905KHz   Pclk=29952KHz\n' \
    '' 0 tty=err peek='clkset1=0x03969cd7'
t tm-no-note-unchanged  'clkset1.pll1_ps=1' \
    "$TC1LOAD"$'clkset1.pll1_ps=1\n#\n# clkset1=0x03959cd7 and is unchanged\n# pll1 Fout=239622KHz   Fclk=119811KHz   (processor clock)\n#      Hclk=119811KHz   Pclk=59905KHz\n' \
    '' 0 tty=err
# Not on a terminal the same: standard error here is a file (a pipe in
# tests/sh/reportio.sh).
t tm-note-file          'ethernet=off' $'ethernet=off\n' "$NOTE" 0
t tm-no-note-file-same  'ethernet=on' $'ethernet=on\n' '' 0
# clkset2 edited and not written, in a dry run or not: one note, with what
# the register holds and what the edits make; a report saved with its
# standard error still replays, every note a comment line.
C2NOTE7=$'# clkset2 not written: it holds 0x300c6273, the edits make 0x700c6273; clkset2.write writes it\n'
TC2U7=$'\n# clkset2=0x300c6273\n# USBCLK = Fout/8 Hz\nclkset2.usbdiv=7\n'
t tm-note-clkset2       'clkset2.usbdiv=7' "$TC2U7" "$C2NOTE7" 0
t tm-note-clkset2-w     '-w clkset2.usbdiv=7 usb=off' "$TC2U7"$'USB=off\n' "$C2NOTE7" 0 peek='pwrcnt=0x0f0f0000'
t tm-note-both          'clkset2.usbdiv=7 usb=off' "$TC2U7"$'USB=off\n' "${NOTE}${C2NOTE7}" 0 tty=err
t tm-no-note-clkset2-written 'clkset2.usbdiv=7 clkset2.write' \
    "$TC2U7"$'#\n# new clkset2=0x700c6273\n#  ....has been actioned.\n# pll2 Fout=191698KHz   USBclk=23962KHz\n' '' 0 peek='clkset2=0x700c6273'
t tm-notes-replay       '-w -i plan' $'USB=off\n' '' 0 peek='pwrcnt=0x0f0f0000' \
    mk:plan=$'USB=off\n'"$NOTE"
t tm-notes-replay-c2    '-i plan' "$TC2U7"$'USB=on\n' "$C2NOTE7" 0 \
    mk:plan="$TC2U7$C2NOTE7"$'USB=on\n'

# Typed at the prompt, each rejected item gets its hint once, right after
# the dispatcher's error line, and the session goes on.
t tm-hint-interactive   '-i -' \
    $'#\n# write disabled, changes will NOT be actioned.\nwrite=off\n'"${TP}${TC1LOAD}"$'[murv] Invalid argument : clkset1.pll1_ps=9\n[murv] clkset1.pll1_ps takes 0 to 3\n[murv] Invalid argument : clkset1.pll1_ps=9\n[murv] Invalid argument : clkset1.pll1_ps=9\n[murv] in standard input, line 1\n'"${TP}"$'USB=on\n[murv] Invalid argument : usb=x\n[murv] usb takes on or off\n[murv] Invalid argument : usb=x\n[murv] Invalid argument : usb=x\n[murv] in standard input, line 2\n'"${TP}" \
    '' 22 tty='in out err' in=$'clkset1.pll1_ps=9\nusb=x\n'

# An over-long line typed at the prompt is refused whole; the session goes
# on with the next line.
t tm-long-line-goes-on  '-w -i -' \
    $'#\n# WARNING: write enabled, changes will be actioned.\nwrite=on\n'"$TP"$'[murv] Argument list too long : #...\n[murv] in standard input, line 1\n'"$TP"$'IRDA=on\n'"$TP" \
    '' 0 tty='in out err' in="#$(printf '%2500s' '')usb=off"$'\nirda=on\n' peek='pwrcnt=0x9f0f0000'
