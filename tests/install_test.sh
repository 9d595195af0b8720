#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Installs the built program the three ways a user can (under a prefix,
# under DESTDIR, as a Debian package) and checks that each holds the
# program, which runs, and its manual page, made for this build; that the
# uninstall target takes away what the install put; and that the
# packages carry the fields and the notices they owe.
#
# usage: install_test.sh BUILD_DIR WORK_DIR SOURCE_DIR VERSION STATIC(ON|OFF)
#                        DEB_ARCHITECTURE LIBC(musl|glibc|system) LIBC_A LIBGCC_A
#                        MAN_PAGE GLIBC_PACKAGE [EMULATOR...]
# GLIBC_PACKAGE: the package of the target's glibc (libc6), from its row
# of cmake/targets.txt, which a dynamic package depends on.
set -euo pipefail
build=$1 work=$2 source=$3 version=$4 static=$5 arch=$6 libc=$7 libc_a=$8 libgcc_a=$9
man_page=${10} glibc_package=${11}
shift 11
emulator=("$@")
fail() { echo "FAIL: $*" >&2; exit 1; }
# A check that cannot run says why, and the test is then skipped (77)
# once the others have run.
skips=()
skip() { skips+=("$*"); }
finish() {
	((${#skips[@]} == 0)) || { printf 'SKIPPED: %s\n' "${skips[@]}"; exit 77; }
	exit 0
}

rm -rf "$work"
mkdir -p "$work"

# shellcheck source=machinery/alone.sh
source "$(dirname "$0")/machinery/alone.sh"

# The program runs from where it was installed and prints a time line.
check_program() {
	local out status=0 fault
	"$(dirname "$0")/machinery/run_alone.sh" 10 "$work/stdout" "$work/stderr" "${emulator[@]}" "$1" \
		2>"$work/alone" || status=$?
	out=$(cat "$work/stdout")
	! fault=$(alone_fault "$status" 10 "$work/alone") ||
		fail "$1 $fault; it had written '$out', and to stderr '$(cat "$work/stderr")'"
	[[ $status -eq 0 ]] || fail "$1 exited $status"
	[[ ! -s $work/stderr ]] || fail "$1 wrote to stderr: $(cat "$work/stderr")"
	[[ $out =~ $time_line ]] || fail "$1 printed '$out'"
}

check_tree() {
	check_program "$1/bin/timestamp"
	cmp "$man_page" "$1/share/man/man1/timestamp.1" ||
		fail "manual page missing or changed under $1"
	# The notices go with every copy.
	cmp "$source/LICENSE" "$1/share/doc/timestamp/LICENSE" || fail "LICENSE missing or changed under $1"
	if [[ $static == ON ]]; then
		[[ -n $(find "$1/share/doc/timestamp" -name "COPYRIGHT.$libc") ]] ||
			fail "a static build installs no COPYRIGHT.$libc: $(ls "$1/share/doc/timestamp")"
	fi
}

# The page is this build's: its version, and NOTES true of its link.
grep -q "^\.TH TIMESTAMP 1 [0-9-]* \"timestamp $version\" " "$man_page" ||
	fail "the page's .TH does not carry version $version: $(grep '^\.TH' "$man_page")"
sections=$(sed -n 's/^\.SH //p' "$man_page" | paste -sd, -)
[[ $sections == 'NAME,SYNOPSIS,DESCRIPTION,EXIT STATUS,DIAGNOSTICS,NOTES,EXAMPLES,BUGS,SEE ALSO' ]] ||
	fail "the page's sections are: $sections"
notes=$(sed -n '/^\.SH NOTES/,/^\.SH /p' "$man_page")
if [[ $static == ON ]]; then
	grep -q '^This build is linked statically' <<<"$notes" || fail "a static build's page says: $notes"
	! grep -q 'LD_TRACE_LOADED_OBJECTS' <<<"$notes" || fail "a static build's page names the loader's variables"
else
	grep -q '^This build is linked dynamically' <<<"$notes" || fail "a dynamic build's page says: $notes"
	! grep -q 'does not see' <<<"$notes" || fail "a dynamic build's page says it does not see LD_PRELOAD"
fi
if [[ $libc == musl && $static == ON ]]; then
	grep -q 'Neither the program nor musl' <<<"$notes" || fail "the musl page does not say its start-up reads no variable"
fi

cmake --install "$build" --prefix "$work/prefix" >/dev/null
check_tree "$work/prefix"

prefix=$(sed -n 's/^CMAKE_INSTALL_PREFIX:PATH=//p' "$build/CMakeCache.txt")
DESTDIR="$work/destdir" cmake --install "$build" >/dev/null
check_tree "$work/destdir$prefix"

# Uninstall takes away what the last install put (its manifest names the
# DESTDIR one's files), and nothing else.
touch "$work/destdir$prefix/bin/kept"
DESTDIR="$work/destdir" cmake --build "$build" --target uninstall >/dev/null ||
	fail "the uninstall target failed"
[[ $(find "$work/destdir" -type f) == "$work/destdir$prefix/bin/kept" ]] ||
	fail "uninstall left: $(find "$work/destdir" -type f)"
[[ -e $work/destdir$prefix/bin/kept ]] || fail "uninstall removed a file it had not installed"
# ... and the folders it made, but one that still holds a file.
[[ ! -e $work/destdir$prefix/share ]] || fail "uninstall left: $(find "$work/destdir$prefix/share")"

if ! command -v dpkg-deb >/dev/null; then
	echo "SKIPPED: dpkg-deb not found, so the Debian package is not checked"
	exit 77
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
# A static package names the source packages whose code it holds (the C
# library, and GCC's for libgcc and the start files) in
# Static-Built-Using, and, for the LGPL glibc, in Built-Using.
owner_of() { # owner_of FILE: the package that installed FILE (musl-dev:ARCH)
	local owner
	owner=$(dpkg-query -S "$(realpath "$1")" 2>/dev/null) || return 1
	owner=${owner%%: *}
	echo "${owner%%,*}"
}
source_of() { # source_of FILE: FILE's source package, as a relation on its version
	local owner
	owner=$(owner_of "$1") || return 1
	dpkg-query -W -f='${source:Package} (= ${source:Version})' "$owner"
}
if [[ $static == ON ]]; then
	[[ -z $(field Depends) ]] || fail "static package depends on: $(field Depends)"
	if command -v dpkg-query >/dev/null && libc_source=$(source_of "$libc_a") &&
		gcc_source=$(source_of "$libgcc_a"); then
		want=$(printf '%s\n' "$libc_source" "$gcc_source" | LC_ALL=C sort -u | paste -sd, - | sed 's/,/, /g')
		[[ $(field Static-Built-Using) == "$want" ]] ||
			fail "Static-Built-Using: '$(field Static-Built-Using)', not '$want'"
		if [[ $libc == glibc ]]; then
			[[ $(field Built-Using) == "$libc_source" ]] ||
				fail "Built-Using: '$(field Built-Using)', not '$libc_source'"
		else
			[[ -z $(field Built-Using) ]] || fail "a $libc package has Built-Using: $(field Built-Using)"
		fi
		[[ $libc != musl || $libc_source == "musl (= "* ]] || fail "the C library is $libc_source, not musl"
	else
		skip "no Debian package owns $libc_a or $libgcc_a, so Static-Built-Using is not checked"
	fi
else
	[[ -z $(field Static-Built-Using)$(field Built-Using) ]] ||
		fail "a dynamic package names what it was built using: $(field Static-Built-Using) $(field Built-Using)"
	if [[ $libc == glibc ]]; then
		# Versioned, as dpkg-shlibdeps computes it from the program.
		versioned="(^|, )${glibc_package//./\\.} [(]>= [0-9]"
		[[ $(field Depends) =~ $versioned ]] ||
			fail "dynamic package does not depend on a version of $glibc_package: '$(field Depends)'"
	fi
fi

# What a distribution's package must state, the build states the same.
substvars=$(cat "$build/timestamp.substvars")
[[ $substvars == "timestamp:Static-Built-Using=$(field Static-Built-Using)
timestamp:Built-Using=$(field Built-Using)" ]] || fail "timestamp.substvars says: $substvars"

dpkg-deb -x "$deb" "$work/unpacked"
check_program "$work/unpacked/usr/bin/timestamp"
# The notices are in the one copyright file, not loose beside it.
notices=$(ls "$work/unpacked/usr/share/doc/timestamp")
[[ $notices == $'changelog.gz\ncopyright' ]] || fail "the package's documentation folder holds: $notices"
page=$work/unpacked/usr/share/man/man1/timestamp.1.gz
[[ -f $page ]] || fail "no gzipped manual page in the package"
gzip -dc "$page" | cmp "$man_page" - || fail "packaged manual page differs"

# The copyright file: machine-readable, MIT, and, for the static build,
# the embedded C library's licence: glibc's LGPL, or musl's notice.
doc=$work/unpacked/usr/share/doc/timestamp
copyright=$(cat "$doc/copyright")
[[ $copyright == "Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/"* ]] ||
	fail "copyright is not in the machine-readable format"
grep -qx 'License: MIT' <<<"$copyright" || fail "copyright does not name MIT"
if [[ $static == ON ]]; then
	# The C library's own copyright file, whole, as the License paragraph
	# LIBC-copyright, from the package that installed the libc.a linked.
	owner=$(owner_of "$libc_a") || fail "no package owns $libc_a"
	libc_copyright=/usr/share/doc/${owner%%:*}/copyright
	grep -qx "License: MIT and $libc-copyright" <<<"$copyright" ||
		fail "copyright does not give usr/bin/timestamp the C library's licence"
	sed -n "/^License: $libc-copyright\$/,/^[^ ]/p" <<<"$copyright" | sed '1d; /^[^ ]/d; s/^ //; s/^\.$//' >"$work/libc-copyright"
	sed 's/^[[:space:]]*$//' "$libc_copyright" | sed -e :a -e '/^\n*$/{$d;N;ba' -e '}' | diff -u - "$work/libc-copyright" >&2 ||
		fail "copyright does not hold $libc_copyright whole (- missing, + extra)"
	if [[ $libc == musl ]]; then
		for part in 'Copyright: 2008 The Android Open Source Project' 'License: BSD-2-clause' 'Copyright: 2012-2018 Arm Limited.'; do
			grep -qF " $part" <<<"$copyright" || fail "copyright lacks musl's '$part'"
		done
	fi
else
	! grep -q 'LGPL\|musl' <<<"$copyright" || fail "dynamic package's copyright names the C library's licence"
fi
changelog=$(gzip -dc "$doc/changelog.gz")
[[ ${changelog%%$'\n'*} == "timestamp ($version) "* ]] ||
	fail "changelog.gz does not begin with version $version"

# Debian's own checker: no error and no warning.
if command -v lintian >/dev/null; then
	# lintian and rpmlint keep their scratch files in the test's folder.
	report=$(TMPDIR=$work lintian --fail-on error,warning "$deb" 2>&1) || fail "lintian: $report"
else
	skip "lintian not found, so the package is not linted"
fi

# The RPM comes from the dynamic build only; rpmlint may find nothing
# worse than the missing signature, which needs the packager's key.
if ! command -v rpmbuild >/dev/null; then
	skip "rpmbuild not found, so no RPM is made"
	finish
fi
if [[ $static == ON ]]; then
	if (cd "$build" && cpack -G RPM -B "$work/rpm" >"$work/rpm.log" 2>&1); then
		fail "cpack -G RPM made an RPM from the static build"
	fi
	grep -q 'RPM is made from the dynamic build' "$work/rpm.log" ||
		fail "cpack -G RPM refused the static build without saying why: $(cat "$work/rpm.log")"
	finish
fi
(cd "$build" && cpack -G RPM -B "$work/rpm" >/dev/null)
rpm=$(echo "$work"/rpm/timestamp-"$version"-1.*.rpm)
[[ -f $rpm ]] || fail "no RPM; made: $(ls "$work/rpm")"
query() { rpm -qp --queryformat "%{$1}" "$rpm" 2>/dev/null; }
[[ $(query LICENSE) == MIT ]] || fail "RPM License: $(query LICENSE)"
[[ $(query SUMMARY) == *SECONDS.NANOSECONDS* ]] || fail "RPM Summary: $(query SUMMARY)"
[[ $(query DESCRIPTION) == *"12.5 is 12 seconds and"* ]] || fail "RPM Description: $(query DESCRIPTION)"
[[ $(query PACKAGER) == "$(field Maintainer)" ]] || fail "RPM Packager: $(query PACKAGER)"
# MIT asks for its notice in every copy: the licence file, marked so.
licences=$(rpm -qp --licensefiles "$rpm" 2>/dev/null)
[[ $'\n'$licences$'\n' == *$'\n'/usr/share/licenses/timestamp/LICENSE$'\n'* ]] ||
	fail "the RPM marks no licence file: $(rpm -qpl "$rpm" 2>/dev/null)"
# Through a file, not a pipe: rpm2cpio may write padding after the
# archive's end, and cpio, stopping there, would kill it with SIGPIPE.
rpm2cpio "$rpm" >"$work/rpm.cpio" || fail "rpm2cpio could not read $rpm"
mkdir -p "$work/rpm-files"
(cd "$work/rpm-files" && cpio -idm --quiet <"$work/rpm.cpio") || fail "cpio could not unpack $rpm"
cmp "$source/LICENSE" "$work/rpm-files/usr/share/licenses/timestamp/LICENSE" || fail "the RPM's LICENSE differs"
# The program and its page with the modes and owners the Debian
# package gives them, and the program, unpacked, runs.
modes() { awk -v f="$1" '$NF == f || $NF == "." f { print $1, $2 }'; }
for file in /usr/bin/timestamp /usr/share/man/man1/timestamp.1.gz; do
	deb_mode=$(dpkg-deb -c "$deb" | modes "$file")
	rpm_mode=$(rpm -qplv "$rpm" 2>/dev/null | awk '{ print $1, $3 "/" $4, $NF }' | modes "$file")
	[[ -n $deb_mode && $rpm_mode == "$deb_mode" ]] ||
		fail "the RPM has $file as '$rpm_mode', the Debian package as '$deb_mode'"
done
check_program "$work/rpm-files/usr/bin/timestamp"
[[ $(query PREFIXES) == "(none)" ]] || fail "the RPM is relocatable: $(query PREFIXES)"
changelog=$(rpm -qp --changelog "$rpm" 2>/dev/null)
[[ ${changelog%%$'\n'*} == *" - $version-1" ]] ||
	fail "the RPM's changelog does not begin with version $version"
if command -v rpmlint >/dev/null; then
	errors=$(TMPDIR=$work rpmlint "$rpm" 2>&1 | grep ': E: ' | grep -v ': E: no-signature' || true)
	[[ -z $errors ]] || fail "rpmlint: $errors"
else
	skip "rpmlint not found, so the RPM is not linted"
fi
finish
