#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The documents' run commands: the README's, of this machine's build,
# and docs/targets.md's, of each target under qemu-user.
set -euo pipefail
# shellcheck source=../lib.sh
source .ci/lib.sh

step "the README's and docs/targets.md's run commands"
readme "$readme_run"
targets_into debians debian
for debian in "${debians[@]}"; do
	target_row "$debian"
	built_here || continue
	if [[ -n ${t[qemu]} ]]; then
		doc docs/targets.md "qemu-${t[qemu]} -L /usr/${t[gnu]} build-${t[preset]}/timestamp"
	elif [[ ${t[preset]} != default ]]; then
		# The host runs it as it is, as docs/targets.md's table says.
		line=$("build-${t[preset]}/timestamp") && [[ $line =~ $time_line ]] ||
			die "build-${t[preset]}/timestamp printed: $line"
		echo "ci: build-${t[preset]}/timestamp: $line"
	fi
done
