#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# What each build of CI's table skipped, and why.  Needs .ci/run's builds.
set -euo pipefail
# shellcheck source=../lib.sh
source .ci/lib.sh
needs build-ci/builds

step "what each build skipped, and why"
while IFS='|' read -r name _; do
	name=$(trim "$name")
	audit_skips "$name" "$(build_dir "$name")"
done <build-ci/builds
[[ -s build-ci/skips ]] || echo "ci: no build skipped a test"

step "every test that a build skipped passed on another"
# A test that skips on every build that runs it checks nothing anywhere.
declare -A passed=() skipped_on=()
while IFS='|' read -r name _; do
	name=$(trim "$name")
	log=build-ci/$name.log
	while read -r test; do
		[[ -z $test ]] || passed[$test]=1
	done <<<"$(sed -nE 's/^ *[0-9]+\/[0-9]+ Test +#[0-9]+: ([^ ]+) \.+ +Passed .*/\1/p' "$log")"
	while read -r test; do
		[[ -z $test ]] || skipped_on[$test]+=" $name"
	done <<<"$(sed -n 's/^[[:space:]]*[0-9]* - \(.*\) (Skipped)$/\1/p' "$log")"
done <build-ci/builds
((${#passed[@]} > 0)) || die "no build's log shows a test that passed"
nowhere=()
for test in "${!skipped_on[@]}"; do
	[[ -v passed[$test] ]] || nowhere+=("$test, skipped on${skipped_on[$test]}")
done
((${#nowhere[@]} == 0)) || die "tests that ran on no build:$(printf '\n  %s' "${nowhere[@]}")"
echo "ci: each of the ${#skipped_on[@]} tests some build skipped passed on another"
