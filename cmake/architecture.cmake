# SPDX-License-Identifier: MIT
# The target's names for the packages and the release archive:
#   TIMESTAMP_DEB_ARCHITECTURE  Debian's name (amd64, arm64, armhf, ...)
#   TIMESTAMP_RELEASE_TRIPLET   the name the release archive carries
#                               (x86_64-linux-musl, armv7-linux-musleabihf)
# Debian's name comes from dpkg-architecture where it is installed; the
# table below is the one place the names are written out, for machines
# without it and for the release names.
#
#   Debian    CMAKE_SYSTEM_PROCESSOR           release triplet
set(timestamp_architectures
  "amd64     x86_64|AMD64|amd64               x86_64-linux-musl"
  "i386      i386|i486|i586|i686              i686-linux-musl"
  "arm64     aarch64|arm64                    aarch64-linux-musl"
  "armel     armv5tel|armv5te|armv6l|armel    arm-linux-musleabi"
  "armhf     armv7l|armv7|arm                 armv7-linux-musleabihf"
  "mipsel    mipsel|mips                      mipsel-linux-musl"
  "mips64el  mips64el|mips64                  mips64el-linux-musl"
  "ppc64el   ppc64le                          powerpc64le-linux-musl"
  "riscv64   riscv64                          riscv64-linux-musl"
  "s390x     s390x                            s390x-linux-musl")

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
set(TIMESTAMP_RELEASE_TRIPLET ${CMAKE_SYSTEM_PROCESSOR}-linux-musl)
foreach(row IN LISTS timestamp_architectures)
  string(REGEX REPLACE " +" ";" row "${row}")
  list(GET row 0 debian)
  list(GET row 1 processors)
  list(GET row 2 triplet)
  if(NOT TIMESTAMP_DEB_ARCHITECTURE AND CMAKE_SYSTEM_PROCESSOR MATCHES "^(${processors})$")
    set(TIMESTAMP_DEB_ARCHITECTURE ${debian})
  endif()
  if(TIMESTAMP_DEB_ARCHITECTURE STREQUAL debian)
    set(TIMESTAMP_RELEASE_TRIPLET ${triplet})
  endif()
endforeach()
if(NOT TIMESTAMP_DEB_ARCHITECTURE)
  set(TIMESTAMP_DEB_ARCHITECTURE ${CMAKE_SYSTEM_PROCESSOR})
endif()
set(TIMESTAMP_DEB_ARCHITECTURE ${TIMESTAMP_DEB_ARCHITECTURE} CACHE INTERNAL
  "Debian's name for the target's architecture")
