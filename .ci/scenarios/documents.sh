#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The presets, documents and changelogs follow the table and the commits.
set -euo pipefail
# shellcheck source=../lib.sh
source .ci/lib.sh

step "every workflow preset makes a build of CI's table, and each is in the documents"
list_builds
# (A preset this Debian release cannot build is said, with why.)
while IFS='|' read -r preset why; do echo "ci: not built here: $(trim "$preset"):$why"; done <build-ci/not-built
# The workflow preset of each build of the table that is a user's.
used=$({
	cut -d'|' -f3 build-ci/builds
	cut -d'|' -f1 build-ci/not-built | while read -r name; do build_command "$name"; done
} | sed -n 's/.*cmake --workflow --preset \([^ ]*\) *$/\1/p' | LC_ALL=C sort -u)
workflows=$(cmake --list-presets=workflow | sed -n 's/^ *"\(.*\)".*/\1/p')
for preset in $workflows; do
	(($(grep -cx -- "$preset" <<<"$used") > 0)) || die "the workflow preset $preset makes no build of CI's table"
	# This machine's are named in HACKING.md, the targets' in docs/targets.md.
	doc=HACKING.md command="cmake --workflow --preset $preset"
	[[ $preset != cross && $preset != kernel ]] || doc=docs/targets.md command="TARGET=DEBIAN $command"
	in_doc "$doc" "$command" || die "$doc does not say: $command"
done
for preset in $used; do
	(($(grep -cxF -- "$preset" <<<"$workflows") > 0)) || die "CI's table builds with $preset, which is no workflow preset"
done
step "docs/targets.md's kernel packages are the table's"
targets_into kernel_packages system_package kernel
mapfile -t kernel_packages < <(printf '%s\n' "${kernel_packages[@]}" | awk '!seen[$0]++')
dtb=$(targets dtb)
kernel_install="sudo apt install ${kernel_packages[*]} cpio xxd${dtb:+ device-tree-compiler}"
in_doc docs/targets.md "$kernel_install" || die "docs/targets.md does not say: $kernel_install"

step "no file but the table, the documents and the changelogs names a target"
names=()
targets_into debians debian
for debian in "${debians[@]}"; do
	target_row "$debian"
	names+=("$debian" "${t[gnu]}" "${t[release]}" "${t[kernel_preset]}" "${t[musl]}")
	[[ ${t[preset]} == default ]] || names+=("${t[preset]}")
done
mapfile -t names < <(printf '%s\n' "${names[@]}" | awk 'NF && !seen[$0]++')
found=$(git grep -n -w -F "${names[@]/#/-e}" -- . ':!*.md' ':!packaging/changelog' ':!packaging/rpm-changelog' \
	':!cmake/targets.txt' ':!cmake/kernels.txt' || true)
[[ -z $found ]] || die "these lines name a target, which only the table may:$(printf '\n%s' "$found")"

step "every ctest command in the documents fails where it finds no test"
# A ctest that finds no test passes unless told otherwise.
bare=$(for document in *.md */*.md; do
	{
		tr -s '[:space:]' ' ' <"$document" | awk -F'`' '{ for (i = 2; i <= NF; i += 2) print $i }'
		sed 's/^ *//' "$document"
	} | grep -E '(^|&& )ctest ' | grep -v -e '--no-tests=error' | sed "s|^|$document: |"
done || true)
[[ -z $bare ]] || die "ctest commands that pass with no test:$(printf '\n%s' "$bare")"

step "no changelog's newest entry is dated after the commit that holds it"
# An entry is dated when it is written, and committed then.
committed=$(git log -1 --format=%ct)
entry=$(dpkg-parsechangelog -l packaging/changelog -S Timestamp)
((entry <= committed)) ||
	die "packaging/changelog's newest entry is dated $(date -uR -d "@$entry"), after its commit, $(date -uR -d "@$committed")"
# The RPM's entries carry the day alone.
rpm_day=$(sed -n '1s/^\* \([A-Z][a-z]\{2\} [A-Z][a-z]\{2\} [0-9]\{1,2\} [0-9]\{4\}\) .*/\1/p' packaging/rpm-changelog)
[[ -n $rpm_day ]] || die "packaging/rpm-changelog does not begin with a dated entry"
(($(date -u -d "$rpm_day" +%Y%m%d) <= $(date -u -d "@$committed" +%Y%m%d))) ||
	die "packaging/rpm-changelog's newest entry is dated $rpm_day, after its commit, $(date -uR -d "@$committed")"
echo "ci: the newest entries are dated $(date -uR -d "@$entry") and $rpm_day, the commit $(date -uR -d "@$committed")"

step "the README names the ports whose packages the release has"
# Those the release cut on the oldest supported release builds, of an
# architecture with no kernel in any Debian release: Debian's ports.
cut=$(debian_releases | cut -d' ' -f1)
ports=()
targets_into debians debian
for debian in "${debians[@]}"; do
	target_row "$debian"
	target_builds_in "$cut" && [[ -z ${t[kernel_in]} ]] || continue
	ports+=("$debian")
done
((${#ports[@]} > 0)) || die "the table gives the release no ports package"
list=$(printf '%s, ' "${ports[@]:0:${#ports[@]}-1}")
list=${list%, }${list:+ and }${ports[-1]}
sentence="The packages of $list are for a Debian ports system: no Debian release has those architectures."
said README.md "$sentence" || die "the README does not say: $sentence"
echo "ci: README.md: $sentence"
