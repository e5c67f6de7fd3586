################################################################################
#
# murv
#
################################################################################

# SPDX-License-Identifier: MIT

MURV_VERSION = 0.1beta
# The release archive murv-$(MURV_VERSION).tar.gz that murv's tools/release
# writes to dist/.  murv has no public download site: by default the archive
# is taken from this package's own directory, where the package that
# tools/release writes to dist/buildroot/murv/ holds it.
# The path must be absolute: the download runs in a directory of its own,
# and an in-tree package's directory is the relative package/murv/.  Set
# MURV_SITE to where your releases are served instead, or
# MURV_OVERRIDE_SRCDIR in local.mk to build a checkout.
MURV_SITE = file://$(abspath $(MURV_PKGDIR))
# The archive is checked against its line in murv.hash, which
# tools/release adds to the copy of this package it writes to dist/.
MURV_LICENSE = MIT
MURV_LICENSE_FILES = LICENSE
MURV_INSTALL_STAGING = YES
# Built in a directory of its own: in the source tree the program murv
# would be linked onto the source folder murv/.
MURV_SUPPORTS_IN_SOURCE_BUILD = NO
# No tests on the target: cmake-package configures with -DBUILD_TESTING=OFF,
# so nothing of them is built and GoogleTest is not needed.  Warnings stay
# warnings (MURV_WERROR is off by default).

# The boot-time restore of the profile /etc/murv.conf: the helper
# /usr/libexec/murv/boot (installed by murv's own install step) does the
# work, S40murv and the unit call it.  The profile is the user's (a saved
# murv report, in a rootfs overlay or written on the board by
# "/etc/init.d/S40murv save"): the package never installs one.
define MURV_INSTALL_INIT_SYSV
	$(INSTALL) -D -m 0755 $(MURV_PKGDIR)/S40murv \
		$(TARGET_DIR)/etc/init.d/S40murv
endef

define MURV_INSTALL_INIT_SYSTEMD
	$(INSTALL) -D -m 0644 $(@D)/packaging/init/murv.service \
		$(TARGET_DIR)/usr/lib/systemd/system/murv.service
endef

$(eval $(cmake-package))
