# SPDX-License-Identifier: MIT
# Static build for the QV5810 (EP9301, ARM920T = ARMv4T): every instruction
# in the binary, the C library and the compiler helpers included, is ARMv4T.
#
#   tools/build-musl-v4t            # once: musl for ARMv4T into the cache
#   cmake -S . -B build-v4t -DCMAKE_TOOLCHAIN_FILE=cmake/armv4t-musl.cmake
#   cmake --build build-v4t --target murv
#
# Debian's armel glibc, libgcc and musl are ARMv5TE, so none of them can be
# linked.  The pieces instead:
#   - compiler: Debian's arm-linux-gnueabi-gcc/g++ with -march=armv4t -marm;
#   - C library: musl built for ARMv4T by tools/build-musl-v4t, found in
#     MURV_MUSL_V4T (default ${XDG_CACHE_HOME:-$HOME/.cache}/murv-v4t);
#   - compiler helpers (__aeabi_idiv and friends): the default multilib
#     libgcc.a of arm-none-eabi-gcc, which is ARMv4T and OS independent;
#   - C++: libstdc++'s headers only, for <cstdint> and the like.  Nothing of
#     libstdc++ is linked, so GoogleTest cannot be built here.
# The e2e tests run the result on an ARMv4T core model, qemu-arm -cpu ti925t.

set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR arm)

set(CMAKE_C_COMPILER arm-linux-gnueabi-gcc)
set(CMAKE_CXX_COMPILER arm-linux-gnueabi-g++)

# try_compile projects read this file again; pass the musl location on.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES MURV_MUSL_V4T_DIR)
if(NOT MURV_MUSL_V4T_DIR)
  if(DEFINED ENV{MURV_MUSL_V4T})
    set(_musl "$ENV{MURV_MUSL_V4T}")
  elseif(DEFINED ENV{XDG_CACHE_HOME})
    set(_musl "$ENV{XDG_CACHE_HOME}/murv-v4t")
  else()
    set(_musl "$ENV{HOME}/.cache/murv-v4t")
  endif()
  set(MURV_MUSL_V4T_DIR "${_musl}" CACHE PATH "musl built for ARMv4T by tools/build-musl-v4t")
endif()
foreach(f include/stdio.h lib/crt1.o lib/crti.o lib/crtn.o lib/libc.a stamp)
  if(NOT EXISTS "${MURV_MUSL_V4T_DIR}/${f}")
    message(FATAL_ERROR "No ARMv4T musl in ${MURV_MUSL_V4T_DIR} (${f} is missing): "
      "run tools/build-musl-v4t [DIR] first, or set MURV_MUSL_V4T_DIR / MURV_MUSL_V4T.")
  endif()
endforeach()
set(_musl "${MURV_MUSL_V4T_DIR}")

execute_process(COMMAND arm-none-eabi-gcc -print-libgcc-file-name
  OUTPUT_VARIABLE _libgcc OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE _rc)
if(NOT _rc EQUAL 0 OR NOT EXISTS "${_libgcc}")
  message(FATAL_ERROR "arm-none-eabi-gcc gives no libgcc.a (package gcc-arm-none-eabi)")
endif()

# The compiler's own headers (stddef.h, stdarg.h, ...) come after musl's, as
# musl's own gcc wrapper orders them.
execute_process(COMMAND arm-linux-gnueabi-gcc -print-file-name=include
  OUTPUT_VARIABLE _gccinc OUTPUT_STRIP_TRAILING_WHITESPACE)
# libstdc++'s headers must come before the C library's: its <cstdlib> and
# friends reach the C headers with #include_next.
execute_process(COMMAND arm-linux-gnueabi-g++ -xc++ -E -v /dev/null
  OUTPUT_QUIET ERROR_VARIABLE _v)
string(REGEX MATCHALL "\n [^\n]*/include/c\\+\\+/[^\n]*" _cxxdirs "${_v}")
set(_cxxinc "")
foreach(d ${_cxxdirs})
  string(STRIP "${d}" d)
  get_filename_component(d "${d}" ABSOLUTE)
  string(APPEND _cxxinc " -isystem ${d}")
endforeach()
if(_cxxinc STREQUAL "")
  message(FATAL_ERROR "arm-linux-gnueabi-g++ names no libstdc++ header directory (package g++-arm-linux-gnueabi)")
endif()

# Every function and object in a section of its own, so that the link drops
# what nothing calls.
set(_arch "-march=armv4t -marm -fno-pie -ffunction-sections -fdata-sections")
set(_cinc "-nostdinc -isystem ${_musl}/include -isystem ${_gccinc}")
set(CMAKE_C_FLAGS_INIT "${_arch} ${_cinc}")
# libstdc++'s configuration headers test the glibc version with
# __GLIBC_PREREQ, which musl does not define.
set(CMAKE_CXX_FLAGS_INIT "${_arch} -nostdinc ${_cxxinc} -isystem ${_musl}/include -isystem ${_gccinc} -D'__GLIBC_PREREQ(a,b)=0'")

# One static link: musl's start files around the objects, then musl and the
# ARMv4T libgcc resolving each other.  The bare-metal libgcc is marked for
# short enums, but its helpers take and return plain integers only, so the
# mismatch warning is noise.  Its objects carry no stack note either, hence
# the explicit non-executable stack.  No loader runs to make a RELRO region
# read-only, so there is none; and the linker is not to move the read-write
# segment to a page boundary to save a page of memory at the cost of up to a
# page of padding in the file (the common page size it pads to is 64 bytes).
# Unreferenced sections go.  The board binary carries no build-id note:
# nothing on the board reads one, and no debug package is made of this
# build (measured, 18 instructions of status-all and 132 B of the board
# binary less).
set(CMAKE_EXE_LINKER_FLAGS_INIT
  "-static -no-pie -nostdlib -Wl,--no-enum-size-warning -Wl,-z,noexecstack -Wl,-z,norelro -Wl,-z,common-page-size=64 -Wl,--gc-sections -Wl,--build-id=none ${_musl}/lib/crt1.o ${_musl}/lib/crti.o")
set(CMAKE_C_STANDARD_LIBRARIES
  "-Wl,--start-group ${_musl}/lib/libc.a ${_libgcc} -Wl,--end-group ${_musl}/lib/crtn.o")
set(CMAKE_CXX_STANDARD_LIBRARIES "${CMAKE_C_STANDARD_LIBRARIES}")

# Added to the user's own roots (a staging tree of theirs), not put in their
# place; once, though CMake reads this file again for every test compile.
if(NOT "${_musl}" IN_LIST CMAKE_FIND_ROOT_PATH)
  list(APPEND CMAKE_FIND_ROOT_PATH "${_musl}")
endif()
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# The tests run on an ARMv4T core model, with the plugin that fails an
# unaligned access (qemu-align.cmake).
set(_murv_qemu qemu-arm;-cpu;ti925t)
include("${CMAKE_CURRENT_LIST_DIR}/qemu-align.cmake")

# GoogleTest needs libstdc++, which this build does not link: only the
# end-to-end and shell tests run here.
set(MURV_UNIT_TESTS OFF CACHE BOOL "Build the GoogleTest unit tests")
