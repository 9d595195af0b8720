# SPDX-License-Identifier: MIT
# Which row of cmake/targets.txt, the table of targets, this build is for,
# and the target's names:
#   TIMESTAMP_TARGET_MULTIARCH  the target's multiarch name, as the
#                               compiler has it
#   TIMESTAMP_DEB_ARCHITECTURE  Debian's name for the architecture
#   TIMESTAMP_RELEASE_TRIPLET   the name the release archive carries
#   TIMESTAMP_HOST_DEBIAN_RELEASE  this machine's Debian release (12), or
#                               empty off Debian, by which the table says
#                               what the target has here
#   timestamp_row_COLUMN        the row's columns (see cmake/targets.cmake);
#                               timestamp_row_FOUND is FALSE for a target
#                               the table does not have
# Debian's name comes from dpkg-architecture where it is installed, else
# from the row whose processor names CMAKE_SYSTEM_PROCESSOR.
include(${CMAKE_CURRENT_LIST_DIR}/targets.cmake)
include(${CMAKE_CURRENT_LIST_DIR}/query-compiler.cmake)

# The target's multiarch name, as CMake found it in the compiler's own
# library folders (so for the compiler's target), else as the compiler
# says.
set(TIMESTAMP_TARGET_MULTIARCH "${CMAKE_LIBRARY_ARCHITECTURE}")
if(NOT TIMESTAMP_TARGET_MULTIARCH)
  timestamp_query_compiler(TIMESTAMP_TARGET_MULTIARCH -print-multiarch)
endif()
timestamp_query_compiler(TIMESTAMP_TARGET_MACHINE -dumpmachine)
if(NOT TIMESTAMP_TARGET_MULTIARCH)
  set(TIMESTAMP_TARGET_MULTIARCH "${TIMESTAMP_TARGET_MACHINE}")
endif()

set(TIMESTAMP_DEB_ARCHITECTURE "")
find_program(TIMESTAMP_DPKG_ARCHITECTURE dpkg-architecture)
mark_as_advanced(TIMESTAMP_DPKG_ARCHITECTURE)
if(TIMESTAMP_DPKG_ARCHITECTURE AND TIMESTAMP_TARGET_MULTIARCH)
  execute_process(COMMAND ${TIMESTAMP_DPKG_ARCHITECTURE} -t ${TIMESTAMP_TARGET_MULTIARCH} -qDEB_HOST_ARCH
    OUTPUT_VARIABLE TIMESTAMP_DEB_ARCHITECTURE OUTPUT_STRIP_TRAILING_WHITESPACE
    ERROR_QUIET RESULT_VARIABLE failed)
  if(failed)
    set(TIMESTAMP_DEB_ARCHITECTURE "")
  endif()
endif()
if(NOT TIMESTAMP_DEB_ARCHITECTURE)
  timestamp_targets(targets)
  foreach(debian IN LISTS targets)
    timestamp_target(${debian} row)
    if(CMAKE_SYSTEM_PROCESSOR MATCHES "^(${row_processor})$")
      set(TIMESTAMP_DEB_ARCHITECTURE ${debian})
      break()
    endif()
  endforeach()
endif()
if(NOT TIMESTAMP_DEB_ARCHITECTURE)
  set(TIMESTAMP_DEB_ARCHITECTURE ${CMAKE_SYSTEM_PROCESSOR})
endif()
set(TIMESTAMP_DEB_ARCHITECTURE ${TIMESTAMP_DEB_ARCHITECTURE} CACHE INTERNAL
  "Debian's name for the target's architecture")

timestamp_target(${TIMESTAMP_DEB_ARCHITECTURE} timestamp_row)
if(timestamp_row_release)
  set(TIMESTAMP_RELEASE_TRIPLET ${timestamp_row_release})
else()
  set(TIMESTAMP_RELEASE_TRIPLET ${CMAKE_SYSTEM_PROCESSOR}-linux-musl)
endif()

set(TIMESTAMP_HOST_DEBIAN_RELEASE "")
if(EXISTS /etc/os-release)
  file(STRINGS /etc/os-release os REGEX "^(ID|VERSION_ID)=")
  if("ID=debian" IN_LIST os AND os MATCHES "VERSION_ID=\"?([0-9]+)")
    set(TIMESTAMP_HOST_DEBIAN_RELEASE ${CMAKE_MATCH_1})
  endif()
endif()

# A cross build for a target this machine cannot run runs its tests, and
# any program built, under the row's qemu-user program, where no emulator
# is given: qemu-QEMU-static (Debian's qemu-user-static up to Debian 13)
# or qemu-QEMU (qemu-user, which later releases ship in its place).
if(CMAKE_CROSSCOMPILING AND timestamp_row_qemu AND NOT CMAKE_CROSSCOMPILING_EMULATOR)
  find_program(TIMESTAMP_QEMU NAMES qemu-${timestamp_row_qemu}-static qemu-${timestamp_row_qemu})
  if(TIMESTAMP_QEMU)
    set(CMAKE_CROSSCOMPILING_EMULATOR ${TIMESTAMP_QEMU} -L /usr/${timestamp_row_gnu})
  endif()
endif()
