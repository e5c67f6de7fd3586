// SPDX-License-Identifier: MIT
// The usage texts and the run modes of the command line: its items, and
// status-all.  All of it runs once a run: a cold file (CMakeLists.txt).
#include "murv/murv.h"

#include "scsubs/scsubs.h"

int help(int code)
{
    rline(STDERR_FILENO).text("# ").text(run.sys).text(" version " MURV_VERSION "\n").put();
    // Asked for (-h, code -1), the usage text goes to standard output; after
    // a refused option, to standard error with the error line, so that a
    // report redirected to a file (murv --bogus >>profile) stays a report.
    // The whole usage text in one write.
    int werr = rline(code == -1 ? STDOUT_FILENO : STDERR_FILENO)
                   .text("\nmurv - command line program to turn on/off parts of the QV5810/EP9301\n"
                         "       and to alter things like the CPU freq.\n\n")
                   .text("Usage:   ")
                   .text(run.sys)
                   .text(" [-v] [-w] [-i file] [-o file] [commands]\n\n")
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

// --help: the GNU-style text, all on standard output, as one constant
// string.
int longhelp(void)
{
    static const char text[] =
        "Usage: murv [OPTION]... [COMMAND]...\n"
        "Show and change the power switches and PLL clocks of the QV5810 board\n"
        "(Cirrus EP9301) through /dev/mem.  A dry run unless writing is enabled.\n"
        "\n"
        "  -o, -output FILE  append the report to FILE instead of standard output\n"
        "  -i, -input FILE   run the command script in FILE (\"-\" or none: standard\n"
        "                    input)\n"
        "  -w                enable writing (as the command write=on does)\n"
        "  -c                check: compare the board with the commands and script,\n"
        "                    write nothing, and print only the differences, as a\n"
        "                    script that makes the board match\n"
        "  -v                verbose banner on standard error\n"
        "  -d                trace the dispatcher and script reader on standard error\n"
        "  -h                the short usage text (exit status 255)\n"
        "      --help        display this help and exit\n"
        "      --version     output version information and exit\n"
        "Letters combine (-dvw); options end at the first argument that does not\n"
        "begin with \"-\".\n"
        "\n"
        "Commands, name[.field][=value] (names ignore case):\n"
        "  ethernet[=on|off]    the Ethernet PHY power line\n"
        "  usb[=on|off]         the USB host clock\n"
        "  irda[=on|off]        the IrDA clock\n"
        "  uart[=on|off]        the UART baud clock (on: up to 460K baud, off: 230K)\n"
        "  dma                  the DMA channel clocks (read only)\n"
        "  chipid               the chip id and revision (read only)\n"
        "  clkset1[.field][=n]  PLL1, Fclk, Hclk, Pclk; clkset1.write writes it now\n"
        "  clkset2[.field][=n]  PLL2 and the USB clock; clkset2.write writes it now\n"
        "  write[=on|off]       show or switch the write mode\n"
        "With no command and no script, murv shows every register it knows.\n"
        "\n"
        "Examples:\n"
        "  murv -w clkset1.pll1_ps=2     set the PLL1 output divider to 4 and write\n"
        "  murv -o saved.txt             append the whole status to saved.txt\n"
        "  murv -w -i saved.txt          restore the switches and clkset1 from it\n"
        "  murv -c -i saved.txt          does the board still match it?\n"
        "\n"
        "Exit status: 0 on success; 255 after -h; 200 after -c when the board\n"
        "differs; otherwise the error number of what failed (22: a bad option or\n"
        "value, 38: an unknown command word).\n"
        "\n"
        "Full documentation: murv(8), \"man 8 murv\".\n";
    // One write, as for the usage text; a text that could not be written
    // is no success (murv --help >/dev/full).  Not into the memory device.
    guardstd(STDOUT_FILENO);
    int werr = writeall(STDOUT_FILENO, text, sizeof text - 1);
    return werr != 0 ? err_rpt(werr, "stdout") : 0;
}

// Its commands are the hot code.
int dostatusall(void)
{
    // Each command prints its own lines and errors; only the last result
    // decides the run.  The whole listing is one item of the report.
    markreport();
    doether("");
    dousb("");
    doirda("");
    douart("");
    dodma("");
    doclkset1("", "");
    doclkset2("", "");
    return dochipid("");
}

// The command line's items, up to the first that fails.
int doargs(char **items, int count)
{
    // Each item's report is flushed by docmd.
    for (int i = 0; i < count; i++) {
        int rc = docmd(items[i]);
        if (rc != 0)
            return rc;
    }
    return 0;
}
