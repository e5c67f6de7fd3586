#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""Runs a command with some of its standard streams on a new terminal.

    pty.py STREAMS TRANSCRIPT -- COMMAND...

STREAMS lists the streams put on the terminal, "in", "out" and "err",
separated by commas or blanks.  The others are this process's own, passed
on unchanged.  The terminal is in canonical mode with echo and output
processing off, so it shows exactly the bytes the command writes to it.

With "in", this process's standard input is read to its end and typed on the
terminal, followed by the end-of-file character.  The line discipline hands
the command one line per read, whenever it reads, so nothing waits on the
command or on a clock.  A last line without a newline is typed as a user
would: the text, one end-of-file character that hands it over, a second
that ends the input.

What the command writes to the terminal is stored in the file TRANSCRIPT.
The exit status is the command's (128 + N after signal N).
"""
import errno
import fcntl
import os
import select
import signal
import sys
import termios


def main():
    if len(sys.argv) < 5 or sys.argv[3] != "--":
        sys.stderr.write("usage: pty.py STREAMS TRANSCRIPT -- COMMAND...\n")
        return 2
    streams = set(sys.argv[1].replace(",", " ").split())
    if not streams or not streams <= {"in", "out", "err"}:
        sys.stderr.write("pty.py: STREAMS is a list of in, out and err\n")
        return 2
    transcript, cmd = sys.argv[2], sys.argv[4:]

    typed = b""
    if "in" in streams:
        typed = sys.stdin.buffer.read()
        typed += b"\x04" if typed.endswith(b"\n") or not typed else b"\x04\x04"

    master, slave = os.openpty()
    # Set before the command starts, so no typed byte is ever echoed.
    attrs = termios.tcgetattr(slave)
    attrs[1] &= ~termios.OPOST
    attrs[3] &= ~(termios.ECHO | termios.ECHONL)
    attrs[3] |= termios.ICANON
    attrs[6][termios.VEOF] = b"\x04"
    termios.tcsetattr(slave, termios.TCSANOW, attrs)

    pid = os.fork()
    if pid == 0:
        try:
            os.close(master)
            os.setsid()
            fcntl.ioctl(slave, termios.TIOCSCTTY, 0)
            for fd, name in ((0, "in"), (1, "out"), (2, "err")):
                if name in streams:
                    os.dup2(slave, fd)
            os.close(slave)
            os.execvp(cmd[0], cmd)
        except OSError as e:
            os.write(2, b"pty.py: %s: %s\n" % (cmd[0].encode(), e.strerror.encode()))
        os._exit(127)
    os.close(slave)

    os.set_blocking(master, False)
    shown = bytearray()
    while True:
        r, w, _ = select.select([master], [master] if typed else [], [])
        if w:
            try:
                typed = typed[os.write(master, typed):]
            except OSError:
                typed = b""   # the command is gone
        if r:
            try:
                data = os.read(master, 4096)
            except OSError as e:
                if e.errno != errno.EIO:
                    raise
                data = b""    # every descriptor of the terminal is closed
            if not data:
                break
            shown += data
    os.close(master)
    _, status = os.waitpid(pid, 0)
    with open(transcript, "wb") as f:
        f.write(shown)
    if os.WIFSIGNALED(status):
        return 128 + os.WTERMSIG(status)
    return os.WEXITSTATUS(status)


if __name__ == "__main__":
    signal.signal(signal.SIGPIPE, signal.SIG_DFL)
    sys.exit(main())
