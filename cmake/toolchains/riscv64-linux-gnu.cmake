# SPDX-License-Identifier: MIT
# Cross build for 64-bit RISC-V with Debian's g++-riscv64-linux-gnu:
#   cmake --workflow --preset riscv64
# The tests, and any program built, run under qemu-user-static:
#   qemu-riscv64-static -L /usr/riscv64-linux-gnu build-riscv64/timestamp
set(CMAKE_SYSTEM_PROCESSOR riscv64)
set(triplet riscv64-linux-gnu)
set(qemu riscv64)
include(${CMAKE_CURRENT_LIST_DIR}/debian-cross.cmake)
