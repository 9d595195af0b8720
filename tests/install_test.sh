#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Installs the built program the three ways a user can (under a prefix,
# under DESTDIR, as a Debian package) and checks that each holds the
# program, which runs, and its manual page.
#
# usage: install_test.sh BUILD_DIR WORK_DIR SOURCE_DIR VERSION STATIC(ON|OFF)
#                        DEB_ARCHITECTURE LIBC(musl|glibc|system) LIBC_A [EMULATOR...]
set -euo pipefail
build=$1 work=$2 source=$3 version=$4 static=$5 arch=$6 libc=$7 libc_a=$8
shift 8
emulator=("$@")
fail() { echo "FAIL: $*" >&2; exit 1; }

rm -rf "$work"
mkdir -p "$work"

# The program runs from where it was installed and prints a time line.
check_program() {
	local out status=0
	out=$("${emulator[@]}" "$1" 2>"$work/stderr") || status=$?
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
	# The C library it embeds, as the package that holds its libc.a names it.
	if command -v dpkg-query >/dev/null && owner=$(dpkg-query -S "$(realpath "$libc_a")" 2>/dev/null); then
		owner=${owner%%: *}
		want=$(dpkg-query -W -f='${source:Package} (= ${source:Version})' "${owner%%,*}")
		[[ $(field Built-Using) == "$want" ]] || fail "Built-Using: '$(field Built-Using)', not '$want'"
		if [[ $libc == musl ]]; then
			[[ $want == "musl (= "* ]] || fail "Built-Using names $want, not musl"
		fi
	fi
elif [[ $libc == glibc ]]; then
	[[ $(field Depends) == *libc6* ]] || fail "dynamic package lacks libc6: '$(field Depends)'"
fi

dpkg-deb -x "$deb" "$work/unpacked"
check_program "$work/unpacked/usr/bin/timestamp"
page=$work/unpacked/usr/share/man/man1/timestamp.1.gz
[[ -f $page ]] || fail "no gzipped manual page in the package"
gzip -dc "$page" | cmp "$source/man/timestamp.1" - || fail "packaged manual page differs"

# The copyright file: machine-readable, MIT, and, for the static build,
# the embedded C library's licence: glibc's LGPL, or musl's notice.
doc=$work/unpacked/usr/share/doc/timestamp
copyright=$(cat "$doc/copyright")
[[ $copyright == "Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/"* ]] ||
	fail "copyright is not in the machine-readable format"
grep -qx 'License: MIT' <<<"$copyright" || fail "copyright does not name MIT"
if [[ $static == ON && $libc == glibc ]]; then
	grep -qx 'License: LGPL-2.1+' <<<"$copyright" || fail "copyright does not name glibc's LGPL-2.1+"
elif [[ $static == ON && $libc == musl ]]; then
	grep -qx ' 2005-2020 Rich Felker, et al. (musl, linked into usr/bin/timestamp)' <<<"$copyright" ||
		fail "copyright lacks musl's notice"
	! grep -q LGPL <<<"$copyright" || fail "the musl package's copyright names the LGPL"
else
	! grep -q LGPL <<<"$copyright" || fail "dynamic package's copyright names the C library's licence"
fi
gzip -dc "$doc/changelog.gz" | head -1 | grep -q "^timestamp ($version) " ||
	fail "changelog.gz does not begin with version $version"

# Debian's own checker: no error and no warning.
if command -v lintian >/dev/null; then
	report=$(lintian --fail-on error,warning "$deb" 2>&1) || fail "lintian: $report"
else
	echo "NOT CHECKED: lintian not found, so the package is not linted"
fi

# The RPM comes from the dynamic build only; rpmlint may find nothing
# worse than the missing signature, which needs the packager's key.
if ! command -v rpmbuild >/dev/null; then
	echo "NOT CHECKED: rpmbuild not found, so no RPM is made"
	exit 0
fi
if [[ $static == ON ]]; then
	if (cd "$build" && cpack -G RPM -B "$work/rpm" >"$work/rpm.log" 2>&1); then
		fail "cpack -G RPM made an RPM from the static build"
	fi
	grep -q 'RPM is made from the dynamic build' "$work/rpm.log" ||
		fail "cpack -G RPM refused the static build without saying why: $(cat "$work/rpm.log")"
	exit 0
fi
(cd "$build" && cpack -G RPM -B "$work/rpm" >/dev/null)
rpm=$(echo "$work"/rpm/timestamp-"$version"-1.*.rpm)
[[ -f $rpm ]] || fail "no RPM; made: $(ls "$work/rpm")"
query() { rpm -qp --queryformat "%{$1}" "$rpm" 2>/dev/null; }
[[ $(query LICENSE) == MIT ]] || fail "RPM License: $(query LICENSE)"
[[ $(query SUMMARY) == *SECONDS.NANOSECONDS* ]] || fail "RPM Summary: $(query SUMMARY)"
[[ $(query DESCRIPTION) == *"12.5 is 12 s and 5 ns"* ]] || fail "RPM Description: $(query DESCRIPTION)"
[[ $(query PACKAGER) == "$(field Maintainer)" ]] || fail "RPM Packager: $(query PACKAGER)"
rpm -qp --changelog "$rpm" 2>/dev/null | head -1 | grep -q " - $version-1\$" ||
	fail "the RPM's changelog does not begin with version $version"
if command -v rpmlint >/dev/null; then
	errors=$(rpmlint "$rpm" 2>&1 | grep ': E: ' | grep -v ': E: no-signature' || true)
	[[ -z $errors ]] || fail "rpmlint: $errors"
else
	echo "NOT CHECKED: rpmlint not found, so the RPM is not linted"
fi
