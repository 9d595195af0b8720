#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# A user's -Werror changes nothing configure chooses: with g++ and
# clang++, for this machine and for a cross target, the same probes
# answer the same, and the program gets the same flags but for -Werror.
set -euo pipefail
# shellcheck source=../lib.sh
source .ci/lib.sh

step "configure chooses the same with and without -Werror in the user's flags"
# What configure of DIR chose: the link, the answers of its probes, and
# the program's compile and link lines without the user's -Werror.
choices() {
	configured "$1" | sed 's/ -Werror\b//g'
	grep -E '^TIMESTAMP_[A-Z0-9_]+:INTERNAL=' "$1/CMakeCache.txt" | LC_ALL=C sort
}
# same_choices NAME ARGS...: configures with ARGS, with and without
# CXXFLAGS=-Werror, and compares.
same_choices() {
	local name=$1 dir=build-ci/werror/$1
	shift
	rm -rf "$dir"
	CXXFLAGS='' cmake -B "$dir/plain" -DTIMESTAMP_TESTS=OFF "$@" >"$dir.log" 2>&1 &&
		CXXFLAGS=-Werror cmake -B "$dir/werror" -DTIMESTAMP_TESTS=OFF "$@" >>"$dir.log" 2>&1 ||
		{ cat "$dir.log"; echo "ci: $name: a configure failed"; return 1; }
	[[ $(cache_value "$dir/werror" CMAKE_CXX_FLAGS) == -Werror ]] ||
		{ echo "ci: $name: the -Werror configure did not take the flag"; return 1; }
	diff -u <(choices "$dir/plain") <(choices "$dir/werror") ||
		{ echo "ci: $name: -Werror in CXXFLAGS changes what configure chooses"; return 1; }
	echo "ci: $name: $(linked "$dir/plain"), the same with -Werror"
}
# The cross target that CI also builds with clang++ by its target alone.
cross=
targets_into debians debian
for debian in "${debians[@]}"; do
	target_row "$debian"
	[[ ,${t[ci]}, != *,clang,* ]] || { cross=$debian; break; }
done
[[ -n $cross ]] || die "the table has no target that CI builds with clang++"
target_row "$cross"
mkdir -p build-ci/werror
pids=()
same_choices native-g++ -DCMAKE_CXX_COMPILER=g++ & pids+=($!)
same_choices native-clang++ -DCMAKE_CXX_COMPILER=clang++ & pids+=($!)
same_choices "$cross-g++" --toolchain cmake/toolchains/debian-cross.cmake "-DTIMESTAMP_TARGET=$cross" & pids+=($!)
same_choices "$cross-clang++" -DCMAKE_CXX_COMPILER=clang++ "-DCMAKE_CXX_COMPILER_TARGET=${t[gnu]}" \
	-DCMAKE_SYSTEM_NAME=Linux "-DCMAKE_SYSTEM_PROCESSOR=${t[processor]%%|*}" & pids+=($!)
for pid in "${pids[@]}"; do
	wait "$pid" || die "a user's -Werror changes what configure chooses"
done
