# SPDX-License-Identifier: MIT
# Install layout, under CMAKE_INSTALL_PREFIX (and DESTDIR) with the
# GNUInstallDirs names:
#   sbin/murv                                  the program: it needs the rights to open /dev/mem
#   share/man/man8/murv.8                      its manual page, with the version of VERSION
#   share/bash-completion/completions/murv     loaded by bash-completion on demand
#   libexec/murv/boot                          the boot-time restore that the init
#                                              scripts and murv.service call
#   lib/libqv5810io.a                          the board I/O layer, for other programs
#   include/qv5810io/qv5810io.h                its header, for C and C++
#   include/qv5810io/qv5810io_version.h        QV5810IO_VERSION, included by the header
#   share/man/man3/qv5810io.3                  its manual page
#   lib/pkgconfig/qv5810io.pc                  pkg-config
#   lib/cmake/qv5810io/                        find_package(qv5810io): qv5810io::qv5810io
# and, each under an option that is off by default (the packages install
# their own init files, and a system with two would restore twice):
#   MURV_INSTALL_SYSTEMD_UNIT=ON
#     lib/systemd/system/murv.service          the unit that runs the boot helper: into
#                                              the directory that "pkg-config systemd"
#                                              names when that lies inside the prefix
#                                              of the install, else this one
#   MURV_INSTALL_INIT_SCRIPT=ON
#     etc/init.d/murv                          the SysV script (CMAKE_INSTALL_SYSCONFDIR)
# The installed boot helper, unit and script name the program and the helper
# at their installed paths, filled in at install time ("cmake --install
# --prefix" included); the files in packaging/init/ stay as they are, for
# the release and the recipes, which copy them.
# "cmake --install <build> --strip" strips the program.
#
#   include(cmake/install.cmake)   # from the top-level CMakeLists.txt
include(GNUInstallDirs)
include(CMakePackageConfigHelpers)

install(TARGETS murv RUNTIME DESTINATION ${CMAKE_INSTALL_SBINDIR})

# The page carries the version in its title line.
configure_file(${PROJECT_SOURCE_DIR}/doc/murv.8.in ${PROJECT_BINARY_DIR}/doc/murv.8 @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/doc/murv.8
  DESTINATION ${CMAKE_INSTALL_MANDIR}/man8)
install(FILES ${PROJECT_SOURCE_DIR}/completion/murv
  DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions)
# One restore for every init system: the packages install the SysV script
# or the unit for the init they have, and both run this helper.
option(MURV_INSTALL_SYSTEMD_UNIT "Install the systemd unit murv.service that runs the boot-time restore" OFF)
option(MURV_INSTALL_INIT_SCRIPT "Install the SysV init script murv that runs the boot-time restore" OFF)
set(MURV_SYSTEMD_UNITDIR "")
if(MURV_INSTALL_SYSTEMD_UNIT)
  find_package(PkgConfig QUIET)
  if(PKG_CONFIG_FOUND)
    pkg_get_variable(MURV_SYSTEMD_UNITDIR systemd systemdsystemunitdir)
  endif()
endif()
# The copies to install, with the installed paths in place of the ones the
# files in packaging/init/ name: each replaced text must be there, or the
# install fails rather than install a copy that calls the wrong program.
set(MURV_INIT_OUT ${PROJECT_BINARY_DIR}/packaging/init)
install(CODE "
  function(murv_full var dir)
    if(IS_ABSOLUTE \"\${dir}\")
      set(\${var} \"\${dir}\" PARENT_SCOPE)
    else()
      string(REGEX REPLACE \"^//$\" \"/\" prefix \"\${CMAKE_INSTALL_PREFIX}/\")
      set(\${var} \"\${prefix}\${dir}\" PARENT_SCOPE)
    endif()
  endfunction()
  function(murv_fill name from to)
    file(READ \"${PROJECT_SOURCE_DIR}/packaging/init/\${name}\" text)
    string(FIND \"\${text}\" \"\${from}\" at)
    if(at EQUAL -1)
      message(FATAL_ERROR \"packaging/init/\${name} no longer holds \\\"\${from}\\\": make cmake/install.cmake replace what it holds now\")
    endif()
    string(REPLACE \"\${from}\" \"\${to}\" text \"\${text}\")
    file(WRITE \"${MURV_INIT_OUT}/\${name}\" \"\${text}\")
  endfunction()
  murv_full(murv_sbin \"${CMAKE_INSTALL_SBINDIR}\")
  murv_full(murv_libexec \"${CMAKE_INSTALL_LIBEXECDIR}\")
  murv_fill(boot \"MURV=\\\${MURV:-/usr/sbin/murv}\" \"MURV=\\\${MURV:-\${murv_sbin}/murv}\")
  murv_fill(murv.service \"ExecStart=/usr/libexec/murv/boot \" \"ExecStart=\${murv_libexec}/murv/boot \")
  murv_fill(murv.init \"MURV_BOOT=\\\${MURV_BOOT:-/usr/libexec/murv/boot}\"
    \"MURV_BOOT=\\\${MURV_BOOT:-\${murv_libexec}/murv/boot}\")
")
install(PROGRAMS ${MURV_INIT_OUT}/boot DESTINATION ${CMAKE_INSTALL_LIBEXECDIR}/murv)
if(MURV_INSTALL_INIT_SCRIPT)
  install(PROGRAMS ${MURV_INIT_OUT}/murv.init DESTINATION ${CMAKE_INSTALL_SYSCONFDIR}/init.d RENAME murv)
endif()
if(MURV_INSTALL_SYSTEMD_UNIT)
  # systemd's own directory only where it lies inside the prefix of the
  # install (known at install time): an install under another prefix writes
  # nothing outside it.
  install(CODE "
    set(murv_unitdir \"${MURV_SYSTEMD_UNITDIR}\")
    string(REGEX REPLACE \"^//$\" \"/\" murv_prefix \"\${CMAKE_INSTALL_PREFIX}/\")
    string(LENGTH \"\${murv_prefix}\" n)
    string(SUBSTRING \"\${murv_unitdir}\" 0 \${n} head)
    if(murv_unitdir STREQUAL \"\" OR NOT head STREQUAL murv_prefix)
      set(murv_unitdir \"\${murv_prefix}lib/systemd/system\")
    endif()
    file(INSTALL DESTINATION \"\${murv_unitdir}\" TYPE FILE FILES \"${MURV_INIT_OUT}/murv.service\")
  ")
endif()

# The board I/O layer.  It is compiled as C++ but needs nothing of the C++
# run time (no exceptions, no RTTI, no new), so a C program links it with
# the C compiler driver alone.
set_target_properties(qv5810io PROPERTIES PUBLIC_HEADER
  "qv5810io/qv5810io.h;${PROJECT_BINARY_DIR}/generated/qv5810io/qv5810io_version.h")
configure_file(${PROJECT_SOURCE_DIR}/doc/qv5810io.3.in ${PROJECT_BINARY_DIR}/doc/qv5810io.3 @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/doc/qv5810io.3
  DESTINATION ${CMAKE_INSTALL_MANDIR}/man3)
target_include_directories(qv5810io INTERFACE $<INSTALL_INTERFACE:${CMAKE_INSTALL_INCLUDEDIR}>)
install(TARGETS qv5810io EXPORT qv5810ioTargets
  ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR}
  PUBLIC_HEADER DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/qv5810io)

set(QV5810IO_CMAKEDIR ${CMAKE_INSTALL_LIBDIR}/cmake/qv5810io)
install(EXPORT qv5810ioTargets NAMESPACE qv5810io:: DESTINATION ${QV5810IO_CMAKEDIR})
configure_package_config_file(${PROJECT_SOURCE_DIR}/cmake/qv5810ioConfig.cmake.in
  ${PROJECT_BINARY_DIR}/qv5810ioConfig.cmake INSTALL_DESTINATION ${QV5810IO_CMAKEDIR})
# CMake's package version and pkg-config's are both the numeric part of
# VERSION ("0.1" of "0.1beta"), which CMake can compare; QV5810IO_VERSION in
# the header keeps the whole text.  0.x: a newer minor version may change
# the interface.
write_basic_package_version_file(${PROJECT_BINARY_DIR}/qv5810ioConfigVersion.cmake
  VERSION ${PROJECT_VERSION} COMPATIBILITY SameMinorVersion)
install(FILES ${PROJECT_BINARY_DIR}/qv5810ioConfig.cmake ${PROJECT_BINARY_DIR}/qv5810ioConfigVersion.cmake
  DESTINATION ${QV5810IO_CMAKEDIR})

# pkg-config wants the prefix the files end up under, which "cmake --install
# --prefix" may change after configuration: the file is written at install
# time, from a template that has everything else filled in.
foreach(d LIBDIR INCLUDEDIR)
  if(IS_ABSOLUTE "${CMAKE_INSTALL_${d}}")
    set(QV5810IO_PC_${d} "${CMAKE_INSTALL_${d}}")
  else()
    set(QV5810IO_PC_${d} "\${prefix}/${CMAKE_INSTALL_${d}}")
  endif()
endforeach()
set(QV5810IO_PREFIX "@QV5810IO_PREFIX@")   # left for the install step
configure_file(${PROJECT_SOURCE_DIR}/cmake/qv5810io.pc.in ${PROJECT_BINARY_DIR}/qv5810io.pc.in @ONLY)
install(CODE "
  set(QV5810IO_PREFIX \"\${CMAKE_INSTALL_PREFIX}\")
  configure_file(\"${PROJECT_BINARY_DIR}/qv5810io.pc.in\" \"${PROJECT_BINARY_DIR}/qv5810io.pc\" @ONLY)
")
install(FILES ${PROJECT_BINARY_DIR}/qv5810io.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
