#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The README's run commands: this machine's, and each target's under
# qemu-user, from its table of targets.
set -euo pipefail
# shellcheck source=../lib.sh
source .ci/lib.sh

step "the README's run commands"
readme "$readme_run"
targets_into debians debian
for debian in "${debians[@]}"; do
	target_row "$debian"
	if [[ -n ${t[qemu]} ]]; then
		readme "qemu-${t[qemu]} -L /usr/${t[gnu]} build-${t[preset]}/timestamp"
	elif [[ ${t[preset]} != default ]]; then
		# The host runs it as it is, as the README's table says.
		line=$("build-${t[preset]}/timestamp") && [[ $line =~ $time_line ]] ||
			die "build-${t[preset]}/timestamp printed: $line"
		echo "ci: build-${t[preset]}/timestamp: $line"
	fi
done
