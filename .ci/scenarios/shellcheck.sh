#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Runs shellcheck on every shell file the project tracks, at warning level:
# no finding, each exception a directive in the file, with its reason.
set -euo pipefail
# shellcheck source=../lib.sh
source .ci/lib.sh

step "shellcheck on every shell file"
files=()
while IFS= read -r -d '' file; do
	first=
	IFS= read -r first <"$file" || true
	if [[ $file == *.sh || $first =~ ^#!.*[/\ ](ba)?sh($|\ ) ]]; then
		files+=("$file")
	fi
done < <(git ls-files -z)
((${#files[@]} > 0)) || die "git lists no shell file"
shellcheck -x -S warning "${files[@]}" || die "shellcheck found the above"
echo "ci: shellcheck: ${#files[@]} files, no finding"
