# SPDX-License-Identifier: MIT
# How the program is linked: a static position-independent executable
# where one links here (a static binary skips the dynamic loader, and
# position independence keeps address randomization), else a dynamic
# PIE.  It is linked as the C program it is at run time, against the C
# library and the compiler's support library only: it calls nothing in
# libstdc++, so no static libstdc++ need be installed.
#
# Defines timestamp_link_as_program(TARGET), which links TARGET as the
# program is, and the imported targets the program, its test doubles and
# the benchmark's floors link:
#   timestamp_libc_runtime    the C library and the compiler's support
#                             library, with their start files for musl
#   timestamp_static_pie      all a static PIE needs, the above included
# and sets:
#   TIMESTAMP_LINKED_STATIC   ON where the program is a static PIE, else OFF
#   TIMESTAMP_LIBC_ARCHIVE    the libc.a a static program takes its C
#                             library from
#   TIMESTAMP_SUPPORT_ARCHIVE the compiler's libgcc.a, linked in with it
include(CheckLinkerFlag)
include(${CMAKE_CURRENT_LIST_DIR}/query-compiler.cmake)
include(${CMAKE_CURRENT_LIST_DIR}/musl-link.cmake)
include(${CMAKE_CURRENT_LIST_DIR}/link-probe.cmake)

add_library(timestamp_libc_runtime INTERFACE IMPORTED GLOBAL)
add_library(timestamp_static_pie INTERFACE IMPORTED GLOBAL)
set_target_properties(timestamp_static_pie PROPERTIES INTERFACE_POSITION_INDEPENDENT_CODE ON)
target_link_libraries(timestamp_static_pie INTERFACE timestamp_libc_runtime)
timestamp_compiler_file(TIMESTAMP_SUPPORT_ARCHIVE libgcc.a)
if(TIMESTAMP_MUSL_BY_HAND)
  timestamp_link_musl(timestamp_libc_runtime ${TIMESTAMP_MUSL_LIBRARY_DIR})
  set(TIMESTAMP_LIBC_ARCHIVE ${TIMESTAMP_MUSL_LIBRARY_DIR}/libc.a)
else()
  target_link_options(timestamp_libc_runtime INTERFACE -nodefaultlibs)
  target_link_libraries(timestamp_libc_runtime INTERFACE "$<LINK_GROUP:RESCAN,gcc,gcc_eh,c>")
  target_link_options(timestamp_static_pie INTERFACE -static-pie)
  timestamp_compiler_file(TIMESTAMP_LIBC_ARCHIVE libc.a)
endif()

# The probes below compile as the program does: against musl's headers
# alone in a musl build, where the system's, under a distribution's
# _FORTIFY_SOURCE, would call glibc's fortified functions, which musl's
# libc.a has not.
set(probe_flags "")
if(TIMESTAMP_MUSL_BY_HAND)
  set(probe_flags -nostdinc -isystem ${TIMESTAMP_MUSL_INCLUDE_DIR})
endif()

# Whether a static PIE links here.  What counts is the program the link
# gives, not the flags it took.
set(TIMESTAMP_LINKED_STATIC OFF)
if(NOT TIMESTAMP_STATIC_REQUEST STREQUAL refused)
  timestamp_link_probe(static_links first timestamp_static_pie ${probe_flags})
  set(why "")
  set(remedy "")
  if(static_links)
    file(STRINGS ${PROJECT_BINARY_DIR}/timestamp_static_pie-probe.bin interp REGEX "^\\.interp$")
    if(interp)
      set(why "the compiler made a dynamic program of it, with a program interpreter")
    endif()
  else()
    timestamp_compiler_file(rcrt1 rcrt1.o)
    if(NOT TIMESTAMP_LIBC_ARCHIVE)
      set(why "the static C library (libc.a) is missing")
      string(CONCAT remedy " Install glibc-static (Fedora, RHEL) or libc6-dev (Debian, Ubuntu) "
                           "for the faster static build.")
    elseif(NOT TIMESTAMP_MUSL_BY_HAND AND NOT rcrt1)
      set(why "the C library has no static-PIE start file (rcrt1.o)")
    else()
      set(why "the linker said: ${first}")
    endif()
  endif()
  if(why)
    set(why "A static PIE does not link here (${TIMESTAMP_TARGET_MULTIARCH}): ${why}.${remedy}")
    if(TIMESTAMP_MUSL_BY_HAND)
      message(FATAL_ERROR "${why} Configure with -DTIMESTAMP_LIBC=system.")
    elseif(TIMESTAMP_STATIC_REQUEST STREQUAL required)
      message(FATAL_ERROR "${why} Or configure with -DTIMESTAMP_STATIC=OFF.")
    endif()
    message(STATUS "${why} So timestamp is linked as a dynamic PIE, which starts slower.")
  else()
    set(TIMESTAMP_LINKED_STATIC ON)
  endif()
endif()

# Packed relative relocations (DT_RELR) shorten the self-relocation a
# static PIE does at start, but only where the C library's start-up
# applies them: musl 1.2.3's does not, and such a program crashes before
# main.  So a probe that needs its pointers relocated must run, through
# the emulator of a cross build; one that cannot run here at all counts
# as a crash.  The answer is kept for each C library, as a fact of the
# machine, not an option.
set(startup_relr TIMESTAMP_STARTUP_APPLIES_RELR_${TIMESTAMP_LIBC_NAME})
if(TIMESTAMP_LINKED_STATIC AND NOT DEFINED CACHE{${startup_relr}})
  set(relr FALSE)
  check_linker_flag(CXX "LINKER:--fatal-warnings,-z,pack-relative-relocs" TIMESTAMP_LINKER_TAKES_RELR)
  if(TIMESTAMP_LINKER_TAKES_RELR)
    set(probe ${PROJECT_BINARY_DIR}/relr-probe.cpp)
    file(WRITE ${probe} [[
#include <stdio.h>
static int a, b;
int *volatile table[] = {&a, &b};
int main() { return printf("%s", "") < 0 || table[0] != &a || table[1] != &b; }
]])
    try_compile(relr_links ${PROJECT_BINARY_DIR}/relr-probe SOURCES ${probe}
      COMPILE_DEFINITIONS ${probe_flags}
      LINK_LIBRARIES timestamp_static_pie LINK_OPTIONS "LINKER:-z,pack-relative-relocs"
      COPY_FILE ${PROJECT_BINARY_DIR}/relr-probe.bin
      NO_CACHE)
    if(relr_links)
      execute_process(COMMAND ${CMAKE_CROSSCOMPILING_EMULATOR} ${PROJECT_BINARY_DIR}/relr-probe.bin
        RESULT_VARIABLE ran OUTPUT_QUIET ERROR_QUIET)
      if(ran STREQUAL "0")
        set(relr TRUE)
      endif()
    endif()
  endif()
  set(${startup_relr} ${relr} CACHE INTERNAL "Whether the static PIE's start-up applies RELR")
endif()
if(TIMESTAMP_LINKED_STATIC AND ${startup_relr})
  target_link_options(timestamp_static_pie INTERFACE "LINKER:-z,pack-relative-relocs")
endif()

# A static PIE where one links here, else a dynamic PIE: --as-needed
# drops libstdc++ and libm, which the program never calls, so the binary
# needs only libc at run time.
function(timestamp_link_as_program target)
  set_target_properties(${target} PROPERTIES POSITION_INDEPENDENT_CODE ON)
  if(TIMESTAMP_LINKED_STATIC)
    target_link_libraries(${target} PRIVATE timestamp_static_pie)
  else()
    target_link_options(${target} PRIVATE -pie LINKER:--as-needed)
  endif()
endfunction()
