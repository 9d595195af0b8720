#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Reads the built program with readelf and fails if it lost any of its
# hardening: position independence (a static PIE, or a dynamic PIE that
# needs only libc), full RELRO, a non-executable stack, and, in an
# optimized build, _FORTIFY_SOURCE, as far as the compiler can give it.
#
# usage: hardening_test.sh PROGRAM STATIC(ON|OFF) FORTIFIED(ON|OFF) CXX
set -euo pipefail
program=$1 static=$2 fortified=$3 cxx=$4
if ! command -v readelf >/dev/null; then
	echo "SKIPPED: readelf not found, so the hardening is not checked"
	exit 0
fi
failed=0
fail() { echo "FAIL: $*" >&2; failed=1; }

header=$(readelf -hW "$program")
segments=$(readelf -lW "$program")
dynamic=$(readelf -dW "$program")
symbols=$(readelf -sW "$program")

grep -Eq 'Type: +DYN' <<<"$header" || fail "not position-independent: $(grep Type: <<<"$header")"
grep -Eq 'FLAGS_1.*\bPIE\b' <<<"$dynamic" || fail "no PIE flag in the dynamic section"
if [[ $static == ON ]]; then
	! grep -q INTERP <<<"$segments" || fail "static build asks for a program interpreter"
	! grep -q NEEDED <<<"$dynamic" || fail "static build needs shared libraries: $(grep NEEDED <<<"$dynamic")"
else
	needed=$(grep -o 'Shared library: \[[^]]*\]' <<<"$dynamic" || true)
	[[ $needed == 'Shared library: [libc.so.6]' ]] || fail "dynamic build needs more than libc: $needed"
fi
grep -q GNU_RELRO <<<"$segments" || fail "no RELRO segment"
grep -Eq '\(FLAGS\).*BIND_NOW|FLAGS_1.*\bNOW\b' <<<"$dynamic" || fail "no BIND_NOW: RELRO is only partial"
grep -Eq 'GNU_STACK +(0x[0-9a-f]+ +){5}RW +' <<<"$segments" ||
	fail "stack not marked non-executable: $(grep GNU_STACK <<<"$segments" || echo 'no GNU_STACK')"
# Whether this compiler fortifies printf at all: glibc's C++ headers do
# it only through a GCC extension, so clang calls plain printf.  A probe
# with the same call tells.
if [[ $fortified == ON ]]; then
	probe=$(mktemp -d)
	trap 'rm -rf "$probe"' EXIT
	printf '#include <cstdio>\nint main(int argc, char **) { return std::printf("%%d\\n", argc) < 0; }\n' >"$probe/probe.cpp"
	if "$cxx" -O2 -U_FORTIFY_SOURCE -D_FORTIFY_SOURCE=2 "$probe/probe.cpp" -o "$probe/probe" &&
		readelf -sW "$probe/probe" | grep -Eq ' __printf_chk(@|$)'; then
		grep -Eq ' __printf_chk(@|$)' <<<"$symbols" || fail "printf is not the fortified __printf_chk"
	else
		echo "NOT CHECKED: $cxx does not fortify printf with this C library, so the fortified printf is not checked"
	fi
fi
exit "$failed"
