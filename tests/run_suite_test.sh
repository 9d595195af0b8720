#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# What tests/machinery/run_suite.sh makes of a run: the real suite with a filter
# that matches nothing, and stand-ins that end as a broken suite would
# (its last line, its status, as tests/main.cpp and GoogleTest write
# them), each with the status and the words run_suite.sh must give; and
# what tests/machinery/says_why.sh makes of a script's skip.
#
# usage: run_suite_test.sh SUITE [EMULATOR...]
set -uo pipefail
here=$(dirname "$0")/machinery
suite=("${@:2}" "$1")
end() { printf 'echo "%s"; exit %d' "suite: ran to its end: $1" "$2"; }
failed=0
runner=run_suite.sh
# expect STATUS WORDS [--on-target-kernel] COMMAND...
expect() {
	local want=$1 words=$2 out status=0
	shift 2
	out=$("$here/$runner" "$@" 2>&1) || status=$?
	if [[ $status != "$want" || $out != *"$words"* ]]; then
		echo "FAIL: $runner $* gave status $status, not $want, and said:"
		printf '%s\n' "$out"
		failed=1
	fi
}
expect 1 'FAIL: the suite ran no test' "${suite[@]}" --gtest_filter=NoSuchTest
expect 1 'FAIL: the suite did not run to its end (status 0); the last test it started was A.B' \
	sh -c 'echo "[ RUN      ] A.B"; exit 0'
expect 1 'FAIL: the suite did not run to its end (status 0)' sh -c 'exit 0'
expect 1 'FAIL: the suite did not run to its end (status 0)' \
	sh -c "$(end '1 run of 1 selected, 1 in all, 0 disabled; 1 passed, 0 skipped, 0 failed' 0 |
		sed 's/"; exit/ and more"; exit/')"
expect 1 'FAIL: 1 of 2 tests failed (status 1)' \
	sh -c "$(end '2 run of 2 selected, 2 in all, 0 disabled; 1 passed, 0 skipped, 1 failed' 1)"
expect 1 'FAIL: 0 of 1 tests failed (status 139)' \
	sh -c "$(end '1 run of 1 selected, 1 in all, 0 disabled; 1 passed, 0 skipped, 0 failed' 139)"
# A skip in a global environment: GoogleTest selects the tests, and none
# runs.
expect 1 'FAIL: the run went wrong outside any test: skipped: not today' \
	sh -c "echo 'suite: outside any test: skipped: not today'; $(end '0 run of 1 selected, 1 in all, 0 disabled; 0 passed, 0 skipped, 0 failed' 0)"
expect 1 'FAIL: only 1 of the 2 tests selected ran' \
	sh -c "$(end '1 run of 2 selected, 2 in all, 0 disabled; 1 passed, 0 skipped, 0 failed' 0)"
expect 1 'FAIL: the suite has 1 disabled tests, which no run runs' \
	sh -c "$(end '1 run of 1 selected, 2 in all, 1 disabled; 1 passed, 0 skipped, 0 failed' 0)"
# A filter from somewhere else: the whole suite was to run, or one test.
expect 1 'FAIL: the run selected 1 tests, not the 2 it was to run' \
	sh -c "$(end '1 run of 1 selected, 2 in all, 0 disabled; 1 passed, 0 skipped, 0 failed' 0)"
expect 1 'FAIL: the run selected 2 tests, not the 1 it was to run' --expect 1 \
	sh -c "$(end '2 run of 2 selected, 2 in all, 0 disabled; 2 passed, 0 skipped, 0 failed' 0)"
expect 0 '' --expect 1 \
	sh -c "$(end '1 run of 1 selected, 2 in all, 0 disabled; 1 passed, 0 skipped, 0 failed' 0)"
GTEST_REPEAT=0 expect 1 'FAIL: GTEST_REPEAT is set in the environment' "${suite[@]}"
GTEST_FILTER='*' expect 1 'FAIL: GTEST_FILTER is set in the environment' "${suite[@]}" --gtest_list_tests
TESTBRIDGE_TEST_ONLY='RealClock.*' expect 1 'FAIL: TESTBRIDGE_TEST_ONLY is set in the environment' \
	"${suite[@]}" --gtest_list_tests
expect 77 '' sh -c "echo 'SKIPPED: A.B: why'; $(end '2 run of 2 selected, 2 in all, 0 disabled; 1 passed, 1 skipped, 0 failed' 0)"
expect 1 'FAIL: 1 tests skipped, and only 0 said why' \
	sh -c "$(end '2 run of 2 selected, 2 in all, 0 disabled; 1 passed, 1 skipped, 0 failed' 0)"
expect 1 "FAIL: 1 of 2 tests skipped on the target's own kernel" --on-target-kernel \
	sh -c "echo 'SKIPPED: A.B: why'; $(end '2 run of 2 selected, 2 in all, 0 disabled; 1 passed, 1 skipped, 0 failed' 0)"
expect 0 '' --on-target-kernel \
	sh -c "$(end '2 run of 2 selected, 2 in all, 0 disabled; 2 passed, 0 skipped, 0 failed' 0)"
expect 1 'FAIL: the suite did not list its tests to the end (status 0)' sh -c 'echo "A."; echo "  B"' --gtest_list_tests
expect 1 'FAIL: the suite lists no test' sh -c 'echo "suite: listed its tests"' --gtest_list_tests
# What the suite starts gets only its standard descriptors: a child left
# behind holding another would keep the run from ending.  (A preloaded
# libfaketime, as reprotest runs a build under, opens one of its own,
# after those it was given: that one is no leak.)
expect 0 '' sh -c "[ ! -e /proc/self/fd/3 ] || case \$(readlink /proc/\$\$/fd/3) in /dev/shm/faketime_shm_*) ;; *) exit 9 ;; esac
	$(end '1 run of 1 selected, 1 in all, 0 disabled; 1 passed, 0 skipped, 0 failed' 0)"
runner=says_why.sh
expect 1 'FAIL: sh skipped without a line saying why' sh -c 'echo "NOT CHECKED: x"; exit 77'
expect 77 'SKIPPED: x not found, so y' sh -c 'echo "SKIPPED: x not found, so y"; exit 77'
expect 3 '' sh -c 'exit 3'
exit "$failed"
