# SPDX-License-Identifier: MIT
# Cross build for 32-bit little-endian MIPS with Debian's g++-mipsel-linux-gnu:
#   cmake --workflow --preset mipsel
# The tests, and any program built, run under qemu-user-static:
#   qemu-mipsel-static -L /usr/mipsel-linux-gnu build-mipsel/timestamp
set(CMAKE_SYSTEM_PROCESSOR mipsel)
set(triplet mipsel-linux-gnu)
set(qemu mipsel)
include(${CMAKE_CURRENT_LIST_DIR}/debian-cross.cmake)
