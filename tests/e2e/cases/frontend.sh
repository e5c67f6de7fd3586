# SPDX-License-Identifier: MIT
# shellcheck shell=bash
# End-to-end cases of the front end: options, run modes, the dispatcher,
# error lines and exit statuses.
#
# Every expected text below is the program's documented output, never what
# murv happens to print.  The case format (tests/e2e/lib.sh has the full
# list of keys):
#
#   t NAME ARGS STDOUT STDERR STATUS [KEY=VALUE...]
#
#   t 'usb dry run'    'usb=off'  $'USB=off\n'  ''  0
#       murv usb=off on a fresh board: prints USB=off, nothing on stderr,
#       exit 0, and (no peek=) no register of the GPIO or System
#       Controller page changes.
#
#   t 'usb write'      '-w usb=off'  $'USB=off\n'  ''  0  peek='pwrcnt=0x0f0f0000'
#       the same with writing enabled: PwrCnt loses bit 28, nothing else
#       changes.
#
#   t 'usb from board' 'usb'  $'USB=off\n'  ''  0  poke='pwrcnt=0'
#       poke= sets registers on the fresh board first.
#
#   t 'report file'    '-o rep usb'  ''  ''  0  mk:rep=$'old\n'  file:rep=$'old\nUSB=on\n'
#       files in the case's scratch directory (murv's working directory):
#       mk: creates one before the run, file: checks one afterwards.
#
#   t 'script on pipe' '-i'  $'USB=on\n'  ''  0  in=$'usb\n'  pipe=1
#       standard input: in= gives the text, from a file by default, from a
#       pipe with pipe=1, from a terminal with tty=1.
#
#   t 'no device'      ''  ''  "$E_ENOENT$GPIO_FAIL$HINT_ENOENT"  2  sim='--no-mem'
#       sim= passes simboard options (--no-mem, --dev-mem PATH, --user UID).
#
# The fresh board (tools/simboard -h): PwrCnt 0x1f0f0000 (USB on, IrDA and
# UART off, DMA M2P CH0..3, CH8, CH9 and M2M CH0, CH1 on), clkset1
# 0x03959cd7, clkset2 0x300c6273, chipid 0x30009213, port H data 0x04
# (Ethernet PHY on) and direction 0x04 (line 2 an output).

# ---------------------------------------------------------------------------
# The program's texts, assembled once.

# help: the version line on stderr, the rest on stdout.
VERSION=$'# murv version '"$MURV_VERSION"$'\n'
HELP=$'\nmurv - command line program to turn on/off parts of the QV5810/EP9301\n'
HELP+=$'       and to alter things like the CPU freq.\n\n'
HELP+=$'Usage:   murv [-v] [-w] [-i file] [-o file] [commands]\n\n'
HELP+=$' -v    verbose flag\n -w    commit changes specified in commands\n\n'
HELP+=$'This program is dangerous! It can change many system registers\n'
HELP+=$'that control the way the EP930x processor and its subsystems operate.\n'
HELP+=$'The program can read and decode many of system registers, using names\n'
HELP+=$'as used in the Cirrus EP930x user manual. It is urged that this program\n'
HELP+=$'be used in conjunctionwith the processor user manual - available from\n'
HELP+=$'Cirrus web site.\n'

# --help: the GNU-style text, all of it on stdout, nothing on stderr.
LONGHELP=$'Usage: murv [OPTION]... [COMMAND]...\n'
LONGHELP+=$'Show and change the power switches and PLL clocks of the QV5810 board\n'
LONGHELP+=$'(Cirrus EP9301) through /dev/mem.  A dry run unless writing is enabled.\n'
LONGHELP+=$'\n'
LONGHELP+=$'  -o, -output FILE  append the report to FILE instead of standard output\n'
LONGHELP+=$'  -i, -input FILE   run the command script in FILE ("-" or none: standard\n'
LONGHELP+=$'                    input)\n'
LONGHELP+=$'  -w                enable writing (as the command write=on does)\n'
LONGHELP+=$'  -c                check: compare the board with the commands and script,\n'
LONGHELP+=$'                    write nothing, and print only the differences, as a\n'
LONGHELP+=$'                    script that makes the board match\n'
LONGHELP+=$'  -v                verbose banner on standard error\n'
LONGHELP+=$'  -d                trace the dispatcher and script reader on standard error\n'
LONGHELP+=$'  -h                the short usage text (exit status 255)\n'
LONGHELP+=$'      --help        display this help and exit\n'
LONGHELP+=$'      --version     output version information and exit\n'
LONGHELP+=$'Letters combine (-dvw); options end at the first argument that does not\n'
LONGHELP+=$'begin with "-".\n'
LONGHELP+=$'\n'
LONGHELP+=$'Commands, name[.field][=value] (names ignore case):\n'
LONGHELP+=$'  ethernet[=on|off]    the Ethernet PHY power line\n'
LONGHELP+=$'  usb[=on|off]         the USB host clock\n'
LONGHELP+=$'  irda[=on|off]        the IrDA clock\n'
LONGHELP+=$'  uart[=on|off]        the UART baud clock (on: up to 460K baud, off: 230K)\n'
LONGHELP+=$'  dma                  the DMA channel clocks (read only)\n'
LONGHELP+=$'  chipid               the chip id and revision (read only)\n'
LONGHELP+=$'  clkset1[.field][=n]  PLL1, Fclk, Hclk, Pclk; clkset1.write writes it now\n'
LONGHELP+=$'  clkset2[.field][=n]  PLL2 and the USB clock; clkset2.write writes it now\n'
LONGHELP+=$'  write[=on|off]       show or switch the write mode\n'
LONGHELP+=$'With no command and no script, murv shows every register it knows.\n'
LONGHELP+=$'\n'
LONGHELP+=$'Examples:\n'
LONGHELP+=$'  murv -w clkset1.pll1_ps=2     set the PLL1 output divider to 4 and write\n'
LONGHELP+=$'  murv -o saved.txt             append the whole status to saved.txt\n'
LONGHELP+=$'  murv -w -i saved.txt          restore the switches and clkset1 from it\n'
LONGHELP+=$'  murv -c -i saved.txt          does the board still match it?\n'
LONGHELP+=$'\n'
LONGHELP+=$'Exit status: 0 on success; 255 after -h; 200 after -c when the board\n'
LONGHELP+=$'differs; otherwise the error number of what failed (22: a bad option or\n'
LONGHELP+=$'value, 38: an unknown command word).\n'
LONGHELP+=$'\n'
LONGHELP+=$'Full documentation: murv(8), "man 8 murv".\n'

# The verbose lines of main, after the options and after the mapping.
BANNER=$'# murv version '"$MURV_VERSION"$'\n# Output File is "stdout"\n'
MAPPED=$'# GPIO pointers initialised \n# SysCon pointers initialised \n'

# Error lines "[%s] %s : %s\n": program name, strerror text, then context.
E_ENOENT='[murv] No such file or directory : '
E_EIO='[murv] Input/output error : '
E_EACCES='[murv] Permission denied : '
E_ENODEV='[murv] No such device : '
E_EISDIR='[murv] Is a directory : '
E_EINVAL='[murv] Invalid argument : '
E_ENOSYS='[murv] Function not implemented : '
# The hint line after the error line of a word that selects no command.
HINT_WORDS=$'[murv] the command words are ethernet, usb, dma, irda, uart, chipid, clkset1, clkset2 and write\n'
# An item that begins with "-": an option after the first command item.
HINT_OPTFIRST=$'[murv] options come before the command items\n'
# After a failing script line's error lines: the script and the line.
AT() { printf '[murv] in %s, line %s\n' "$1" "$2"; }
GPIO_FAIL=$'Could Not initialise GPIO pointers.\n'
# The hint lines after a refused open of /dev/mem.
HINT_ENOENT=$'[murv] this kernel provides no /dev/mem: it needs one built with CONFIG_DEVMEM\n'
HINT_NONODE=$'[murv] this kernel has the memory device but /dev/mem is missing: make it with mknod /dev/mem c 1 1, or in the root file system\'s device table\n'
# The hint lines after a rejected value.
HINT_WRITE=$'[murv] write takes on or off\n'
HINT_PS=$'[murv] clkset1.pll1_ps takes 0 to 3\n'
# The hint line after an option that is none: the whole argument.
# (used as "$(HINT_OPT ARG)"$'\n', the command substitution ends before it)
HINT_OPT() { printf '[murv] %s is not an option: murv --help lists them' "$1"; }
HINT_EACCES=$'[murv] opening /dev/mem needs read and write permission on it: run murv as root\n'

# Report lines of the status commands on the fresh board.
ETHER_ON=$'ethernet=on\n'
USB_ON=$'USB=on\n'
USB_OFF=$'USB=off\n'
IRDA_OFF=$'IRDA=off\n'
UART_OFF=$'# UART=on enables max baud of 460K, =off for max of 230K\nUART=off\n'
DMA=$'#\n# PwrCnt=0x1f0f0000\n# DMA clock status.....\n'
DMA+=$'# DMA M2P CH1 = ON\n# DMA M2P CH0 = ON\n# DMA M2P CH3 = ON\n# DMA M2P CH2 = ON\n'
DMA+=$'# DMA M2P CH5 = OFF\n# DMA M2P CH4 = OFF\n# DMA M2P CH7 = OFF\n# DMA M2P CH6 = OFF\n'
DMA+=$'# DMA M2P CH9 = ON\n# DMA M2P CH8 = ON\n# DMA M2M CH0 = ON\n# DMA M2M CH1 = ON\n#\n'
# clkset1 0x03959cd7: the field listing, lines 1 to 14, then the
# unchanged commit report (lines 15 to 18), which the end-of-run commit
# prints once more.
C1_LOAD=$'\n# clkset1=0x03959cd7\n'
C1_FIELDS=$'clkset1.pll1_x2ipd=23\nclkset1.pll1_x2fdb2=38\nclkset1.pll1_x1fdb1=19\nclkset1.pll1_ps=1\n'
C1_FIELDS+=$'# Fclk = fout/2\nclkset1.fclkdiv=1\n# Hclk = fout/2\nclkset1.hclkdiv=1\n'
C1_FIELDS+=$'# Pclk = Hclk/2\nclkset1.pclkdiv=1\nclkset1.nbyp1=1\nclkset1.smcrom=1\n'
C1_SAME=$'#\n# clkset1=0x03959cd7 and is unchanged\n'
C1_SAME+=$'# pll1 Fout=239622KHz   Fclk=119811KHz   (processor clock)\n'
C1_SAME+=$'#      Hclk=119811KHz   Pclk=59905KHz\n'
C1=$C1_LOAD$C1_FIELDS$C1_SAME
# clkset1.pll1_ps=2 on that board: the commit report.
C1_PS2_NEW=$'#\n# new clkset1=0x03969cd7\n'
C1_PS2_FREQ=$'# pll1 Fout=119811KHz   Fclk=59905KHz   (processor clock)\n'
C1_PS2_FREQ+=$'#      Hclk=59905KHz   Pclk=29952KHz\n'
C1_PS2_NOT=$C1_PS2_NEW$'#  ....has NOT been actioned.\n'$C1_PS2_FREQ
# clkset2 0x300c6273: its listing.
C2=$'\n# clkset2=0x300c6273\nclkset2.pll2_x2ipd=19\nclkset2.pll2_x2fdb2=19\nclkset2.pll2_x1fdb1=12\n'
C2+=$'clkset2.pll2_ps=0\nclkset2.nbyp2=1\nclkset2.pll2_en=1\n# USBCLK = Fout/4 Hz\nclkset2.usbdiv=3\n'
C2+=$'#\n# clkset2=0x300c6273 and is unchanged\n# pll2 Fout=191698KHz   USBclk=47924KHz\n'
CHIPID=$'\n# chipid    =0x30009213\n# chipid.ID =0x9213d\n# chipid.REV=3\n'
# Status-all: ethernet, usb, irda, uart, dma, clkset1, clkset2,
# chipid, then the end-of-run commit of clkset1.
STATUSALL=$ETHER_ON$USB_ON$IRDA_OFF$UART_OFF$DMA$C1$C2$CHIPID$C1_SAME

# The write-mode lines.
WRITE_OFF=$'#\n# write disabled, changes will NOT be actioned.\nwrite=off\n'
# The note on standard error after a dry run that left a change unwritten.
NOTE_DRY=$'# dry run: the changes shown were not written; -w writes them\n'
WRITE_ON=$'#\n# WARNING: write enabled, changes will be actioned.\nwrite=on\n'

# ---------------------------------------------------------------------------
# Run modes.

t 'no arguments: status-all'            ''  "$STATUSALL"  ''  0

# Status-all on a board with every switch turned the other way, the DMA
# clocks inverted and a small chipid (REV 1, ID 0x12).
SA2=$'ethernet=off\nUSB=off\nIRDA=on\n# UART=on enables max baud of 460K, =off for max of 230K\nUART=on\n'
SA2+=$'#\n# PwrCnt=0xa0f00000\n# DMA clock status.....\n'
SA2+=$'# DMA M2P CH1 = OFF\n# DMA M2P CH0 = OFF\n# DMA M2P CH3 = OFF\n# DMA M2P CH2 = OFF\n'
SA2+=$'# DMA M2P CH5 = ON\n# DMA M2P CH4 = ON\n# DMA M2P CH7 = ON\n# DMA M2P CH6 = ON\n'
SA2+=$'# DMA M2P CH9 = OFF\n# DMA M2P CH8 = OFF\n# DMA M2M CH0 = OFF\n# DMA M2M CH1 = OFF\n#\n'
SA2+=$C1$C2$'\n# chipid    =0x10000012\n# chipid.ID =0x12d\n# chipid.REV=1\n'$C1_SAME
t 'status-all: switches off, IrDA and UART on' \
    ''  "$SA2"  ''  0  poke='pwrcnt=0xa0f00000 porth=0 chipid=0x10000012'

t 'status-all changes nothing with -w' '-w'  "$STATUSALL"  ''  0
t '-o as the last argument is ignored' '-o'  "$STATUSALL"  ''  0
t '-o last keeps an earlier -o'     '-o rep -o'  ''  ''  0  file:rep="$STATUSALL"
t '"-" alone is skipped'            '- usb'  "$USB_ON"  ''  0
t '"-" alone does not read stdin'   '-'  "$STATUSALL"  ''  0  in=$'usb=off\n'
t '- - -o rep - usb'                '- - -o rep - usb'  ''  ''  0  file:rep="$USB_ON"

t '-i last: script from stdin (file)' \
    '-i'  "$USB_ON$IRDA_OFF"  ''  0  in=$'usb\nirda\n'
t '-i last: script from stdin (pipe)' \
    '-i'  "$USB_ON$IRDA_OFF"  ''  0  in=$'usb\nirda\n'  pipe=1
t '-i - reads stdin'                '-i -'  "$USB_ON"  ''  0  in=$'usb\n'  pipe=1
t '-i last after -o'                '-o rep -i'  ''  ''  0  in=$'usb\n'  file:rep="$USB_ON"
# A terminal session shows its write mode first, and prompts where the
# person typing sees it: on standard output when that is the terminal,
# else on standard error, else nowhere.  In a report that is not the
# terminal the write mode is a comment, so that the report replays in the
# write mode its replay asks for.
t '-i from a terminal: prompts, write mode first' \
    '-i'  "$WRITE_OFF"$'\nmurv> '"$USB_ON"$'\nmurv> '  ''  0  in=$'usb\n'  tty='in out'
t '-i from a terminal, report to a file: the prompt on standard error' \
    '-i'  "${WRITE_OFF/write=off/# write=off}$USB_ON"  $'\nmurv> \nmurv> '  0  in=$'usb\n'  tty='in err'
t '-i from a terminal, no terminal for the prompt: none' \
    '-i'  "${WRITE_OFF/write=off/# write=off}$USB_ON"  ''  0  in=$'usb\n'  tty=1
t '-w -i from a terminal into -o: the write mode a comment' \
    '-w -o rep -i'  $'\nmurv> \nmurv> '  ''  0  in=$'usb\n'  tty='in out' \
    file:rep="${WRITE_ON/write=on/# write=on}$USB_ON"
t 'a terminal session'"'"'s saved report replays with -w' \
    '-w -i saved'  $'USB=off\n'  ''  0  mk:saved="${WRITE_OFF/write=off/# write=off}"$'USB=off\n' \
    peek='pwrcnt=0x0f0f0000'
t '-i -v: -v is the script'         '-i -v'  "$USB_ON"  ''  0  mk:-v=$'usb\n'
t '-i -v: missing script -v'        '-i -v'  ''  "$E_ENOENT"$'-v\n'  2
t '-i with a missing script'        '-i nosuch'  ''  "$E_ENOENT"$'nosuch\n'  2
t '-in and -input'                  '-in a -input b'  "$IRDA_OFF"  ''  0 \
    mk:a=$'usb\n'  mk:b=$'irda\n'
t 'a later -i replaces an earlier'  '-i a -i b'  "$IRDA_OFF"  ''  0 \
    mk:a=$'usb\n'  mk:b=$'irda\n'
t '-i runs after the items'         '-i s usb'  "$USB_ON$IRDA_OFF"  ''  0  mk:s=$'irda\n'

# A failing command item with -i: the script still runs, but the first
# failure is the run's result, so the end-of-run commit does not run.
t 'failing item, good script: no commit' \
    '-i s clkset1.pll1_ps=2 xyz' \
    "$C1_LOAD"$'clkset1.pll1_ps=2\n'"$USB_ON"  "$E_ENOSYS"$'xyz\n'"$HINT_WORDS"  38 \
    mk:s=$'usb\n'
t 'failing item, good script, -w: nothing written' \
    '-w -i s clkset1.pll1_ps=2 xyz' \
    "$C1_LOAD"$'clkset1.pll1_ps=2\n'"$USB_ON"  "$E_ENOSYS"$'xyz\n'"$HINT_WORDS"  38 \
    mk:s=$'usb\n'
# Item and script both fail: the item's code, the first, decides.
t 'failing item, failing script: the first code' \
    '-w -i s clkset1.pll1_ps=4' \
    "$C1_LOAD$USB_OFF"  "$E_EINVAL"$'clkset1.pll1_ps=4\n'"$HINT_PS""$E_ENOSYS"$'xyz\n'"$HINT_WORDS""$E_ENOSYS"$'xyz\n'"$E_ENOSYS"$'xyz\n'"$(AT s 2)"$'\n'  22 \
    mk:s=$'usb=off\nxyz\n'  peek='pwrcnt=0x0f0f0000'
# The script's failure decides, and a failed run has no end-of-run commit.
t 'good items, failing script: no commit' \
    '-w -i s clkset1.pll1_ps=2' \
    "$C1_LOAD"$'clkset1.pll1_ps=2\n'  "$E_ENOSYS"$'xyz\n'"$HINT_WORDS""$E_ENOSYS"$'xyz\n'"$E_ENOSYS"$'xyz\n'"$(AT s 1)"$'\n'  38 \
    mk:s=$'xyz\n'

# ---------------------------------------------------------------------------
# Options.

t '-h'                              '-h'  "$HELP"  "$VERSION"  255
t '-vh: help, no banner'            '-vh'  "$HELP"  "$VERSION"  255
t '-dh'                             '-dh'  "$HELP"  "$VERSION"  255
t '-hz: h ends the options first'   '-hz'  "$HELP"  "$VERSION"  255
t '-h ends before later arguments'  '-h -z usb'  "$HELP"  "$VERSION"  255
t '-h creates no report file'       '-o rep -h'  "$HELP"  "$VERSION"  255  nofile=rep
t '-h needs no /dev/mem'            '-h'  "$HELP"  "$VERSION"  255  sim='--no-mem'
t '-q'                              '-q'  ''  "$E_EINVAL"$'-q\n'"$(HINT_OPT '-q')"$'\n'"$VERSION$HELP"  22
t '-zh: z fails before h'           '-zh'  ''  "$E_EINVAL"$'-z\n'"$(HINT_OPT '-zh')"$'\n'"$VERSION$HELP"  22
t '-wz: nothing mapped'             '-wz'  ''  "$E_EINVAL"$'-z\n'"$(HINT_OPT '-wz')"$'\n'"$VERSION$HELP"  22  sim='--no-mem'
t '-q creates no report file'       '-o rep -q'  ''  "$E_EINVAL"$'-q\n'"$(HINT_OPT '-q')"$'\n'"$VERSION$HELP"  22  nofile=rep
t '-outputx: context -o'            '-outputx'  ''  "$E_EINVAL"$'-o\n'"$(HINT_OPT '-outputx')"$'\n'"$VERSION$HELP"  22
t '-ov: context -o'                 '-ov'  ''  "$E_EINVAL"$'-o\n'"$(HINT_OPT '-ov')"$'\n'"$VERSION$HELP"  22
t '-inputs: context -i'             '-inputs'  ''  "$E_EINVAL"$'-i\n'"$(HINT_OPT '-inputs')"$'\n'"$VERSION$HELP"  22
t '-iv: context -i'                 '-iv'  ''  "$E_EINVAL"$'-i\n'"$(HINT_OPT '-iv')"$'\n'"$VERSION$HELP"  22
t '--: context --'                  '--'  ''  "$E_EINVAL"$'--\n'"$(HINT_OPT '--')"$'\n'"$VERSION$HELP"  22
t '-O is not -o'                    '-O rep'  ''  "$E_EINVAL"$'-O\n'"$(HINT_OPT '-O')"$'\n'"$VERSION$HELP"  22  nofile=rep
# A letter group that only contains o or i fails on that letter.
t '-wo: context -o'                 '-wo rep'  ''  "$E_EINVAL"$'-o\n'"$(HINT_OPT '-wo')"$'\n'"$VERSION$HELP"  22  nofile=rep
t '-vi: context -i'                 '-vi s'  ''  "$E_EINVAL"$'-i\n'"$(HINT_OPT '-vi')"$'\n'"$VERSION$HELP"  22  mk:s=$'usb\n'
t '-q -h: q fails first'            '-q -h'  ''  "$E_EINVAL"$'-q\n'"$(HINT_OPT '-q')"$'\n'"$VERSION$HELP"  22

# The two long options, recognised only as whole option arguments: --help
# the long help text on standard output with exit status 0, --version one
# line on standard output.  Both end the program before anything is opened
# or mapped.
MURV_V=$'murv '"$MURV_VERSION"$'\n'
t '--help'                          '--help'  "$LONGHELP"  ''  0
t '--help needs no /dev/mem'        '--help'  "$LONGHELP"  ''  0  sim='--no-mem'
t '-w --help'                       '-w --help usb=off'  "$LONGHELP"  ''  0
t '--help ends the options'         '--help -z'  "$LONGHELP"  ''  0
t '-v --help: no banner'            '-v --help'  "$LONGHELP"  ''  0
t '--version'                       '--version'  "$MURV_V"  ''  0
t '--version needs no /dev/mem'     '--version'  "$MURV_V"  ''  0  sim='--no-mem'
t '-v --version: no banner'         '-v --version'  "$MURV_V"  ''  0
t '--version ends the options'      '--version -z usb'  "$MURV_V"  ''  0
t '--version creates no report file' '-o rep --version'  "$MURV_V"  ''  0  nofile=rep
t '--version, then -h: not reached' '--version -h'  "$MURV_V"  ''  0
t '-h, then --version: not reached' '-h --version'  "$HELP"  "$VERSION"  255
t 'started as qv: --version'        '--version'  $'qv '"$MURV_VERSION"$'\n'  ''  0  sim='--name qv'
t 'started as qv: --help'           '--help'  "$LONGHELP"  ''  0  sim='--name qv'
# Anything else beginning with "--" is still the letter "-".
# A long option that is none: the error line names "--", its hint all of it.
t '--verbose: hint names it'        '--verbose'  ''  "$E_EINVAL"$'--\n'"$(HINT_OPT '--verbose')"$'\n'"$VERSION$HELP"  22
t '--ver: hint names it'            '--ver -w'  ''  "$E_EINVAL"$'--\n'"$(HINT_OPT '--ver')"$'\n'"$VERSION$HELP"  22
t '-v --foo: hint names it'         '-v --foo usb'  ''  "$E_EINVAL"$'--\n'"$(HINT_OPT '--foo')"$'\n'"$VERSION$HELP"  22
t '--helpx: context --'             '--helpx'  ''  "$E_EINVAL"$'--\n'"$(HINT_OPT '--helpx')"$'\n'"$VERSION$HELP"  22
t '--hel: context --'               '--hel'  ''  "$E_EINVAL"$'--\n'"$(HINT_OPT '--hel')"$'\n'"$VERSION$HELP"  22
t '--version=1: context --'         '--version=1'  ''  "$E_EINVAL"$'--\n'"$(HINT_OPT '--version=1')"$'\n'"$VERSION$HELP"  22
t '--VERSION: context --'           '--VERSION'  ''  "$E_EINVAL"$'--\n'"$(HINT_OPT '--VERSION')"$'\n'"$VERSION$HELP"  22
t '-version: a letter group'        '-version'  ''  "$E_EINVAL"$'-e\n'"$(HINT_OPT '-version')"$'\n'"$VERSION$HELP"  22
t '-help: h first'                  '-help'  "$HELP"  "$VERSION"  255
# After a command item, or as the file of -o or -i, they are no options.
t 'usb --version: an item (38)'     'usb --version'  "$USB_ON"  "$E_ENOSYS"$'--version\n'"$HINT_OPTFIRST"  38
t '-o --help: a file named --help'  '-o --help usb'  ''  ''  0  file:--help="$USB_ON"
t '-i --version: a script named --version' \
    '-i --version'  "$USB_ON"  ''  0  mk:--version=$'usb\n'

t '-o appends, never truncates'     '-o rep usb'  ''  ''  0 \
    mk:rep=$'earlier report\nline 2\n'  file:rep=$'earlier report\nline 2\n'"$USB_ON"
t '-o creates a missing file'       '-o rep usb irda'  ''  ''  0  file:rep="$USB_ON$IRDA_OFF"
t '-out and -output'                '-out a -output b usb'  ''  ''  0  nofile=a  file:b="$USB_ON"
t '-o -w: a file named -w, still a dry run' \
    '-o -w ethernet=off'  ''  "$NOTE_DRY"  0  file:-w=$'ethernet=off\n'
t '-o -h: a file named -h'          '-o -h usb'  ''  ''  0  file:-h="$USB_ON"
t '-o into a missing directory'     '-o nodir/rep usb'  ''  "$E_ENOENT"$'nodir/rep\n'  2
t '-o onto a directory'             '-o . usb'  ''  "$E_EISDIR"$'.\n'  21
t '-o with an empty name'           "-o '' usb"  ''  "$E_ENOENT"$'\n'  2
# The banner comes after the report stream is open, so not before its error.
t '-v -o into a missing directory: no banner' \
    '-v -o nodir/rep usb'  ''  "$E_ENOENT"$'nodir/rep\n'  2
t '-i with an empty name'           "-i ''"  ''  "$E_ENOENT"$'\n'  2
t 'usb -o rep: -o is an item'       'usb -o rep'  "$USB_ON"  "$E_ENOSYS"$'-o\n'"$HINT_OPTFIRST"  38  nofile=rep

t '-v banner'                       '-v usb'  "$USB_ON"  "$BANNER$MAPPED"  0
t '-v banner names the report file' '-v -o rep usb'  '' \
    $'# murv version '"$MURV_VERSION"$'\n# Output File is "rep"\n'"$MAPPED"  0  file:rep="$USB_ON"
t '-vv: one banner'                 '-vv usb'  "$USB_ON"  "$BANNER$MAPPED"  0

# The program's name is the base name of argv[0]: it shows in the error,
# version and banner lines and in the usage line, never in the description.
t 'started as qv: -h'               '-h'  "${HELP/Usage:   murv/Usage:   qv}" \
    $'# qv version '"$MURV_VERSION"$'\n'  255  sim='--name qv'
t 'started as qv: -q'               '-q'  '' \
    $'[qv] Invalid argument : -q
[qv] -q is not an option: qv --help lists them
# qv version '"$MURV_VERSION"$'
'"${HELP/Usage:   murv/Usage:   qv}"  22  sim='--name qv'
t 'started as qv: -v and an error'  '-v xyz'  '' \
    $'# qv version '"$MURV_VERSION"$'
# Output File is "stdout"
'"$MAPPED"$'[qv] Function not implemented : xyz
'"${HINT_WORDS/murv/qv}" \
    38  sim='--name qv'

t '-w enables writing'              '-w irda=on'  $'IRDA=on\n'  ''  0  peek='pwrcnt=0x9f0f0000'
t 'dry run by default'              'irda=on'  $'IRDA=on\n'  "$NOTE_DRY"  0
t '-dvw: trace, verbose and writing' \
    '-dvw ethernet=off'  $'ethernet=off\n' \
    "$BANNER$MAPPED"$'cmd:ethernet  n=8  p=ethernet  p2=  s=off\n'  0  peek='porth=0x00'
t '-vv -wd'                         '-vv -wd usb=off'  $'USB=off\n' \
    "$BANNER$MAPPED"$'cmd:usb  n=3  p=usb  p2=  s=off\n'  0  peek='pwrcnt=0x0f0f0000'

# Every argument from the first non-option on is a command item.
t 'usb -v: -v is an item (38)'      'usb -v'  "$USB_ON"  "$E_ENOSYS"$'-v\n'"$HINT_OPTFIRST"  38
t 'usb -w: no writing'              'usb=off -w'  $'USB=off\n'  "$E_ENOSYS"$'-w\n'"$HINT_OPTFIRST$NOTE_DRY"  38
t 'empty first argument (38)'       "'' usb"  ''  "$E_ENOSYS"$'\n'"$HINT_WORDS"  38

# ---------------------------------------------------------------------------
# The board cannot be mapped .

t 'no /dev/mem'                     ''  ''  "$E_ENOENT$GPIO_FAIL$HINT_ENOENT"  2  sim='--no-mem'
t 'no /dev/mem node'                ''  ''  "$E_ENOENT$GPIO_FAIL$HINT_NONODE"  2  sim='--no-mem-node'
t 'no /dev/mem node, -w usb=off'    '-w usb=off'  ''  "$E_ENOENT$GPIO_FAIL$HINT_NONODE"  2  sim='--no-mem-node'
t 'no /dev/mem, -v: banner first'   '-v usb'  ''  "$BANNER$E_ENOENT$GPIO_FAIL$HINT_ENOENT"  2  sim='--no-mem'
t 'no /dev/mem: the -o file exists, empty' \
    '-o rep usb'  ''  "$E_ENOENT$GPIO_FAIL$HINT_ENOENT"  2  sim='--no-mem'  file:rep=''
# mmap of /dev/null, a device without mmap, fails with ENODEV.
t '/dev/null as /dev/mem: mmap fails' \
    ''  ''  "$E_ENODEV$GPIO_FAIL"  19  sim='--dev-mem /dev/null'
t 'non-root, unreadable /dev/mem'   'usb'  ''  "$E_EACCES$GPIO_FAIL$HINT_EACCES"  13  sim='--user 65534'

# ---------------------------------------------------------------------------
# A script that is also the report file would run its own report lines
# back without end: refused before anything runs, the file left as it was.

SELF=$': the script is also the report\n'
t 'script is the -o file: refused'  '-w -o F -i F usb=off'  ''  "${E_EINVAL}F$SELF"  22  mk:F=$'usb=off\n'  file:F=$'usb=off\n'
t 'script is the -o file, no items' '-w -o F -i F'  ''  "${E_EINVAL}F$SELF"  22  mk:F=$'irda=on\n'  file:F=$'irda=on\n'
t 'script is the new -o file'       '-o F -i F'  ''  "${E_EINVAL}F$SELF"  22  file:F=''
t 'script is the -o file, -v: banner first' \
    '-v -o F -i F'  ''  $'# murv version '"$MURV_VERSION"$'\n# Output File is "F"\n'"${E_EINVAL}F$SELF"  22  mk:F=''  file:F=''
# Through another name of the same file, and with no board to map.
t 'script is the -o file: ./F'      '-o F -i ./F usb'  ''  "${E_EINVAL}./F$SELF"  22  mk:F=$'usb\n'  file:F=$'usb\n'
t 'script is the -o file, no /dev/mem' \
    '-o F -i F'  ''  "${E_EINVAL}F$SELF"  22  mk:F=$'usb\n'  file:F=$'usb\n'  sim='--no-mem'
# Not the same file: runs as before.
t 'script and report differ'        '-o G -i F'  ''  ''  0  mk:F=$'usb\n'  file:G="$USB_ON"
# A report into the memory device (here the board image at /dev/mem) would
# write its text into physical memory: refused before anything runs.
DEVMEM=$': the report would go into the memory device\n'
t 'report is /dev/mem: refused'     '-w -o /dev/mem usb=off'  ''  "${E_EINVAL}/dev/mem$DEVMEM"  22
t 'report is /dev/mem, status-all'  '-o /dev/mem'  ''  "${E_EINVAL}/dev/mem$DEVMEM"  22
# So would any line on a standard stream that is the memory device (the
# slip 2<>/dev/mem for 2>/dev/null; a real one writes at physical address
# 0, an appending one past the image's end): each is refused before its
# first byte, the run ends with 22, and the image keeps every byte (peek
# 0x0: nothing at address 0; an image grown at its end fails the dump).
# Help, usage and version come before the mapping: /dev/mem is found by
# its name.  Standard error is told of standard output; of itself, nothing.
OUTMEM="${E_EINVAL}standard output is the memory device: nothing written to it; send it to a file, a pipe or a terminal"$'\n'
t 'stdout is /dev/mem: --help'      '--help'  ''  "$OUTMEM"  22  sim='--mem-fd 1'  peek='0x0=0'
t 'stdout is /dev/mem: -h'          '-h'  ''  "$VERSION$OUTMEM"  22  sim='--mem-fd 1'  peek='0x0=0'
t 'stdout is /dev/mem: --version'   '--version'  ''  "$OUTMEM"  22  sim='--mem-fd 1+'
t 'stdout is /dev/mem: the report'  'usb'  ''  "${E_EINVAL}stdout$DEVMEM"  22  sim='--mem-fd 1'  peek='0x0=0'
t 'stderr is /dev/mem: an error'    'usb=bad'  $'USB=on\n'  ''  22  sim='--mem-fd 2'  peek='0x0=0'
t 'stderr is /dev/mem: bad option'  '-x'  ''  ''  22  sim='--mem-fd 2+'
t 'stderr is /dev/mem: the banner'  '-v usb'  ''  ''  22  sim='--mem-fd 2'  peek='0x0=0'
t 'stderr is /dev/mem: the trace'   '-d usb'  ''  ''  22  sim='--mem-fd 2+'
t 'stderr is /dev/mem: a note'      'usb=off'  $'USB=off\n'  ''  22  sim='--mem-fd 2'  peek='0x0=0'
t 'both are /dev/mem: --help'       '--help'  ''  ''  22  sim='--mem-fd 1 --mem-fd 2'  peek='0x0=0'

# ---------------------------------------------------------------------------
# The dispatcher.

t 'ether'                           'ether'  "$ETHER_ON"  ''  0
t 'Ethern'                          'Ethern'  "$ETHER_ON"  ''  0
t 'etherne'                         'etherne'  "$ETHER_ON"  ''  0
t 'ETHERNET'                        'ETHERNET'  "$ETHER_ON"  ''  0
t 'eth (38)'                        'eth'  ''  "$E_ENOSYS"$'eth\n'"$HINT_WORDS"  38
t 'ethernets (38)'                  'ethernets'  ''  "$E_ENOSYS"$'ethernets\n'"$HINT_WORDS"  38
t 'USB and Usb'                     'USB Usb'  "$USB_ON$USB_ON"  ''  0
t 'us (38)'                         'us'  ''  "$E_ENOSYS"$'us\n'"$HINT_WORDS"  38
t 'usbx (38)'                       'usbx'  ''  "$E_ENOSYS"$'usbx\n'"$HINT_WORDS"  38
t 'clkset (38)'                     'clkset'  ''  "$E_ENOSYS"$'clkset\n'"$HINT_WORDS"  38
t 'clkset12 (38)'                   'clkset12'  ''  "$E_ENOSYS"$'clkset12\n'"$HINT_WORDS"  38
t 'writes (38)'                     'writes'  ''  "$E_ENOSYS"$'writes\n'"$HINT_WORDS"  38
t 'xyz (38)'                        'xyz'  ''  "$E_ENOSYS"$'xyz\n'"$HINT_WORDS"  38
t 'white space only (38)'           "'   '"  ''  "$E_ENOSYS"$'   \n'"$HINT_WORDS"  38
t '=on (38)'                        '=on'  ''  "$E_ENOSYS"$'=on\n'"$HINT_WORDS"  38
t '.x (38)'                         '.x'  ''  "$E_ENOSYS"$'.x\n'"$HINT_WORDS"  38
t 'leading blanks: usb=off'         "'   usb=off'"  $'USB=off\n'  "$NOTE_DRY"  0
t 'leading blanks kept in the error line' \
    "'   xyz'"  ''  "$E_ENOSYS"$'   xyz\n'"$HINT_WORDS"  38
t 'usb xyz irda: irda never runs'   'usb xyz irda'  "$USB_ON"  "$E_ENOSYS"$'xyz\n'"$HINT_WORDS"  38
t 'WRITE'                           'WRITE'  "$WRITE_OFF"  ''  0
t 'Write=ON usb=off writes'         'Write=ON usb=off'  "$WRITE_ON"$'USB=off\n'  ''  0 \
    peek='pwrcnt=0x0f0f0000'
t 'chipid'                          'chipid'  "$CHIPID"  ''  0
# The four clkset1 forms: no field and no value; a field; a field and a
# value; a value alone (a whole-register assignment: no load line, and the
# value is new against 0).  The end-of-run commit follows each.
t 'clkset1: two empty texts'        'clkset1'  "$C1$C1_SAME"  ''  0
t 'clkset1.pll1_ps: field, no value' 'clkset1.pll1_ps'  "$C1_LOAD"$'clkset1.pll1_ps=1\n'"$C1_SAME"  ''  0
t 'clkset1.pll1_ps=2: field and value' \
    'clkset1.pll1_ps=2'  "$C1_LOAD"$'clkset1.pll1_ps=2\n'"$C1_PS2_NOT"  "$NOTE_DRY"  0
C1_ONE=$'clkset1.pll1_x2ipd=1\nclkset1.pll1_x2fdb2=0\nclkset1.pll1_x1fdb1=0\nclkset1.pll1_ps=0\n'
C1_ONE+=$'# Fclk = fout/1\nclkset1.fclkdiv=0\n# Hclk = fout/1\nclkset1.hclkdiv=0\n'
C1_ONE+=$'# Pclk = Hclk/1\nclkset1.pclkdiv=0\nclkset1.nbyp1=0\nclkset1.smcrom=0\n'
C1_ONE_NOT=$'#\n# new clkset1=0x00000001\n#  ....has NOT been actioned.\n'
# nbyp1 is 0 in this value: PLL1 is bypassed and the clocks come from the oscillator.
C1_ONE_NOT+=$'# pll1 bypassed (nbyp1=0): clocks from the 14746KHz oscillator\n'
C1_ONE_NOT+=$'# pll1 Fout=14746KHz   Fclk=14746KHz   (processor clock)\n#      Hclk=14746KHz   Pclk=14746KHz\n'
t 'clkset1=1: value, no field'      'clkset1=1'  "$C1_ONE$C1_ONE_NOT$C1_ONE_NOT"  "$NOTE_DRY"  0
t 'chipid=1 runs dochipid (5)'      'chipid=1'  '' \
    $'chipid: cannot write to this register\n'"$E_EIO"$'chipid=1\n'  5

# A field given to a command that takes none.
t 'usb.on (22)'                     'usb.on'  ''  "$E_EINVAL"$'usb.on\n'  22
t 'usb.on with -w changes nothing'  '-w usb.on'  ''  "$E_EINVAL"$'usb.on\n'  22  poke='pwrcnt=0'
t 'usb.=on is usb=on'               'usb.=on'  "$USB_ON"  "$NOTE_DRY"  0  poke='pwrcnt=0x0f0f0000'
t 'usb.=on with -w'                 '-w usb.=on'  "$USB_ON"  ''  0 \
    poke='pwrcnt=0x0f0f0000'  peek='pwrcnt=0x1f0f0000'
t 'write.x=on (22)'                 'write.x=on'  ''  "$E_EINVAL"$'write.x=on\n'  22
t 'write.x=on stops the items'      'write.x=on usb=off'  ''  "$E_EINVAL"$'write.x=on\n'  22
t 'ethernet.x=off (22)'             '-w ethernet.x=off'  ''  "$E_EINVAL"$'ethernet.x=off\n'  22
t 'dma.x (22)'                      'dma.x'  ''  "$E_EINVAL"$'dma.x\n'  22
t 'write.=maybe: dowrite with maybe' \
    'write.=maybe'  "$WRITE_OFF"  "$E_EINVAL"$'write.=maybe\n'"$HINT_WRITE"  22
t 'write=on=off: value on=off'      'write=on=off'  "$WRITE_OFF"  "$E_EINVAL"$'write=on=off\n'"$HINT_WRITE"  22

# The -d trace line "cmd:%s  n=%d  p=%s  p2=%s  s=%s\n".
t '-d ether'                        '-d ether'  "$ETHER_ON"  $'cmd:ether  n=5  p=ether  p2=  s=\n'  0
t '-d clkset1.pll1_ps=1' \
    '-d clkset1.pll1_ps=1'  "$C1_LOAD"$'clkset1.pll1_ps=1\n'"$C1_SAME" \
    $'cmd:clkset1  n=7  p=clkset1  p2=pll1_ps  s=1\n'  0
t '-d leading blanks'               "-d '   usb=off'"  $'USB=off\n' \
    $'cmd:   usb  n=3  p=usb  p2=  s=off\n'"$NOTE_DRY"  0
t '-d usb.=on'                      '-d usb.=on'  "$USB_ON"  $'cmd:usb  n=3  p=usb  p2=  s=on\n'  0
t '-d write.x=on'                   '-d write.x=on'  '' \
    $'cmd:write  n=5  p=write  p2=x  s=on\n'"$E_EINVAL"$'write.x=on\n'  22
t '-d empty item'                   "-d ''"  ''  $'cmd:  n=0  p=  p2=  s=\n'"$E_ENOSYS"$'\n'"$HINT_WORDS"  38
t '-d =on'                          '-d =on'  ''  $'cmd:  n=0  p=  p2=  s=on\n'"$E_ENOSYS"$'=on\n'"$HINT_WORDS"  38
t '-d write=on=off'                 '-d write=on=off'  "$WRITE_OFF" \
    $'cmd:write  n=5  p=write  p2=  s=on=off\n'"$E_EINVAL"$'write=on=off\n'"$HINT_WRITE"  22
t '-d clkset1.pll1_ps=1=2: value 1=2' \
    '-d clkset1.pll1_ps=1=2'  "$C1_LOAD" \
    $'cmd:clkset1  n=7  p=clkset1  p2=pll1_ps  s=1=2\n"1=2" number expected\n'"$E_EINVAL"$'clkset1.pll1_ps=1=2\n'"$HINT_PS"  22
# clkset1=.pll1_ps=9: a value that begins with "." is read as a field; the
# "=" after the name is not written back, so the item then reads clkset1.
t '-d clkset1=.pll1_ps=9'           '-d clkset1=.pll1_ps=9'  "$C1_LOAD" \
    $'cmd:clkset1  n=7  p=clkset1  p2=pll1_ps  s=9\n'"$E_EINVAL"$'clkset1\n'"$HINT_PS"  22
t '-d usb xyz irda'                 '-d usb xyz irda'  "$USB_ON" \
    $'cmd:usb  n=3  p=usb  p2=  s=\ncmd:xyz  n=3  p=xyz  p2=  s=\n'"$E_ENOSYS"$'xyz\n'"$HINT_WORDS"  38
t '-d with -i: the script reader traces too' \
    '-d -i s'  "$USB_ON" \
    $'processing cmd file: s\ncmdline:usb:\ncmd:usb  n=3  p=usb  p2=  s=\n'  0  mk:s=$'usb\n'
