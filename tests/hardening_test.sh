#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Reads the built program with readelf and objdump and fails if it lost
# any of its hardening: position independence (a static PIE, or a dynamic
# PIE that needs only libc), full RELRO, a non-executable stack, a stack
# canary checked in main, the control-flow protection the build adds
# (branch targets on x86, pointer authentication or branch targets on
# 64-bit Arm) in main, and, in an optimized build against glibc,
# _FORTIFY_SOURCE, as far as the compiler can give it.
#
# What the target's ABI makes of these is its row's of cmake/targets.txt:
# the symbol objdump names main by (MAIN: main, or .main under ELFv1),
# whether its GCC has a stack protector at all (CANARY: yes or no), and
# glibc's shared object (GLIBC_SO: libc.so.6).
#
# usage: hardening_test.sh PROGRAM STATIC(ON|OFF) FORTIFIED(ON|OFF) CXX LIBC READELF OBJDUMP MAIN CANARY GLIBC_SO [CONTROL_FLOW...]
set -euo pipefail
program=$1 static=$2 fortified=$3 cxx=$4 libc=$5 readelf=$6 objdump=$7 main_symbol=$8 canary=$9 glibc_so=${10}
shift 10
for tool in "$readelf" "$objdump"; do
	if ! command -v "$tool" >/dev/null; then
		echo "SKIPPED: $tool not found, so the hardening is not checked"
		exit 77
	fi
done
# In the C locale, whose words the checks read: binutils translates
# its own (Shared library, Type, ...) in a build root's locale.
readelf() { LC_ALL=C command "$readelf" "$@"; }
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
	# The C library alone: glibc's shared object or libc.musl-ARCH.so.1
	# (musl), and, where the program calls into it (some targets' glibc),
	# the C library's own loader, its interpreter.
	interp=$(sed -n 's|.*Requesting program interpreter: \(.*/\)\{0,1\}\([^/]*\)]$|\2|p' <<<"$segments")
	needed=$(grep -o 'Shared library: \[[^]]*\]' <<<"$dynamic" | grep -vxF "Shared library: [$interp]" || true)
	[[ $needed == "Shared library: [$glibc_so]" || $needed =~ ^'Shared library: [libc.musl-'[^]]+'.so.1]'$ ]] ||
		fail "dynamic build needs more than libc ($glibc_so): $needed"
fi
grep -q GNU_RELRO <<<"$segments" || fail "no RELRO segment"
grep -Eq '\(FLAGS\).*BIND_NOW|FLAGS_1.*\bNOW\b' <<<"$dynamic" || fail "no BIND_NOW: RELRO is only partial"
grep -Eq 'GNU_STACK +(0x[0-9a-f]+ +){5}RW +' <<<"$segments" ||
	fail "stack not marked non-executable: $(grep GNU_STACK <<<"$segments" || echo 'no GNU_STACK')"
# The canary is checked in main itself: -fstack-protector-strong guards
# its buffer, and the check ends in a call to __stack_chk_fail (or, in an
# 32-bit x86 PIE, __stack_chk_fail_local).  That the symbol is in the binary
# proves nothing: musl links it into every static program.
# Both GNU's objdump and LLVM's print main as a block after "<main>:".
main=$(LC_ALL=C "$objdump" -d --no-show-raw-insn "$program" | awk -v name="<$main_symbol>:" '$NF == name { on = 1 } /^$/ { on = 0 } on')
grep -qF "<$main_symbol>:" <<<"$main" || fail "no $main_symbol in the program's symbols"
if [[ $canary == no ]]; then
	# A fact of the target, which the check below would report as lost.
	echo "the target's GCC has no stack protector, so main checks no canary"
	! grep -q '__stack_chk_fail' <<<"$main" || fail "main checks a canary, which the table says this target's GCC cannot add"
elif ! grep -q '__stack_chk_fail' <<<"$main"; then
	# MIPS calls a shared library's function through its GOT entry, so
	# main names only the entry's place (lw t9,-32672(gp)); readelf -A
	# says whose entry that is.
	slot=$(readelf -AW "$program" 2>/dev/null | awk '$NF == "__stack_chk_fail" && $2 ~ /\(gp\)$/ { print $2 }')
	[[ -n $slot ]] && grep -qF "t9,$slot" <<<"$main" || fail "main checks no stack canary"
fi
# Control-flow protection: main is a branch target (endbr64, endbr32), or
# signs its return address or marks its entry (paciasp, bti).
first=$(sed -n '2p' <<<"$main")
for flag in "$@"; do
	case $flag in
	-fcf-protection) [[ $first =~ endbr(64|32) ]] || fail "main does not begin as a branch target: $first" ;;
	-mbranch-protection=*) # LLVM's objdump may print the hint each is: paciasp #25, pacibsp #27, bti #34, #36, #38.
		grep -Eq '\b(paciasp|pacibsp|bti)\b|\bhint[[:space:]]+#(25|27|34|36|38)\b' <<<"$main" ||
			fail "main has no pointer authentication or branch target" ;;
	*) fail "no check for the control-flow protection $flag" ;;
	esac
done
if [[ $libc == musl ]]; then
	# Nothing to check, rather than a check skipped.
	echo "musl has no _FORTIFY_SOURCE, so this build is not fortified"
	exit "$failed"
fi
# Whether this compiler fortifies printf at all: glibc's C++ headers do
# it only through a GCC extension, so clang calls plain printf.  A probe
# with the same call tells.
if [[ $fortified == ON ]]; then
	probe=$(mktemp -d)
	trap 'rm -rf "$probe"' EXIT
	printf '#include <cstdio>\nint main(int argc, char **) { return std::printf("%%d\\n", argc) < 0; }\n' >"$probe/probe.cpp"
	"$cxx" -O2 -U_FORTIFY_SOURCE -D_FORTIFY_SOURCE=2 "$probe/probe.cpp" -o "$probe/probe" ||
		fail "$cxx does not compile the fortify probe"
	# Read whole, then searched: a reader that stops early would let
	# readelf fail on a closed pipe, by timing.
	probed=$(readelf -sW "$probe/probe")
	if grep -Eq ' __printf_chk(@|$)' <<<"$probed"; then
		grep -Eq ' __printf_chk(@|$)' <<<"$symbols" || fail "printf is not the fortified __printf_chk"
	else
		# clang: glibc's C++ headers fortify printf only through a GCC
		# extension, so there is nothing to check.
		echo "$cxx does not fortify printf with this C library, so there is no fortified printf to check"
	fi
fi
exit "$failed"
