# SPDX-License-Identifier: MIT
# Cross build for IBM Z (s390x, big-endian) with Debian's g++-s390x-linux-gnu:
#   cmake --workflow --preset s390x
# The tests, and any program built, run under qemu-user-static:
#   qemu-s390x-static -L /usr/s390x-linux-gnu build-s390x/timestamp
set(CMAKE_SYSTEM_PROCESSOR s390x)
set(triplet s390x-linux-gnu)
set(qemu s390x)
include(${CMAKE_CURRENT_LIST_DIR}/debian-cross.cmake)
