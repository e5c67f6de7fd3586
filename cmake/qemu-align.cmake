# SPDX-License-Identifier: MIT
# The emulator of the ARM toolchain files: qemu-arm with the alignment
# plugin (tests/tools/qemu-align.c), which stops a run at the first access
# not aligned to its size.  The board's ARM920T rotates an unaligned LDR's
# word and drops the low bits of an unaligned LDRH, STR or STRH; qemu-arm
# does neither, so without the plugin a wrong alignment test in a copy
# passes every test.
#
#   set(_murv_qemu qemu-arm;-cpu;ti925t)
#   include(${CMAKE_CURRENT_LIST_DIR}/qemu-align.cmake)
#
# sets CMAKE_CROSSCOMPILING_EMULATOR to those words, -plugin and the plugin
# tools/build-qemu-plugin builds (MURV_QEMU_ALIGN_PLUGIN: its copy in the
# build directory), once per configure.  A build without its tests
# (-DBUILD_TESTING=OFF: a release, a distribution's package) needs no
# plugin and gets the bare emulator.  Where the plugin cannot be built, the
# configure fails with what is missing.

# try_compile projects read the toolchain file again: they get the path, or
# that no plugin is wanted.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES BUILD_TESTING MURV_QEMU_ALIGN_PLUGIN)
if(DEFINED BUILD_TESTING AND NOT BUILD_TESTING)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${_murv_qemu})
  return()
endif()
if(NOT MURV_QEMU_ALIGN_PLUGIN)
  get_filename_component(_murv_top "${CMAKE_CURRENT_LIST_DIR}/.." ABSOLUTE)
  execute_process(
    COMMAND bash "${_murv_top}/tools/build-qemu-plugin" "${_murv_top}/tests/tools/qemu-align.c"
    OUTPUT_VARIABLE _so ERROR_VARIABLE _err RESULT_VARIABLE _rc OUTPUT_STRIP_TRAILING_WHITESPACE)
  if(NOT _rc EQUAL 0 OR NOT EXISTS "${_so}")
    message(FATAL_ERROR "The ARM tests run under qemu-arm with the alignment plugin "
      "(tests/tools/qemu-align.c), which tools/build-qemu-plugin could not build:\n${_err}\n"
      "Install or reach what it names, or configure with -DBUILD_TESTING=OFF to build murv without its tests.")
  endif()
  # The tests run murv as other users too (the permission cases): they
  # load a copy in the build directory, which they can read, not the one in
  # the builder's cache.
  get_filename_component(_name "${_so}" NAME)
  file(GLOB _old "${CMAKE_BINARY_DIR}/qemu-align-*.so")
  list(REMOVE_ITEM _old "${CMAKE_BINARY_DIR}/${_name}")
  if(_old)
    file(REMOVE ${_old})
  endif()
  file(COPY_FILE "${_so}" "${CMAKE_BINARY_DIR}/${_name}" ONLY_IF_DIFFERENT)
  set(MURV_QEMU_ALIGN_PLUGIN "${CMAKE_BINARY_DIR}/${_name}")
endif()
set(CMAKE_CROSSCOMPILING_EMULATOR ${_murv_qemu};-plugin;${MURV_QEMU_ALIGN_PLUGIN})
