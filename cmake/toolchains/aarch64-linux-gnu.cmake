# SPDX-License-Identifier: MIT
# Cross build for 64-bit Arm with Debian's g++-aarch64-linux-gnu:
#   cmake --workflow --preset aarch64
# The tests, and any program built, run under qemu-user-static:
#   qemu-aarch64-static -L /usr/aarch64-linux-gnu build-aarch64/timestamp
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(triplet aarch64-linux-gnu)
set(qemu aarch64)
include(${CMAKE_CURRENT_LIST_DIR}/debian-cross.cmake)
