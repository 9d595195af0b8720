#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Two builds of this commit give the same bytes.  Needs the release
# scenario's release/, every file of which it makes twice.
set -euo pipefail
# shellcheck source=../lib.sh
source .ci/lib.sh
# shellcheck source=../root.sh
source .ci/root.sh
needs release/SHA256SUMS
this_release

# A stranger's build of this commit, from a fresh clone, under umask
# 077 and with nothing set by the builder, gives the release's files
# bit for bit, for every target (its Debian package, and its release
# archive where it links musl), the dynamic build's RPM and the source
# archive; the release's were made minutes before, in CI's build
# folders, under CI's umask.  What the release does not hold (the
# dynamic and the glibc static builds' Debian packages) is linted here,
# and reprotest builds it twice on the fresh root of this release.
step "reproducible release files, for every target"
rm -rf build-ci/reproducible
# flavour NAME OPTIONS...: what a flavour is configured with.
flavours=("musl" "glibc -DTIMESTAMP_LIBC=system" "dynamic -DTIMESTAMP_STATIC=OFF")
targets_into debians debian
for debian in "${debians[@]}"; do
	target_row "$debian"
	if [[ ${t[preset]} != default ]] && built_here && [[ $(target_release_for "$host_release") == "$host_release" ]]; then
		flavours+=("${t[preset]} --toolchain cmake/toolchains/debian-cross.cmake -DTIMESTAMP_TARGET=$debian")
	fi
done

# files_script CLONE MADE NAME OPTIONS: the commands of a stranger's
# build of the flavour NAME: a fresh clone of CLONE in MADE/source,
# built in MADE/build with OPTIONS, and its release files.
files_script() {
	cat <<-EOF
		umask 077
		unset SOURCE_DATE_EPOCH
		rm -rf $2
		git clone -q $1 $2/source
		cd $2/source
		cmake -B ../build $4 -DTIMESTAMP_TESTS=OFF
		cmake --build ../build
		cd ../build
		cpack -G DEB
		[[ \$(sed -n 's/^TIMESTAMP_LIBC_NAME:INTERNAL=//p' CMakeCache.txt) != musl ]] || cmake --build . --target release
		[[ $3 != dynamic ]] || cpack -G RPM
		[[ $3 != musl ]] || cmake --build . --target package_source
	EOF
}
# make_files NAME OPTIONS: one build here, and its release files.
make_files() {
	local dir=build-ci/reproducible/$1
	bash -euo pipefail -c "$(files_script . "$dir" "$1" "$2")" >"$dir.log" 2>&1 ||
		{ cat "$dir.log"; echo "ci: the $1 build failed"; return 1; }
}
# part_files DEBIAN RELEASE: the same, of a target the cut takes from
# another release, on the release scenario's root of it, as its root
# (it has no other user), beside the clone there, in a folder of each
# target's own; its files copied out to where make_files puts them
# (made readable to all first, for CI to copy whoever it runs as).
part_files() {
	local root=build-ci/part-$2 dir=build-ci/reproducible/$1 made=/srv/repro-$1
	needs "$root/$part_clone/release/SOURCE"
	in_root root "$root" / "$(files_script "/$part_clone" "$made" "$1" \
		"--toolchain cmake/toolchains/debian-cross.cmake -DTIMESTAMP_TARGET=$1") && chmod -R a+rX $made" \
		>"$dir.log" 2>&1 || { cat "$dir.log"; echo "ci: the $1 build on Debian $2 failed"; return 1; }
	mkdir -p "$dir/build/release"
	cp "$root$made/build/"timestamp_*.deb "$dir/build/"
	cp "$root$made/build/release/"*.tar.gz "$dir/build/release/"
}
cut_takes
mkdir -p build-ci/reproducible
pids=()
for flavour in "${flavours[@]}"; do
	name=${flavour%% *}
	make_files "$name" "${flavour#* }" & pids+=($!)
done
for from in "${!takes_from[@]}"; do
	for debian in ${takes_from[$from]}; do
		part_files "$debian" "$from" & pids+=($!)
		flavours+=("$debian")
	done
done
for pid in "${pids[@]}"; do wait "$pid" || die "a build for the reproducibility check failed"; done
compared=() unreleased=()
for flavour in "${flavours[@]}"; do
	name=${flavour%% *}
	made=build-ci/reproducible/$name/build
	for file in "$made"/{timestamp_*.deb,timestamp-*.rpm,release/*.tar.gz,timestamp-*.tar.gz}; do
		[[ -f $file ]] || continue
		if [[ $name == glibc || ($name == dynamic && $file == *.deb) ]]; then
			unreleased+=("$file")
			continue
		fi
		[[ -f release/${file##*/} ]] || die "the $name build made ${file##*/}, which the release does not hold"
		# The release's RPM is signed.
		same "release/${file##*/}" "$file" || die "the $name build gave another ${file##*/} than the release's"
		compared+=("${file##*/}")
	done
done
# Built under umask 077, they have the modes lintian wants.  (The others
# are the release's bytes, which the release scenario linted.)
((${#unreleased[@]} == 2)) || die "the glibc and dynamic builds made ${unreleased[*]:-nothing}, not one package each"
report=$(lintian --fail-on error,warning "${unreleased[@]}" 2>&1) ||
	die "lintian on the packages built under umask 077 that the release does not hold: $report"
# Every file the release holds but SHA256SUMS, its signature, SOURCE and
# the records of the roots, which name the others, the commit and the
# builds, was made again, and compared.
for file in release/*; do
	[[ ${file##*/} == SHA256SUMS* || ${file##*/} == SOURCE || ${file##*/} == *.buildinfo ||
		" ${compared[*]} " == *" ${file##*/} "* ]] ||
		die "${file##*/}, a release file, was not made again and compared"
done
echo "ci: ${#compared[@]} release files made again by a stranger's build, the same bit for bit"

# The source archive again, as another user (nobody) makes it, in a
# clone of that user's on another file system (a tmpfs), under umask
# 027; then this machine's Debian package, built from that archive
# alone, outside any checkout and with nothing set, as a distribution
# builds it.  (The clone is of a bundle: git refuses to read a
# repository of another user's.)
step "the source archive, made by another user on another file system, and the Debian package built from it"
needs build-default/CMakeCache.txt
version=$(cache_value build-default CMAKE_PROJECT_VERSION)
source_archive=timestamp-$version.tar.gz package=timestamp_${version}_$(dpkg --print-architecture).deb
for file in "$source_archive" "$package"; do
	[[ -f release/$file ]] || die "release/ holds no $file"
done
other=$PWD/build-ci/reproducible/other-user
mkdir -p "$other.made"
git bundle create -q "$other.bundle" HEAD
# The tmpfs goes on an empty folder of /tmp's, which nobody can reach
# wherever CI's clone lies (in a home of mode 0700, as Debian 12's
# adduser makes, nobody could not), and TMPDIR too.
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
