#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The suite, testing an installed program (TIMESTAMP_INSTALLED_PROGRAM),
# fails each wrong one by the case that guards against its fault: the
# program's source with one fault planted.  The control, the source as it
# is, passes those cases.
set -euo pipefail
# shellcheck source=../lib.sh
source .ci/lib.sh

# FAULT | the case that must fail | the sed expression that plants it
wrong_programs=(
	"none    | | "
	"PAD     | FakeClock/TimeLines.AreSecondsPeriodNanoseconds/FewNanosecondsAreNotPadded | s/\"%lld\\.%lld\\\\n\"/\"%lld.%09lld\\\\n\"/"
	"VERSION | FakeClock/Ignores.ArgumentsAndEnvironment/Version | s/^int main()$/int main(int argc, char **)/; /^{$/a\\	if (argc > 1) return puts(\"timestamp 1.7.0\") == EOF;"
	"TWICE   | Stdout/Outputs.TakeTheLineInOneWrite/Pipe | s/_IOFBF, sizeof buf)/_IOFBF, 8)/"
	"EXIT0   | Stdout/Faults.AreReported/DiskFull | /^\tif (failed) {$/,/^\t}$/s/return 1;/return 0;/"
	"REFUSED | RealClock.RefusedClockIsReportedAsAFailedQuery | /timespec_get failed!/{s/fputs(\"timespec_get failed!\", stderr)/puts(\"0.0\")/;n;s/return 1;/return 0;/}"
)

step "the suite fails each wrong installed program by its own case"
work=build-ci/wrong-programs
rm -rf "$work"
mkdir -p "$work"
program=$PWD/$work/timestamp
# plant FAULT SED: the program, with the fault SED plants in its source.
plant() {
	sed "$2" src/timestamp.cpp >"$work/$1.cpp"
	[[ $1 == none ]] || ! cmp -s src/timestamp.cpp "$work/$1.cpp" ||
		die "the fault $1 could not be planted: src/timestamp.cpp no longer has what '$2' changes"
	c++ -O2 -o "$program" "$work/$1.cpp" || die "the program with $1 did not build"
}
plant none ""
# One test build for them all, each put in the same place in turn.
cmake -S . -B "$work/build" -DTIMESTAMP_LIBC=system -DTIMESTAMP_STATIC=OFF \
	-DTIMESTAMP_INSTALLED_PROGRAM="$program" >"$work/configure.log" 2>&1 &&
	cmake --build "$work/build" >"$work/build.log" 2>&1 ||
	{ cat "$work/configure.log" "$work/build.log"; die "the test build for the wrong programs failed"; }
mapfile -t cases < <(printf '%s\n' "${wrong_programs[@]}" | awk -F' *[|] *' '$2 != "" { print $2 }')
# Every case named is a test of the suite.
listed=$(ctest --test-dir "$work/build" -N | sed -n 's/^ *Test *#[0-9]*: //p')
for case in "${cases[@]}"; do
	(($(grep -cxF -- "$case" <<<"$listed") == 1)) || die "the suite has no test $case"
done
filter=$(printf '^%s$|' "${cases[@]}")
filter=${filter%|}
for row in "${wrong_programs[@]}"; do
	IFS='|' read -r fault case sed <<<"$row"
	fault=$(trim "$fault") case=$(trim "$case")
	plant "$fault" "$(trim "$sed")"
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
