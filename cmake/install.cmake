# SPDX-License-Identifier: MIT
# Install layout: the program in sbin, since it needs the rights to open
# /dev/mem; its manual page in section 8; the bash completion where
# bash-completion loads it on demand.
#
#   include(cmake/install.cmake)   # from the top-level CMakeLists.txt
include(GNUInstallDirs)

install(TARGETS murv RUNTIME DESTINATION ${CMAKE_INSTALL_SBINDIR})
install(FILES ${PROJECT_SOURCE_DIR}/doc/murv.8
  DESTINATION ${CMAKE_INSTALL_MANDIR}/man8)
install(FILES ${PROJECT_SOURCE_DIR}/completion/murv
  DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions)
