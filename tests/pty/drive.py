#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""Drives a program on a pseudo-terminal as a co-process.

    drive.py INPUT -- COMMAND...

The command runs with its standard streams on a new pty (echo and output
processing off).  Before each line of INPUT the driver waits for one more
"murv> " prompt than it has seen, then types the line; after the last line
it waits for the next prompt and types the end-of-file character.  Whatever
the command wrote is copied to standard output; the exit status is the
command's.  Nothing waits on a clock except the overall deadline.
"""
import os
import pty
import select
import sys
import termios

PROMPT = b"murv> "
DEADLINE = 60.0


def main():
    sep = sys.argv.index("--")
    with open(sys.argv[1], "rb") as f:
        lines = f.read().splitlines(keepends=True)
    cmd = sys.argv[sep + 1:]

    pid, fd = pty.fork()
    if pid == 0:
        attrs = termios.tcgetattr(0)
        attrs[1] &= ~termios.OPOST
        attrs[3] &= ~termios.ECHO
        termios.tcsetattr(0, termios.TCSANOW, attrs)
        os.execvp(cmd[0], cmd)

    out = bytearray()
    eof = False

    def pump():
        nonlocal eof
        r, _, _ = select.select([fd], [], [], DEADLINE)
        if not r:
            sys.stderr.write("drive.py: no output before the deadline\n")
            os.kill(pid, 9)
            sys.exit(124)
        try:
            data = os.read(fd, 4096)
        except OSError:
            data = b""
        if not data:
            eof = True
        out.extend(data)

    def wait_prompts(n):
        while out.count(PROMPT) < n and not eof:
            pump()

    for i, line in enumerate(lines):
        wait_prompts(i + 1)
        if eof:
            break
        os.write(fd, line)
    wait_prompts(len(lines) + 1)
    if not eof:
        os.write(fd, b"\x04")   # VEOF: the read returns end of input
    while not eof:
        pump()
    _, status = os.waitpid(pid, 0)
    sys.stdout.buffer.write(bytes(out))
    sys.stdout.flush()
    sys.exit(os.waitstatus_to_exitcode(status) & 0xFF)


main()
