#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The documents' run commands, and the tests under a locale not installed
# and under one that translates the tools.  Needs .ci/run's builds.
set -euo pipefail
# shellcheck source=../lib.sh
source .ci/lib.sh

step "the README's and docs/targets.md's run commands"
doc README.md "$readme_run"
targets_into debians debian
for debian in "${debians[@]}"; do
	target_row "$debian"
	built_here || continue
	if [[ -n ${t[qemu]} ]]; then
		# docs/targets.md's command, with the row's names in it.
		in_doc docs/targets.md "$qemu_run" || die "docs/targets.md no longer has: $qemu_run"
		command=$(qemu_run_for)
		echo "ci: docs/targets.md: $command"
		bash -euo pipefail -c "$command" || die "docs/targets.md's command failed: $command"
	elif [[ ${t[preset]} != default ]]; then
		# The host runs it as it is, as the table's qemu column says.
		line=$("build-${t[preset]}/timestamp") && [[ $line =~ $time_line ]] ||
			die "build-${t[preset]}/timestamp printed: $line"
		echo "ci: build-${t[preset]}/timestamp: $line"
	fi
done

step "bench/README.md's benchmark command"
doc bench/README.md 'cmake -B build && cmake --build build && bench/startup'

# A build root may pass on its builder's locale, installed there or not:
# one of glibc's form that no system has, which setlocale must refuse.
step "the README's build's tests under a locale that is not installed"
missing_locale=xx_XX.UTF-8
refused=$(LC_ALL=$missing_locale locale 2>&1 >/dev/null) || true
[[ $refused == *"Cannot set LC_ALL"* ]] ||
	die "setlocale takes LC_ALL=$missing_locale here, so it tests nothing (locale said: $refused)"
echo "ci: $missing_locale is not installed here: ${refused##*$'\n'}"
LC_ALL=$missing_locale ctest --test-dir build --output-on-failure --no-tests=error ||
	die "the README's build's tests failed with LC_ALL=$missing_locale"

# Installed, a build root's locale translates the tools' words, which the
# dynamic build's hardening test reads: its tests again under French.
step "the dynamic build's tests under an installed locale that translates the tools"
needs build-dynamic/CMakeCache.txt
translated=build-ci/translated
rm -rf "$translated"
mkdir -p "$translated/locales"
localedef -i fr_FR -f UTF-8 "$translated/locales/fr_FR.UTF-8" || die "localedef could not make fr_FR.UTF-8"
french=(env LOCPATH="$PWD/$translated/locales" LC_ALL=fr_FR.UTF-8)
[[ $("${french[@]}" readelf -dW build-dynamic/timestamp) == *"Bibliothèque partagée"* ]] ||
	die "readelf does not speak French here (no binutils translations?), so the case tests nothing"
"${french[@]}" ctest --test-dir build-dynamic --output-on-failure --no-tests=error ||
	die "the dynamic build's tests failed with LC_ALL=fr_FR.UTF-8"
