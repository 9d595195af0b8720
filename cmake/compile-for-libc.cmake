# SPDX-License-Identifier: MIT
# How a source sees the C library it is compiled against:
#   timestamp_compile_for_system_libc   the system's C library, which the
#                                       tests' harness links
#   timestamp_compile_for_program_libc  the program's C library, which the
#                                       program and its test doubles link
add_library(timestamp_compile_for_system_libc INTERFACE)
# Against glibc: 64-bit seconds on 32-bit targets too (which glibc gives
# only with 64-bit file offsets), and _FORTIFY_SOURCE where the build
# adds it.
if(TIMESTAMP_SYSTEM_LIBC_IS_GLIBC AND CMAKE_SIZEOF_VOID_P EQUAL 4)
  target_compile_definitions(timestamp_compile_for_system_libc INTERFACE
    _TIME_BITS=64 _FILE_OFFSET_BITS=64)
endif()
target_compile_definitions(timestamp_compile_for_system_libc INTERFACE
  $<${TIMESTAMP_FORTIFY_ADDED}:_FORTIFY_SOURCE=2>)

# It is a C program at run time and throws nothing: without exceptions its
# unwind tables call for no C++ personality routine, which on 32-bit Arm
# would bring in libgcc_s (dynamic) or the unwinder (static).
add_library(timestamp_compile_for_program_libc INTERFACE)
target_compile_options(timestamp_compile_for_program_libc INTERFACE -fno-exceptions)
if(TIMESTAMP_MUSL_BY_HAND)
  # Only musl's headers: the program includes the C headers, not
  # libstdc++'s <cstdio> and the like, which need glibc's.
  target_compile_options(timestamp_compile_for_program_libc INTERFACE -nostdinc)
  target_include_directories(timestamp_compile_for_program_libc SYSTEM INTERFACE
    ${TIMESTAMP_MUSL_INCLUDE_DIR})
else()
  target_link_libraries(timestamp_compile_for_program_libc INTERFACE
    timestamp_compile_for_system_libc)
endif()
