#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# RELEASING.md's release commands, and lintian on every package.  Needs
# .ci/run's builds, which the release is cut from.
set -euo pipefail
# shellcheck source=../lib.sh
source .ci/lib.sh
needs build-default/CMakeCache.txt

step "RELEASING.md's release commands"
doc RELEASING.md 'packaging/make-release.sh'
doc RELEASING.md '(cd release && sha256sum * >SHA256SUMS && sha256sum -c SHA256SUMS)'
for deb in release/timestamp_*.deb; do
	report=$(lintian --fail-on error,warning "$deb" 2>&1) || die "lintian on $deb: $report"
done
# What the release must hold, from the table: a Debian package for every
# target this Debian release has the cross compiler of, and an archive
# for each whose musl it ships.
version=$(cache_value build-default CMAKE_PROJECT_VERSION)
expected=(SHA256SUMS "timestamp-$version.tar.gz")
targets_into debians debian
for debian in "${debians[@]}"; do
	target_row "$debian"
	built_here || continue
	expected+=("timestamp_${version}_$debian.deb")
	# The RPM, of this machine's dynamic build.
	[[ ${t[preset]} != default ]] || expected+=("timestamp-$version-1.${t[rpm]}.rpm")
	[[ $(target_links) != "musl static" ]] || expected+=("timestamp-$version-${t[release]}.tar.gz")
done
diff -u <(printf '%s\n' "${expected[@]}" | LC_ALL=C sort) <(ls release | LC_ALL=C sort) ||
	die "release/ does not hold what the table gives"
echo "ci: release/ holds the ${#expected[@]} files the table gives"
