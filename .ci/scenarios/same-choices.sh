#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# What configure chooses follows from the options alone: not from a
# user's -Werror, nor from what a reused folder was configured with.
set -euo pipefail
# shellcheck source=../lib.sh
source .ci/lib.sh

step "configure chooses by the options alone: not by a user's -Werror, nor by a reused folder's past"
# The cross target CI also builds by clang++'s target alone, and one
# where a reused folder's choice matters most: musl as a static PIE, or
# glibc as a dynamic one (it has no static-PIE start file).
clang_cross='' reuse_cross=''
targets_into debians debian
for debian in "${debians[@]}"; do
	target_row "$debian"
	[[ -n $clang_cross || ,${t[ci]}, != *,clang,* ]] || clang_cross=$debian
	[[ -n $reuse_cross || ${t[preset]} == default || -z ${t[qemu]} || $(target_links) != "musl static" ||
		$(target_links glibc) != "glibc dynamic" ]] || reuse_cross=$debian
done
[[ -n $clang_cross ]] || die "the table has no target that CI builds with clang++"
[[ -n $reuse_cross ]] || die "the table has no cross target with musl whose glibc builds a dynamic PIE"

plain="CXXFLAGS= cmake -B DIR -DTIMESTAMP_TESTS=OFF"
werror="CXXFLAGS=-Werror cmake -B DIR -DTIMESTAMP_TESTS=OFF"
took="&& [[ \$(sed -n 's/^CMAKE_CXX_FLAGS:[A-Z]*=//p' DIR/CMakeCache.txt) == -Werror ]]"
again="cmake -B DIR -DTIMESTAMP_TESTS=OFF"
toolchain() { echo "--toolchain cmake/toolchains/debian-cross.cmake -DTIMESTAMP_TARGET=$1"; }
target_row "$clang_cross"
by_target="-DCMAKE_CXX_COMPILER=clang++ -DCMAKE_CXX_COMPILER_TARGET=${t[gnu]} -DCMAKE_SYSTEM_NAME=Linux -DCMAKE_SYSTEM_PROCESSOR=${t[processor]%%|*}"
cross=$(toolchain "$reuse_cross")
# NAME | FIRST | SECOND: two configures (of DIR) that must choose the same.
cases=(
	"native-g++ | $plain -DCMAKE_CXX_COMPILER=g++ | $werror -DCMAKE_CXX_COMPILER=g++ $took"
	"native-clang++ | $plain -DCMAKE_CXX_COMPILER=clang++ | $werror -DCMAKE_CXX_COMPILER=clang++ $took"
	"$clang_cross-g++ | $plain $(toolchain "$clang_cross") | $werror $(toolchain "$clang_cross") $took"
	"$clang_cross-clang++ | $plain $by_target | $werror $by_target $took"
	"$reuse_cross-system-then-auto | $again $cross -DTIMESTAMP_LIBC=system && cmake -B DIR -DTIMESTAMP_LIBC= | $again $cross -DTIMESTAMP_LIBC="
	"$reuse_cross-auto-then-system | $again $cross && cmake -B DIR -DTIMESTAMP_LIBC=system | $again $cross -DTIMESTAMP_LIBC=system"
	"$reuse_cross-system-then-musl | $again $cross -DTIMESTAMP_LIBC=system && cmake -B DIR -DTIMESTAMP_LIBC=musl | $again $cross -DTIMESTAMP_LIBC=musl"
	"$reuse_cross-musl-then-system | $again $cross -DTIMESTAMP_LIBC=musl && cmake -B DIR -DTIMESTAMP_LIBC=system | $again $cross -DTIMESTAMP_LIBC=system"
	"native-dynamic-then-auto | $again -DTIMESTAMP_STATIC=OFF && cmake -B DIR -DTIMESTAMP_STATIC= | $again -DTIMESTAMP_STATIC="
	"native-system-then-musl | $again -DTIMESTAMP_LIBC=system && cmake -B DIR -DTIMESTAMP_LIBC=musl | $again -DTIMESTAMP_LIBC=musl"
)
pids=()
for row in "${cases[@]}"; do
	IFS='|' read -r name first second <<<"$row"
	same_choices "$(trim "$name")" "$(trim "$first")" "$(trim "$second")" & pids+=($!)
done
for pid in "${pids[@]}"; do
	wait "$pid" || die "configure chose by more than the options"
done
