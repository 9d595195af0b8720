# SPDX-License-Identifier: MIT
# Cross build with Debian's cross compiler for a target of the table,
# cmake/targets.txt, named by its Debian architecture:
#   cmake -B BUILD --toolchain cmake/toolchains/debian-cross.cmake -DTIMESTAMP_TARGET=DEBIAN
# (TARGET=DEBIAN cmake --workflow --preset cross does the same).  The
# compiler is the row's g++-GNU and the target's libraries are in
# /usr/GNU; configure finds the qemu-user program that runs what it
# builds (cmake/this-target.cmake).  This machine's own architecture
# builds as without this file.
include(${CMAKE_CURRENT_LIST_DIR}/../targets.cmake)
# The projects CMake makes to try a compile read this file too.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES TIMESTAMP_TARGET)
timestamp_targets(targets)
list(JOIN targets ", " targets)
if(NOT TIMESTAMP_TARGET)
  message(FATAL_ERROR "Name the target: TARGET=DEBIAN for the presets, -DTIMESTAMP_TARGET=DEBIAN "
                      "otherwise, one of ${targets} (cmake/targets.txt).")
endif()
timestamp_target("${TIMESTAMP_TARGET}" target)
if(NOT target_FOUND)
  message(FATAL_ERROR "TIMESTAMP_TARGET is '${TIMESTAMP_TARGET}': cmake/targets.txt has ${targets}.")
endif()
find_program(timestamp_dpkg dpkg NO_CACHE)
if(timestamp_dpkg)
  execute_process(COMMAND ${timestamp_dpkg} --print-architecture OUTPUT_VARIABLE host
    OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
  if(host STREQUAL TIMESTAMP_TARGET)
    return()
  endif()
endif()
set(CMAKE_SYSTEM_NAME Linux)
string(REGEX MATCH "^[^|]+" CMAKE_SYSTEM_PROCESSOR "${target_processor}")
# Stop before CMake looks at a compiler that is not there: it would keep
# what it found instead (the host's binutils, no flags for the build
# type) in the cache, and the same preset run again once the compiler is
# installed would give another build than a fresh folder.
find_program(timestamp_cross_compiler ${target_gnu}-g++ NO_CACHE)
if(NOT timestamp_cross_compiler)
  message(FATAL_ERROR "${target_gnu}-g++ is not installed: sudo apt install g++-${target_gnu}")
endif()
set(CMAKE_CXX_COMPILER ${target_gnu}-g++)
set(CMAKE_FIND_ROOT_PATH /usr/${target_gnu})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
