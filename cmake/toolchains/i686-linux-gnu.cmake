# SPDX-License-Identifier: MIT
# Cross build for 32-bit x86 with Debian's g++-i686-linux-gnu:
#   cmake --workflow --preset i686
# An x86-64 kernel runs the result as it is; the tests need the i386 C
# and C++ run-time libraries (Debian: libc6:i386 libstdc++6:i386).
set(CMAKE_SYSTEM_PROCESSOR i686)
set(triplet i686-linux-gnu)
include(${CMAKE_CURRENT_LIST_DIR}/debian-cross.cmake)
