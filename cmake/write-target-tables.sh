#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Writes the tables of targets of docs/targets.md from the table of
# targets: each table of DOC that begins with a generated table's first
# line is replaced by it, and the whole written to OUTPUT.  Run by
# cmake/write-target-presets.cmake, which writes the presets.
#
# usage: write-target-tables.sh DOC OUTPUT
set -euo pipefail
# shellcheck source=targets.sh
source "$(dirname "$0")/targets.sh"
doc=${1:?usage: write-target-tables.sh DOC OUTPUT} output=${2:?usage: write-target-tables.sh DOC OUTPUT}
debians=() # each table fills it with the targets, in order

# releases LIST: "Debian 12, 13" from 12,13; "none" from nothing.
releases() { if [[ -n $1 ]]; then echo "Debian ${1//,/, }"; else echo none; fi; }
span() { echo "\`$1\`"; }

# The first table: building and running each target.
readme_table() {
	echo '| target | build | its program under qemu-user | on its own kernel |'
	echo '| --- | --- | --- | --- |'
	local debian run kernel
	targets_into debians debian
	for debian in "${debians[@]}"; do
		target_row "$debian"
		if [[ -n ${t[qemu]} ]]; then
			run=$(span "qemu-${t[qemu]} -L /usr/${t[gnu]} build-${t[preset]}/timestamp")
		else
			run="runs as it is"
		fi
		kernel=none
		[[ -z ${t[kernel_preset]} ]] || kernel="$(span "cmake --workflow --preset ${t[kernel_preset]}") ($(releases "${t[kernel_in]}"))"
		echo "| $debian: ${t[what]} | $(span "cmake --workflow --preset ${t[preset]}") | $run | $kernel |"
	done
}

# Its second: what each target needs.
hacking_table() {
	echo '| target | cross compiler | musl | glibc static-PIE start file | kernel | qemu-system | console | seccomp |'
	echo '| --- | --- | --- | --- | --- | --- | --- | --- |'
	local debian compiler musl kernel machine
	targets_into debians debian
	for debian in "${debians[@]}"; do
		target_row "$debian"
		if [[ ${t[preset]} == default ]]; then
			compiler="none: this machine's"
			musl="$(span musl-tools) ($(releases "${t[musl_dev]}"))"
		else
			compiler="$(span "g++-${t[gnu]}") ($(releases "${t[compiler]}"))"
			musl=none
			[[ -z ${t[musl_dev]} ]] || musl="$(span "musl-dev:$debian") ($(releases "${t[musl_dev]}"))"
		fi
		kernel=none machine=none
		if [[ -n ${t[kernel]} ]]; then
			kernel="$(span "${t[kernel]}") ($(releases "${t[kernel_in]}"))"
			machine=$(span "qemu-system-${t[system]} -M ${t[machine]}${t[cpu]:+ -cpu ${t[cpu]}} -m ${t[memory]}")
			[[ -z ${t[dtb]} ]] || machine+=", $(span "${t[dtb]}") edited"
		fi
		echo "| $debian | $compiler | $musl | $(releases "${t[rcrt1]}") | $kernel | $machine | ${t[console]:-none} | $(span "${t[audit]}") |"
	done
}

# Its third, by release: what each target links on each Debian
# release, and which release's kernel it boots.
release_table() {
	local debian release line rule links why newest
	line='| target |' rule='| --- |'
	for release in $(debian_releases); do line+=" on Debian $release |" rule+=' --- |'; done
	printf '%s\n' "$line" "$rule"
	targets_into debians debian
	for debian in "${debians[@]}"; do
		target_row "$debian"
		line="| $debian |"
		for release in $(debian_releases); do
			if ! target_builds_in "$release"; then
				line+=" no cross compiler |"
				continue
			fi
			links=$(target_links_in "$release")
			why=
			if [[ $links != musl* ]]; then
				if [[ ${t[preset]} == default ]]; then why="no $(span musl-tools)"; else why="no $(span "musl-dev:$debian")"; fi
				[[ $links != *dynamic ]] || why+=", no $(span rcrt1.o)"
			fi
			links="${links% *}, ${links#* } PIE${why:+ ($why)}"
			if [[ -z ${t[kernel]} ]]; then
				links+="; no kernel"
			elif in_releases "${t[kernel_in]}" "$release"; then
				links+="; boots Debian $release's kernel"
			else
				newest=${t[kernel_in]##*,}
				links+="; boots Debian $newest's kernel (Debian $release has none)"
			fi
			line+=" $links |"
		done
		echo "$line"
	done
}

text=$(<"$doc")
for table in readme_table hacking_table release_table; do
	generated=$("$table") || exit 1
	head=${generated%%$'\n'*}
	[[ $text == *$'\n'"$head"$'\n'* ]] || { echo "write-target-tables: $doc has no table beginning: $head" >&2; exit 1; }
	text=$(awk -v head="$head" -v table="$generated" '
		$0 == head { print table; skip = 1; next }
		skip && /^\|/ { next }
		{ skip = 0; print }' <<<"$text")
done
printf '%s\n' "$text" >"$output.new"
mv "$output.new" "$output"
