// SPDX-License-Identifier: MIT
// The front end's hints: the line after an item's error line that says
// what went wrong, for a word that selects no command and for a write that
// found /dev/mem locked.  Only an error comes here: a cold file
// (CMakeLists.txt).
#include "murv/murv.h"

// What a word that selects no command was meant to be.  A script saved
// with a UTF-8 byte-order mark gives its first item three bytes that no
// terminal shows; a "#" after an item on a line is an item of its own; an
// option after the first command item (murv usb -v) is an item too.
void wordhint(const char *name)
{
    if (name[0] == '\xef' && name[1] == '\xbb' && name[2] == '\xbf')
        hint("this item begins with a UTF-8 byte-order mark (EF BB BF): save the script without one",
             {});
    else if (name[0] == '#')
        hint("a comment starts a line: a # after an item is read as an item", {});
    else if (name[0] == '-')
        hint("options come before the command items", {});
    else
        hint("the command words are ethernet, usb, dma, irda, uart, chipid, clkset1, clkset2 and write",
             {});
}

void lockhint(void)
{
    rline(STDERR_FILENO)
        .tag()
        .text("another program holds the lock on /dev/mem: nothing was written\n")
        .put();
}
