// SPDX-License-Identifier: MIT
// The usage text and the status-all mode.
#include "murv/murv.h"


#include "scsubs/scsubs.h"

int help(int code)
{
    rline(STDERR_FILENO).text("# ").text(sys).text(" version " MURV_VERSION "\n").put();
    // The whole usage text in one write.
    int werr = rline(STDOUT_FILENO)
                   .text("\nmurv - command line program to turn on/off parts of the QV5810/EP9301\n"
                         "       and to alter things like the CPU freq.\n\n")
                   .text("Usage:   ").text(sys).text(" [-v] [-w] [-i file] [-o file] [commands]\n\n")
                   .text(" -v    verbose flag\n"
                         " -w    commit changes specified in commands\n\n"
                         "This program is dangerous! It can change many system registers\n"
                         "that control the way the EP930x processor and its subsystems operate.\n"
                         "The program can read and decode many of system registers, using names\n"
                         "as used in the Cirrus EP930x user manual. It is urged that this program\n"
                         "be used in conjunctionwith the processor user manual - available from\n"
                         "Cirrus web site.\n")
                   .put();
    // --help fails when its text could not be written (murv --help >/dev/full).
    if (werr != 0 && code == 0)
        return err_rpt(werr, "stdout");
    return code;
}

int dostatusall(void)
{
    // Each command prints its own lines and errors; only the last result
    // decides the run.
    doether("");
    dousb("");
    doirda("");
    douart("");
    dodma("");
    doclkset1("", "");
    doclkset2("", "");
    return dochipid("");
}
