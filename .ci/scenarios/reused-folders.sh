#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The same options give the same build in a fresh folder and in a
# reused one.
set -euo pipefail
# shellcheck source=../lib.sh
source .ci/lib.sh

step "the same options give the same build, in a fresh folder and in a reused one"
# same_build NAME TARGET FIRST THEN: configures a folder for TARGET (a
# row of the table; - for this machine) with FIRST and again with THEN,
# and a fresh one with THEN alone; both must agree.
same_build() {
	local name=$1 target=$2 first=() second=() dir=build-ci/same/$1 toolchain_args=()
	read -ra first <<<"$3"
	read -ra second <<<"$4"
	[[ $target == - ]] || toolchain_args=(--toolchain cmake/toolchains/debian-cross.cmake "-DTIMESTAMP_TARGET=$target")
	rm -rf "$dir"
	cmake -B "$dir/reused" "${toolchain_args[@]}" -DTIMESTAMP_TESTS=OFF "${first[@]}" >"$dir.log" 2>&1 &&
		cmake -B "$dir/reused" "${second[@]}" >>"$dir.log" 2>&1 &&
		cmake -B "$dir/fresh" "${toolchain_args[@]}" -DTIMESTAMP_TESTS=OFF "${second[@]}" >>"$dir.log" 2>&1 ||
		{ cat "$dir.log"; echo "ci: $name: a configure failed"; return 1; }
	diff -u <(configured "$dir/fresh") <(configured "$dir/reused") ||
		{ echo "ci: $name: '$3' then '$4' gives another build than '$4' in a fresh folder"; return 1; }
	echo "ci: $name ($target): $(linked "$dir/fresh"), fresh or reused"
}
# The cross target where the choice matters most: musl as a static PIE,
# or, as its glibc has no static-PIE start file, glibc as a dynamic one.
cross=
targets_into debians debian
for debian in "${debians[@]}"; do
	target_row "$debian"
	[[ ${t[preset]} == default || -z ${t[qemu]} || $(target_links) != "musl static" ||
		$(target_links glibc) != "glibc dynamic" ]] || { cross=$debian; break; }
done
[[ -n $cross ]] || die "the table has no cross target with musl whose glibc builds a dynamic PIE"
mkdir -p build-ci/same
same_pids=()
same_build cross-system-then-auto "$cross" "-DTIMESTAMP_LIBC=system" "-DTIMESTAMP_LIBC=" & same_pids+=($!)
same_build cross-auto-then-system "$cross" "" "-DTIMESTAMP_LIBC=system" & same_pids+=($!)
same_build cross-system-then-musl "$cross" "-DTIMESTAMP_LIBC=system" "-DTIMESTAMP_LIBC=musl" & same_pids+=($!)
same_build cross-musl-then-system "$cross" "-DTIMESTAMP_LIBC=musl" "-DTIMESTAMP_LIBC=system" & same_pids+=($!)
same_build native-dynamic-then-auto - "-DTIMESTAMP_STATIC=OFF" "-DTIMESTAMP_STATIC=" & same_pids+=($!)
same_build native-system-then-musl - "-DTIMESTAMP_LIBC=system" "-DTIMESTAMP_LIBC=musl" & same_pids+=($!)
for pid in "${same_pids[@]}"; do
	wait "$pid" || die "configure depends on the build folder's past"
done
