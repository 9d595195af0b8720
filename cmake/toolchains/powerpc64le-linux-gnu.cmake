# SPDX-License-Identifier: MIT
# Cross build for 64-bit little-endian POWER with Debian's g++-powerpc64le-linux-gnu:
#   cmake --workflow --preset ppc64el
# The tests, and any program built, run under qemu-user-static:
#   qemu-ppc64le-static -L /usr/powerpc64le-linux-gnu build-ppc64el/timestamp
set(CMAKE_SYSTEM_PROCESSOR ppc64le)
set(triplet powerpc64le-linux-gnu)
set(qemu ppc64le)
include(${CMAKE_CURRENT_LIST_DIR}/debian-cross.cmake)
