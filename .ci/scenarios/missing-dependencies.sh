#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Machines without a file the build may use.
set -euo pipefail
# shellcheck source=../lib.sh
source .ci/lib.sh

# A machine without a file, made in a private mount namespace, where an
# overlay hides it.  (A folder stays, emptied: a user not root, mapped to
# root in a namespace of its own, may change no folder but the overlay.)
private() { if ((EUID == 0)); then unshare -m "$@"; else unshare -rm "$@"; fi; }
hidden() { # hidden FILE COMMAND...: runs COMMAND with FILE gone
	local file=$1 scratch
	shift
	scratch=$(mktemp -d)
	mkdir "$scratch/upper" "$scratch/work"
	local status=0
	private bash -euc '
		file=$0 scratch=$1 dir=$0
		shift
		[[ -d $file ]] || dir=$(dirname "$file")
		mount -t overlay overlay -o "lowerdir=$dir,upperdir=$scratch/upper,workdir=$scratch/work" "$dir"
		if [[ -d $file ]]; then find "$file" -mindepth 1 -delete; else rm "$file"; fi
		"$@"' "$file" "$scratch" "$@" || status=$?
	# The overlay leaves a folder of its own that no one may read.
	chmod -R u+rwx "$scratch" && rm -rf "$scratch"
	return "$status"
}
export -f said
libc_a=$(realpath "$(g++ -print-file-name=libc.a)")
libstdcxx_a=$(realpath "$(g++ -print-file-name=libstdc++.a)")
musl_dir=/usr/lib/$(g++ -print-multiarch | sed 's/-gnu/-musl/')

step "no static glibc: configure falls back to the dynamic build"
rm -rf build-ci/no-libc-a
hidden "$libc_a" bash -euc '
	cmake -B build-ci/no-libc-a -DTIMESTAMP_LIBC=system >build-ci/no-libc-a.log 2>&1
	cat build-ci/no-libc-a.log
	said build-ci/no-libc-a.log "the static C library (libc.a) is missing"
	grep -qx "TIMESTAMP_LINKAGE:INTERNAL=dynamic" build-ci/no-libc-a/CMakeCache.txt
	cmake --build build-ci/no-libc-a
	ctest --test-dir build-ci/no-libc-a --output-on-failure --no-tests=error' ||
	die "the fallback to the dynamic build failed"

step "no static glibc: -DTIMESTAMP_STATIC=ON stops configure"
rm -rf build-ci/no-libc-a-static
if hidden "$libc_a" cmake -B build-ci/no-libc-a-static -DTIMESTAMP_LIBC=system -DTIMESTAMP_STATIC=ON \
	>build-ci/no-libc-a-static.log 2>&1; then
	die "configure went on without a static C library"
fi
said build-ci/no-libc-a-static.log "Install glibc-static" ||
	{ cat build-ci/no-libc-a-static.log >&2; die "configure did not say what to install"; }

step "no musl: configure builds against glibc, and -DTIMESTAMP_LIBC=musl stops it"
rm -rf build-ci/no-musl build-ci/no-musl-asked
hidden "$musl_dir" bash -euc '
	cmake -B build-ci/no-musl -DTIMESTAMP_TESTS=OFF >build-ci/no-musl.log
	said build-ci/no-musl.log "timestamp links glibc, as a static PIE"
	cmake --build build-ci/no-musl
	! cmake -B build-ci/no-musl-asked -DTIMESTAMP_LIBC=musl >build-ci/no-musl-asked.log 2>&1
	said build-ci/no-musl-asked.log "install musl-tools"' ||
	{ cat build-ci/no-musl*.log >&2; die "configure without musl went wrong"; }

step "a musl that does not link here: configure builds against glibc, and -DTIMESTAMP_LIBC=musl stops it"
# As a musl of a newer Debian release than the linker's, which can crash
# it: its libc.a, here, one that no linker reads.
rm -rf build-ci/bad-musl build-ci/bad-musl-asked
hidden "$musl_dir/libc.a" bash -euc '
	echo "not an archive" >"$0/libc.a"
	cmake -B build-ci/bad-musl -DTIMESTAMP_TESTS=OFF >build-ci/bad-musl.log 2>&1
	said build-ci/bad-musl.log "but a program does not link against it here: /usr/bin/ld:$0/libc.a:1: syntax error"
	said build-ci/bad-musl.log "timestamp links glibc, as a static PIE"
	cmake --build build-ci/bad-musl
	! cmake -B build-ci/bad-musl-asked -DTIMESTAMP_LIBC=musl >build-ci/bad-musl-asked.log 2>&1
	said build-ci/bad-musl-asked.log "A static PIE does not link here ($1): the linker said: /usr/bin/ld:$0/libc.a:1: syntax error"' \
	"$musl_dir" "$(g++ -print-multiarch)" ||
	{ cat build-ci/bad-musl*.log >&2; die "configure with a musl that does not link went wrong"; }

step "no static libstdc++: the static builds still link"
rm -rf build-ci/no-libstdcxx-a
hidden "$libstdcxx_a" bash -euc '
	for libc in musl system; do
		cmake -B build-ci/no-libstdcxx-a/$libc -DTIMESTAMP_LIBC=$libc -DTIMESTAMP_STATIC=ON -DTIMESTAMP_TESTS=OFF
		cmake --build build-ci/no-libstdcxx-a/$libc
	done' || die "a static build needed libstdc++.a"

step "no GoogleTest: the program builds and installs, and ctest fails, saying what to install"
rm -rf build-ci/no-gtest
if private bash -euc '
	for dir in /usr/include/gtest /usr/src/googletest "$(dirname "$(realpath "$1")")/cmake/GTest"; do
		[[ ! -d $dir ]] || mount -t tmpfs none "$dir"
	done
	cmake -B build-ci/no-gtest
	cmake --build build-ci/no-gtest
	DESTDIR=$PWD/build-ci/no-gtest/stage cmake --install build-ci/no-gtest
	ctest --test-dir build-ci/no-gtest --output-on-failure --no-tests=error >build-ci/no-gtest.log 2>&1' \
	bash "$libc_a"; then
	cat build-ci/no-gtest.log >&2
	die "ctest passed without the behaviour suite"
fi
said build-ci/no-gtest.log "install libgtest-dev" ||
	{ cat build-ci/no-gtest.log >&2; die "ctest did not say what to install"; }
[[ -x build-ci/no-gtest/stage/usr/local/bin/timestamp ]] ||
	die "the program did not install without GoogleTest"

step "a folder whose configure failed for want of the cross compiler heals once it is there"
# The first cross target of the table that the host cannot run itself.
targets_into debians debian
for debian in "${debians[@]}"; do
	target_row "$debian"
	[[ ${t[preset]} == default || -z ${t[qemu]} ]] || break
done
cross="--toolchain cmake/toolchains/debian-cross.cmake -DTIMESTAMP_TARGET=${t[debian]} -DTIMESTAMP_TESTS=OFF"
export -f hidden private
same_choices heal "! hidden $(command -v "${t[gnu]}-g++") cmake -B DIR $cross >DIR.log 2>&1 &&
	said DIR.log 'sudo apt install g++-${t[gnu]}' && cmake -B DIR -DTIMESTAMP_TESTS=OFF" "cmake -B DIR $cross" ||
	die "a folder whose configure failed for want of the cross compiler did not heal, as above"
