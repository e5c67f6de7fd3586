# SPDX-License-Identifier: MIT
# shellcheck shell=bash
# Nothing lost: a report that cannot be written stops the run where it
# failed, and a writer that cannot have the lock of /dev/mem gives up after
# its bounded wait and writes nothing, while reads go on.  (Two runs racing
# on a clock register, and standard output closed or going away, are in
# tests/sh/racing.sh.)
# t NAME ARGS STDOUT STDERR STATUS [KEY=VALUE...]   (see lib.sh)

NOSPC() { printf '[murv] No space left on device : %s\n' "$@"; }
AGAIN() { printf '[murv] Resource temporarily unavailable : %s\n' "$@"; }
# After a failing script line's error lines: the script and the line.
AT() { printf '[murv] in %s, line %s\n' "$1" "$2"; }
HINT=$'[murv] another program holds the lock on /dev/mem: nothing was written\n'
SL_P=$'\nmurv> '
SL_LOAD1=$'\n# clkset1=0x03959cd7\n'
SL_LOAD2=$'\n# clkset2=0x300c6273\n'
SL_NOT=$'#  ....has NOT been actioned.\n'
SL_UNCH1=$'#\n# clkset1=0x03959cd7 and is unchanged\n# pll1 Fout=239622KHz   Fclk=119811KHz   (processor clock)\n#      Hclk=119811KHz   Pclk=59905KHz\n'
SL_F1PS2=$'# pll1 Fout=119811KHz   Fclk=59905KHz   (processor clock)\n#      Hclk=59905KHz   Pclk=29952KHz\n'

# A full report device: the first item's report fails, so that item (whose
# own change stays: USB off) is the run's failure.  Nothing after it runs,
# the script after command items included, and clkset1 is not committed.
t sl-full-items         '-w -o /dev/full usb=off clkset1.pll1_ps=2' '' \
    "$(NOSPC usb=off /dev/full)"$'\n' 28 peek='pwrcnt=0x0f0f0000'
t sl-full-items-script  '-w -o /dev/full -i s usb=off' '' \
    "$(NOSPC usb=off /dev/full)"$'\n' 28 peek='pwrcnt=0x0f0f0000' mk:s=$'irda=on\nclkset1.pll1_ps=2\n'
t sl-full-script        '-w -o /dev/full -i s' '' \
    "$(NOSPC usb=off usb=off 'usb=off irda=on')"$'\n'"$(AT s 1)"$'\n'"$(NOSPC /dev/full)"$'\n' 28 peek='pwrcnt=0x0f0f0000' \
    mk:s=$'usb=off irda=on\nclkset1.pll1_ps=2\n'
t sl-full-pipe          '-w -o /dev/full -i -' '' \
    "$(NOSPC usb=off usb=off 'usb=off irda=on')"$'\n'"$(AT 'standard input' 1)"$'\n'"$(NOSPC /dev/full)"$'\n' 28 peek='pwrcnt=0x0f0f0000' \
    in=$'usb=off irda=on\nclkset1.pll1_ps=2\n' pipe=1
# At a terminal prompt the same failure ends the session: nobody is told.
# Standard output is no terminal: the prompt is on standard error.
t sl-full-terminal      '-w -o /dev/full -i -' '' \
    "$SL_P$(NOSPC usb=off usb=off usb=off)"$'\n'"$(AT 'standard input' 1)"$'\n'"$(NOSPC /dev/full)"$'\n' 28 peek='pwrcnt=0x0f0f0000' \
    in=$'usb=off\nirda=on\nclkset1.pll1_ps=2\n' tty='in err'
# Status-all writes nothing, and its lost report is still its failure.
t sl-full-status        '-o /dev/full' '' "$(NOSPC /dev/full)"$'\n' 28

# The lock of /dev/mem held by another program all through the run: each
# writer gives up after its bounded wait, with one hint, and writes
# nothing, and its line shows what the board still holds; reads take no
# lock.
t sl-lock-read          'usb irda ethernet clkset1.pll1_ps' $'USB=on\nIRDA=off\nethernet=on\n'"${SL_LOAD1}clkset1.pll1_ps=1"$'\n'"$SL_UNCH1" \
    '' 0 sim='--hold-lock'
t sl-lock-switch        '-w usb=off irda=on' $'USB=on\n' "$(AGAIN usb=off)"$'\n'"$HINT" 11 sim='--hold-lock'
t sl-lock-ether         '-w ethernet=off' $'ethernet=on\n' "$(AGAIN ethernet=off)"$'\n'"$HINT" 11 sim='--hold-lock'
t sl-lock-script        '-w -i s' $'USB=on\n' "$(AGAIN usb=off)"$'\n'"$HINT$(AGAIN usb=off usb=off)"$'\n'"$(AT s 1)"$'\n' 11 \
    sim='--hold-lock' mk:s=$'usb=off\nirda=on\n'
# Asking for what the hardware holds stores nothing and takes no lock: it
# succeeds at once while the lock is held, and so does a saved report
# replayed onto a board that matches it (the switches and clkset1 of the
# fresh board, commit unchanged).
t sl-lock-same-switch   '-w usb=on irda=off ethernet=on uart=off' \
    $'USB=on\nIRDA=off\nethernet=on\n# UART=on enables max baud of 460K, =off for max of 230K\nUART=off\n' '' 0 \
    sim='--hold-lock'
t sl-lock-same-replay   '-w -i saved' \
    $'ethernet=on\nUSB=on\nIRDA=off\n'"${SL_LOAD1}"$'clkset1.pll1_ps=1\n# Fclk = fout/2\nclkset1.fclkdiv=1\n'"$SL_UNCH1" '' 0 \
    sim='--hold-lock' mk:saved=$'ethernet=on\nUSB=on\nIRDA=off\n'"${SL_LOAD1}"$'clkset1.pll1_ps=1\n# Fclk = fout/2\nclkset1.fclkdiv=1\n'"$SL_UNCH1"
t sl-lock-commit        '-w clkset1.pll1_ps=2' \
    "${SL_LOAD1}clkset1.pll1_ps=2"$'\n#\n# new clkset1=0x03969cd7\n'"${SL_NOT}${SL_F1PS2}" \
    "$(AGAIN clkset1)"$'\n'"$HINT" 11 sim='--hold-lock'
t sl-lock-c2write       'clkset2.usbdiv=7 clkset2.write' \
    "${SL_LOAD2}"$'# USBCLK = Fout/8 Hz\nclkset2.usbdiv=7\n#\n# new clkset2=0x700c6273\n'"${SL_NOT}"$'# pll2 Fout=191698KHz   USBclk=23962KHz\n' \
    "$(AGAIN clkset2.write)"$'\n'"$HINT"$'# clkset2 not written: it holds 0x300c6273, the edits make 0x700c6273; clkset2.write writes it\n' 11 \
    sim='--hold-lock'

# A whole value is not computed from the register: the register is read
# only to compare, and a value it does not hold is stored plainly, whatever
# it held.  One it holds stores nothing and takes no lock.
C1RESET=$'clkset1.pll1_x2ipd=23\nclkset1.pll1_x2fdb2=38\nclkset1.pll1_x1fdb1=19\nclkset1.pll1_ps=1\n# Fclk = fout/2\nclkset1.fclkdiv=1\n# Hclk = fout/2\nclkset1.hclkdiv=1\n# Pclk = Hclk/2\nclkset1.pclkdiv=1\nclkset1.nbyp1=1\nclkset1.smcrom=1\n'
t sl-lock-same-whole    '-w clkset1=0x03959cd7' "${C1RESET}${SL_UNCH1}${SL_UNCH1}" '' 0 sim='--hold-lock'
t sl-whole-stored       '-w clkset1=0x03969cd7' \
    $'clkset1.pll1_x2ipd=23\nclkset1.pll1_x2fdb2=38\nclkset1.pll1_x1fdb1=19\nclkset1.pll1_ps=2\n# Fclk = fout/2\nclkset1.fclkdiv=1\n# Hclk = fout/2\nclkset1.hclkdiv=1\n# Pclk = Hclk/2\nclkset1.pclkdiv=1\nclkset1.nbyp1=1\nclkset1.smcrom=1\n#\n# new clkset1=0x03969cd7\n'"${SL_NOT}${SL_F1PS2}"$'#\n# new clkset1=0x03969cd7\n#  ....has been actioned.\n'"${SL_F1PS2}" \
    '' 0 poke='clkset1=0x05959cd7' peek='clkset1=0x03969cd7'

# At a terminal prompt an error does not end the session, and the last
# line's result stands: here it succeeded, so the end-of-run commit runs.
t sl-terminal-goes-on   '-w -i -' \
    $'#\n# WARNING: write enabled, changes will be actioned.\nwrite=on\n'"${SL_P}${SL_LOAD1}clkset1.pll1_ps=2"$'\n'"${SL_P}"$'[murv] Function not implemented : xyz\n[murv] the command words are ethernet, usb, dma, irda, uart, chipid, clkset1, clkset2 and write\n[murv] Function not implemented : xyz\n[murv] Function not implemented : xyz\n[murv] in standard input, line 2\n'"${SL_P}"$'USB=on\n'"${SL_P}"$'#\n# new clkset1=0x03969cd7\n#  ....has been actioned.\n'"${SL_F1PS2}" \
    '' 0 in=$'clkset1.pll1_ps=2\nxyz\nusb\n' tty='in out err' peek='clkset1=0x03969cd7'
