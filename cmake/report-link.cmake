# SPDX-License-Identifier: MIT
# Says in one line what the program links, and keeps it where CI and
# bench/startup read it: results, rewritten on every configure, not
# options.
if(TIMESTAMP_LINKED_STATIC)
  set(TIMESTAMP_LINKAGE static)
  set(link "static PIE")
else()
  set(TIMESTAMP_LINKAGE dynamic)
  set(link "dynamic PIE")
endif()
if(TIMESTAMP_LIBC_NAME STREQUAL system)
  message(STATUS "timestamp links the system's C library, as a ${link}")
else()
  message(STATUS "timestamp links ${TIMESTAMP_LIBC_NAME}, as a ${link}")
endif()
# A cross build for a target this machine cannot run: what runs its
# programs, as the toolchain found it.
if(timestamp_row_qemu AND CMAKE_CROSSCOMPILING)
  if(CMAKE_CROSSCOMPILING_EMULATOR)
    list(GET CMAKE_CROSSCOMPILING_EMULATOR 0 emulator)
    message(STATUS "timestamp's tests run under ${emulator}")
  else()
    message(WARNING "Neither qemu-${timestamp_row_qemu}-static nor qemu-${timestamp_row_qemu} is "
                    "installed, so no test of this build can run: sudo apt install qemu-user")
  endif()
endif()
set(TIMESTAMP_LIBC_NAME ${TIMESTAMP_LIBC_NAME} CACHE INTERNAL "The C library the program links")
set(TIMESTAMP_LINKAGE ${TIMESTAMP_LINKAGE} CACHE INTERNAL "static or dynamic: how the program is linked")
