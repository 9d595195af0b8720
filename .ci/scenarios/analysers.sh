#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# clang-tidy and cppcheck on the sanitize preset's compile commands,
# every finding fatal, held to one Debian release's versions, whose checks
# do not change: CI runs this on its fresh root of that release.
set -euo pipefail
# shellcheck source=../lib.sh
source .ci/lib.sh
needs build-sanitize/compile_commands.json
[[ $host_release == "$analysers_release" ]] ||
	die "the analysers are held to Debian $analysers_release's, and this is Debian $host_release: run them on a root of it"

step "clang-tidy and cppcheck, on the sanitized build's compile commands"
sources=(src/*.cpp tests/*.cpp bench/*.cpp)
clang-tidy -p build-sanitize --quiet "${sources[@]}" || die "clang-tidy found faults"
# cppcheck does not see members used through GoogleTest's parameter
# macros; too many configurations is its word on itself, not a finding.
cppcheck --enable=warning,style,performance,portability --std=c++20 --language=c++ \
	--library=googletest --inline-suppr --quiet --error-exitcode=1 \
	--suppress=unusedStructMember:tests/timestamp_test.cpp --suppress=toomanyconfigs \
	"${sources[@]}" tests/kernel/*.cpp || die "cppcheck found faults"
echo "ci: clang-tidy and cppcheck found nothing"
