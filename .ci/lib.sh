# SPDX-License-Identifier: MIT
# shellcheck shell=bash
# What .ci/run and its scenarios share, sourced in the clean clone.
# shellcheck source=cmake/targets.sh
source "$(dirname "${BASH_SOURCE[0]}")/../cmake/targets.sh"
# The pattern of a time line, as the test scripts have it.
# shellcheck source=tests/machinery/alone.sh
source "$(dirname "${BASH_SOURCE[0]}")/../tests/machinery/alone.sh"

# The time since the driver started, across the scenarios' processes.
CI_STARTED=${CI_STARTED:-$(date +%s)}
export CI_STARTED
step() { echo; echo "ci: == $* ($(($(date +%s) - CI_STARTED)) s)"; }
die() { echo "ci: $*" >&2; exit 1; }
# as_root COMMAND...: as root, by sudo where CI runs as another user.
as_root() { if ((EUID == 0)); then "$@"; else sudo -n -- "$@"; fi; }

# doc_block DOC HEADING: the lines of the first sh block under HEADING.
doc_block() {
	awk -v heading="$2" '$0 == heading { on = 1; next } on && /^## / { exit }
		on && /^```sh$/ { block = 1; next } block && /^```$/ { exit } block' "$1"
}

# The README's commands, and how it says to build with clang++ instead,
# which the scripts that source this file run or look for.
# shellcheck disable=SC2034
readme_test=$(doc_block "$(dirname "${BASH_SOURCE[0]}")/../README.md" '## Test') \
	readme_run='cmake -B build && cmake --build build && ./build/timestamp' \
	readme_install='sudo apt install cmake make g++ musl-tools libgtest-dev locales' \
	readme_clang='put `CXX=clang++` before the first `cmake`'

trim() { local s=$1; s=${s#"${s%%[![:space:]]*}"}; echo "${s%"${s##*[![:space:]]}"}"; }

# Whether a document has a command word for word, on a line of its own
# (indented or not) or as a span of code (`...`, however wrapped).
# (grep -c reads to the end: -q would leave sed writing to a closed pipe.)
in_doc() {
	(($(sed 's/^ *//' "$1" | grep -cxF -- "$2") > 0)) ||
		(($(tr -s '[:space:]' ' ' <"$1" | grep -cF -- "\`$2\`") > 0))
}

# doc DOC COMMAND: runs a command as it stands in DOC, which must have it.
doc() {
	in_doc "$1" "$2" || die "$1 no longer has: $2"
	echo "ci: $1: $2"
	bash -euo pipefail -c "$2" || die "$1's command failed: $2"
}

# Whether a log says TEXT, across the lines CMake wraps its messages on.
said() { (($(tr -s '[:space:]' ' ' <"$1" | grep -cF -- "$2") > 0)); }

# What the configure of DIR chose: the link, and the program's compile
# and link lines without a user's -Werror.
choices() {
	linked "$1"
	sed -e "s|$PWD/$1|DIR|g" -e 's/ -Werror\b//g' \
		"$1/src/CMakeFiles/timestamp.dir/flags.make" "$1/src/CMakeFiles/timestamp.dir/link.txt"
}
probes() { grep -E '^TIMESTAMP_[A-Z0-9_]+:INTERNAL=' "$1/CMakeCache.txt" | LC_ALL=C sort; }

# same_choices NAME FIRST SECOND: the configures FIRST and SECOND, each
# with DIR a folder of its own, must choose alike, and FIRST's folder keep
# no probe's answer that SECOND's does not (reused, it keeps old ones).
same_choices() {
	local dir=build-ci/same/$1 other
	rm -rf "$dir" && mkdir -p "$dir"
	{ bash -euo pipefail -c "${2//DIR/$dir/first}" && bash -euo pipefail -c "${3//DIR/$dir/second}"; } >"$dir.log" 2>&1 ||
		{ cat "$dir.log"; echo "ci: $1: a configure failed"; return 1; }
	other=$(LC_ALL=C comm -13 <(probes "$dir/first") <(probes "$dir/second"))
	diff -u <(choices "$dir/first") <(choices "$dir/second") && [[ -z $other ]] ||
		{ echo "ci: $1: '$2' chose otherwise than '$3'${other:+; probes of the second answered: $other}"; return 1; }
	echo "ci: $1: $(linked "$dir/first"), the same either way"
}

# at_once [--all] PREFIX FUNCTION NAME...: FUNCTION NAME for each NAME,
# all at once, or one a core (a kernel build's machine must come up in
# time), its output in PREFIXNAME.log.  Fails where one failed, named in
# at_once_failed, or, a kernel build whose kernel the archive serves for
# no release, in at_once_unserved.  (A subshell counts its own jobs.)
at_once() {
	local jobs prefix function name status
	jobs=$(nproc)
	[[ $1 != --all ]] || { jobs=$#; shift; }
	prefix=$1 function=$2
	shift 2
	(
		for name; do
			while (($(jobs -rp | wc -l) >= jobs)); do wait -n || true; done
			(
				begun=$SECONDS status=0
				rm -f "$prefix$name.status"
				"$function" "$name" >"$prefix$name.log" 2>&1 || status=$?
				echo "$status" >"$prefix$name.status"
				echo "ci: $name: $( ((status == 0)) && echo passed || echo FAILED) in $((SECONDS - begun)) s"
			) &
		done
		wait
	)
	at_once_failed=() at_once_unserved=()
	for name; do
		read -r status <"$prefix$name.status" || status=1
		((status != 0)) || continue
		if [[ $name == *-kernel ]] && said "$prefix$name.log" "$unserved_said"; then
			at_once_unserved+=("$name")
		else
			at_once_failed+=("$name")
		fi
	done
	((${#at_once_failed[@]} == 0))
}
# What the kernel runner says where the archive serves a kernel for no
# release; unserved_why LOG: its words in LOG.
unserved_said='run: the archive serves no '
unserved_why() { grep -m1 -A3 "$unserved_said" "$1" | tr '\n' ' '; }
# failed_logs PREFIX: the log of each that at_once found failed.
failed_logs() {
	local name
	for name in "${at_once_failed[@]}"; do echo "ci: ---- log of $name ----"; cat "$1$name.log"; done
}

# Where a build of CI's table is made.
build_dir() {
	if [[ $1 == test ]]; then echo build
	elif [[ $1 == test-clang ]]; then echo build-ci/clang/build
	elif [[ $1 == ci-* ]]; then echo "build-ci/$1"
	else build_folder "$1"; fi
}

# This machine's Debian release: whether it builds the target in t, and
# what that links (target_links glibc: with glibc).
host_release=$(debian_release)
built_here() { target_builds_in "$host_release"; }
target_links() { target_links_in "$host_release" "$@"; }

# The Debian release whose clang-tidy and cppcheck the code is held to.
# shellcheck disable=SC2034
analysers_release=12

# cut_takes: takes_from[RELEASE]: the targets a cut here takes from RELEASE.
declare -A takes_from
cut_takes() {
	local debian from
	takes_from=()
	targets_into debians debian
	for debian in "${debians[@]}"; do
		target_row "$debian"
		from=$(target_release_for "$host_release")
		[[ $from == "$host_release" ]] || takes_from[$from]+=" $debian"
	done
}

# list_builds: CI's table of builds, "NAME | LINKS | COMMAND" a line, in
# build-ci/builds, and what this machine cannot build, with why, in
# build-ci/not-built.  LINKS: what its configure must choose.  COMMAND: a
# preset's, a configure of CI's own (ci-*), or the README's test command.
list_builds() {
	local builds debian debians name clang=(CC=/nonexistent/cc cmake --preset default -DCMAKE_CXX_COMPILER=clang++)
	local debian_flags='CXXFLAGS="$TIMESTAMP_CI_DEBIAN_CXXFLAGS" LDFLAGS="$TIMESTAMP_CI_DEBIAN_LDFLAGS"'
	mkdir -p build-ci
	: >build-ci/not-built
	preset_build() { builds+=("$1 | $(build_links "$1" "$host_release") | $(build_command "$1")"); }
	builds=(
		"test            | musl static   | the README's"
		"test-clang      | musl static   | the README's"
		"ci-clang        | musl static   | ${clang[*]}"
		"ci-debian       | musl static   | $debian_flags cmake --preset default -DCMAKE_BUILD_TYPE=None"
		"ci-glibc        | glibc static  | cmake --preset default -DTIMESTAMP_LIBC=system"
		"ci-clang-glibc  | glibc static  | ${clang[*]} -DTIMESTAMP_LIBC=system"
		"ci-fortify-3    | glibc static  | CXXFLAGS=\"-Wp,-D_FORTIFY_SOURCE=3 \${CXXFLAGS-}\" cmake --preset default -DTIMESTAMP_LIBC=system"
		"ci-debian-glibc | glibc static  | $debian_flags cmake --preset default -DCMAKE_BUILD_TYPE=None -DTIMESTAMP_LIBC=system"
	)
	for name in default dynamic dev sanitize; do preset_build "$name"; done
	targets_into debians debian
	for debian in "${debians[@]}"; do
		target_row "$debian"
		if ! built_here; then
			echo "${t[preset]} | Debian $host_release has no g++-${t[gnu]}" >>build-ci/not-built
			continue
		fi
		[[ -z ${t[build]} ]] || preset_build "${t[build]}"
		[[ ${t[preset]} != default ]] || continue
		if [[ ,${t[ci]}, == *,glibc-kernel,* ]]; then
			builds+=("ci-${t[preset]}-glibc-kernel | $(target_links glibc) | TARGET=${t[debian]} cmake --preset kernel -DTIMESTAMP_LIBC=system")
		elif [[ ,${t[ci]}, == *,glibc,* ]]; then
			builds+=("ci-${t[preset]}-glibc | $(target_links glibc) | TARGET=${t[debian]} cmake --preset cross -DTIMESTAMP_LIBC=system")
		fi
		[[ ,${t[ci]}, != *,clang,* ]] ||
			builds+=("ci-clang-${t[preset]} | musl static | cmake --preset default -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_CXX_COMPILER_TARGET=${t[gnu]} -DCMAKE_SYSTEM_NAME=Linux -DCMAKE_SYSTEM_PROCESSOR=${t[processor]%%|*}")
	done
	printf '%s\n' "${builds[@]}" >build-ci/builds
}

# docs/targets.md's qemu-user run command; qemu_run_for: the target in t's.
qemu_run='qemu-QEMU -L /usr/GNU build-DEBIAN/timestamp'
qemu_run_for() {
	local command=${qemu_run//QEMU/${t[qemu]}}
	command=${command//GNU/${t[gnu]}}
	echo "${command//DEBIAN/${t[debian]}}"
}

# rpm_same A B: whether two RPMs are one but for their signatures, as
# RELEASING.md compares them: both check, with the same header and payload.
rpm_same() {
	local file db
	db=$(mktemp -d)
	for file in "$1" "$2"; do
		[[ $(rpm --dbpath "$db" -K --nosignature "$file" 2>&1) == *": digests OK" ]] || { rm -rf "$db"; return 1; }
	done
	rm -rf "$db"
	[[ $(rpm -qp --queryformat '%{SHA256HEADER} %{PAYLOADDIGEST}\n' "$1" 2>/dev/null) == \
		"$(rpm -qp --queryformat '%{SHA256HEADER} %{PAYLOADDIGEST}\n' "$2" 2>/dev/null)" ]]
}

# same A B: whether two files are one, bit for bit, or, for two RPMs, but
# for their signatures (rpm_same); where not, diffoscope shows how.
same() {
	if [[ $1 == *.rpm ]]; then rpm_same "$1" "$2"; else cmp -s "$1" "$2"; fi && return
	echo "ci: $1 and $2 differ; diffoscope:"
	diffoscope --text - --max-text-report-size 200000 "$1" "$2" || true
	return 1
}

# needs FILE...: fails where a file .ci/run's builds make is missing.
needs() {
	local file
	for file; do
		[[ -s $file ]] || die "$file is missing or empty: this scenario reads what .ci/run's builds made (docs/ci.md)"
	done
}

# this_release: fails where release/ is not what this tree cuts (a
# scenario run alone would try an older tree's files).
this_release() {
	local said commit changes
	needs release/SOURCE
	commit=$(git rev-parse HEAD)
	said=$(sed -n 1p release/SOURCE)
	[[ $said == *", cut from commit $commit"* ]] ||
		die "release/ is not this commit's ($commit) but says: $said; run bash .ci/run again"
	changes=$(git status --porcelain --untracked-files=no)
	[[ -z $changes ]] || die "the tree has changes not committed, which release/ does not hold:$(printf '\n%s' "$changes")"
}

# excuse_holds LINE DIR [ROOT]: whether the skip LINE's cause is true.
excuse_holds() {
	local line=$1 dir=$2 root=${3:-}
	local emulated='^SKIPPED: ([^ ]+): an emulated program '
	local sanitized='^SKIPPED: ([^ ]+): a sanitized program '
	local missing='^SKIPPED: ([^ ]+) not found, so '
	local no_terminal='^SKIPPED: ([^ ]+): no pseudo-terminal can be opened here '
	local unserved='^SKIPPED: the archive serves no Debian ([0-9]+) kernel for ([^ ]+) here; '
	if [[ $line =~ $unserved ]]; then
		# Only a kernel build's, for its own target, where the runner's
		# kept answer for that release is another release's kernel.
		local asked=${BASH_REMATCH[1]} arch=${BASH_REMATCH[2]} answer
		[[ $(cache_value "$dir" TIMESTAMP_TEST_KERNEL) == ON &&
			$(cache_value "$dir" TIMESTAMP_DEB_ARCHITECTURE) == "$arch" ]] && target_row "$arch" || return 1
		answer=$root$(cache_value "$dir" TIMESTAMP_KERNEL_CACHE)/$arch-${t[kernel]}-$asked.package
		[[ -s $answer && $(awk '{ print $2 }' "$answer") != "$asked" ]]
	elif [[ $line =~ $no_terminal ]]; then
		# Only the terminal case asks for one, and only where none can be
		# opened, as script(1) finds, in the root or here.
		[[ ${BASH_REMATCH[1]} == Stdout/Outputs.TakeTheLineInOneWrite/Terminal ]] || return 1
		if [[ -n $root ]]; then
			! as_user "$root" . 'script -qec true /dev/null' >/dev/null 2>&1
		else
			! script -qec true /dev/null >/dev/null 2>&1
		fi
	elif [[ $line =~ $emulated || $line =~ $sanitized ]]; then
		# Only from a TEST whose body starts with SKIP_WHERE_IMPOSSIBLE
		# (tests/harness.h): a condition that cannot be made everywhere.
		local test=${BASH_REMATCH[1]} guarded qemu
		guarded=$(awk 'match($0, /^TEST\(([A-Za-z0-9_]+), ([A-Za-z0-9_]+)\)/) {
				split(substr($0, 6, RLENGTH - 6), name, ", "); test = name[1] "." name[2]; next }
			/^\tSKIP_WHERE_IMPOSSIBLE\(/ && test != "" { print test }
			/^}/ { test = "" }' "$(dirname "${BASH_SOURCE[0]}")"/../tests/*_test.cpp) && [[ -n $guarded ]] ||
			die "no test of the suite guards a condition"
		(($(grep -cxF -- "$test" <<<"$guarded") > 0)) || return 1
		if [[ $line =~ $emulated ]]; then
			# A build whose configure found qemu-user to run its tests.
			qemu=$(cache_value "$dir" TIMESTAMP_QEMU) && [[ -n $qemu && $qemu != *-NOTFOUND ]]
		else
			[[ $(cache_value "$dir" TIMESTAMP_SANITIZE) == ON ]]
		fi
	elif [[ $line =~ $missing ]]; then
		# Missing when the tests ran: not there, or put there since (a
		# package's files keep its times, but not their change time).
		local tool=${BASH_REMATCH[1]} where ran
		ran=$(stat -c %Y "$dir/Testing/Temporary/LastTest.log")
		for where in /usr/bin /bin /usr/sbin /sbin /usr/local/bin; do
			[[ ! -e $root$where/$tool ]] || (($(stat -L -c %Z "$root$where/$tool") > ran)) || return 1
		done
	else
		return 1
	fi
}

# audit_skips NAME DIR [ROOT]: lists a build's skips in build-ci/skips, and
# fails on one that docs/tests.md does not excuse, or whose cause is false.
audit_skips() {
	local name=$1 dir=$2 root=${3:-} last=$2/Testing/Temporary/LastTest.log line skipped bad=()
	[[ -s $last ]] || die "$name has no test log ($last)"
	# (grep finding nothing is 1; anything else, a failure.)
	skipped=$(grep -h '^SKIPPED: ' "$last" | LC_ALL=C sort -u) || (($? == 1)) || die "$last could not be read"
	while read -r line; do
		[[ -n $line ]] || continue
		echo "ci: $name: $line" | tee -a build-ci/skips
		excuse_holds "$line" "$dir" "$root" || bad+=("$name: $line (not true of this build)")
	done <<<"$skipped"
	((${#bad[@]} == 0)) || die "skips that nothing excuses:$(printf '\n  %s' "${bad[@]}")"
}
