#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Where a target's glibc has no static-PIE start file, CI's glibc build
# of it says so.  Needs .ci/run's builds: their table and their logs.
set -euo pipefail
# shellcheck source=../lib.sh
source .ci/lib.sh
needs build-ci/builds

step "configure says where a target's glibc has no static-PIE start file"
while IFS='|' read -r name links _; do
	name=$(trim "$name") links=$(trim "$links")
	[[ $name == ci-*-glibc && $links == "glibc dynamic" ]] || continue
	needs "build-ci/$name.log"
	said "build-ci/$name.log" 'the C library has no static-PIE start file (rcrt1.o)' ||
		die "the configure of $name did not name the missing start file"
	echo "ci: $name: configure named the missing start file"
done <build-ci/builds
