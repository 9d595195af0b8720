#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The suite, testing an installed program (TIMESTAMP_INSTALLED_PROGRAM),
# fails each wrong one by the case that guards against its fault.  The
# wrong programs are .ci/wrong/timestamp.c, each with one fault planted;
# without one, the control, it passes those cases.  Needs nothing else.
set -euo pipefail
# shellcheck source=../lib.sh
source .ci/lib.sh

# FAULT (the macro, or "none") | the case that must fail
wrong_programs=(
	"none    | "
	"PAD     | FakeClock/TimeLines.AreSecondsPeriodNanoseconds/FewNanosecondsAreNotPadded"
	"VERSION | FakeClock/Ignores.ArgumentsAndEnvironment/Version"
	"TWICE   | Stdout/Outputs.TakeTheLineInOneWrite/Pipe"
	"EXIT0   | Stdout/Faults.AreReported/DiskFull"
	"REFUSED | RealClock.RefusedClockIsReportedAsAFailedQuery"
)

step "the suite fails each wrong installed program by its own case"
work=build-ci/wrong-programs
rm -rf "$work"
mkdir -p "$work"
program=$PWD/$work/timestamp
cc -O2 -o "$program" .ci/wrong/timestamp.c || die "the control did not build"
# One test build for them all, of the programs' link: each is put in
# the same place in turn.
cmake -S . -B "$work/build" -DTIMESTAMP_LIBC=system -DTIMESTAMP_STATIC=OFF \
	-DTIMESTAMP_INSTALLED_PROGRAM="$program" >"$work/configure.log" 2>&1 &&
	cmake --build "$work/build" >"$work/build.log" 2>&1 ||
	{ cat "$work/configure.log" "$work/build.log"; die "the test build for the wrong programs failed"; }
cases=()
for row in "${wrong_programs[@]}"; do
	IFS='|' read -r fault case <<<"$row"
	case=$(trim "$case")
	[[ -z $case ]] || cases+=("$case")
done
# Every case named is a test of the suite.
listed=$(ctest --test-dir "$work/build" -N | sed -n 's/^ *Test *#[0-9]*: //p')
for case in "${cases[@]}"; do
	(($(grep -cxF -- "$case" <<<"$listed") == 1)) || die "the suite has no test $case"
done
filter=$(printf '^%s$|' "${cases[@]}")
filter=${filter%|}
for row in "${wrong_programs[@]}"; do
	IFS='|' read -r fault case <<<"$row"
	fault=$(trim "$fault") case=$(trim "$case")
	defines=()
	[[ $fault == none ]] || defines=("-DWRONG_$fault")
	cc -O2 "${defines[@]}" -o "$program" .ci/wrong/timestamp.c || die "the program with $fault did not build"
	status=0
	ctest --test-dir "$work/build" -R "$filter" --output-on-failure --no-tests=error >"$work/$fault.log" 2>&1 || status=$?
	failed=$(sed -n 's/^[[:space:]]*[0-9]* - \(.*\) (Failed).*$/\1/p' "$work/$fault.log")
	if [[ $fault == none ]]; then
		((status == 0)) || { cat "$work/$fault.log"; die "the control failed: $failed"; }
		echo "ci: the control passed the ${#cases[@]} cases"
		continue
	fi
	(($(grep -cxF -- "$case" <<<"$failed") == 1)) ||
		{ cat "$work/$fault.log"; die "the program with $fault passed $case"; }
	echo "ci: $fault: failed $(tr '\n' ' ' <<<"$failed")"
done
