#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Builds of this commit give the bytes of the release scenario's release/.
set -euo pipefail
# shellcheck source=../lib.sh
source .ci/lib.sh
# shellcheck source=../root.sh
source .ci/root.sh
needs release/SHA256SUMS build-default/CMakeCache.txt
this_release

# A stranger's build, from a fresh clone, under umask 077 with nothing
# set, gives every release file: reprotest's, varying all it can but the
# user, with the release's files as control (the glibc and dynamic builds,
# twice).  A target taken from another release builds on its root.
step "reproducible release files, for every target, by reprotest"
# (reprotest, as root, leaves folders of its own there.)
as_root rm -rf build-ci/reproducible
mkdir -p build-ci/reproducible
version=$(cache_value build-default CMAKE_PROJECT_VERSION)
# NAME | DEBIAN | OPTIONS: each build made here, its target and options.
host=$(dpkg --print-architecture)
builds=("musl | $host |" "glibc | $host | -DTIMESTAMP_LIBC=system" "dynamic | $host | -DTIMESTAMP_STATIC=OFF")
targets_into debians debian
for debian in "${debians[@]}"; do
	target_row "$debian"
	if [[ ${t[preset]} != default ]] && built_here && [[ $(target_release_for "$host_release") == "$host_release" ]]; then
		builds+=("$debian | $debian | --toolchain cmake/toolchains/debian-cross.cmake -DTIMESTAMP_TARGET=$debian")
	fi
done
# A clone with all its objects: reprotest's varied builds see no path
# outside it, where CI's clone borrows its objects from.
git clone -q --no-local . build-ci/reproducible/source
# reprotest_files NAME DEBIAN OPTIONS: reprotest's build of NAME, whose
# control is the release's files it makes, laid out as reprotest's.
reprotest_files() {
	local name=$1 dir=build-ci/reproducible/$1 command artifacts='build/timestamp_*.deb' control=() file
	target_row "$2"
	# (The checkout taken for another user's, as a build by root of a
	# user's clone meets it: git's own switch for that.)
	command="umask 077 && unset SOURCE_DATE_EPOCH && export GIT_TEST_ASSUME_DIFFERENT_OWNER=1 &&
		cmake -B build -DTIMESTAMP_TESTS=OFF $3 &&
		cmake --build build --parallel \$(nproc) && cd build && cpack -G DEB"
	mkdir -p "$dir"
	case $name in
	glibc) ;;
	dynamic) command+=" && cpack -G RPM" artifacts+=" build/timestamp-*.rpm" ;;
	*)
		mkdir -p "$dir/control/source-root/build"
		cp "release/timestamp_${version}_$2.deb" "$dir/control/source-root/build/"
		file=release/timestamp-$version-${t[release]}.tar.gz
		if [[ -f $file ]]; then
			command+=" && cmake --build . --target release" artifacts+=" build/release/*.tar.gz"
			mkdir "$dir/control/source-root/build/release" && cp "$file" "$dir/control/source-root/build/release/"
		fi
		if [[ $name == musl ]]; then
			command+=" && cmake --build . --target package_source" artifacts+=" build/timestamp-$version.tar.gz"
			cp "release/timestamp-$version.tar.gz" "$dir/control/source-root/build/"
		fi
		control=(--control-build "$dir/control")
		;;
	esac
	as_root reprotest --min-cpus 1 --vary=-user_group --store-dir "$dir/store" "${control[@]}" \
		--build-command "$command" build-ci/reproducible/source "$artifacts" -- null >"$dir.log" 2>&1 ||
		{ cat "$dir.log"; echo "ci: reprotest's builds of $name differ${control:+ from those of the release}"; return 1; }
	as_root chmod -R a+rX "$dir/store"
}
# part_files DEBIAN RELEASE: the target built on RELEASE's root, as root.
part_files() {
	local root=build-ci/part-$2 dir=build-ci/reproducible/$1 made=/srv/repro-$1
	needs "$root/$part_clone/release/SOURCE"
	in_root root "$root" / "umask 077
		unset SOURCE_DATE_EPOCH
		rm -rf $made
		git clone -q /$part_clone $made/source
		cd $made/source
		cmake -B ../build --toolchain cmake/toolchains/debian-cross.cmake -DTIMESTAMP_TARGET=$1 -DTIMESTAMP_TESTS=OFF
		cmake --build ../build
		cd ../build
		cpack -G DEB
		cmake --build . --target release
		chmod -R a+rX $made" >"$dir.log" 2>&1 || { cat "$dir.log"; echo "ci: the $1 build on Debian $2 failed"; return 1; }
	mkdir -p "$dir/store/part"
	cp "$root$made/build/"timestamp_*.deb "$root$made/build/release/"*.tar.gz "$dir/store/part/"
}
cut_takes
pids=()
for row in "${builds[@]}"; do
	IFS='|' read -r name debian options <<<"$row"
	reprotest_files "$(trim "$name")" "$(trim "$debian")" "$(trim "$options")" & pids+=($!)
done
parts=()
for from in "${!takes_from[@]}"; do
	for debian in ${takes_from[$from]}; do
		mkdir -p "build-ci/reproducible/$debian"
		part_files "$debian" "$from" & pids+=($!)
		parts+=("$debian")
	done
done
for pid in "${pids[@]}"; do wait "$pid" || die "a build for the reproducibility check failed"; done
# What each compared: its control's files, the RPM, and the parts'.
compared=()
for row in "${builds[@]}"; do
	name=$(trim "${row%%|*}")
	for file in build-ci/reproducible/"$name"/control/source-root/build/{,release/}*.*; do
		[[ ! -f $file ]] || compared+=("${file##*/}")
	done
done
others=(build-ci/reproducible/dynamic/store/control/source-root/build/timestamp-*.rpm)
for debian in "${parts[@]}"; do others+=(build-ci/reproducible/"$debian"/store/part/*); done
for file in "${others[@]}"; do
	[[ -f $file ]] || die "the reproducibility builds made no $file"
	# The release's RPM is signed.
	same "release/${file##*/}" "$file" || die "the build gave another ${file##*/} than the release's"
	compared+=("${file##*/}")
done
# Built under umask 077, they have the modes lintian wants.  (The others
# are the release's bytes, which the release scenario linted.)
unreleased=(build-ci/reproducible/{glibc,dynamic}/store/control/source-root/build/timestamp_*.deb)
((${#unreleased[@]} == 2)) && [[ -f ${unreleased[0]} && -f ${unreleased[1]} ]] ||
	die "the glibc and dynamic builds made ${unreleased[*]}, not one package each"
report=$(lintian --fail-on error,warning "${unreleased[@]}" 2>&1) ||
	die "lintian on the packages built under umask 077 that the release does not hold: $report"
# Every release file was made again and compared, but the checksums,
# their signature, SOURCE and the roots' records, which name the others.
for file in release/*; do
	[[ ${file##*/} == SHA256SUMS* || ${file##*/} == SOURCE || ${file##*/} == *.buildinfo ||
		" ${compared[*]} " == *" ${file##*/} "* ]] ||
		die "${file##*/}, a release file, was not made again and compared"
done
echo "ci: ${#compared[@]} release files made again by reprotest's varied builds, or on Debian ${!takes_from[*]}, the same bit for bit"

# The source archive again, by another user (nobody), in a clone of a
# bundle (git refuses another user's repository), on a tmpfs, under
# umask 027; then this machine's package from that archive alone.
step "the source archive, made by another user on another file system, and the Debian package built from it"
source_archive=timestamp-$version.tar.gz package=timestamp_${version}_$(dpkg --print-architecture).deb
for file in "$source_archive" "$package"; do
	[[ -f release/$file ]] || die "release/ holds no $file"
done
other=$PWD/build-ci/reproducible/other-user
mkdir -p "$other.made"
git bundle create -q "$other.bundle" HEAD
# The tmpfs goes on an empty folder of /tmp's, which nobody can reach
# wherever CI's clone lies (in a home of mode 0700, it could not).
mount_point=$(mktemp -d -p /tmp) made_status=0
as_root unshare -m bash -euo pipefail -c '
	mount -t tmpfs -o mode=0755 tmpfs "$1"
	install -m 644 "$2.bundle" "$1/source.bundle"
	chown nobody: "$1"
	setpriv --reuid=nobody --regid=nogroup --clear-groups env -u SOURCE_DATE_EPOCH HOME="$1" bash -euo pipefail -c "
		umask 027
		git clone -q \"\$1/source.bundle\" \"\$1/source\" 2>/dev/null
		cd \"\$1/source\"
		cmake -B ../build -DTIMESTAMP_TESTS=OFF >/dev/null
		cmake --build ../build --target package_source >/dev/null
		cd \"\$1\" && tar xzf build/\$2 && cd \${2%.tar.gz}
		cmake -B build -DTIMESTAMP_TESTS=OFF >/dev/null
		cmake --build build >/dev/null
		cd build && cpack -G DEB >/dev/null" bash "$1" "$3"
	install -m 644 "$1/build/$3" "$1/${3%.tar.gz}/build/$4" "$2.made"
' bash "$mount_point" "$other" "$source_archive" "$package" || made_status=$?
rmdir "$mount_point"
((made_status == 0)) || die "the source archive, or $package from it, could not be made as nobody on a tmpfs"
for file in "$source_archive" "$package"; do
	same "release/$file" "$other.made/$file" ||
		die "the $file nobody made on a tmpfs is another than the release's"
	echo "ci: $file, made by nobody on a tmpfs under umask 027, is the release's bit for bit"
done
echo "ci: $package was built from the source archive alone"
