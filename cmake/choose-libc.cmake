# SPDX-License-Identifier: MIT
# Which C library the program links, and whether it must, may or must not
# be static, resolved afresh on every configure from the options as the
# user set them and from what this machine has.  Nothing found here is
# written back over an option, so the same options give the same build
# in a fresh build folder and in a reused one.
#
# The program's whole cost is process start-up, and nearly all of that is
# the C library's: musl starts in a few thousand instructions and half a
# dozen system calls, glibc's static start-up in ten times that.  So the
# program links musl where it is installed beside the system's C library
# (Debian, Ubuntu: musl-tools), or where it is the system's (Alpine).
#
# Sets:
#   TIMESTAMP_LIBC_NAME       musl, glibc or system (another C library)
#   TIMESTAMP_MUSL_BY_HAND    TRUE where musl is not the compiler's own C
#                             library, so its headers, start files and
#                             libc.a are named to the compiler one by one
#   TIMESTAMP_STATIC_REQUEST  required, preferred or refused
# Needs cmake/this-target.cmake's TIMESTAMP_TARGET_MULTIARCH,
# TIMESTAMP_TARGET_MACHINE and the target's row.
include(CheckCXXSourceCompiles)
include(${CMAKE_CURRENT_LIST_DIR}/musl-link.cmake)
include(${CMAKE_CURRENT_LIST_DIR}/link-probe.cmake)

if(NOT TIMESTAMP_LIBC MATCHES "^(|musl|system)$")
  message(FATAL_ERROR "TIMESTAMP_LIBC is '${TIMESTAMP_LIBC}': it takes musl, system or nothing.")
endif()
if(TIMESTAMP_STATIC STREQUAL "")
  set(TIMESTAMP_STATIC_REQUEST preferred)
elseif(TIMESTAMP_STATIC MATCHES "^(1|ON|YES|TRUE|Y|on|yes|true|y|On|Yes|True)$")
  set(TIMESTAMP_STATIC_REQUEST required)
elseif(TIMESTAMP_STATIC MATCHES "^(0|OFF|NO|FALSE|N|off|no|false|n|Off|No|False)$")
  set(TIMESTAMP_STATIC_REQUEST refused)
else()
  message(FATAL_ERROR "TIMESTAMP_STATIC is '${TIMESTAMP_STATIC}': it takes ON, OFF or nothing.")
endif()
if(TIMESTAMP_SANITIZE)
  if(TIMESTAMP_STATIC_REQUEST STREQUAL required)
    message(FATAL_ERROR "The sanitizers cannot link statically: "
                        "configure with -DTIMESTAMP_STATIC=OFF as well")
  endif()
  set(TIMESTAMP_STATIC_REQUEST refused)
endif()

set(CMAKE_REQUIRED_QUIET ON)
check_cxx_source_compiles("#include <stdio.h>\n#ifndef __GLIBC__\n#error\n#endif\nint main() {}"
  TIMESTAMP_SYSTEM_LIBC_IS_GLIBC)
unset(CMAKE_REQUIRED_QUIET)

if(TIMESTAMP_TARGET_MACHINE MATCHES "musl")
  set(musl_is_system_libc TRUE)
  set(musl_found TRUE)
else()
  set(musl_is_system_libc FALSE)
  # Debian installs each architecture's musl in folders the table of
  # targets names; for a target it does not have, under the multiarch
  # name with gnu turned into musl.  musl's own install goes to
  # /usr/local/musl.
  if(timestamp_row_musl)
    set(musl_multiarch ${timestamp_row_musl})
  else()
    string(REPLACE "-gnu" "-musl" musl_multiarch "${TIMESTAMP_TARGET_MULTIARCH}")
  endif()
  set(musl_include_dirs /usr/include/${musl_multiarch} /usr/local/musl/include)
  set(musl_library_dirs /usr/lib/${musl_multiarch} /usr/local/musl/lib)
  list(JOIN musl_include_dirs ", " musl_folders)
  list(JOIN musl_library_dirs ", " library_folders)
  string(APPEND musl_folders ", ${library_folders}")
  find_path(TIMESTAMP_MUSL_INCLUDE_DIR stdio.h
    PATHS ${musl_include_dirs}
    NO_DEFAULT_PATH NO_CMAKE_FIND_ROOT_PATH
    DOC "musl's headers, for the program's musl build")
  find_path(TIMESTAMP_MUSL_LIBRARY_DIR NAMES rcrt1.o
    PATHS ${musl_library_dirs}
    NO_DEFAULT_PATH NO_CMAKE_FIND_ROOT_PATH
    DOC "musl's libc.a and start files, for the program's musl build")
  if(TIMESTAMP_MUSL_INCLUDE_DIR AND TIMESTAMP_MUSL_LIBRARY_DIR AND
     EXISTS ${TIMESTAMP_MUSL_LIBRARY_DIR}/libc.a)
    set(musl_found TRUE)
  else()
    set(musl_found FALSE)
  endif()
  # Installed is not enough where musl is not asked for by name: a musl
  # of a newer Debian release than the linker's can fail to link (one of
  # Debian 13's crashes Debian 12's ld), and then the system's C library
  # is the build the user would have had without it.
  set(musl_unlinkable "")
  if(musl_found AND TIMESTAMP_LIBC STREQUAL "" AND NOT TIMESTAMP_STATIC_REQUEST STREQUAL refused)
    add_library(timestamp_musl_runtime INTERFACE IMPORTED)
    timestamp_link_musl(timestamp_musl_runtime ${TIMESTAMP_MUSL_LIBRARY_DIR})
    timestamp_link_probe(musl_links musl_unlinkable timestamp_musl_runtime
      -nostdinc -isystem ${TIMESTAMP_MUSL_INCLUDE_DIR})
    if(NOT musl_links)
      set(musl_found FALSE)
    endif()
  endif()
endif()

if(musl_is_system_libc)
  set(TIMESTAMP_LIBC_NAME musl)
elseif(TIMESTAMP_LIBC STREQUAL musl OR
       (TIMESTAMP_LIBC STREQUAL "" AND musl_found AND NOT TIMESTAMP_STATIC_REQUEST STREQUAL refused))
  set(TIMESTAMP_LIBC_NAME musl)
elseif(TIMESTAMP_SYSTEM_LIBC_IS_GLIBC)
  set(TIMESTAMP_LIBC_NAME glibc)
else()
  set(TIMESTAMP_LIBC_NAME system)
endif()
# A build that would have linked musl and does not is another program for
# a packager (ten times the start-up, another licence to carry): say so
# where it cannot be missed.  Where this Debian release ships no musl for
# the target, as the table of targets says, that is what the documents
# promise, and is said as such.
set(musl_shipped TRUE)
if(TIMESTAMP_HOST_DEBIAN_RELEASE AND timestamp_row_FOUND)
  string(REPLACE "," ";" releases "${timestamp_row_musl_dev}")
  if(NOT TIMESTAMP_HOST_DEBIAN_RELEASE IN_LIST releases)
    set(musl_shipped FALSE)
  endif()
endif()
if(musl_unlinkable)
  message(WARNING "musl is found for ${TIMESTAMP_TARGET_MULTIARCH} (in "
    "${TIMESTAMP_MUSL_LIBRARY_DIR}), but a program does not link against it here: "
    "${musl_unlinkable}. So timestamp links the system's C library instead. Install "
    "the binutils of musl's own Debian release, or configure with -DTIMESTAMP_LIBC=system "
    "to choose the system's C library and silence this.")
elseif(NOT TIMESTAMP_LIBC_NAME STREQUAL musl AND TIMESTAMP_LIBC STREQUAL "" AND
   NOT TIMESTAMP_STATIC_REQUEST STREQUAL refused AND NOT musl_shipped)
  message(STATUS "Debian ${TIMESTAMP_HOST_DEBIAN_RELEASE} ships no musl for "
    "${TIMESTAMP_DEB_ARCHITECTURE}, so timestamp links the system's C library")
elseif(NOT TIMESTAMP_LIBC_NAME STREQUAL musl AND TIMESTAMP_LIBC STREQUAL "" AND
   NOT TIMESTAMP_STATIC_REQUEST STREQUAL refused)
  message(WARNING "musl is not found for ${TIMESTAMP_TARGET_MULTIARCH} (looked in "
    "${musl_folders}), so timestamp links the system's C library "
    "instead. Configure with -DTIMESTAMP_LIBC=musl to require musl, or -DTIMESTAMP_LIBC=system "
    "to choose the system's C library and silence this.")
endif()

if(TIMESTAMP_LIBC_NAME STREQUAL musl AND NOT musl_is_system_libc)
  set(TIMESTAMP_MUSL_BY_HAND TRUE)
  if(NOT musl_found)
    if(CMAKE_CROSSCOMPILING)
      # Where Debian ships it, by release, from the table.
      timestamp_targets(targets)
      set(shipped "")
      foreach(debian IN LISTS targets)
        timestamp_target(${debian} row)
        if(row_musl_dev)
          string(REPLACE "," " and " releases "${row_musl_dev}")
          list(APPEND shipped "${debian} (Debian ${releases})")
        endif()
      endforeach()
      list(JOIN shipped ", " shipped)
      set(install "Debian's musl-dev for the target (musl-dev:ARCH, after dpkg --add-architecture ARCH; Debian ships it for ${shipped})")
    else()
      set(install "musl-tools (Debian, Ubuntu)")
    endif()
    message(FATAL_ERROR "musl's static library and start files (libc.a, rcrt1.o) and its "
      "headers are not found for ${TIMESTAMP_TARGET_MULTIARCH} (looked in "
      "${musl_folders}): install ${install}, "
      "set TIMESTAMP_MUSL_INCLUDE_DIR and TIMESTAMP_MUSL_LIBRARY_DIR, or configure "
      "with -DTIMESTAMP_LIBC=system.")
  endif()
  if(TIMESTAMP_SANITIZE)
    message(FATAL_ERROR "The sanitizers need the system's C library: configure with "
      "-DTIMESTAMP_LIBC=system -DTIMESTAMP_STATIC=OFF.")
  endif()
  if(TIMESTAMP_STATIC_REQUEST STREQUAL refused)
    message(FATAL_ERROR "The musl build is static: configure with -DTIMESTAMP_LIBC=system "
      "for the dynamic build.")
  endif()
  set(TIMESTAMP_STATIC_REQUEST required)
else()
  set(TIMESTAMP_MUSL_BY_HAND FALSE)
endif()
