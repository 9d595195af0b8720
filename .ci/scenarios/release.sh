#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# RELEASING.md's release commands, and lintian on every package.  Needs
# .ci/run's builds; makes what the cut takes from another release.
set -euo pipefail
# shellcheck source=../lib.sh
source .ci/lib.sh
# shellcheck source=../root.sh
source .ci/root.sh
needs build-default/CMakeCache.txt
version=$(cache_value build-default CMAKE_PROJECT_VERSION)
cut_takes
((${#takes_from[@]} <= 1)) || die "the cut takes targets from more than one other release, and RELEASING.md names one"
for from in "${!takes_from[@]}"; do
	step "what the cut takes from Debian $from (${takes_from[$from]# }), made there"
	part_root "$from" || die "what the cut takes from Debian $from could not be made there"
	cat "build-ci/part-$from.said"
	PART=build-ci/part-$from/$part_clone/release
done
export PART

step "RELEASING.md's release commands"
in_doc RELEASING.md 'sh -ec "$(packaging/make-release.sh --needs)"' ||
	die "RELEASING.md no longer installs what make-release.sh --needs prints"
# (.ci/install.sh installed it here; the part's root runs it as it stands.)
in_doc RELEASING.md 'packaging/make-release.sh --build' ||
	die "RELEASING.md no longer makes the builds make-release.sh lists"
# CI's table built every one of them, with the command --build runs.
for name in $(packaging/make-release.sh --list); do
	[[ $(sed -n "s/^$name *|[^|]*| //p" build-ci/builds) == "$(build_command "$name")" ]] ||
		die "CI built no $name, which the release takes, with the command make-release.sh --build runs"
done
doc RELEASING.md 'packaging/make-release.sh --take "$PART"' | tee build-ci/release-cut.log
# names_tag LOG: a cut's LOG names the commit's tag once, or says it has none.
names_tag() {
	local tag said_tag
	if tag=$(git describe --exact-match --tags HEAD 2>/dev/null); then said_tag="the tag $tag"; else said_tag="no tag names the commit"; fi
	(($(grep -cx "make-release: $said_tag" "$1") == 1)) ||
		die "make-release.sh said of the tag: $(grep tag "$1"), not: $said_tag"
}
names_tag build-ci/release-cut.log
commit=$(git rev-parse HEAD)
[[ $(sed -n 1p release/SOURCE) == "timestamp $version, cut from commit $commit"* ]] ||
	die "release/SOURCE says: $(<release/SOURCE)"
doc RELEASING.md 'packaging/make-release.sh --sums'
sums=$(<release/SHA256SUMS)
doc RELEASING.md 'packaging/make-release.sh --sums'
[[ $(<release/SHA256SUMS) == "$sums" ]] || die "make-release.sh --sums wrote other checksums the second time"
(cd release && doc ../README.md 'sha256sum -c --ignore-missing SHA256SUMS')

step "make-release.sh refuses a changed tree, a kernel build that did not pass, a skipped release test, a run of a few tests, a build that tested an installed program, a kernel build of another program and a changed part"
# refuses NAME PLANT UNDO EXPECTED [ARG...]: make-release.sh ARG..., once
# PLANT planted a fault, fails saying EXPECTED; then UNDO takes it out.
refusals=()
refuses() {
	local name=$1 plant=$2 undo=$3 expected=$4 log=build-ci/release-$1.log status=0
	shift 4
	bash -euo pipefail -c "$plant" || die "the fault $name could not be planted: $plant"
	packaging/make-release.sh "$@" >"$log" 2>&1 || status=$?
	bash -euo pipefail -c "$undo" || die "the fault $name could not be taken out: $undo"
	((status != 0)) || die "make-release.sh cut a release with the fault $name: $plant"
	said "$log" "$expected" || die "make-release.sh said: $(cat "$log"), not: $expected"
	refusals+=("$(tail -1 "$log")")
}
kept=build-ci/release-kept
rm -rf "$kept" && mkdir -p "$kept"
# This machine's kernel build, which boots the program of the default one.
target_row "$targets_host"
kernel=${t[kernel_preset]}
[[ -n $kernel && $'\n'$(packaging/make-release.sh --list)$'\n' == *$'\n'"$kernel"$'\n'* ]] ||
	die "the release takes no kernel build of this machine's target"
folder=$(build_folder "$kernel")
last=build-default/Testing/Temporary/LastTest.log cache=build-default/CMakeCache.txt booted=$folder/timestamp
keep_log="cp -p $last $kept/LastTest.log" put_log="cp -p $kept/LastTest.log $last"
# Each file a fault changes is kept with its time, so that neither make
# nor the cut's own check of times sees a change.
refuses changed "touch not-committed" "rm -f not-committed" "changes not committed" --take "$PART"
refuses kernel "echo 1:planted >$folder/Testing/Temporary/LastTestsFailed.log" \
	"rm -f $folder/Testing/Temporary/LastTestsFailed.log" "$folder has not passed its tests" --take "$PART"
refuses skip "$keep_log && printf '%s\n' '99/99 Testing: release-archive' 'SKIPPED: planted' >>$last" "$put_log" \
	"release-archive: planted" --take "$PART"
refuses few "$keep_log && ctest --test-dir build-default -R '^man-page-lint\$' >$kept/ctest.log 2>&1" "$put_log" \
	"build-default's last test run did not run" --take "$PART"
refuses installed "cp -p $cache $kept/cache &&
	sed -i 's|^TIMESTAMP_INSTALLED_PROGRAM:FILEPATH=\$|&/usr/bin/timestamp|' $cache && touch -r $kept/cache $cache" \
	"cp -p $kept/cache $cache" "configured with TIMESTAMP_INSTALLED_PROGRAM=/usr/bin/timestamp" --take "$PART"
refuses booted "cp -p $booted $kept/booted && printf x >>$booted && touch -r $kept/booted $booted" "cp -p $kept/booted $booted" \
	"$folder booted another program than build-default made" --take "$PART"
refuses part "cp -r $PART $kept/part && printf x >>\$(ls $kept/part/*.deb | sed -n 1p)" ":" \
	"the checksums of $kept/part do not check" --take "$kept/part"
refuses no-part ":" ":" "with packaging/make-release.sh --for $host_release"
echo "ci: make-release.sh refused each:$(printf ' %s;' "${refusals[@]}")"
# One lintian for them all, which names the package of each finding.
report=$(lintian --fail-on error,warning release/timestamp_*.deb 2>&1) || die "lintian on the release's packages: $report"
# The release holds, by the table, a package for every target built
# here and an archive for each that links musl; for each taken from
# another release, its package, which depends on nothing, and archive.
expected=(SHA256SUMS SOURCE "timestamp-$version.tar.gz" "timestamp_${version}_debian-$host_release.buildinfo")
for from in "${!takes_from[@]}"; do expected+=("timestamp_${version}_debian-$from.buildinfo"); done
targets_into debians debian
for debian in "${debians[@]}"; do
	target_row "$debian"
	if [[ $(target_release_for "$host_release") != "$host_release" ]]; then
		deb=release/timestamp_${version}_$debian.deb
		archive=release/timestamp-$version-${t[release]}.tar.gz
		expected+=("${deb#release/}" "${archive#release/}")
		[[ -f $deb && -z $(dpkg-deb -f "$deb" Depends) ]] || die "$deb depends on: $(dpkg-deb -f "$deb" Depends)"
		rm -rf build-ci/taken && mkdir -p build-ci/taken
		dpkg-deb -x "$deb" build-ci/taken/deb && tar xzf "$archive" -C build-ci/taken
		for program in build-ci/taken/deb/usr/bin/timestamp build-ci/taken/*/timestamp; do
			[[ $(readelf -lW "$program" | grep -c INTERP) == 0 && $(readelf -dW "$program" | grep -c NEEDED) == 0 ]] ||
				die "$program, of Debian $(target_release_for "$host_release")'s $debian build, is not static"
		done
		echo "ci: $debian's package depends on nothing, and it and its archive hold a static program"
		continue
	fi
	built_here || continue
	expected+=("timestamp_${version}_$debian.deb")
	# The RPM, of this machine's dynamic build.
	[[ ${t[preset]} != default ]] || expected+=("timestamp-$version-1.${t[rpm]}.rpm")
	[[ $(target_links) != "musl static" ]] || expected+=("timestamp-$version-${t[release]}.tar.gz")
done
diff -u <(printf '%s\n' "${expected[@]}" | LC_ALL=C sort) <(ls release | LC_ALL=C sort) ||
	die "release/ does not hold what the table gives"
echo "ci: release/ holds the ${#expected[@]} files the table gives"

step "the release's records name what their roots hold"
recorded() { sed -n '/^Installed-Build-Depends:/,${/^ /{s/^ //;s/,$//;p}}' "$1"; }
record=release/timestamp_${version}_debian-$host_release.buildinfo
diff -u <(installed_packages) <(recorded "$record") || die "$record does not name what this machine holds"
[[ $(sed -n 's/^X-Source-Commit: //p' "$record") == "$(git rev-parse HEAD)" ]] || die "$record names another commit"
for from in "${!takes_from[@]}"; do
	record=release/timestamp_${version}_debian-$from.buildinfo
	diff -u <(in_root root "build-ci/part-$from" "/$part_clone" 'source cmake/targets.sh && installed_packages') <(recorded "$record") ||
		die "$record does not name what the Debian $from root holds"
done
# apt takes RELEASING.md's list of a record as it stands, changing nothing.
export RECORD=release/timestamp_${version}_debian-$host_release.buildinfo
listing='sed -n '"'"'/^Installed-Build-Depends:/,${/^ /{s/^ //;s/ (= /=/;s/),*$//;p}}'"'"' "$RECORD"'
in_doc RELEASING.md "$listing" || die "RELEASING.md no longer has: $listing"
mapfile -t listed < <(bash -euo pipefail -c "$listing")
((${#listed[@]} > 0)) || die "RELEASING.md's command lists nothing of $RECORD"
apt-get install --simulate --no-download "${listed[@]}" >build-ci/record-install.log 2>&1 ||
	{ cat build-ci/record-install.log; die "apt does not take RELEASING.md's list of $RECORD"; }
said build-ci/record-install.log "0 upgraded, 0 newly installed" ||
	{ cat build-ci/record-install.log; die "apt would change this machine to install the list of $RECORD"; }
echo "ci: $(ls release/*.buildinfo | wc -l) records, each of what its root holds; apt takes the list of $RECORD as it stands"

# With a key of this run alone; then what a user runs with its public key.
step "RELEASING.md's signing steps, with a test key of this run"
GNUPGHOME=$(mktemp -d) && export GNUPGHOME
gpg --batch --quiet --passphrase '' --quick-gen-key \
	"timestamp CI test key, of one run, never published <ci-test-key@example.invalid>" ed25519 sign 1d 2>/dev/null ||
	die "gpg could not make a test key"
KEY=$(gpg --list-keys --with-colons | awk -F: '$1 == "fpr" && !found++ { print $10 }')
VERSION=$version
# The tagger, where this clone's git names none.
GIT_COMMITTER_NAME=${GIT_COMMITTER_NAME:-CI} GIT_COMMITTER_EMAIL=${GIT_COMMITTER_EMAIL:-ci-test-key@example.invalid}
export KEY VERSION GIT_COMMITTER_NAME GIT_COMMITTER_EMAIL
# A released version's tag is in this clone too: the run's own takes its
# place, in a clone that goes with the run.
! git rev-parse -q --verify "refs/tags/v$version" >/dev/null || git tag -d "v$version" >/dev/null
doc RELEASING.md 'git tag -a -s -u "$KEY" -m "timestamp $VERSION" "v$VERSION"'
git tag -v "v$version" >build-ci/tag-verify.log 2>&1 || { cat build-ci/tag-verify.log; die "the signed tag does not verify"; }
# A cut of the tagged commit names its tag, once; it is cut whole again,
# after the faults above were taken out.
packaging/make-release.sh --take "$PART" >build-ci/release-tagged.log 2>&1 || { cat build-ci/release-tagged.log; die "make-release.sh failed on the tagged commit"; }
[[ $(git describe --exact-match --tags HEAD) == "v$version" ]] || die "the run's tag v$version does not name the commit"
names_tag build-ci/release-tagged.log
git tag -d "v$version" >/dev/null
unsigned=$(cd release && ls timestamp-*.rpm)
cp "release/$unsigned" build-ci/unsigned.rpm
doc RELEASING.md 'rpm --define "__gpg /usr/bin/gpg" --define "_gpg_name $KEY" --addsign release/timestamp-*.rpm'
doc RELEASING.md 'packaging/make-release.sh --sums'
doc RELEASING.md 'gpg --local-user "$KEY" --armor --detach-sign release/SHA256SUMS'
doc RELEASING.md 'gpg --armor --export "$KEY" >KEY.asc'
mv KEY.asc build-ci/KEY.asc
user=$(mktemp -d)
(
	export GNUPGHOME=$user/gnupg
	mkdir -m 700 "$GNUPGHOME" "$user/rpmdb" "$user/rpmdb-none"
	gpg --batch --quiet --import build-ci/KEY.asc
	cd release
	doc ../README.md 'gpg --verify SHA256SUMS.asc SHA256SUMS'
	doc ../README.md 'sha256sum -c --ignore-missing SHA256SUMS'
	rpm --dbpath "$user/rpmdb" --import ../build-ci/KEY.asc
	said=$(rpm --dbpath "$user/rpmdb" -K "$unsigned") && [[ $said == *"digests signatures OK" ]] ||
		die "rpm -K with the public key says: $said"
	echo "ci: rpm -K: $said"
	# Without the key the signature must not pass, nor a changed list.
	! said=$(rpm --dbpath "$user/rpmdb-none" -K "$unsigned" 2>&1) || die "rpm -K passed the RPM without its key: $said"
	sed 's/^./0/' SHA256SUMS >"$user/SHA256SUMS"
	! gpg --verify SHA256SUMS.asc "$user/SHA256SUMS" 2>/dev/null || die "gpg passed a changed SHA256SUMS"
	gpgconf --kill gpg-agent
) || die "what a user checks of the signed release failed"
rpm_same build-ci/unsigned.rpm "release/$unsigned" || die "the signed RPM is not the unsigned one but for its signature"
printf x | dd of=build-ci/unsigned.rpm bs=1 seek=5000 conv=notrunc status=none
! rpm_same build-ci/unsigned.rpm "release/$unsigned" || die "an RPM with a changed byte passed for the signed one"
echo "ci: the signed tag, SHA256SUMS.asc and the signed RPM check; the RPM is the unsigned one but for its signature"
gpgconf --kill gpg-agent
rm -rf "$GNUPGHOME" "$user"
