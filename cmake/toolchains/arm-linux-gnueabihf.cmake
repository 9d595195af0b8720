# SPDX-License-Identifier: MIT
# Cross build for 32-bit Arm (ARMv7, hard float) with Debian's g++-arm-linux-gnueabihf:
#   cmake --workflow --preset armhf
# The tests, and any program built, run under qemu-user-static:
#   qemu-arm-static -L /usr/arm-linux-gnueabihf build-armhf/timestamp
set(CMAKE_SYSTEM_PROCESSOR armv7l)
set(triplet arm-linux-gnueabihf)
set(qemu arm)
include(${CMAKE_CURRENT_LIST_DIR}/debian-cross.cmake)
