#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# bench/README.md's benchmark command.
set -euo pipefail
# shellcheck source=../lib.sh
source .ci/lib.sh

step "bench/README.md's benchmark command"
doc bench/README.md 'cmake -B build && cmake --build build && bench/startup'
