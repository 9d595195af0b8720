#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Runs the behaviour suite, or a part of it, and passes only a run in
# which every test it was to run really ran and passed: the suite's last
# line must say it got to its end (tests/main.cpp); the tests whose end
# it saw must be all it selected, and those all it was asked for (one, by
# name, or the whole suite); nothing may fail, inside a test or outside;
# and no test may be disabled, since no run would run it.  A run that
# skipped a test, each saying why, is skipped (status 77) or, on the
# target's own kernel, where nothing excuses a skip, fails.  A listing
# (--gtest_list_tests, for ctest's discovery) must end on its own closing
# line, which is dropped.  GoogleTest's variables (GTEST_FILTER,
# GTEST_REPEAT, ..., and TESTBRIDGE_TEST_ONLY, its other filter) would
# change what runs, so none may be set.
#
# usage: run_suite.sh [--on-target-kernel] [--expect N] COMMAND...
#   --expect N  the run selects N tests (default: the whole suite)
#   COMMAND     the suite, with its emulator or tests/kernel/run before it
set -uo pipefail
on_kernel=false expect=
while (($#)); do
	case $1 in
	--on-target-kernel) on_kernel=true; shift ;;
	--expect) expect=$2; shift 2 ;;
	*) break ;;
	esac
done
fail() { echo "FAIL: $*"; exit 1; }

for variable in ${!GTEST_@} ${!TESTBRIDGE_@}; do
	fail "$variable is set in the environment, and would change what the suite runs: unset it (ctest -R picks tests)"
done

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

# What the suite writes is shown as it comes (on descriptor 3, which the
# suite and what it starts do not get) and kept to be read.
exec 3>&1
out=$("$@" 2>&1 3>&- | tee /dev/fd/3; exit "${PIPESTATUS[0]}")
status=$?
exec 3>&-
last=${out##*$'\n'}
pattern='^suite: ran to its end: ([0-9]+) run of ([0-9]+) selected, ([0-9]+) in all, ([0-9]+) disabled; ([0-9]+) passed, ([0-9]+) skipped, ([0-9]+) failed$'
if ! [[ $last =~ $pattern ]]; then
	started=$(sed -n 's/^\[ RUN      \] //p' <<<"$out" | tail -1)
	fail "the suite did not run to its end (status $status)${started:+; the last test it started was $started}"
fi
run=${BASH_REMATCH[1]} selected=${BASH_REMATCH[2]} all=${BASH_REMATCH[3]} disabled=${BASH_REMATCH[4]}
passed=${BASH_REMATCH[5]} skipped=${BASH_REMATCH[6]} failed=${BASH_REMATCH[7]}
outside=$(grep '^suite: outside any test: ' <<<"$out")
[[ -z $outside ]] || fail "the run went wrong outside any test: ${outside#suite: outside any test: }"
((disabled == 0)) || fail "the suite has $disabled disabled tests, which no run runs"
((run > 0)) || fail "the suite ran no test: $*"
((run == selected)) || fail "only $run of the $selected tests selected ran"
wanted=${expect:-$((all - disabled))}
((selected == wanted)) || fail "the run selected $selected tests, not the $wanted it was to run"
((status == 0 && failed == 0)) || fail "$failed of $run tests failed (status $status)"
((passed + skipped == run)) || fail "of $run tests run, $passed passed and $skipped skipped"
if ((skipped > 0)); then
	$on_kernel && fail "$skipped of $run tests skipped on the target's own kernel, where nothing excuses a skip"
	reasons=$(grep -c '^SKIPPED: ' <<<"$out")
	((reasons >= skipped)) || fail "$skipped tests skipped, and only $reasons said why"
	exit 77
fi
exit 0
