# SPDX-License-Identifier: MIT
# shellcheck shell=bash
# The interactive prompt: scripts typed on a terminal that murv's standard
# output and error also go to, so the transcript shows the order of the
# report, the prompts and the error lines as a user sees them.
# t NAME ARGS STDOUT STDERR STATUS [KEY=VALUE...]   (see lib.sh)

P=$'\nmurv> '
DRY=$'#\n# write disabled, changes will NOT be actioned.\nwrite=off\n'
WET=$'#\n# WARNING: write enabled, changes will be actioned.\nwrite=on\n'
E38=$'[murv] Function not implemented : xyz\n'
WORDS=$'[murv] the command words are ethernet, usb, dma, irda, uart, chipid, clkset1, clkset2 and write\n'
C1=$'\n# clkset1=0x03959cd7\nclkset1.pll1_ps=2\n'

# On a terminal a failing line does not end the session.
t it-errors-carry-on    '-i -' "${DRY}${P}USB=on"$'\n'"${P}${E38}${WORDS}${E38}${E38}"$'[murv] in standard input, line 2\n'"${P}IRDA=off"$'\n'"${P}" '' 0 \
    in=$'usb\nxyz\nirda\n' tty='in out err'
t it-comments-blanks    '-i' "${DRY}${P}${P}${P}USB=on"$'\n'"${P}" '' 0 \
    in=$'# note\n\n  usb  \n' tty='in out err'
# The last line's failure is the run's: no end-of-run commit, the clock
# register keeps its value although writing was enabled.
t it-last-line-fails    '-w -i -' "${WET}${P}${C1}${P}${E38}${WORDS}${E38}${E38}"$'[murv] in standard input, line 2\n'"${P}" '' 38 \
    in=$'clkset1.pll1_ps=2\nxyz\n' tty='in out err'
t it-commit-at-end      '-w -i -' \
    "${WET}${P}${C1}${P}"$'#\n# new clkset1=0x03969cd7\n#  ....has been actioned.\n# pll1 Fout=119811KHz   Fclk=59905KHz   (processor clock)\n#      Hclk=59905KHz   Pclk=29952KHz\n' \
    '' 0 in=$'clkset1.pll1_ps=2\n' tty='in out err' peek='clkset1=0x03969cd7'
# An undo typed at the prompt after an explicit write is written at the
# end, and the report says what the register then holds.
t it-undo-after-write   '-w -i -' \
    "${WET}${P}${C1}${P}"$'#\n# new clkset1=0x03969cd7\n#  ....has been actioned.\n# pll1 Fout=119811KHz   Fclk=59905KHz   (processor clock)\n#      Hclk=59905KHz   Pclk=29952KHz\n'"${P}clkset1.pll1_ps=1"$'\n'"${P}"$'#\n# new clkset1=0x03959cd7\n#  ....has been actioned.\n# pll1 Fout=239622KHz   Fclk=119811KHz   (processor clock)\n#      Hclk=119811KHz   Pclk=59905KHz\n' \
    '' 0 in=$'clkset1.pll1_ps=2\nclkset1.write\nclkset1.pll1_ps=1\n' tty='in out err' peek='clkset1=0x03959cd7'
t it-undo-clkset2       '-i -' \
    "${DRY}${P}"$'\n# clkset2=0x300c6273\n# USBCLK = Fout/3 Hz\nclkset2.usbdiv=2\n'"${P}"$'#\n# new clkset2=0x200c6273\n#  ....has been actioned.\n# pll2 Fout=191698KHz   USBclk=63899KHz\n'"${P}"$'# USBCLK = Fout/4 Hz\nclkset2.usbdiv=3\n'"${P}"$'#\n# new clkset2=0x300c6273\n#  ....has been actioned.\n# pll2 Fout=191698KHz   USBclk=47924KHz\n'"${P}" \
    '' 0 in=$'clkset2.usbdiv=2\nclkset2.write\nclkset2.usbdiv=3\nclkset2.write\n' tty='in out err' peek='clkset2=0x300c6273'
t it-empty-input        '-i -' "${DRY}${P}" '' 0 tty='in out err'
# A continued line cut off by the end of the session runs nothing and is
# the session's failure.
t it-continued-eof      '-i -' "${DRY}${P}IRDA=off"$'\n'"${P}"$'[murv] No data available : usb...\n[murv] in standard input, line 2\n' '' 61 \
    in=$'irda\nusb \\\n' tty='in out err'
