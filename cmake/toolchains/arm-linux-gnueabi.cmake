# SPDX-License-Identifier: MIT
# Cross build for 32-bit Arm (ARMv5TE, soft float: Debian's armel) with Debian's g++-arm-linux-gnueabi:
#   cmake --workflow --preset armel
# The tests, and any program built, run under qemu-user-static:
#   qemu-arm-static -L /usr/arm-linux-gnueabi build-armel/timestamp
set(CMAKE_SYSTEM_PROCESSOR armv5tel)
set(triplet arm-linux-gnueabi)
set(qemu arm)
include(${CMAKE_CURRENT_LIST_DIR}/debian-cross.cmake)
