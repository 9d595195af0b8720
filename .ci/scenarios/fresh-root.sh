#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The documents' commands as a new user and a distribution's packager
# meet them: on a fresh Debian RELEASE with only the packages they name,
# from the release scenario's source archive, as a user who is not root.
# usage: .ci/scenarios/fresh-root.sh RELEASE
set -euo pipefail
# shellcheck source=../lib.sh
source .ci/lib.sh
# shellcheck source=../root.sh
source .ci/root.sh
release=${1:?usage: fresh-root.sh RELEASE}
needs build-default/CMakeCache.txt
version=$(cache_value build-default CMAKE_PROJECT_VERSION)
archive=release/timestamp-$version.tar.gz
needs "$archive"
this_release
unpacked=timestamp-$version
# The README's install line as a user who leaves out musl-tools runs it.
glibc_install=${readme_install/ musl-tools/}
fresh=build-ci/fresh-$release
# HACKING.md's Cross builds block, a command a line.
mapfile -t cross_commands < <(doc_block HACKING.md '## Cross builds')
cross_block=$(printf '\n%s' "${cross_commands[@]}")$'\n'
deb_arch=$(dpkg --print-architecture)
[[ $release =~ ^[0-9]+$ ]] && release_numbered=true || release_numbered=false

step "a fresh Debian $release root, from the archive apt installs from"
mkdir -p "$fresh"
# The scenarios' roots are of no use once this has read them.
trap 'unmount_roots "$fresh"' EXIT
base_root "$release" || die "the fresh root could not be made"

# user_doc ROOT DOC COMMAND: DOC's COMMAND, as ROOT's user, in the source.
user_doc() {
	in_doc "$2" "$3" || { echo "ci: $2 no longer has: $3"; return 1; }
	echo "ci: $(basename "$1"): $2: $3"
	as_user "$1" "$unpacked" "$3" || { echo "ci: $2's command failed in $(basename "$1"): $3"; return 1; }
}

# scenario_root ROOT [SHARED]: a scenario's root, with the source archive
# unpacked: the base, or one where an install line ran once for all that
# begin with it: "glibc" (the README's without musl-tools) or "readme".
scenario_root() {
	{ [[ ${2:-base} == base ]] || shared_root glibc base "$glibc_install"; } &&
		{ [[ ${2:-} != readme ]] || shared_root readme glibc "$readme_install"; } &&
		overlay_root "$fresh/${2:-base}" "$1" && user_file "$1" "$archive" &&
		as_user "$1" . "tar xzf $(basename "$archive")"
}
# shared_root NAME FROM COMMAND: the root NAME, FROM where the user ran
# COMMAND, made once and unmounted, so that nothing changes it.
shared_root() { once "$fresh/$1" --on "$fresh/$2" make_shared_root "$@"; }
make_shared_root() { overlay_root "$fresh/$2" "$fresh/$1" && as_user "$fresh/$1" . "$3" && unmount_roots "$fresh/$1"; }

# Nothing a scenario ran may leave files in the temporary folders (but
# x11-common's socket folders, /tmp/.*-unix, themselves).
left_nothing() {
	local left
	left=$(cd "$1" && as_root find tmp var/tmp -mindepth 1 ! -path 'tmp/.*-unix')
	[[ -z $left ]] || { echo "ci: $(basename "$1") left in its temporary folders: $left"; return 1; }
}

# shows_time FILE: a run's output, whose last line must be the program's.
shows_time() {
	cat "$1"
	local last
	last=$(tail -n 1 "$1")
	[[ $last =~ $time_line ]] || { echo "ci: no time line at the end of $1"; return 1; }
}

# audit_root NAME: audits the root NAME's builds' skips; the copy goes.
audit_root() {
	local log dir
	for log in "$fresh/$1/home/newuser/$unpacked"/build*/Testing/Temporary/LastTest.log; do
		dir=${log%/Testing/Temporary/LastTest.log}
		audit_skips "$1, ${dir##*/}" "$dir" "$fresh/$1"
	done
	drop_root "$fresh/$1"
}
# drop_root ROOT: unmounts a scenario's root and removes its copy.
drop_root() { unmount_roots "$1" && as_root rm -rf "$1" "$1.layer" "$1.lower"; }

# A new user who leaves out musl-tools, as the README says one may: the
# glibc static build, with configure's warning.
without_musl() {
	local root=$fresh/without-musl
	said README.md 'Without `musl-tools` it links glibc, and configure warns.' ||
		{ echo "ci: the README no longer says what a build without musl-tools does"; return 1; }
	scenario_root "$root" glibc &&
		in_doc README.md "$readme_install" && echo "ci: $(basename "$root"): $glibc_install" &&
		as_user "$root" "$unpacked" "$glibc_install" &&
		user_doc "$root" README.md "$readme_run" >"$root.run" 2>&1 &&
		user_doc "$root" README.md "$readme_test" &&
		left_nothing "$root" || { cat "$root.run" 2>/dev/null; return 1; }
	shows_time "$root.run" || return 1
	said "$root.run" "musl is not found for $(dpkg-architecture -qDEB_HOST_MULTIARCH)" || { echo "ci: configure did not warn"; return 1; }
	said "$root.run" "timestamp links glibc, as a static PIE" || { echo "ci: it did not link glibc"; return 1; }
	audit_root without-musl
}

# A new user with the README's install line: the musl build, its tests,
# its installs, then this machine's presets (on testing, two) and package.
with_musl() {
	local root=$fresh/with-musl presets=(default dynamic)
	! $release_numbered || presets+=(dev sanitize)
	scenario_root "$root" readme &&
		user_doc "$root" README.md "$readme_run" >"$root.run" 2>&1 &&
		user_doc "$root" README.md "$readme_test" &&
		user_doc "$root" README.md 'sudo cmake --install build' &&
		installed "$root" /usr/local/bin/timestamp /usr/local/share/doc/timestamp/COPYRIGHT.musl &&
		user_doc "$root" README.md 'sudo cmake --build build --target uninstall' &&
		{ [[ ! -e $root/usr/local/bin/timestamp && ! -e $root/usr/local/share/doc/timestamp ]] ||
			{ echo "ci: the uninstall left: $(ls -d "$root"/usr/local/{bin/timestamp,share/doc/timestamp} 2>&1)"; false; }; } &&
		user_doc "$root" README.md 'cmake --install build --prefix ~/.local' &&
		installed "$root" /home/newuser/.local/bin/timestamp /home/newuser/.local/share/doc/timestamp/COPYRIGHT.musl &&
		user_doc "$root" README.md 'cmake --build build --target uninstall' &&
		{ [[ ! -e $root/home/newuser/.local/bin/timestamp && ! -e $root/home/newuser/.local/share/doc/timestamp ]] ||
			{ echo "ci: the user's uninstall left: $(find "$root/home/newuser/.local")"; false; }; } &&
		user_doc "$root" HACKING.md 'sudo apt install file dpkg-dev' &&
		user_doc "$root" HACKING.md 'sudo apt install lintian rpm rpmlint' &&
		side_by_side "$root" HACKING.md "${presets[@]}" &&
		in_doc README.md 'sudo apt install ./timestamp_VERSION_ARCH.deb' &&
		said packaging/make-release.sh 'cpack -G DEB' && in_doc README.md 'cpack -G DEB' &&
		in_doc README.md 'cmake --workflow --preset default' &&
		as_user "$root" "$unpacked/build-default" "cpack -G DEB" &&
		as_user "$root" "$unpacked/build-default" "sudo apt install ./timestamp_${version}_$deb_arch.deb" &&
		installed "$root" /usr/bin/timestamp /usr/share/doc/timestamp/copyright &&
		left_nothing "$root" || { cat "$root.run" 2>/dev/null; return 1; }
	shows_time "$root.run" || return 1
	said "$root.run" "timestamp links musl, as a static PIE" || { echo "ci: it did not link musl"; return 1; }
	audit_root with-musl
}

# side_by_side ROOT DOC NAME...: the builds NAME, each once DOC is found
# to give its command, made by run_build as the root's user, at_once.
side_by_side() {
	local root=$1 doc=$2 name
	shift 2
	root_build() {
		in_doc "$doc" "$(build_command "$1" | sed 's/^TARGET=[^ ]*/TARGET=DEBIAN/')" &&
			echo "ci: ${root##*/}: $doc: $(build_command "$1")" &&
			as_user "$root" "$unpacked" "source cmake/targets.sh && run_build $1"
	}
	at_once "$root." root_build "$@" || true
	for name; do cat "$root.$name.log"; done
	((${#at_once_failed[@]} == 0)) || { echo "ci: on Debian $release these builds failed: ${at_once_failed[*]}"; return 1; }
}

# installed ROOT PROGRAM NOTICE: it prints the time; its notice is there.
installed() {
	local line
	line=$(as_user "$1" . "$2") && [[ $line =~ $time_line ]] ||
		{ echo "ci: the installed $2 printed: $line"; return 1; }
	[[ -f $1$3 ]] || { echo "ci: $3 is not installed"; return 1; }
	echo "ci: $(basename "$1"): $2 printed $line"
}

# A developer's cross builds, as HACKING.md's Cross builds section gives
# them, and docs/targets.md's qemu-user run of one.
cross_builds() {
	local root=$fresh/cross command run=
	scenario_root "$root" readme &&
		user_doc "$root" HACKING.md 'sudo apt install file dpkg-dev' || return 1
	for command in "${cross_commands[@]}"; do
		user_doc "$root" HACKING.md "$command" || return 1
	done
	targets_into debians debian
	for debian in "${debians[@]}"; do
		target_row "$debian"
		if [[ -n ${t[qemu]} && $cross_block == *$'\n'"$(build_command "${t[preset]}")"$'\n'* ]]; then
			run=$(qemu_run_for)
			break
		fi
	done
	[[ -n $run ]] || { echo "ci: HACKING.md's Cross builds block builds no target that runs under qemu-user"; return 1; }
	echo "ci: $(basename "$root"): docs/targets.md: $run"
	as_user "$root" "$unpacked" "$run" >"$root.run" 2>&1 &&
		left_nothing "$root" || { cat "$root.run" 2>/dev/null; return 1; }
	shows_time "$root.run" && audit_root cross
}

# On a release other than this machine's: every other target's build
# there, after what the table says it needs, side by side; but not one
# that links there as here (CI built it, and booted each release's
# kernel), nor one the cut's root of this release built and passed.
every_preset() {
	local root=$fresh/every-preset preset debian presets=() made
	local part=build-ci/part-$release/$part_clone
	targets_into debians debian
	for debian in "${debians[@]}"; do
		target_row "$debian"
		target_builds_in "$release" || continue
		preset=${t[build]}
		# Not those the cross builds' scenario runs from HACKING.md's block.
		[[ -n $preset && $cross_block != *$'\n'"$(build_command "$preset")"$'\n'* ]] || continue
		if built_here && [[ $(target_links_in "$release") == "$(target_links)" ]]; then
			echo "ci: ${root##*/}: not run: $preset: it links as on Debian $host_release, where CI built it"
			continue
		fi
		made=$part/$(build_folder "$preset")
		if [[ -e $part/release/SOURCE && -s $made/Testing/Temporary/LastTest.log &&
			! -e $made/Testing/Temporary/LastTestsFailed.log ]]; then
			echo "ci: ${root##*/}: not run: $preset: the release's Debian $release root built it from this commit, linking $(linked "$made"), and it passed its tests"
			continue
		fi
		presets+=("$preset")
	done
	scenario_root "$root" readme &&
		user_doc "$root" HACKING.md 'sudo apt install file dpkg-dev' &&
		user_doc "$root" HACKING.md 'sudo apt install lintian rpm rpmlint' &&
		install_needs "$root" "$release" "${presets[@]}" || return 1
	side_by_side "$root" docs/targets.md "${presets[@]}" || return 1
	for preset in "${at_once_unserved[@]}"; do
		echo "ci: ${root##*/}: not run: $preset: $(unserved_why "$root.$preset.log")"
	done
	left_nothing "$root" && audit_root every-preset
}

# A Debian maintainer's package from the recipe, as docs/distributions.md
# builds it, on a root with the README's packages; sbuild's has none.
debian_recipe() {
	local root=$fresh/debian-package
	scenario_root "$root" readme && recipe_files "$root" || return 1
	user_doc "$root" docs/distributions.md 'cp -r packaging/debian debian' &&
		as_user "$root" "$unpacked" 'cp ../changelog debian/changelog' &&
		user_doc "$root" docs/distributions.md 'sudo apt build-dep ./' &&
		user_doc "$root" docs/distributions.md 'dpkg-buildpackage -us -uc' >"$root.build" 2>&1 &&
		left_nothing "$root" || { cat "$root.build" 2>/dev/null; return 1; }
	cat "$root.build"
	# Its autopkgtest, as the document runs it, on a root with only what
	# autopkgtest installs there: the test's Depends, and its own.
	local bare=$fresh/autopkgtest-bare
	scenario_root "$bare" && user_file "$bare" "$root/home/newuser/"timestamp*_"$version"* &&
		user_doc "$bare" docs/distributions.md 'sudo apt install autopkgtest' &&
		user_doc "$bare" docs/distributions.md 'sudo autopkgtest ../timestamp_*.changes -- null' >"$bare.log" 2>&1 ||
		{ cat "$bare.log"; echo "ci: the autopkgtest failed on a root with only its Depends"; return 1; }
	cat "$bare.log"
	said "$bare.log" "installed-program PASS" || { echo "ci: the autopkgtest did not pass installed-program"; return 1; }
	echo "ci: $(basename "$bare"): the autopkgtest passes on a root with only its Depends and autopkgtest"
	drop_root "$bare"
	# Its test, on the build's root, must fail a wrong program (of the
	# package's link, which prints 0.0) in the program's place.
	local test_command
	test_command=$(sed -n 's/^Test-Command: //p' packaging/debian/tests/control)
	[[ -n $test_command ]] || { echo "ci: packaging/debian/tests/control has no Test-Command"; return 1; }
	as_user "$root" . "printf '#include <stdio.h>\\nint main(void) { return puts(\"0.0\") == EOF; }\\n' >wrong.c &&
		cc -o wrong wrong.c && sudo cp wrong /usr/bin/timestamp" >"$root.wrong" 2>&1 || { cat "$root.wrong"; return 1; }
	! as_user "$root" "$unpacked" "export AUTOPKGTEST_TMP=~/wrong-test; $test_command" >>"$root.wrong" 2>&1 ||
		{ cat "$root.wrong"; echo "ci: the autopkgtest's test passed a wrong program in /usr/bin/timestamp"; return 1; }
	(($(grep -cE 'RealClock\.PrintsTheCurrentTimeBetweenTwoReadingsOfTheSystemClock \.+ *\*\*\*Failed' "$root.wrong") > 0)) ||
		{ cat "$root.wrong"; echo "ci: the autopkgtest's test failed, but not for the wrong program"; return 1; }
	echo "ci: $(basename "$root"): the autopkgtest's test fails where a wrong program is /usr/bin/timestamp"
	# The autopkgtest ran every test the same command's build lists.
	local listed ran
	listed=$(as_user "$root" . "ctest --test-dir ~/wrong-test/build -N" | sed -n 's/^Total Tests: //p')
	ran=$(sed -n 's/.* tests failed out of \([0-9]*\)$/\1/p' "$bare.log")
	[[ -n $listed && $ran == "$listed" ]] ||
		{ echo "ci: the autopkgtest ran ${ran:-no} tests, of the $listed its build lists"; return 1; }
	echo "ci: $(basename "$bare"): the autopkgtest ran all $listed tests its build lists"
}

# recipe_files ROOT: in the user's home, the changelog a packager writes
# for the recipe, and the source archive by the name Debian gives it.
recipe_files() {
	mkdir -p "$1.files"
	cat >"$1.files/changelog" <<-EOF
		timestamp ($version-1) unstable; urgency=medium

		  * Built by CI from the release's source archive.

		 -- $(sed -n 's/^Maintainer: //p' packaging/debian/control)  $(date -R -d @"$(git log -1 --format=%ct)")
	EOF
	ln -sf "$(basename "$archive")" "$1.files/timestamp_$version.orig.tar.gz"
	user_file "$1" "$1.files/changelog" "$1.files/timestamp_$version.orig.tar.gz"
}

# The recipe as Debian's build daemons build it, by sbuild in a clean
# root.  Debian 13's sbuild needs iproute2, which it only recommends;
# zstd packs the root several times faster than gzip.
debian_sbuild() {
	local root=$fresh/sbuild suite
	suite=$(debian_suite "$release")
	scenario_root "$root" && recipe_files "$root" &&
		as_user "$root" "$unpacked" "cp -r packaging/debian debian && cp ../changelog debian/changelog &&
			sudo apt install sbuild mmdebstrap uidmap iproute2 dpkg-dev zstd && dpkg-source -b . && cd &&
			mmdebstrap --variant=buildd --aptopt=/etc/apt/apt.conf.d/99mmdebstrap $suite ~/$suite.tar.zst \$(ls /etc/apt/sources.list /etc/apt/sources.list.d/* 2>/dev/null) &&
			sbuild -d unstable --chroot-mode=unshare --chroot ~/$suite.tar.zst \\
				--no-run-lintian --no-run-piuparts --no-run-autopkgtest timestamp_$version-1.dsc &&
			rm ~/$suite.tar.zst" || return 1
	(($(grep -cx "Status: successful" "$root/home/newuser/timestamp_$version-1_$deb_arch.build") > 0)) ||
		{ echo "ci: sbuild's log says no successful build"; return 1; }
	echo "ci: ${root##*/}: sbuild built the source package in a clean Debian $release root"
}

# reprotest builds the recipe's package twice, with its tests, varying
# all it can but the user: it runs "sudo -h localhost", which sudo
# refuses since 1.9.  So another user builds again, under nocheck, and
# must make reprotest's packages.  As root, for disorderfs's /dev/fuse;
# diffoscope shows how two builds differ.
reprotest_builds() {
	local root=$fresh/reprotest
	scenario_root "$root" readme && recipe_files "$root" &&
		as_user "$root" "$unpacked" "cp -r packaging/debian debian && cp ../changelog debian/changelog &&
			sudo apt install reprotest disorderfs faketime locales-all diffoscope-minimal &&
			sudo apt build-dep ./" || return 1
	echo "ci: ${root##*/}: reprotest of the recipe's package"
	as_user "$root" "$unpacked" "sudo reprotest --min-cpus 1 --vary=-user_group --store-dir ~/recipe \\
		--build-command 'dpkg-buildpackage --no-sign -b -J\$(nproc)' . '../*.deb' -- null && rm -rf debian" || return 1
	echo "ci: ${root##*/}: the recipe's packages built by another user"
	as_root chroot "$root" useradd --create-home --shell /bin/bash otheruser &&
		in_root otheruser "$root" . "cp -r ~newuser/$unpacked src && cd src &&
			cp -r packaging/debian debian && cp ~newuser/changelog debian/changelog &&
			DEB_BUILD_OPTIONS=nocheck dpkg-buildpackage --no-sign -b" >"$root.other" 2>&1 ||
		{ cat "$root.other"; return 1; }
	# reprotest's checksums name its files from the source folder.
	as_root cat "$root/home/newuser/recipe/SHA256SUMS" | (cd "$root/home/otheruser/src" && sha256sum --strict -c -) ||
		{ echo "ci: otheruser's packages are not those reprotest built"; return 1; }
	echo "ci: ${root##*/}: otheruser's packages are those reprotest built, bit for bit"
}

# The analysers, as a maintainer runs them on the release they are held to.
analysers() {
	local root=$fresh/analysers
	scenario_root "$root" readme &&
		user_doc "$root" HACKING.md 'sudo apt install clang-tidy cppcheck' &&
		user_doc "$root" HACKING.md 'cmake --preset sanitize' &&
		user_doc "$root" HACKING.md 'bash .ci/scenarios/analysers.sh' &&
		left_nothing "$root" && drop_root "$root"
}

# Testing, of which the table says nothing yet, takes what a user and
# Debian's daemons run; a numbered release all the documents' commands.
scenarios=(without_musl with_musl cross_builds debian_sbuild)
[[ $release != "$analysers_release" ]] || scenarios+=(analysers)
[[ $release != "$host_release" ]] || scenarios+=(reprotest_builds)
! $release_numbered || scenarios+=(debian_recipe)
! $release_numbered || [[ $release == "$host_release" ]] || scenarios+=(every_preset)
step "the documents' commands on the fresh Debian $release root: ${scenarios[*]}"
scenario() { "$1"; }
at_once --all "$fresh/" scenario "${scenarios[@]}" || true
failed_logs "$fresh/"
((${#at_once_failed[@]} == 0)) || die "the fresh root's scenarios failed: ${at_once_failed[*]}"
for scenario in "${scenarios[@]}"; do
	grep '^ci: ' "$fresh/$scenario.log" || die "the scenario $scenario said nothing of what it did"
done
# leave_roots: says what the root takes, and removes the scenarios'
# copies, but the base and shared roots, for a scenario run alone.
leave_roots() {
	local layer
	echo "ci: the fresh Debian $release root and its scenarios' layers take $(as_root du -sx --block-size=1G "$fresh" | cut -f1) GiB"
	unmount_roots "$fresh"
	for layer in "$fresh"/*.layer; do
		[[ ${layer##*/} == glibc.layer || ${layer##*/} == readme.layer ]] || drop_root "${layer%.layer}"
	done
}
$release_numbered || { leave_roots; exit 0; }
step "the Debian recipe's package on Debian $release, by the user and by sbuild: lintian, blhc, piuparts, its dynamic program, nocheck"
recipe_deb=$fresh/debian-package/home/newuser/timestamp_$version-1_${deb_arch}.deb
sbuild_deb=$fresh/sbuild/home/newuser/timestamp_$version-1_$deb_arch.deb
for made in "${recipe_deb%.deb}.changes" "${recipe_deb%/*}/timestamp_$version-1.dsc" \
	"${recipe_deb%/*}/timestamp-dbgsym_$version-1_$deb_arch.deb" "$sbuild_deb" "${sbuild_deb%.deb}.changes" "${sbuild_deb%.deb}.build"; do
	[[ -s $made ]] || die "the recipe's builds made no $made"
done
# The user's and sbuild's packages.  A first upload would close its ITP
# bug; this throw-away one has none.
for changes in "${recipe_deb%.deb}.changes" "${sbuild_deb%.deb}.changes"; do
	report=$(lintian --fail-on error,warning --suppress-tags initial-upload-closes-no-bugs "$changes" 2>&1) ||
		die "lintian on $changes: $report"
done
# The build logs are verbose: no progress line for blhc to pair with a
# command a parallel build printed far from it.  Each ran the whole suite.
for log in "$fresh/debian-package.build" "${sbuild_deb%.deb}.build"; do
	(($(grep -cE '^\[ *[0-9]+%\] Building (C|CXX) object' "$log") == 0)) ||
		die "$log has CMake's progress lines: $(grep -m1 -E '^\[ *[0-9]+%\] Building (C|CXX) object' "$log")"
	blhc --debian "$log" || die "blhc --debian on $log"
	said "$log" "suite: ran to its end:" || die "the check in $log did not run the suite"
done
# On a copy of the base root.  Debian 13's debconf leaves its own
# temporary folder, which Debian 12's piuparts (1.1.7) does not know.
as_root piuparts --existing-chroot="$fresh/base" --keep-sources-list --distribution="$(debian_suite "$release")" \
	--tmpdir="$fresh" --ignore=/var/cache/debconf/tmp.ci/ \
	"$recipe_deb" "${recipe_deb%/*}/timestamp-dbgsym_$version-1_$deb_arch.deb" >"$fresh/piuparts.log" 2>&1 ||
	{ cat "$fresh/piuparts.log"; die "piuparts on the recipe's packages"; }
said "$fresh/piuparts.log" "PASS: All tests." || { cat "$fresh/piuparts.log"; die "piuparts did not pass all its tests"; }
echo "ci: piuparts: the recipe's packages install, remove and purge cleanly on Debian $release"
# Its check (dh_auto_test, a plain ctest) ran no packaging test.
labels=$(sed -n 's/^\([a-z]*\) *= .*/\1/p' "$fresh/debian-package.build" | LC_ALL=C sort | tr '\n' ' ')
[[ $labels == "behaviour build harness " ]] || die "the recipe's check ran the labels: $labels"
# The recipe's program, the user's and sbuild's alike (but for what
# debhelper adds), links the system C library dynamically.
rm -rf "$fresh/compare" && mkdir -p "$fresh/compare"
for made in "recipe $recipe_deb" "sbuild $sbuild_deb"; do
	dpkg-deb -x "${made#* }" "$fresh/compare/${made%% *}"
	objcopy --remove-section=.gnu_debuglink --remove-section=.note.gnu.build-id \
		"$fresh/compare/${made%% *}/usr/bin/timestamp" "$fresh/compare/${made%% *}.program"
done
same "$fresh/compare/sbuild.program" "$fresh/compare/recipe.program" ||
	die "sbuild's package holds another program than the user's build of the recipe"
# (readelf in the C locale, whose words these are.)
program=$fresh/compare/recipe/usr/bin/timestamp
[[ $(LC_ALL=C readelf -lW "$program") == *"Requesting program interpreter"* &&
	$(LC_ALL=C readelf -dW "$program") == *"Shared library: [libc.so.6]"* ]] ||
	die "the recipe's program is not linked dynamically against libc.so.6: $(readelf -dW "$program" | grep NEEDED)"
depends=$(dpkg-deb -f "$recipe_deb" Depends)
[[ $depends =~ ^libc6\ \(\>=\ [0-9.]+\)$ ]] || die "the recipe's package depends on: $depends"
for field in Static-Built-Using Built-Using; do
	[[ -z $(dpkg-deb -f "$recipe_deb" "$field") ]] || die "the recipe's package has $field: $(dpkg-deb -f "$recipe_deb" "$field")"
done
docs=$(ls "$fresh/compare/recipe/usr/share/doc/timestamp")
[[ $docs == $'changelog.Debian.gz\ncopyright' ]] || die "the recipe's package's documentation folder holds: $docs"
same "$fresh/compare/recipe/usr/share/doc/timestamp/copyright" packaging/debian/copyright ||
	die "the recipe's package has another copyright file than packaging/debian/copyright"
echo "ci: the recipe's program links libc.so.6 dynamically, sbuild's is the same, and its package depends on $depends"
# Under nocheck (otheruser's build) no test is configured; no byte changes.
if [[ $release == "$host_release" ]]; then
	other_build=$fresh/reprotest/home/otheruser/src/obj-$(dpkg-architecture -qDEB_HOST_GNU_TYPE)
	[[ $(cache_value "$other_build" TIMESTAMP_TESTS) == OFF ]] ||
		die "the recipe's build under nocheck configured the tests (TIMESTAMP_TESTS=$(cache_value "$other_build" TIMESTAMP_TESTS))"
	for made in "timestamp_$version-1_$deb_arch.deb" "timestamp-dbgsym_$version-1_$deb_arch.deb"; do
		same "${recipe_deb%/*}/$made" "$fresh/reprotest/home/otheruser/$made" ||
			die "the recipe's $made under nocheck is another than with its tests"
	done
	echo "ci: under nocheck the recipe configures no test, and makes the same packages"
fi
leave_roots
