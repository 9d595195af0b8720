# SPDX-License-Identifier: MIT
# Cross build for 32-bit x86 with Debian's g++-i686-linux-gnu:
#   cmake -B build-i686 --toolchain cmake/i686-linux-gnu.cmake
# An x86-64 kernel runs the result as it is; the tests need the i386 C
# and C++ run-time libraries (Debian: libc6:i386 libstdc++6:i386).
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR i686)
set(CMAKE_CXX_COMPILER i686-linux-gnu-g++)
set(CMAKE_FIND_ROOT_PATH /usr/i686-linux-gnu)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
