#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# What each build of CI's table skipped, and why: a skip nothing excuses
# fails the run.  Needs .ci/run's builds: their table, folders and logs.
set -euo pipefail
# shellcheck source=../lib.sh
source .ci/lib.sh
needs build-ci/builds

step "what each build skipped, and why"
while IFS='|' read -r name _; do
	name=$(trim "$name")
	audit_skips "$name" "$(build_dir "$name")" "build-ci/$name.log"
done <build-ci/builds
[[ -s build-ci/skips ]] || echo "ci: no build skipped a test"
