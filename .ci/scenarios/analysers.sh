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
# .clang-tidy's WarningsAsErrors lists the checks the code is held to;
# what a newer clang-tidy's new checks find is reported as a warning.
clang-tidy -p build-sanitize --quiet "${sources[@]}"
# The same for cppcheck, by .cppcheck-checks: its checks fail the run,
# others are reported.  cppcheck does not see the test tables' members
# used through GoogleTest's parameter macros.
[[ -s .cppcheck-checks ]] || die ".cppcheck-checks is missing or empty"
findings=$(cppcheck --enable=warning,style,performance,portability --std=c++20 --language=c++ \
	--library=googletest --inline-suppr --quiet --template='{id} {severity} {file}:{line}: {message}' \
	--suppress=unusedStructMember:tests/timestamp_test.cpp "${sources[@]}" tests/kernel/*.cpp 2>&1) ||
	die "cppcheck failed: $findings"
held=() new=()
while read -r id severity finding; do
	# cppcheck's words on itself (too many configurations), not findings.
	[[ -n $id && $severity != information ]] || continue
	if grep -qx "$id" .cppcheck-checks; then held+=("$finding [$id]"); else new+=("$finding [$id]"); fi
done <<<"$findings"
((${#new[@]} == 0)) ||
	printf 'ci: cppcheck, a check the code is not held to yet (.cppcheck-checks): %s\n' "${new[@]}"
((${#held[@]} == 0)) || { printf 'ci: cppcheck: %s\n' "${held[@]}"; die "cppcheck found faults"; }
echo "ci: cppcheck found nothing the code is held to"
