#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Runs the behaviour suite, or a part of it, and passes only a run that
# got to its end: the suite's last line must say so (tests/main.cpp), it
# must have run a test, and none may have failed.  A run that skipped a
# test is skipped (status 77) or, on the target's own kernel, where
# nothing excuses a skip, fails.  A listing (--gtest_list_tests, for
# ctest's discovery) must end on its own closing line, which is dropped.
#
# usage: run_suite.sh [--on-target-kernel] COMMAND...
#   COMMAND  the suite, with its emulator or tests/kernel/run before it
set -uo pipefail
on_kernel=false
if [[ ${1:-} == --on-target-kernel ]]; then
	on_kernel=true
	shift
fi
fail() { echo "FAIL: $*"; exit 1; }

for word; do
	[[ $word == --gtest_list_tests ]] || continue
	list=$("$@")
	status=$?
	[[ $list != "suite: listed its tests" ]] || fail "the suite lists no test: $*"
	[[ $list == *$'\n'"suite: listed its tests" ]] ||
		{ printf '%s\n' "$list"; fail "the suite did not list its tests to the end (status $status): $*"; }
	printf '%s\n' "${list%$'\n'*}"
	exit "$status"
done

exec 3>&1
out=$("$@" 2>&1 | tee /dev/fd/3; exit "${PIPESTATUS[0]}")
status=$?
last=${out##*$'\n'}
if ! [[ $last =~ ^suite:\ ran\ to\ its\ end:\ ([0-9]+)\ run,\ ([0-9]+)\ passed,\ ([0-9]+)\ skipped,\ ([0-9]+)\ failed$ ]]; then
	started=$(sed -n 's/^\[ RUN      \] //p' <<<"$out" | tail -1)
	fail "the suite did not run to its end (status $status)${started:+; the last test it started was $started}"
fi
run=${BASH_REMATCH[1]} skipped=${BASH_REMATCH[3]} failed=${BASH_REMATCH[4]}
((run > 0)) || fail "the suite ran no test: $*"
((status == 0 && failed == 0)) || fail "$failed of $run tests failed (status $status)"
if ((skipped > 0)); then
	$on_kernel && fail "$skipped of $run tests skipped on the target's own kernel, where nothing excuses a skip"
	exit 77
fi
exit 0
