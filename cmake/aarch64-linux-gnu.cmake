# SPDX-License-Identifier: MIT
# Cross build for 64-bit Arm with Debian's g++-aarch64-linux-gnu:
#   cmake -B build-aarch64 --toolchain cmake/aarch64-linux-gnu.cmake
# The tests, and any program built, run under qemu-user-static:
#   qemu-aarch64-static -L /usr/aarch64-linux-gnu build-aarch64/timestamp
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(triplet aarch64-linux-gnu)
include(${CMAKE_CURRENT_LIST_DIR}/debian-cross.cmake)
find_program(TIMESTAMP_QEMU_AARCH64 qemu-aarch64-static)
if(TIMESTAMP_QEMU_AARCH64)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${TIMESTAMP_QEMU_AARCH64} -L /usr/${triplet})
endif()
