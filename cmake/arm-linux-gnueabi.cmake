# SPDX-License-Identifier: MIT
# Cross build for the QV5810 (EP9301, ARM920T = ARMv4T) with Debian's
# g++-arm-linux-gnueabi, dynamically linked against Debian's armel glibc.
#
#   cmake -S . -B build-arm -DCMAKE_TOOLCHAIN_FILE=cmake/arm-linux-gnueabi.cmake
#
# The program's own code is compiled for ARMv4T in ARM state.  Debian's armel
# glibc and libgcc are built for ARMv5TE, so under emulation this build runs
# on an ARM926 core model; the fully ARMv4T build is armv4t-musl.cmake.

set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR arm)

set(CMAKE_C_COMPILER arm-linux-gnueabi-gcc)
set(CMAKE_CXX_COMPILER arm-linux-gnueabi-g++)

set(CMAKE_C_FLAGS_INIT "-march=armv4t -marm")
set(CMAKE_CXX_FLAGS_INIT "-march=armv4t -marm")
# The division helpers (__aeabi_idiv and friends) come from libgcc.a rather
# than libgcc_s.so, so the program needs libc.so.6 alone.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static-libgcc")

# Added to the user's own roots (a staging tree of theirs), not put in their
# place; once, though CMake reads this file again for every test compile.
if(NOT "/usr/arm-linux-gnueabi" IN_LIST CMAKE_FIND_ROOT_PATH)
  list(APPEND CMAKE_FIND_ROOT_PATH "/usr/arm-linux-gnueabi")
endif()
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Runs the unit tests and the end-to-end tests on the build machine, with
# the plugin that fails an unaligned access (qemu-align.cmake).
set(_murv_qemu qemu-arm;-cpu;arm926;-L;/usr/arm-linux-gnueabi)
include("${CMAKE_CURRENT_LIST_DIR}/qemu-align.cmake")
