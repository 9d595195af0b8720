# SPDX-License-Identifier: MIT
# Cross build for 64-bit little-endian MIPS with Debian's g++-mips64el-linux-gnuabi64:
#   cmake --workflow --preset mips64el
# The tests, and any program built, run under qemu-user-static:
#   qemu-mips64el-static -L /usr/mips64el-linux-gnuabi64 build-mips64el/timestamp
set(CMAKE_SYSTEM_PROCESSOR mips64el)
set(triplet mips64el-linux-gnuabi64)
set(qemu mips64el)
include(${CMAKE_CURRENT_LIST_DIR}/debian-cross.cmake)
