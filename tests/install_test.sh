#!/usr/bin/env bash
# Installs the built program the three ways a user can (under a prefix,
# under DESTDIR, as a Debian package) and checks that each holds the
# program, which runs, and its manual page.
#
# usage: install_test.sh BUILD_DIR WORK_DIR SOURCE_DIR VERSION STATIC(ON|OFF)
set -euo pipefail
build=$1 work=$2 source=$3 version=$4 static=$5
fail() { echo "FAIL: $*" >&2; exit 1; }

rm -rf "$work"
mkdir -p "$work"

# The program runs from where it was installed and prints a time line.
check_program() {
	local out status=0
	out=$("$1" 2>"$work/stderr") || status=$?
	[[ $status -eq 0 ]] || fail "$1 exited $status"
	[[ ! -s $work/stderr ]] || fail "$1 wrote to stderr: $(cat "$work/stderr")"
	[[ $out =~ ^(0|-?[1-9][0-9]*)\.(0|[1-9][0-9]{0,8})$ ]] || fail "$1 printed '$out'"
}

check_tree() {
	check_program "$1/bin/timestamp"
	cmp "$source/man/timestamp.1" "$1/share/man/man1/timestamp.1" ||
		fail "manual page missing or changed under $1"
}

cmake --install "$build" --prefix "$work/prefix" >/dev/null
check_tree "$work/prefix"

prefix=$(sed -n 's/^CMAKE_INSTALL_PREFIX:PATH=//p' "$build/CMakeCache.txt")
DESTDIR="$work/destdir" cmake --install "$build" >/dev/null
check_tree "$work/destdir$prefix"

if ! command -v dpkg-deb >/dev/null; then
	echo "SKIPPED: dpkg-deb not found, so the Debian package is not checked"
	exit 0
fi
arch=$(dpkg --print-architecture)
(cd "$build" && cpack -G DEB -B "$work/package" >/dev/null)
deb=$work/package/timestamp_${version}_${arch}.deb
[[ -f $deb ]] || fail "no $deb; made: $(ls "$work/package")"

field() { dpkg-deb -f "$deb" "$1"; }
[[ $(field Package) == timestamp ]] || fail "Package: $(field Package)"
[[ $(field Version) == "$version" ]] || fail "Version: $(field Version)"
[[ $(field Section) == utils ]] || fail "Section: $(field Section)"
[[ $(field Maintainer) =~ ^.+\ \<.+@.+\>$ ]] || fail "Maintainer: $(field Maintainer)"
[[ $(field Description) == *SECONDS.NANOSECONDS* ]] || fail "Description: $(field Description)"
if [[ $static == ON ]]; then
	[[ -z $(field Depends) ]] || fail "static package depends on: $(field Depends)"
else
	[[ $(field Depends) == *libc6* ]] || fail "dynamic package lacks libc6: '$(field Depends)'"
fi

dpkg-deb -x "$deb" "$work/unpacked"
check_program "$work/unpacked/usr/bin/timestamp"
page=$work/unpacked/usr/share/man/man1/timestamp.1.gz
[[ -f $page ]] || fail "no gzipped manual page in the package"
gzip -dc "$page" | cmp "$source/man/timestamp.1" - || fail "packaged manual page differs"
