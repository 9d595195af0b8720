#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Reads the sanitized build's programs with readelf and fails where one
# lost its sanitizers: AddressSanitizer's instrumentation (__asan_init),
# and UndefinedBehaviorSanitizer's run-time library, linked in (clang)
# or needed (GCC).  Without them the suite would pass undefined
# behaviour only they report.
#
# usage: sanitizers_test.sh READELF PROGRAM...
set -euo pipefail
readelf=$1
shift
if ! command -v "$readelf" >/dev/null; then
	echo "SKIPPED: $readelf not found, so the sanitizers are not checked"
	exit 77
fi
failed=0
for program; do
	symbols=$("$readelf" -sW "$program")
	dynamic=$("$readelf" -dW "$program")
	grep -Eq ' __asan_init(@|$)' <<<"$symbols" || { echo "FAIL: $program has no AddressSanitizer"; failed=1; }
	grep -Eq ' __ubsan_handle_' <<<"$symbols" || grep -q 'Shared library: \[libubsan\.' <<<"$dynamic" ||
		{ echo "FAIL: $program has no UndefinedBehaviorSanitizer"; failed=1; }
done
exit "$failed"
