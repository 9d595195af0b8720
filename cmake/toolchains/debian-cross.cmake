# SPDX-License-Identifier: MIT
# What the toolchain files share: Debian's cross compiler for the target
# triplet ${triplet}, with the target's libraries in /usr/${triplet}, and,
# for a target this machine cannot run itself, qemu-${qemu}-static
# (Debian: qemu-user-static) to run the tests and any program built.
set(CMAKE_SYSTEM_NAME Linux)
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
