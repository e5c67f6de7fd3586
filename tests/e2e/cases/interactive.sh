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
t it-errors-carry-on    '-i -' "${DRY}${P}USB=on"$'\n'"${P}${E38}${WORDS}${E38}${E38}${P}IRDA=off"$'\n'"${P}" '' 0 \
    in=$'usb\nxyz\nirda\n' tty='in out err'
t it-comments-blanks    '-i' "${DRY}${P}${P}${P}USB=on"$'\n'"${P}" '' 0 \
    in=$'# note\n\n  usb  \n' tty='in out err'
# The last line's failure is the run's: no end-of-run commit, the clock
# register keeps its value although writing was enabled.
t it-last-line-fails    '-w -i -' "${WET}${P}${C1}${P}${E38}${WORDS}${E38}${E38}${P}" '' 38 \
    in=$'clkset1.pll1_ps=2\nxyz\n' tty='in out err'
t it-commit-at-end      '-w -i -' \
    "${WET}${P}${C1}${P}"$'#\n# new clkset1=0x03969cd7\n#  ....has been actioned.\n# pll1 Fout=119811KHz   Fclk=59905KHz   (processor clock)\n#      Hclk=59905KHz   Pclk=29952KHz\n' \
    '' 0 in=$'clkset1.pll1_ps=2\n' tty='in out err' peek='clkset1=0x03969cd7'
t it-empty-input        '-i -' "${DRY}${P}" '' 0 tty='in out err'
# A continued line cut off by the end of the session runs nothing and is
# the session's failure.
t it-continued-eof      '-i -' "${DRY}${P}IRDA=off"$'\n'"${P}"$'[murv] No data available : usb...\n' '' 61 \
    in=$'irda\nusb \\\n' tty='in out err'
