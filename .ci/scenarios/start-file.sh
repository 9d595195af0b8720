#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Where a target's glibc has no static-PIE start file, CI's glibc build
# of it says so.
set -euo pipefail
# shellcheck source=../lib.sh
source .ci/lib.sh

step "configure says where a target's glibc has no static-PIE start file"
while read -r name links; do
	[[ $name == ci-*-glibc && $links == "glibc dynamic" ]] || continue
	said "build-ci/$name.log" 'the C library has no static-PIE start file (rcrt1.o)' ||
		die "the configure of $name did not name the missing start file"
	echo "ci: $name: configure named the missing start file"
done < <(tr -d '|' <build-ci/builds)
