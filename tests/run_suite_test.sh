#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# What tests/run_suite.sh makes of a run: the real suite with a filter
# that matches nothing, and stand-ins that end as a broken suite would
# (its last line, its status, as tests/main.cpp and GoogleTest write
# them), each with the status and the words run_suite.sh must give.
#
# usage: run_suite_test.sh SUITE [EMULATOR...]
set -uo pipefail
here=$(dirname "$0")
suite=("${@:2}" "$1")
end() { printf 'echo "%s"; exit %d' "suite: ran to its end: $1" "$2"; }
failed=0
# expect STATUS WORDS [--on-target-kernel] COMMAND...
expect() {
	local want=$1 words=$2 out status=0
	shift 2
	out=$("$here/run_suite.sh" "$@" 2>&1) || status=$?
	if [[ $status != "$want" || $out != *"$words"* ]]; then
		echo "FAIL: run_suite.sh $* gave status $status, not $want, and said:"
		printf '%s\n' "$out"
		failed=1
	fi
}
expect 1 'FAIL: the suite ran no test' "${suite[@]}" --gtest_filter=NoSuchTest
expect 1 'FAIL: the suite did not run to its end (status 0); the last test it started was A.B' \
	sh -c 'echo "[ RUN      ] A.B"; exit 0'
expect 1 'FAIL: the suite did not run to its end (status 0)' sh -c 'exit 0'
expect 1 'FAIL: the suite did not run to its end (status 0)' \
	sh -c "$(end '1 run, 1 passed, 0 skipped, 0 failed' 0 | sed 's/"; exit/ and more"; exit/')"
expect 1 'FAIL: 1 of 2 tests failed (status 1)' sh -c "$(end '2 run, 1 passed, 0 skipped, 1 failed' 1)"
expect 1 'FAIL: 0 of 1 tests failed (status 139)' sh -c "$(end '1 run, 1 passed, 0 skipped, 0 failed' 139)"
expect 77 '' sh -c "$(end '2 run, 1 passed, 1 skipped, 0 failed' 0)"
expect 1 "FAIL: 1 of 2 tests skipped on the target's own kernel" \
	--on-target-kernel sh -c "$(end '2 run, 1 passed, 1 skipped, 0 failed' 0)"
expect 0 '' --on-target-kernel sh -c "$(end '2 run, 2 passed, 0 skipped, 0 failed' 0)"
expect 1 'FAIL: the suite did not list its tests to the end (status 0)' sh -c 'echo "A."; echo "  B"' --gtest_list_tests
expect 1 'FAIL: the suite lists no test' sh -c 'echo "suite: listed its tests"' --gtest_list_tests
exit "$failed"
