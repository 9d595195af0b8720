#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Makes the release files in release/ from the build folders that
# --build made: for every target of cmake/targets.txt that this
# Debian release has the cross compiler of, its Debian package, and,
# where it links musl, its release archive; the RPM of the dynamic build;
# the source archive.  Fails, naming it, where a build is missing, has
# not passed its tests (or changed since they ran, skipped one that
# checks a release file, last ran only some, or ran them on an installed
# program), where a kernel build booted another program than its cross
# build made, or links glibc where
# this Debian release ships musl for its target; says which targets have
# no package or no archive, and why.
#
# A target whose musl this release lacks and another ships comes
# from the newest release that ships it (Debian 13, for a cut on 12):
# its files are made there, from a clone of the same commit, with
# --for, and taken here with --take.
#
# It cuts the commit checked out, and refuses a tree with changes not
# committed: the release is what a clone of its tag gives.  It names the
# commit in release/SOURCE, which every clone of the commit writes the
# same, tag or none, and the tag in what it prints; and writes the
# checksums of every file to release/SHA256SUMS.
#
# usage: packaging/make-release.sh [--take DIR]...   (in the source folder)
#          DIR: the release/ that --for made on another release
#        packaging/make-release.sh --for CUT    on another Debian release,
#                                     the files a cut on Debian CUT takes
#                                     from this one
#        packaging/make-release.sh --list [--for CUT]
#                                     the builds it takes, a line each
#                                     (NAME, in build_folder's folder)
#        packaging/make-release.sh --needs [--for CUT]
#                                     the commands that install what they
#                                     need here, from the table
#        packaging/make-release.sh --build [--for CUT]
#                                     makes them, each with its workflow
#                                     preset, and checks what each links
#                                     (run_build, in cmake/targets.sh)
#        packaging/make-release.sh --sums     writes release/SHA256SUMS
#                                             again, of the files there
#                                             now (after signing the RPM)
set -euo pipefail
cd "$(dirname "$0")/.."
# shellcheck source=../cmake/targets.sh
source cmake/targets.sh
die() { echo "make-release: $*" >&2; exit 1; }
usage="usage: packaging/make-release.sh [--take DIR]... | --for CUT | --list [--for CUT] | --needs [--for CUT] | --build [--for CUT] | --sums"
release=$(debian_release)

list_only=false needs=false build=false sums=false for_cut='' takes=()
while (($#)); do
	case $1 in
	--list) list_only=true ;;
	--needs) needs=true ;;
	--build) build=true ;;
	--sums) sums=true ;;
	--for)
		(($# > 1)) || die "$usage"
		for_cut=$2
		shift ;;
	--take)
		(($# > 1)) || die "$usage"
		takes+=("$2")
		shift ;;
	*) die "$usage" ;;
	esac
	shift
done
if [[ -n $for_cut ]]; then
	debian_suite "$for_cut" >/dev/null && [[ $for_cut =~ ^[0-9]+$ ]] || die "--for takes a Debian release's number, not $for_cut"
	[[ $for_cut != "$release" ]] || die "--for $for_cut: this is Debian $release, which cuts its release itself"
	((${#takes[@]} == 0)) || die "$usage"
fi
cut=${for_cut:-$release}

# The builds: on the release that cuts, this machine's two and, for each
# target this release has the cross compiler of and the cut takes from
# it, its cross build, run on its own kernel too where it has one (this
# machine's, beside its own two); with --for, those of the targets the
# cut on Debian CUT takes from this release.  The others the cut
# takes from elsewhere, in elsewhere: "DEBIAN RELEASE" a line each.
builds=()
[[ -n $for_cut ]] || builds=(default dynamic)
elsewhere=()
declare -a debians
targets_into debians debian
for debian in "${debians[@]}"; do
	target_row "$debian"
	from=$(target_release_for "$cut")
	if [[ $from != "$release" ]]; then
		[[ -n $for_cut ]] || elsewhere+=("$debian $from")
		continue
	fi
	target_builds_in "$release" && [[ -n ${t[build]} ]] || continue
	builds+=("${t[build]}")
done
[[ -z $for_cut ]] || ((${#builds[@]} > 0)) || die "a cut on Debian $for_cut takes no target from Debian $release"
# record_root FILE MADE...: the record of the root that built the files
# MADE of release/, as Debian records a build (deb-buildinfo(5)): the
# apt sources the root installs from, each with its date, every package
# installed with its architecture and version, and the files' checksums.
# A stranger recreates the root from it (RELEASING.md).  It holds no
# time of the cut, so that two cuts from one state of the archive give
# the same record.
record_root() {
	local record=$1 file
	shift
	{
		echo "Format: 1.0"
		echo "Source: timestamp"
		echo "Version: $version"
		echo "Build-Origin: Debian"
		echo "Build-Architecture: $(dpkg --print-architecture)"
		echo "X-Build-Release: Debian $release ($(debian_suite "$release"))"
		echo "X-Source-Commit: $commit"
		echo "X-Apt-Sources:"
		apt_sources | sed 's/^/ /'
		echo "Checksums-Sha256:"
		for file; do
			echo " $(sha256sum "release/$file" | cut -d' ' -f1) $(stat -c %s "release/$file") $file"
		done
		echo "Installed-Build-Depends:"
		installed_packages | sed 's/^/ /; $!s/$/,/'
	} >"$record"
}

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
if $list_only || $needs || $build; then
	(($(printf '%s' "$list_only$needs$build" | grep -o true | wc -l) == 1 && ${#takes[@]} == 0)) && ! $sums || die "$usage"
	if $list_only; then
		printf '%s\n' "${builds[@]}"
		exit 0
	fi
	if $needs; then
		# Nothing they only recommend: a build root holds what the builds
		# need, as Debian's build daemons' do, and the release's record
		# names no more.
		target_needs "$release" "${builds[@]}"
		((${#needed_lacking[@]} == 0)) || printf '# %s\n' "${needed_lacking[@]}"
		for arch in "${needed_architectures[@]}"; do echo "sudo dpkg --add-architecture $arch"; done
		echo "sudo apt update"
		echo "sudo apt install --no-install-recommends ${release_tools[*]} ${needed_packages[*]}"
		exit 0
	fi
	for name in "${builds[@]}"; do
		run_build "$name" || die "the build $name failed: $(build_command "$name")"
	done
	exit 0
fi
if $sums; then
	((${#takes[@]} == 0)) && [[ -z $for_cut ]] || die "$usage"
	write_sums
	exit 0
fi

commit=$(git rev-parse --verify HEAD 2>/dev/null) || die "not a git checkout: cut a release from a clone of its tag"
changes=$(git status --porcelain --untracked-files=normal)
[[ -z $changes ]] || die "the tree has changes not committed, which no clone of a tag has:$(printf '\n%s' "$changes")"
tag=$(git describe --exact-match --tags HEAD 2>/dev/null || true)

# tested NAME: the build NAME is configured, its last test run passed,
# and its programs are the ones it ran: built again first, as cpack would,
# nothing may be newer than that run but what an earlier cut made of it
# (cpack's staging folder, the release archive's).
tested() {
	local name=$1 dir log changed
	dir=$(build_folder "$name")
	log=$dir/Testing/Temporary/LastTest.log
	[[ -f $dir/CMakeCache.txt ]] || die "$dir is missing: $(build_command "$name")"
	[[ -f $log && ! -s $dir/Testing/Temporary/LastTestsFailed.log ]] ||
		die "$dir has not passed its tests: $(build_command "$name")"
	# Its tests ran its own program, not an installed one.
	[[ -z $(cache_value "$dir" TIMESTAMP_INSTALLED_PROGRAM) ]] ||
		die "$dir was configured with TIMESTAMP_INSTALLED_PROGRAM=$(cache_value "$dir" TIMESTAMP_INSTALLED_PROGRAM), so its tests ran another program: $(build_command "$name")"
	# Its last run ran every test it has, not a few picked with -R.
	# (ctest -N writes its own empty LastTest.log: the run's is put back,
	# times and all, for the checks below.)
	local kept ran listed missed
	kept=$(mktemp) && cp -p "$log" "$kept" || die "$log could not be kept"
	listed=$(ctest --test-dir "$dir" -N 2>/dev/null | sed -n 's/^ *Test *#[0-9]*: //p' | LC_ALL=C sort)
	cp -p "$kept" "$log" && rm -f "$kept" || die "$log could not be put back"
	[[ -n $listed ]] || die "ctest lists no test of $dir"
	ran=$(sed -n 's/^[0-9]*\/[0-9]* Testing: //p' "$log" | LC_ALL=C sort -u)
	missed=$(LC_ALL=C comm -23 <(echo "$listed") <(echo "$ran"))
	[[ -z $missed ]] ||
		die "$dir's last test run did not run $(wc -l <<<"$missed") of its $(wc -l <<<"$listed") tests (the first: $(sed -n 1p <<<"$missed")): $(build_command "$name")"
	# A packaging test that did not run, or skipped, leaves a release
	# file unchecked.
	local wanted=(install-and-package man-page-lint) test skipped
	[[ $(cache_value "$dir" TIMESTAMP_LIBC_NAME) != musl ]] || wanted+=(release-archive)
	for test in "${wanted[@]}"; do
		(($(grep -cx "[0-9]*/[0-9]* Testing: $test" "$log") > 0)) ||
			die "$dir did not run $test, which checks what the release takes: configure it with -DTIMESTAMP_PACKAGING_TESTS=ON"
	done
	skipped=$(awk '/^[0-9]+\/[0-9]+ Testing: / { name = substr($0, index($0, ": ") + 2) }
		/^SKIPPED: / && name ~ /^(install-and-package|man-page-lint|release-archive|source-archive)$/ { print name ": " substr($0, 10) }' "$log" |
		LC_ALL=C sort -u)
	[[ -z $skipped ]] || die "$dir skipped what checks a release file, so no release is cut:$(printf '\n  %s' "$skipped")"
	cmake --build "$dir" >/dev/null || die "$dir no longer builds"
	changed=$(find "$dir" \( -path "$dir/Testing" -o -path "$dir/_CPack_Packages" -o -path "$dir/release" \) -prune -o \
		-type f \( -name '*.o' -o -perm -u+x \) -newer "$log" -print)
	[[ -z $changed ]] ||
		die "$dir changed since its tests ran ($(sed -n 1p <<<"$changed")): $(build_command "$name")"
}

for name in "${builds[@]}"; do
	tested "$name"
done
# This machine's kernel build booted the very program the release takes
# from its default build: what only its own kernel can test (the refused
# clock, the system-call floor, the kernel's count of writes) ran on
# what ships.  (A cross build runs on its kernel in its own folder.)
if target_row "$targets_host" && [[ -n ${t[kernel_preset]} && " ${builds[*]} " == *" ${t[kernel_preset]} "* ]]; then
	booted=$(build_folder "${t[kernel_preset]}")
	cmp -s build-default/timestamp "$booted/timestamp" ||
		die "$booted booted another program than build-default made, which the release takes: make both with their presets alone"
fi
version=$(cache_value "$(build_folder "${builds[0]}")" CMAKE_PROJECT_VERSION)
source_line="timestamp $version, cut from commit $commit"
files=() lacking=()

# What the cut takes from another release: for each such target, its
# package and its archive (it links musl there), from the folder that
# --for made there of this same commit, whose checksums check: checked
# before this release's own files are made.
taken=()
for row in "${elsewhere[@]}"; do
	read -r debian from <<<"$row"
	target_row "$debian"
	part=
	for dir in "${takes[@]}"; do
		[[ $(sed -n 1p "$dir/SOURCE" 2>/dev/null) != "$source_line, on Debian $from, for Debian $release's release" ]] || part=$dir
	done
	[[ -n $part ]] ||
		die "$debian comes from Debian $from, which ships its musl: make its files there, in a clone of this commit, with packaging/make-release.sh --for $release, and take them here with --take DIR"
	(cd "$part" && sha256sum --quiet --strict -c SHA256SUMS) || die "the checksums of $part do not check"
	for file in "timestamp_${version}_$debian.deb" "timestamp-$version-${t[release]}.tar.gz"; do
		files+=("$part/$file")
		taken+=("$part/$file")
	done
	# And the record of the root that made them, once.
	record=$part/timestamp_${version}_debian-$from.buildinfo
	[[ -f $record ]] || die "$part holds no $(basename "$record"), the record of the root that made it"
	[[ " ${taken[*]} " == *" $record "* ]] || { files+=("$record"); taken+=("$record"); }
done
for dir in "${takes[@]}"; do
	for file in "$dir"/*; do
		[[ ${file##*/} == SHA256SUMS || ${file##*/} == SOURCE || " ${taken[*]} " == *" $file "* ]] ||
			die "$dir holds $(basename "$file"), which this cut does not take"
	done
done
# This release's own files.
for debian in "${debians[@]}"; do
	target_row "$debian"
	[[ $(target_release_for "$cut") == "$release" ]] || continue
	if ! target_builds_in "$release"; then
		lacking+=("$debian: no package, as Debian $release has no g++-${t[gnu]}")
		continue
	fi
	dir=build-${t[preset]}
	(cd "$dir" && cpack -G DEB >/dev/null) || die "cpack -G DEB failed in $dir"
	files+=("$dir/timestamp_${version}_$debian.deb")
	libc=$(cache_value "$dir" TIMESTAMP_LIBC_NAME)
	if [[ $libc == musl ]]; then
		cmake --build "$dir" --target release >/dev/null || die "the release archive of $dir failed"
		files+=("$dir/release/timestamp-$version-${t[release]}.tar.gz")
	elif in_releases "${t[musl_dev]}" "$release"; then
		die "$dir links $libc, but Debian $release ships musl for $debian: install musl-dev:$debian and make $dir again"
	else
		lacking+=("$debian: no release archive, as Debian $release has no musl for it")
	fi
done
if [[ -n $for_cut ]]; then
	source_line+=", on Debian $release, for Debian $for_cut's release"
else
	(cd build-dynamic && cpack -G RPM >/dev/null) || die "cpack -G RPM failed in build-dynamic"
	cmake --build build-default --target package_source >/dev/null || die "the source archive failed"
	files+=(build-dynamic/timestamp-"$version"-1.*.rpm "build-default/timestamp-$version.tar.gz")
fi

rm -rf release
mkdir release
made=()
for file in "${files[@]}"; do
	[[ -f $file ]] || die "$file was not made"
	cp "$file" release/
	[[ " ${taken[*]} " == *" $file "* ]] || made+=("${file##*/}")
done
{
	echo "$source_line"
	for row in "${elsewhere[@]}"; do
		read -r debian from <<<"$row"
		echo "$debian: Debian $from's build, of the same commit"
	done
} >release/SOURCE
record_root "release/timestamp_${version}_debian-$release.buildinfo" "${made[@]}"
write_sums
ls -1 release
sed 's/^/make-release: /' release/SOURCE
if [[ -n $tag ]]; then echo "make-release: the tag $tag"; else echo "make-release: no tag names the commit"; fi
((${#lacking[@]} == 0)) || printf 'make-release: %s\n' "${lacking[@]}"
