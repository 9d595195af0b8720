#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Runs a test script, and fails it where it skips (status 77) without a
# line that says why (SKIPPED: ...): a skip nobody can read the reason
# of would pass for a check that ran.
#
# usage: says_why.sh SCRIPT [ARG...]
set -uo pipefail
exec 3>&1
out=$("$@" 2>&1 3>&- | tee /dev/fd/3; exit "${PIPESTATUS[0]}")
status=$?
exec 3>&-
if ((status == 77)) && [[ $'\n'$out != *$'\n'"SKIPPED: "* ]]; then
	echo "FAIL: $(basename "$1") skipped without a line saying why (SKIPPED: ...)"
	exit 1
fi
# A script that set -e or a signal ended says nothing of its own.
if ((status != 0 && status != 77)) && [[ $'\n'$out != *$'\n'"FAIL: "* ]]; then
	echo "FAIL: $(basename "$1") ended with status $status without a line saying why (FAIL: ...)"
fi
exit "$status"
