#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# clang-tidy and cppcheck.  Needs the sanitize preset's build (made by
# .ci/run), for its compile commands.
set -euo pipefail
# shellcheck source=../lib.sh
source .ci/lib.sh
needs build-sanitize/compile_commands.json

step "clang-tidy and cppcheck, on the sanitized build's compile commands"
sources=(src/*.cpp tests/*.cpp bench/*.cpp)
clang-tidy -p build-sanitize --quiet "${sources[@]}"
# cppcheck does not see the test tables' members used through GoogleTest's
# parameter macros.
cppcheck --enable=warning,style,performance,portability --std=c++20 --language=c++ \
	--library=googletest --inline-suppr --error-exitcode=1 --quiet \
	--suppress=unusedStructMember:tests/timestamp_test.cpp "${sources[@]}" tests/kernel/*.cpp
