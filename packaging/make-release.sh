#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Makes the release files in release/ from the build folders that the
# workflow presets made: for every target of cmake/targets.txt that this
# Debian release has the cross compiler of, its Debian package, and,
# where it links musl, its release archive; the RPM of the dynamic build;
# the source archive.  Fails, naming it, where a build is missing, has
# not passed its tests (or changed since they ran), or links glibc where
# this Debian release ships musl for its target; says which targets have
# no package or no archive, and why.
#
# It cuts the commit checked out, and refuses a tree with changes not
# committed: the release is what a clone of its tag gives.  It names the
# commit, and its tag where it has one, in what it prints and in
# release/SOURCE, and writes the checksums of every file to
# release/SHA256SUMS.
#
# usage: packaging/make-release.sh            (in the source folder)
#        packaging/make-release.sh --presets  the workflow presets whose
#                                             builds it takes, a line each
#        packaging/make-release.sh --sums     writes release/SHA256SUMS
#                                             again, of the files there
#                                             now (after signing the RPM)
set -euo pipefail
cd "$(dirname "$0")/.."
# shellcheck source=../cmake/targets.sh
source cmake/targets.sh
die() { echo "make-release: $*" >&2; exit 1; }
release=$(debian_release)
cached() { sed -n "s/^$2:[A-Z]*=//p" "$1/CMakeCache.txt"; }

# The presets: this machine's two, and each target's this release has
# the cross compiler of, with its kernel preset.
presets=(default dynamic)
declare -a debians
targets_into debians debian
for debian in "${debians[@]}"; do
	target_row "$debian"
	target_builds_in "$release" || continue
	[[ ${t[preset]} == default ]] || presets+=("${t[preset]}")
	[[ -z ${t[kernel_preset]} ]] || presets+=("${t[kernel_preset]}")
done
# The checksums of every file of release/ but the checksums' own files
# (SHA256SUMS, and its signature), so that writing them again changes
# nothing but what changed.
write_sums() {
	local files
	files=$(cd release && find . -maxdepth 1 -type f ! -name 'SHA256SUMS*' -printf '%f\n' | LC_ALL=C sort)
	[[ -n $files ]] || die "release/ holds no file"
	(cd release && mapfile -t names <<<"$files" && sha256sum -- "${names[@]}" >SHA256SUMS.new &&
		mv SHA256SUMS.new SHA256SUMS && sha256sum --quiet -c SHA256SUMS) ||
		die "the checksums of release/ do not check"
}
case ${1:-} in
--presets)
	printf '%s\n' "${presets[@]}"
	exit 0 ;;
--sums)
	write_sums
	exit 0 ;;
"") ;;
*) die "usage: packaging/make-release.sh [--presets | --sums]" ;;
esac

commit=$(git rev-parse --verify HEAD 2>/dev/null) || die "not a git checkout: cut a release from a clone of its tag"
changes=$(git status --porcelain --untracked-files=normal)
[[ -z $changes ]] || die "the tree has changes not committed, which no clone of a tag has:$(printf '\n%s' "$changes")"
tag=$(git describe --exact-match --tags HEAD 2>/dev/null || true)

# tested DIR: DIR is a configured build whose last test run passed, and
# whose programs are the ones it ran: built again first, as cpack would,
# nothing may be newer than that run but what an earlier cut made of it
# (cpack's staging folder, the release archive's).
tested() {
	local log=$1/Testing/Temporary/LastTest.log changed
	[[ -f $1/CMakeCache.txt ]] || die "$1 is missing: cmake --workflow --preset ${1#build-}"
	[[ -f $log && ! -s $1/Testing/Temporary/LastTestsFailed.log ]] ||
		die "$1 has not passed its tests: cmake --workflow --preset ${1#build-}"
	cmake --build "$1" >/dev/null || die "$1 no longer builds"
	changed=$(find "$1" \( -path "$1/Testing" -o -path "$1/_CPack_Packages" -o -path "$1/release" \) -prune -o \
		-type f \( -name '*.o' -o -perm -u+x \) -newer "$log" -print)
	[[ -z $changed ]] ||
		die "$1 changed since its tests ran ($(head -1 <<<"$changed")): cmake --workflow --preset ${1#build-}"
}

for preset in "${presets[@]}"; do
	tested "build-$preset"
done
version=$(cached build-default CMAKE_PROJECT_VERSION)
files=() lacking=()
for debian in "${debians[@]}"; do
	target_row "$debian"
	if ! target_builds_in "$release"; then
		lacking+=("$debian: no package, as Debian $release has no g++-${t[gnu]}")
		continue
	fi
	dir=build-${t[preset]}
	(cd "$dir" && cpack -G DEB >/dev/null) || die "cpack -G DEB failed in $dir"
	files+=("$dir/timestamp_${version}_$debian.deb")
	libc=$(cached "$dir" TIMESTAMP_LIBC_NAME)
	if [[ $libc == musl ]]; then
		cmake --build "$dir" --target release >/dev/null || die "the release archive of $dir failed"
		files+=("$dir/release/timestamp-$version-${t[release]}.tar.gz")
	elif in_releases "${t[musl_dev]}" "$release"; then
		die "$dir links $libc, but Debian $release ships musl for $debian: install musl-dev:$debian and make $dir again"
	else
		lacking+=("$debian: no release archive, as Debian $release has no musl for it")
	fi
done
(cd build-dynamic && cpack -G RPM >/dev/null) || die "cpack -G RPM failed in build-dynamic"
cmake --build build-default --target package_source >/dev/null || die "the source archive failed"
files+=(build-dynamic/timestamp-"$version"-1.*.rpm "build-default/timestamp-$version.tar.gz")

rm -rf release
mkdir release
for file in "${files[@]}"; do
	[[ -f $file ]] || die "$file was not made"
	cp "$file" release/
done
source_line="timestamp $version, cut from commit $commit${tag:+ (tag $tag)}"
echo "$source_line" >release/SOURCE
write_sums
ls -1 release
echo "make-release: $source_line"
((${#lacking[@]} == 0)) || printf 'make-release: %s\n' "${lacking[@]}"
