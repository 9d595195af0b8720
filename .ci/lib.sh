# SPDX-License-Identifier: MIT
# Sourced by .ci/run and by each of its scenarios (.ci/scenarios/NAME.sh),
# which run in the clean clone under build-ci/source: what they share.
# shellcheck source=../cmake/targets.sh
source "$(dirname "${BASH_SOURCE[0]}")/../cmake/targets.sh"

# The time since the driver started, across the scenarios' processes.
CI_STARTED=${CI_STARTED:-$(date +%s)}
export CI_STARTED
step() { echo; echo "ci: == $* ($(($(date +%s) - CI_STARTED)) s)"; }
die() { echo "ci: $*" >&2; exit 1; }

readme_test='cmake -B build && cmake --build build && ctest --test-dir build --output-on-failure --no-tests=error'
readme_run='cmake -B build && cmake --build build && ./build/timestamp'
readme_install='sudo apt install cmake g++ musl-tools libgtest-dev'
time_line='^(0|-?[1-9][0-9]*)\.(0|[1-9][0-9]{0,8})$'

trim() { local s=$1; s=${s#"${s%%[![:space:]]*}"}; echo "${s%"${s##*[![:space:]]}"}"; }

# Whether a document has a command line as it stands, word for word, on
# a line of its own (indented, in a list, or not), or as a span of code
# in its text (`...`, across the lines it is wrapped on).
# (grep -c reads to the end: -q would leave sed writing to a closed pipe.)
in_doc() {
	(($(sed 's/^ *//' "$1" | grep -cxF -- "$2") > 0)) ||
		(($(tr -s '[:space:]' ' ' <"$1" | grep -cF -- "\`$2\`") > 0))
}

# Runs a command of a document's as it stands there: CI fails as soon as
# the document no longer has it.
doc() {
	in_doc "$1" "$2" || die "$1 no longer has: $2"
	echo "ci: $1: $2"
	bash -euo pipefail -c "$2" || die "$1's command failed: $2"
}
readme() { doc README.md "$1"; }

# Whether a log says TEXT, across the lines CMake wraps its messages on.
said() { (($(tr -s '[:space:]' ' ' <"$1" | grep -cF -- "$2") > 0)); }

# What the configure of DIR chose: "musl static", "glibc dynamic", ...
linked() {
	echo "$(sed -n 's/^TIMESTAMP_LIBC_NAME:INTERNAL=//p' "$1/CMakeCache.txt")" \
		"$(sed -n 's/^TIMESTAMP_LINKAGE:INTERNAL=//p' "$1/CMakeCache.txt")"
}

# What a configure of DIR chose, and the program's compile and link lines.
configured() {
	linked "$1"
	sed "s|$PWD/$1|DIR|g" "$1/src/CMakeFiles/timestamp.dir/flags.make" "$1/src/CMakeFiles/timestamp.dir/link.txt"
}

# Where a build of CI's table is made.
build_dir() {
	if [[ $1 == test ]]; then echo build
	elif [[ $1 == ci-* ]]; then echo "build-ci/$1"
	else echo "build-$1"; fi
}

# This machine's Debian release (12), by which the table says what each
# target has here.
host_release=$(. /etc/os-release && echo "${VERSION_ID%%.*}")

# target_links [glibc]: what the build of the target in t_* links here:
# musl where this release ships it for the target (unless glibc is
# asked), else glibc, static where its glibc has the static-PIE start file.
target_links() {
	if [[ ${1:-} != glibc ]] && in_releases "$t_musl_dev" "$host_release"; then
		echo "musl static"
	elif in_releases "$t_rcrt1" "$host_release"; then
		echo "glibc static"
	else
		echo "glibc dynamic"
	fi
}

# Each skipped test says why on a line of its own (SKIPPED: ...), which
# ctest keeps in the build's LastTest.log.  A skip is excused only as the
# README and HACKING.md excuse it: the refused clock under an emulator, a
# tracer or a kernel without seccomp, or a tool that is not installed.
# What every scenario's builds skipped is kept in build-ci/skips, and
# listed again at the end.
excused='^SKIPPED: ([^ ]+: (an emulated program reads the clock through its emulator|this test runs under a tracer, and the program cannot be traced twice|the kernel has no seccomp)|[^ ]+ not found, so .*)$'
skips_file=build-ci/skips
# audit_skips NAME LOG: lists the skips of the build NAME, from its
# LastTest.log, and fails on those nothing excuses.
audit_skips() {
	local line unexcused=()
	[[ -f $2 ]] || die "$1 has no test log"
	while read -r line; do
		echo "ci: $1: $line" | tee -a "$skips_file"
		[[ $line =~ $excused ]] || unexcused+=("$1: $line")
	done < <(grep -h '^SKIPPED: ' "$2" | LC_ALL=C sort -u)
	((${#unexcused[@]} == 0)) || die "skips that nothing excuses:$(printf '\n  %s' "${unexcused[@]}")"
}
