#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Two builds of this commit give the same bytes.
set -euo pipefail
# shellcheck source=../lib.sh
source .ci/lib.sh

# Two builds of this commit from two folders, seconds apart, under two
# umasks, with nothing set by the builder: the same packages, release
# archive and source archive, bit for bit.
step "reproducible packages, release archive and source archive"
rm -rf build-ci/reproducible
for flavour in musl glibc dynamic; do
	case $flavour in
	musl) options=() ;;
	glibc) options=(-DTIMESTAMP_LIBC=system) ;;
	dynamic) options=(-DTIMESTAMP_STATIC=OFF) ;;
	esac
	for round in 1 2; do
		dir=build-ci/reproducible/$flavour-$round
		mask=$([[ $round == 1 ]] && echo 022 || echo 077)
		(
			umask "$mask"
			unset SOURCE_DATE_EPOCH
			git clone -q . "$dir/source"
			cmake -S "$dir/source" -B "$dir/build" "${options[@]}" -DTIMESTAMP_TESTS=OFF >/dev/null
			cmake --build "$dir/build" >/dev/null
			[[ $flavour != musl ]] || cmake --build "$dir/build" --target release package_source >/dev/null
			cd "$dir/build" && cpack -G DEB >/dev/null
		)
		sleep 1
	done
	for made in 'timestamp_*.deb' 'release/*.tar.gz' 'timestamp-*.tar.gz'; do
		# shellcheck disable=SC2086 # the pattern
		first=$(echo build-ci/reproducible/$flavour-1/build/$made)
		[[ -f $first ]] || continue
		# shellcheck disable=SC2086
		cmp "$first" "$(echo build-ci/reproducible/$flavour-2/build/$made)" ||
			die "two $flavour builds gave different $(basename "$first")"
	done
	# The one built under umask 077 too has the modes lintian wants.
	report=$(lintian --fail-on error,warning build-ci/reproducible/$flavour-2/build/timestamp_*.deb 2>&1) ||
		die "lintian on the $flavour package built under umask 077: $report"
done
