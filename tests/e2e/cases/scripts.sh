# SPDX-License-Identifier: MIT
# shellcheck shell=bash
# Command scripts from a file and from standard input.
# t NAME ARGS STDOUT STDERR STATUS [KEY=VALUE...]   (see lib.sh)

E38() { printf '[murv] Function not implemented : %s\n' "$@"; }
WET=$'#\n# WARNING: write enabled, changes will be actioned.\nwrite=on\n'

t sc-file               '-i s' "${WET}USB=on"$'\n' '' 0 mk:s=$'write=on\n# a comment\n\n  usb\n'
t sc-pipe               '-i -' $'USB=on\nIRDA=off\n' '' 0 in=$'usb\nirda\n' pipe=1
t sc-stdin-file         '-i' $'USB=on\nIRDA=off\n' '' 0 in=$'usb irda\n'
t sc-several-per-line   '-i s' $'USB=on\nIRDA=off\nethernet=on\n' '' 0 mk:s=$'usb\tirda  ether\n'
# From a file the first failing line ends the script: three error lines,
# the dispatcher's, the tokenizer's and the script reader's.
t sc-fail-stops         '-i s' $'USB=on\n' "$(E38 xyz xyz 'xyz irda')"$'\n' 38 mk:s=$'usb\nxyz irda\nuart\n'
t sc-fail-mid-line      '-i s' $'USB=on\n' "$(E38 xyz xyz 'usb xyz irda')"$'\n' 38 mk:s=$'usb xyz irda\n'
t sc-fail-pipe          '-i -' $'USB=on\n' "$(E38 xyz xyz xyz)"$'\n' 38 in=$'usb\nxyz\nirda\n' pipe=1
# A separator the dispatcher left cut shortens the script reader's context.
t sc-fail-cut-line      '-i s' $'USB=on\n' "$(E38 xyz xyz 'usb xyz')"$'\n' 38 mk:s=$'usb xyz= irda\n'
t sc-hash-item          '-i s' $'USB=on\n' "$(E38 '#' '#' 'usb # note')"$'\n' 38 mk:s=$'usb # note\nirda\n'
t sc-quoted-blank       '-i s' $'#\n# write disabled, changes will NOT be actioned.\nwrite=off\n' \
    $'[murv] Invalid argument : write= on\n[murv] Invalid argument : write= on\n[murv] Invalid argument : \'write= on\' usb\n' 22 \
    mk:s=$'\'write= on\' usb\n'
t sc-quoted-items       '-i s' $'USB=on\nIRDA=off\n' '' 0 mk:s=$'"usb"(irda)\n'
t sc-crlf               '-i s' $'USB=on\nIRDA=off\n' '' 0 mk:s=$'usb\r\nirda\r\n'
t sc-crlf-no-continue   '-i s' $'USB=on\nIRDA=off\n' '' 0 mk:s=$'usb \\\r\nirda\r\n'
t sc-continued          '-i s' $'ethernet=on\nUSB=off\n' '' 0 mk:s=$'ethernet=on \\\n usb=off\n'
t sc-continued-eof      '-i s' $'IRDA=off\n' '' 0 mk:s=$'irda\nusb \\\n'
t sc-last-no-newline    '-i s' $'IRDA=off\nUSB=on\n' '' 0 mk:s=$'irda\nusb'
t sc-last-backslash     '-i s' '' "$(E38 'usb\' 'usb\' 'usb\')"$'\n' 38 mk:s=$'usb\\'
t sc-comment-continues  '-i s' $'IRDA=off\n' '' 0 mk:s=$'# note \\\nusb\nirda\n'
t sc-separators-only    '-i s' '' '' 0 mk:s=$'\\ \n'
# A 3000-character line: its first 2047 characters are one command line.
t sc-long-line-split    '-i s' '' "$(E38 ir ir ir)"$'\n' 38 \
    mk:s="$(printf '%2045s' '')irda$(printf '%951s' '')"$'\n'
t sc-long-line-rest     '-i s' $'USB=on\n' '' 0 mk:s="$(printf '%2047s' '')usb$(printf '%950s' '')"$'\n'
t sc-missing            '-i nosuch' '' $'[murv] No such file or directory : nosuch\n' 2
t sc-directory          '-i .' '' $'[murv] Is a directory : .\n' 21
t sc-debug              '-d -i s' $'USB=on\n' $'processing cmd file: s\ncmdline:usb:\ncmd:usb  n=3  p=usb  p2=  s=\n' 0 mk:s=$'usb\n'
# Command items first, then the script, whose result is the run's.
t sc-items-then-script  '-i s xyz' $'IRDA=off\n' "$(E38 xyz)"$'\n' 0 mk:s=$'irda\n'
t sc-items-then-failing '-i s usb' $'USB=on\n' "$(E38 xyz xyz xyz)"$'\n' 38 mk:s=$'xyz\n'
