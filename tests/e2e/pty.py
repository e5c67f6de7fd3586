#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""Runs a command with some of its standard streams on a new terminal.

    pty.py STREAMS TRANSCRIPT [TRANSCRIPT2] -- COMMAND...

STREAMS lists the streams put on the terminal, "in", "out" and "err",
separated by commas or blanks.  The others are this process's own, passed
on unchanged.  "err2" instead of "err" puts standard error on a second
terminal of its own, whose bytes go to TRANSCRIPT2 (the controlling
terminal is the first).  The terminal is in canonical mode with echo and output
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
    streams = set(sys.argv[1].replace(",", " ").split()) if len(sys.argv) > 1 else set()
    second = "err2" in streams
    sep = 4 if second else 3
    if len(sys.argv) < sep + 2 or sys.argv[sep] != "--":
        sys.stderr.write("usage: pty.py STREAMS TRANSCRIPT [TRANSCRIPT2] -- COMMAND...\n")
        return 2
    if not streams or not streams <= {"in", "out", "err", "err2"} or {"err", "err2"} <= streams:
        sys.stderr.write("pty.py: STREAMS is a list of in, out and err (or err2)\n")
        return 2
    transcripts, cmd = sys.argv[2:sep], sys.argv[sep + 1:]

    typed = b""
    if "in" in streams:
        typed = sys.stdin.buffer.read()
        typed += b"\x04" if typed.endswith(b"\n") or not typed else b"\x04\x04"

    # Set before the command starts, so no typed byte is ever echoed.
    terminals = []
    for _ in transcripts:
        master, slave = os.openpty()
        attrs = termios.tcgetattr(slave)
        attrs[1] &= ~termios.OPOST
        attrs[3] &= ~(termios.ECHO | termios.ECHONL)
        attrs[3] |= termios.ICANON
        attrs[6][termios.VEOF] = b"\x04"
        termios.tcsetattr(slave, termios.TCSANOW, attrs)
        terminals.append((master, slave))
    master, slave = terminals[0]

    pid = os.fork()
    if pid == 0:
        try:
            for m, _ in terminals:
                os.close(m)
            os.setsid()
            fcntl.ioctl(slave, termios.TIOCSCTTY, 0)
            for fd, name in ((0, "in"), (1, "out"), (2, "err")):
                if name in streams:
                    os.dup2(slave, fd)
            if second:
                os.dup2(terminals[1][1], 2)
            for _, sl in terminals:
                if sl > 2:
                    os.close(sl)
            os.execvp(cmd[0], cmd)
        except OSError as e:
            os.write(2, b"pty.py: %s: %s\n" % (cmd[0].encode(), e.strerror.encode()))
        os._exit(127)
    for _, sl in terminals:
        os.close(sl)

    # Each terminal is read until every descriptor of it is closed.
    shown = {m: bytearray() for m, _ in terminals}
    for m in shown:
        os.set_blocking(m, False)
    open_ = set(shown)
    while open_:
        r, w, _ = select.select(list(open_), [master] if typed and master in open_ else [], [])
        if w:
            try:
                typed = typed[os.write(master, typed):]
            except OSError:
                typed = b""   # the command is gone
        for m in r:
            try:
                data = os.read(m, 4096)
            except OSError as e:
                if e.errno != errno.EIO:
                    raise
                data = b""    # every descriptor of the terminal is closed
            if not data:
                open_.discard(m)
            shown[m] += data
    for m, _ in terminals:
        os.close(m)
    _, status = os.waitpid(pid, 0)
    for (m, _), name in zip(terminals, transcripts):
        with open(name, "wb") as f:
            f.write(shown[m])
    if os.WIFSIGNALED(status):
        return 128 + os.WTERMSIG(status)
    return os.WEXITSTATUS(status)


if __name__ == "__main__":
    signal.signal(signal.SIGPIPE, signal.SIG_DFL)
    sys.exit(main())
