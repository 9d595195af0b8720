#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Reads cmake/targets.txt, the table of targets, and cmake/kernels.txt,
# their kernels (their headers say what each column holds), for the
# shell: sourced, or run as a command.  A target's kernel columns join
# its row, empty where it has no kernel.
#
#   targets_rows              prints the rows, joined
#   target_row DEBIAN         sets t[COLUMN] for each column of the row
#                             (dashes as underscores, "-" as empty), and
#                             the names of its builds: t[preset] (DEBIAN,
#                             or default for this machine's own) and
#                             t[kernel_preset] (DEBIAN-kernel, where it
#                             has a kernel); fails where the table has no
#                             such row
#   build_command NAME        the command that makes the build NAME
#   build_folder NAME         the folder it makes it in
#   target_needs RELEASE [NAME...]  what the builds need there
#   targets COLUMN [FILTER]   prints COLUMN of every row (that has
#                             FILTER's column, such as kernel_preset, set;
#                             or, as musl_dev=12, names release 12 in it)
#   targets_into ARRAY COLUMN [FILTER]
#                             the same, into ARRAY
#
# Each fails where a table is missing or has no row, which a loop
# reading from <(targets ...) would take for a table of no targets: loop
# over targets_into's array instead.
#
# As a command: cmake/targets.sh COLUMN [FILTER] runs targets, and
# cmake/targets.sh --row DEBIAN prints the row, a COLUMN=VALUE line each
# (cmake/targets.cmake reads it so).
targets_table=$(dirname "${BASH_SOURCE[0]}")/targets.txt
kernels_table=$(dirname "${BASH_SOURCE[0]}")/kernels.txt

# The rows, each checked as cmake/targets.cmake checks them: as many
# fields as the header line names columns (the last of targets.txt takes
# the rest of the line), release lists that are "-" or numbers, an
# AUDIT_ARCH_ constant, a main symbol, a canary of yes or no, a memory in
# MiB, a console, image and device tree of their kinds, CI builds from
# the ci column's words, no debian or gnu name
# twice, and a kernel only of a target.  Fails, naming the table, the
# row and the column, at the first that is wrong.  Each row is the
# target's fields but the last, its kernel's (or "-"), then the last.
targets_rows() {
	local rows
	rows=$(awk '
		function fail(why) { printf "targets: %s: %s\n", FILENAME, why > "/dev/stderr"; bad = 1; exit 1 }
		function check(c, v) {
			if (c ~ /^(compiler|musl-dev|rcrt1|kernel-in)$/ && v !~ /^(-|[0-9]+(,[0-9]+)*)$/)
				fail(sprintf("the row %s has %s \"%s\", not \"-\" or releases", $1, c, v))
			if (c == "audit" && v !~ /^AUDIT_ARCH_[A-Z0-9_]+$/)
				fail(sprintf("the row %s has audit \"%s\", not an AUDIT_ARCH_ constant", $1, v))
			if (c == "main" && v !~ /^[.]?main$/)
				fail(sprintf("the row %s has main \"%s\", not main or .main", $1, v))
			if (c == "canary" && v !~ /^(yes|no)$/)
				fail(sprintf("the row %s has canary \"%s\", not yes or no", $1, v))
			if (c == "memory" && v !~ /^[0-9]+$/)
				fail(sprintf("the row %s has memory \"%s\", not a number of MiB", $1, v))
			if (c == "console" && v !~ /^(tty[A-Za-z]+[0-9]+|hvc[0-9]+)$/)
				fail(sprintf("the row %s has console \"%s\", not a tty or hvc device", $1, v))
			if (c == "image" && v !~ /^vmlinu[xz]$/)
				fail(sprintf("the row %s has image \"%s\", not vmlinuz or vmlinux", $1, v))
			if (c == "dtb" && v !~ /^(-|[^ ]+\.dtb)$/)
				fail(sprintf("the row %s has dtb \"%s\", not a .dtb file", $1, v))
			if (c == "ci" && v != "-") {
				n = split(v, word, ",")
				for (j = 1; j <= n; j++)
					if (word[j] !~ /^(glibc|glibc-kernel|clang)$/)
						fail(sprintf("the row %s has the ci word \"%s\", not glibc, glibc-kernel or clang", $1, word[j]))
			}
			if (c ~ /^(debian|gnu)$/) {
				if ((FILENAME, c, v) in seen) fail(sprintf("the rows %s and %s have the same %s, %s", seen[FILENAME, c, v], $1, c, v))
				seen[FILENAME, c, v] = $1
			}
		}
		FNR == 1 { file++; columns = 0 }
		/^# debian[ \t]/ { for (i = 2; i <= NF; i++) column[file, i - 1] = $i; columns = NF - 1; count[file] = columns; next }
		/^#/ || /^[ \t]*$/ { next }
		{
			if (!columns) fail("no header line (# debian ...) before the rows")
			if (file == 1 ? NF != columns : NF < columns)
				fail(sprintf("the row %s has %d fields, not %d", $1, NF, columns))
			for (i = 1; i <= (file == 1 ? columns : columns - 1); i++) check(column[file, i], $i)
			if (file == 1) {
				kernel[$1] = $2
				for (i = 3; i <= NF; i++) kernel[$1] = kernel[$1] " " $i
				kernels++
				next
			}
			targets++
			line = $1
			for (i = 2; i < columns; i++) line = line " " $i
			if ($1 in kernel) { line = line " " kernel[$1]; delete kernel[$1] }
			else for (i = 2; i <= count[1]; i++) line = line " -"
			for (i = columns; i <= NF; i++) line = line " " $i
			print line
		}
		END {
			if (bad) exit 1
			if (!targets) fail("no row")
			for (d in kernel) { FILENAME = "cmake/kernels.txt"; fail(sprintf("the row %s is of no target", d)) }
		}' "$kernels_table" "$targets_table") && [[ -n $rows ]] ||
		{ echo "targets: $targets_table or $kernels_table is missing, or a row is wrong" >&2; return 1; }
	echo "$rows"
}

# The columns, from the tables' header lines, their one list of them,
# in the order of targets_rows.
targets_columns=()
read -ra targets_columns <<<"$(sed -n 's/^# \(debian[[:space:]].*\)/\1/p' "$targets_table" | tr '-' '_')"
kernels_columns=()
read -ra kernels_columns <<<"$(sed -n 's/^# \(debian[[:space:]].*\)/\1/p' "$kernels_table" | tr '-' '_')"
((${#targets_columns[@]} > 0 && ${#kernels_columns[@]} > 0)) ||
	{ echo "targets: $targets_table or $kernels_table has no header line" >&2; return 1 2>/dev/null || exit 1; }
targets_columns=("${targets_columns[@]:0:${#targets_columns[@]}-1}" "${kernels_columns[@]:1}" "${targets_columns[-1]}")

# The row target_row read last, by column.
declare -gA t=()

# Sets t from one row on standard input.
target_read() {
	local fields column i=0
	read -ra fields || return 1
	((${#fields[@]} >= ${#targets_columns[@]})) || {
		echo "targets: the row ${fields[0]:-} has ${#fields[@]} fields, not ${#targets_columns[@]}" >&2
		return 1
	}
	t=()
	for column in "${targets_columns[@]}"; do
		# The last column takes the rest of the line.
		if [[ $column == "${targets_columns[-1]}" ]]; then
			t[$column]=${fields[*]:i}
		else
			t[$column]=${fields[i]:-}
		fi
		[[ ${t[$column]} != - ]] || t[$column]=
		i=$((i + 1))
	done
	t[preset]=${t[debian]} t[kernel_preset]=
	[[ ${t[debian]} != "$targets_host" ]] || t[preset]=default
	[[ -z ${t[kernel]} ]] || t[kernel_preset]=${t[debian]}-kernel
	# The target's build that CI and a release make: its kernel preset,
	# which runs all the cross preset's tests too, where it has a kernel;
	# else its cross preset; none of this machine's but the kernel's.
	t[build]=${t[kernel_preset]:-${t[preset]}}
	[[ ${t[build]} != default ]] || t[build]=
}

# This machine's own architecture, whose build is the default preset's.
targets_host=$(dpkg --print-architecture 2>/dev/null || true)

# build_folder NAME: the folder the build NAME is made in: build-NAME,
# but a target's kernel build is made in its cross build's.
build_folder() { echo "build-${1%-kernel}"; }
# build_command NAME: the command that makes the build NAME: this
# machine's by its preset's name (default, dynamic, dev, sanitize), a
# target's cross build by its debian name, and the same build run on its
# own kernel too as DEBIAN-kernel.
build_command() {
	case $1 in
	default | dynamic | dev | sanitize) echo "cmake --workflow --preset $1" ;;
	*-kernel) echo "TARGET=${1%-kernel} cmake --workflow --preset kernel" ;;
	*) echo "TARGET=$1 cmake --workflow --preset cross" ;;
	esac
}

# build_links NAME RELEASE: what the build NAME links on Debian RELEASE,
# as the table says: this machine's dynamic and sanitize builds, glibc as
# a dynamic PIE; its default and dev builds, and a target's, as the
# target's row says.
build_links() {
	case $1 in
	dynamic | sanitize) echo "glibc dynamic" && return ;;
	default | dev) target_row "$targets_host" ;;
	*) target_row "${1%-kernel}" ;;
	esac && target_links_in "$2"
}

# run_build NAME [OPTION...]: makes the build NAME with its command,
# after a configure of its preset with the OPTIONs where given (its cache
# keeps them), and fails where it does not link what the table says of
# this Debian release.  Every build of a preset is made so: a release's
# (make-release.sh --build), CI's and the fresh roots'.
run_build() {
	local name=$1 command configure dir chose wanted release
	shift
	command=$(build_command "$name") dir=$(build_folder "$name")
	if (($#)); then
		configure="${command/--workflow --preset/--preset} $*"
		echo "build: $configure"
		bash -euo pipefail -c "$configure" || return 1
	fi
	echo "build: $command"
	bash -euo pipefail -c "$command" || return 1
	release=$(debian_release)
	chose=$(linked "$dir") && wanted=$(build_links "$name" "$release") || return 1
	[[ $chose == "$wanted" ]] ||
		{ echo "build: $dir links $chose, where cmake/targets.txt says $wanted for Debian $release"; return 1; }
}

# linked DIR: what the configure of DIR chose: "musl static", "glibc dynamic", ...
linked() {
	local libc linkage
	libc=$(cache_value "$1" TIMESTAMP_LIBC_NAME) && linkage=$(cache_value "$1" TIMESTAMP_LINKAGE) &&
		echo "$libc $linkage"
}

# cache_value DIR NAME: the value of NAME in the CMake cache of DIR.
cache_value() {
	[[ -f $1/CMakeCache.txt ]] || { echo "$1 has no CMakeCache.txt" >&2; return 1; }
	sed -n "s/^$2:[A-Z]*=//p" "$1/CMakeCache.txt"
}

target_row() {
	local rows line
	rows=$(targets_rows) || return 1
	line=$(awk -v d="$1" '$1 == d' <<<"$rows") && [[ -n $line ]] || {
		echo "targets: $targets_table has no row for $1" >&2
		return 1
	}
	target_read <<<"$line"
}

# Whether the release list LIST (12,13) names RELEASE.  Debian testing
# or unstable (RELEASE forky, sid: no number yet) is taken to have what
# the newest supported release has.
in_releases() {
	local newest
	if [[ $2 =~ ^[0-9]+$ ]]; then
		[[ ,$1, == *,"$2",* ]]
	else
		newest=$(debian_releases)
		[[ -n $2 && ,$1, == *,"${newest##* }",* ]]
	fi
}

# This machine's Debian release: its number (12), or, for testing and
# unstable, which have none, the suite its apt installs from (forky,
# sid); nothing off Debian.
debian_release() {
	local id version codename
	id=$(. /etc/os-release 2>/dev/null && echo "${ID:-}|${VERSION_ID:-}|${VERSION_CODENAME:-}") || return 0
	IFS='|' read -r id version codename <<<"$id"
	[[ $id == debian ]] || return 0
	if [[ -n $version ]]; then
		echo "${version%%.*}"
	elif (($(apt-get indextargets --format '$(CODENAME)' 2>/dev/null | grep -cx sid) > 0)); then
		echo sid
	else
		echo "$codename"
	fi
}

# What a cut needs beside its builds' own (target_needs): git for its
# clone, the README's tools, and the packages' tools and checkers.
# shellcheck disable=SC2034 # read by make-release.sh and .ci/install.sh
release_tools=(git cmake g++ musl-tools libgtest-dev locales file dpkg-dev lintian rpm rpmlint)

# target_needs RELEASE [PRESET...]: what the targets' builds need on
# Debian RELEASE (those of the PRESETs alone, where given), from the
# table, in needed_packages and needed_architectures, and what the
# release lacks, in words, in needed_lacking: for each
# target it has, its cross compiler; its musl (musl-dev:DEBIAN, a
# multiarch package); for a target this machine runs as it is, its C and
# C++ run-time libraries; qemu-user for the others; and what boots its
# kernel, which the kernel builds fetch from the same architecture's
# lists with apt-get download when their tests first run.  A kernel the
# release lacks comes from another's lists, which the runner keeps of its
# own: the architecture is added only where the release has the kernel.
# Where the architecture is added, its GoogleTest too (libgtest-dev:DEBIAN),
# which the build then need not compile.
target_needs() {
	local release=$1 debian wanted kernel debians=()
	shift
	local only=" $* "
	needed_packages=() needed_architectures=() needed_lacking=()
	targets_into debians debian
	for debian in "${debians[@]}"; do
		target_row "$debian"
		kernel=false
		if [[ -n ${t[kernel]} ]] && { (($# == 0)) || [[ $only == *" ${t[kernel_preset]} "* ]]; }; then
			kernel=true
		fi
		(($# == 0)) || [[ $only == *" ${t[preset]} "* ]] || $kernel || continue
		if [[ ${t[preset]} == default ]]; then
			! $kernel || needed_packages+=("${t[system_package]}" cpio xxd)
			continue
		fi
		target_builds_in "$release" ||
			{ needed_lacking+=("Debian $release has no g++-${t[gnu]}: no ${t[preset]} build"); continue; }
		needed_packages+=("g++-${t[gnu]}")
		wanted=false
		if in_releases "${t[musl_dev]}" "$release"; then
			needed_packages+=("musl-dev:$debian")
			wanted=true
		else
			needed_lacking+=("Debian $release has no musl for $debian: its build links glibc")
		fi
		if [[ -z ${t[qemu]} ]]; then
			needed_packages+=("libc6:$debian" "libstdc++6:$debian")
			wanted=true
		else
			needed_packages+=(qemu-user)
		fi
		if $kernel; then
			needed_packages+=("${t[system_package]}" cpio xxd)
			[[ -z ${t[dtb]} ]] || needed_packages+=(device-tree-compiler)
			if in_releases "${t[kernel_in]}" "$release"; then
				wanted=true
			else
				needed_lacking+=("Debian $release has no ${t[kernel]} for $debian: ${t[kernel_preset]} boots Debian ${t[kernel_in]##*,}'s")
			fi
		fi
		! $wanted || { needed_architectures+=("$debian") && needed_packages+=("libgtest-dev:$debian"); }
	done
	mapfile -t needed_packages < <(printf '%s\n' "${needed_packages[@]}" | awk '!seen[$0]++')
}

# What a build root holds, as a release's record names it: every
# installed package, "NAME:ARCH (= VERSION)" a line, in order; and the
# archives apt installs from, "URI SUITE COMPONENT, DATE" a line, DATE
# being the suite's as its Release file gives it: the archive's state,
# which snapshot.debian.org serves by date.
installed_packages() {
	dpkg-query -W -f '${db:Status-Abbrev} ${Package}:${Architecture} (= ${Version})\n' |
		awk '$1 == "ii" { $1 = ""; print substr($0, 2) }' | LC_ALL=C sort
}
apt_sources() {
	local uri suite component key list release date
	apt-get indextargets --format '$(REPO_URI) $(RELEASE) $(COMPONENT) $(METAKEY) $(FILENAME)' 'Identifier: Packages' |
		while read -r uri suite component key list; do
			# A suite's Release file is beside its lists, named as apt
			# names them: a list's file less its key (main/binary-ARCH/Packages).
			release=${list%"${key//\//_}"*}InRelease
			[[ -f $release ]] || release=${release%InRelease}Release
			date=$(sed -n 's/^Date: //p' "$release" 2>/dev/null | head -n 1) || date=
			[[ -n $date ]] || { echo "apt has no Release file with a Date for $uri $suite" >&2; return 1; }
			echo "$uri $suite $component, $date"
		done | LC_ALL=C sort -u
}

# The Debian releases the project supports, oldest first.
debian_releases() { echo 12 13; }

# The suite of a Debian release (12: bookworm; testing, unstable and
# their code names are their own).
debian_suite() {
	case $1 in
	12) echo bookworm ;;
	13) echo trixie ;;
	testing | unstable | forky | sid) echo "$1" ;;
	*) return 1 ;;
	esac
}

# target_builds_in RELEASE: whether Debian RELEASE builds the target in
# t: the machine's own, or one whose cross compiler it has.
target_builds_in() { [[ ${t[preset]} == default ]] || in_releases "${t[compiler]}" "$1"; }

# target_release_for CUT: the Debian release whose build of the target
# in t a release cut on Debian CUT takes: CUT where it ships the
# target's musl, or where no release both builds the target and ships
# its musl; else the newest release that does.
target_release_for() {
	local number from=$1
	if ! in_releases "${t[musl_dev]}" "$1"; then
		for number in $(debian_releases); do
			if in_releases "${t[musl_dev]}" "$number" && target_builds_in "$number"; then
				from=$number
			fi
		done
	fi
	echo "$from"
}

# target_links_in RELEASE [glibc]: what the build of the target in t
# links on Debian RELEASE: musl where the release ships it for the target
# (unless glibc is asked), else glibc, static where its glibc has the
# static-PIE start file.
target_links_in() {
	if [[ ${2:-} != glibc ]] && in_releases "${t[musl_dev]}" "$1"; then
		echo "musl static"
	elif in_releases "${t[rcrt1]}" "$1"; then
		echo "glibc static"
	else
		echo "glibc dynamic"
	fi
}

targets() {
	local column=$1 filter=${2:-} rows line name value
	rows=$(targets_rows) || return 1
	while read -r line; do
		target_read <<<"$line"
		if [[ $filter == *=* ]]; then
			name=${filter%%=*} value=${filter#*=}
			in_releases "${t[$name]}" "$value" || continue
		elif [[ -n $filter ]]; then
			[[ -n ${t[$filter]} ]] || continue
		fi
		[[ -z ${t[$column]} ]] || echo "${t[$column]}"
	done <<<"$rows"
}

# (The array is the caller's, by name, which shellcheck cannot follow.)
# shellcheck disable=SC2034
targets_into() {
	local -n targets_array=$1
	local found
	found=$(targets "${@:2}") || return 1
	targets_array=()
	[[ -z $found ]] || mapfile -t targets_array <<<"$found"
}

if [[ ${BASH_SOURCE[0]} == "$0" ]]; then
	set -euo pipefail
	(($# >= 1 && $# <= 2)) || { echo "usage: cmake/targets.sh COLUMN [FILTER] | --row DEBIAN" >&2; exit 2; }
	if [[ $1 == --row ]]; then
		target_row "${2:?usage: cmake/targets.sh --row DEBIAN}"
		for column in "${targets_columns[@]}"; do echo "$column=${t[$column]}"; done
	else
		targets "$@"
	fi
fi
