# SPDX-License-Identifier: MIT
SUMMARY = "Show and change the power switches and PLL clocks of the QV5810 board"
DESCRIPTION = "murv reads, decodes and on request changes the EP9301 registers \
of the QV5810 board that switch the Ethernet PHY, USB host, IrDA and UART baud \
clock and that set the PLL clocks (clkset1, clkset2), through /dev/mem. \
It also provides the board I/O library libqv5810io for other programs."
SECTION = "console/utils"
LICENSE = "MIT"
LIC_FILES_CHKSUM = "file://LICENSE;md5=62a7c2bf00044019c9ed07ca900362b7"

# The package version is the release's with a "~" before the pre-release
# letters ("0.1~beta" of "0.1beta"), so that it sorts before the final
# release "0.1".  The release archive of murv's tools/release
# (dist/murv-0.1beta.tar.gz, top folder murv-0.1beta/), kept in files/
# beside this recipe, unpacks into the default S, ${BP}.  Or point SRC_URI
# at your own server (with its sha256sum from the release's SHA256SUMS) or
# at the git tree (see packaging/README.md).
MURV_RELEASE = "${@d.getVar('PV').replace('~', '')}"
SRC_URI = "file://murv-${MURV_RELEASE}.tar.gz;striplevel=1;subdir=${BP}"

# Only the EP930x has these registers.
COMPATIBLE_HOST = "arm.*-linux.*"

inherit cmake bash-completion update-rc.d systemd

# No tests on the target, and no GoogleTest needed; warnings stay warnings.
EXTRA_OECMAKE = "-DBUILD_TESTING=OFF"

# The boot-time restore of the profile /etc/murv.conf (a saved murv report,
# never shipped: it is the user's), for sysvinit and for systemd, each only
# when the distribution has it; both call the helper ${libexecdir}/murv/boot
# that murv's install step puts into ${PN}.  Early in rcS, once the local
# file systems are mounted, before the network; nothing to stop.
INITSCRIPT_NAME = "murv"
INITSCRIPT_PARAMS = "start 40 S ."
SYSTEMD_SERVICE:${PN} = "murv.service"
CONFFILES:${PN} += "${sysconfdir}/init.d/murv"

do_install:append() {
    if ${@bb.utils.contains('DISTRO_FEATURES', 'sysvinit', 'true', 'false', d)}; then
        install -D -m 0755 ${S}/packaging/init/murv.init ${D}${sysconfdir}/init.d/murv
    fi
    if ${@bb.utils.contains('DISTRO_FEATURES', 'systemd', 'true', 'false', d)}; then
        install -D -m 0644 ${S}/packaging/init/murv.service ${D}${systemd_system_unitdir}/murv.service
    fi
}

# murv itself in ${PN}, the manual page in ${PN}-doc, the completion in
# ${PN}-bash-completion; the header, pkg-config file and CMake package in
# ${PN}-dev and libqv5810io.a in ${PN}-staticdev, by the default rules.
