# SPDX-License-Identifier: MIT
# What the toolchain files share: Debian's cross compiler for the target
# triplet ${triplet}, with the target's libraries in /usr/${triplet}, and,
# for a target this machine cannot run itself, qemu-${qemu}-static
# (Debian: qemu-user-static) to run the tests and any program built.
set(CMAKE_SYSTEM_NAME Linux)
# Stop before CMake looks at a compiler that is not there: it would keep
# what it found instead (the host's binutils, no flags for the build
# type) in the cache, and the same preset run again once the compiler is
# installed would give another build than a fresh folder.
find_program(timestamp_cross_compiler ${triplet}-g++ NO_CACHE)
if(NOT timestamp_cross_compiler)
  message(FATAL_ERROR "${triplet}-g++ is not installed: sudo apt install g++-${triplet}")
endif()
set(CMAKE_CXX_COMPILER ${triplet}-g++)
set(CMAKE_FIND_ROOT_PATH /usr/${triplet})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
if(DEFINED qemu)
  find_program(TIMESTAMP_QEMU qemu-${qemu}-static)
  if(TIMESTAMP_QEMU)
    set(CMAKE_CROSSCOMPILING_EMULATOR ${TIMESTAMP_QEMU} -L /usr/${triplet})
  endif()
endif()
