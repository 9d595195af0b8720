# SPDX-License-Identifier: MIT
# shellcheck shell=bash disable=SC2154 # host_release: from lib.sh, sourced first
# Sourced by .ci/run and the scenarios: fresh Debian roots, as a new user
# has one (minbase, and sudo, as Debian's installer gives a user with no
# root password), to run the documents' commands in with only what they
# name.  apt says yes (CI has no terminal), and installs no recommended
# package: a document must name what it needs.

# fresh_root DIR SUITE: the root of Debian's SUITE in DIR, from the archive
# this machine's apt uses.  It, overlay_root and user_file make files as a
# system's are, whatever CI's umask (sudo keeps the stricter).
fresh_root() (
	umask 022
	local dir=$1 suite=$2 mirror host sources=() options=()
	host=$(debian_suite "$host_release")
	mirror=$(apt-get indextargets --format '$(REPO_URI) $(RELEASE)' | awk -v s="$host" '$2 == s && !found++ { print $1 }')
	[[ -n $mirror ]] || { echo "ci: apt has no $host archive to make a root from"; return 1; }
	if [[ $suite == "$host" ]]; then
		[[ ! -s /etc/apt/sources.list ]] || sources=(/etc/apt/sources.list)
		mapfile -t -O "${#sources[@]}" sources < <(find /etc/apt/sources.list.d -maxdepth 1 \( -name '*.list' -o -name '*.sources' \))
	else
		sources=("deb $mirror $suite main")
	fi
	# Testing's and unstable's lists are signed for a week, and a mirror
	# may serve them past it: their root takes them all the same.
	local number stable=false
	for number in $(debian_releases); do [[ $(debian_suite "$number") != "$suite" ]] || stable=true; done
	$stable || options+=(--aptopt='Acquire::Check-Valid-Until "false"')
	as_root rm -rf "$dir"
	# The installer's hosts file, by which sudo finds its host, and its
	# /etc/mtab, which fusermount reads; a home CI can read.
	as_root mmdebstrap --variant=minbase --include=sudo --skip=cleanup/apt/lists \
		--aptopt='APT::Get::Assume-Yes "true"' --aptopt='APT::Install-Recommends "false"' \
		--aptopt='Dir::Cache::pkgcache ""' --aptopt='Dir::Cache::srcpkgcache ""' "${options[@]}" \
		--customize-hook='echo "debconf debconf/frontend select Noninteractive" | chroot "$1" debconf-set-selections' \
		--customize-hook="printf '127.0.0.1\tlocalhost\n127.0.1.1\t%s\n' '$(hostname)' >\"\$1/etc/hosts\"" \
		--customize-hook='chroot "$1" useradd --create-home --shell /bin/bash newuser && chmod 755 "$1/home/newuser"' \
		--customize-hook='echo "newuser ALL=(ALL) NOPASSWD: ALL" >"$1/etc/sudoers.d/newuser" && chmod 440 "$1/etc/sudoers.d/newuser"' \
		--customize-hook='ln -sf ../proc/self/mounts "$1/etc/mtab"' \
		"$suite" "$dir" "${sources[@]}" >"$dir.log" 2>&1 ||
		{ cat "$dir.log"; echo "ci: mmdebstrap $suite failed"; return 1; }
	# Scenarios build on the root, whole: nothing may stay mounted in it.
	local mounted
	mounted=$(awk -v dir="$(realpath "$dir")/" 'index($2, dir) == 1 { print $2 }' /proc/mounts)
	[[ -z $mounted ]] || { echo "ci: mmdebstrap left mounted in the root: $mounted"; return 1; }
)

# once DIR [--on FROM] COMMAND...: COMMAND, its output in DIR.said, run
# once by whichever asks first; others wait, and are told how it went.
# Where the command, its function's code, or FROM's record changed (a
# scenario run alone after a change), DIR is made again.
once() {
	local dir=$1 holder record from=
	shift
	if [[ $1 == --on ]]; then from=$2; shift 2; fi
	mkdir -p "$(dirname "$dir")"
	record=$(printf '%q ' "$@"; echo; declare -f "$1" || true
		[[ -z $from ]] || { echo "on:"; cat "$from.record"; stat -c %Y "$from.made"; })
	if [[ -e $dir.record && $(<"$dir.record") != "$record" ]] ||
		[[ ! -e $dir.record && ( -e $dir.made || -e $dir.failed ) ]]; then
		echo "ci: ${dir#build-ci/} was made by another command: made again"
		unmount_roots "$dir" && as_root rm -rf "$dir" "$dir.layer" &&
			rm -rf "$dir.lock" "$dir.made" "$dir.failed" "$dir.said" "$dir.record"
	fi
	holder=$(cat "$dir.lock/pid" 2>/dev/null || true)
	if [[ -n $holder && ! -e $dir.made && ! -e $dir.failed ]] && ! kill -0 "$holder" 2>/dev/null; then
		rm -rf "$dir.lock"
	fi
	if mkdir "$dir.lock" 2>/dev/null; then
		echo "$BASHPID" >"$dir.lock/pid"
		echo "$record" >"$dir.record"
		if ("$@") >"$dir.said" 2>&1; then touch "$dir.made"; else touch "$dir.failed"; fi
	fi
	while [[ ! -e $dir.made && ! -e $dir.failed ]]; do sleep 2; done
	[[ -e $dir.made ]] || { cat "$dir.said"; return 1; }
}

# base_root RELEASE: Debian RELEASE's root, made once, in build-ci/fresh-*/.
base_root() {
	local suite
	suite=$(debian_suite "$1") || { echo "ci: no Debian $1 to make a root of"; return 1; }
	once "build-ci/fresh-$1/base" fresh_root "build-ci/fresh-$1/base" "$suite" ||
		{ echo "ci: the fresh Debian $1 root could not be made"; return 1; }
}

# part_root RELEASE: RELEASING.md's step 4 on Debian RELEASE, once, as
# its commands stand, in a root in build-ci/part-RELEASE: what the cut
# takes from there, in its clone's release/.
part_clone=srv/timestamp
part_root() { once "build-ci/part-$1" release_part "$1"; }
release_part() {
	local from=$1 suite cut command documented host_commands=() enter
	ROOT=$PWD/build-ci/part-$from
	export ROOT
	suite=$(debian_suite "$from")
	# RELEASING.md's commands name the release it cuts on and the one it
	# takes from: a machine of other releases runs them naming its own.
	cut=$(sed -n '/make-release\.sh --for [0-9]/{s/.*make-release\.sh --for \([0-9]*\).*/\1/p;q}' RELEASING.md)
	unmount_roots "$ROOT"
	as_root rm -rf "$ROOT"
	mkdir -p "${ROOT%/*}"
	for command in 'umask 022' \
		"sudo mmdebstrap --variant=minbase --include=git,sudo $suite \"\$ROOT\"" \
		"sudo git clone . \"\$ROOT/$part_clone\""; do
		documented=${command/ $suite / trixie }
		in_doc RELEASING.md "$documented" || die "RELEASING.md no longer has: $documented"
		host_commands+=("$command")
	done
	echo "ci: part-$from: RELEASING.md: $(printf '%s; ' "${host_commands[@]}")"
	bash -euo pipefail -c "$(printf '%s\n' "${host_commands[@]}")" >"$ROOT.log" 2>&1 ||
		{ cat "$ROOT.log"; die "RELEASING.md's commands could not make the Debian $from root"; }
	# CI's clone borrows its objects from a folder the root cannot see:
	# the root's clone gets its own, as a clone of a maintainer's has.
	as_root git -C "$ROOT/$part_clone" repack -a -d -q &&
		as_root rm -f "$ROOT/$part_clone/.git/objects/info/alternates" ||
		die "the clone in the Debian $from root could not get its own objects"
	# apt and debconf answer as a maintainer at a terminal would: CI has none.
	echo 'APT::Get::Assume-Yes "true";' | as_root tee "$ROOT/etc/apt/apt.conf.d/90ci-yes" >/dev/null &&
		echo "debconf debconf/frontend select Noninteractive" | as_root chroot "$ROOT" debconf-set-selections ||
		die "the Debian $from root's apt could not be told to answer yes"
	enter="sudo systemd-nspawn --register=no --keep-unit -D \"\$ROOT\" --chdir=/$part_clone"
	in_doc RELEASING.md "$enter" || die "RELEASING.md no longer has: $enter"
	for command in "sh -ec \"\$(packaging/make-release.sh --needs --for $host_release)\"" \
		"packaging/make-release.sh --build --for $host_release" \
		"packaging/make-release.sh --for $host_release"; do
		documented=${command//--for $host_release/--for $cut}
		in_doc RELEASING.md "$documented" || die "RELEASING.md no longer has: $documented"
		# The maintainer's builds as CI's own, as many jobs as the machine
		# has cores; nspawn's output is its command's, with no terminal.
		echo "ci: part-$from: RELEASING.md: $command"
		bash -euo pipefail -c "$enter --console=pipe --quiet bash -euo pipefail -c $(printf %q \
			"export CMAKE_BUILD_PARALLEL_LEVEL=$(nproc) CTEST_PARALLEL_LEVEL=$(nproc); $command")" \
			</dev/null >>"$ROOT.log" 2>&1 ||
			{ cat "$ROOT.log"; die "RELEASING.md's command failed on Debian $from: $command"; }
	done
	echo "ci: part-$from: $(sed -n 1p "$ROOT/$part_clone/release/SOURCE")"
}

# overlay_root FROM DIR: the made root FROM, for one scenario, in DIR, an
# overlay until unmount_roots: the scenarios share one copy of FROM.
overlay_root() (
	umask 022
	local lower
	lower=$(realpath "$1")
	[[ ! -e $1.lower ]] || lower="$lower.layer/upper:$(<"$1.lower")"
	unmount_roots "$2" && as_root rm -rf "$2" "$2.layer" &&
		mkdir -p "$2" && as_root mkdir -p "$2.layer/upper" "$2.layer/work" &&
		echo "$lower" >"$2.lower" &&
		as_root mount -t overlay overlay -o "lowerdir=$lower,upperdir=$2.layer/upper,workdir=$2.layer/work" "$2"
)
# unmount_roots DIR: unmounts every root in or under DIR.
unmount_roots() {
	local dir mounts
	dir=$(realpath -m "$1")
	mapfile -t mounts < <(awk -v dir="$dir" '$2 == dir || index($2, dir "/") == 1 { print $2 }' /proc/mounts | LC_ALL=C sort -r)
	((${#mounts[@]} == 0)) || as_root umount "${mounts[@]}"
}

# as_user ROOT FOLDER COMMAND: COMMAND as the root's user, in FOLDER of
# its home, in a mount namespace the root is the root of (pivot_root: the
# kernel refuses a chrooted process a user namespace, which a test
# makes).  in_root USER ROOT FOLDER COMMAND: the same as USER.
as_user() { in_root newuser "$@"; }
in_root() {
	local script
	# The umask a new user's login has, not the one CI runs under.
	script=$(printf 'umask 022\ncd %q\n%s\n' "$3" "$4")
	# (/sys for sbuild's unshare mode, which mounts the machine's.)
	as_root unshare -m bash -euc '
		mount --bind "$0" "$0"
		mount -t proc proc "$0/proc"
		mount --rbind /dev "$0/dev"
		mount --rbind /sys "$0/sys"
		cd "$0"
		pivot_root . mnt
		umount -l /mnt
		exec /usr/sbin/runuser -l "$1" -c "bash -euo pipefail -c $2"' "$(realpath "$2")" "$1" "$(printf %q "$script")"
}

# install_needs ROOT RELEASE PRESET...: what the builds need, as the user.
install_needs() {
	local root=$1 release=$2 arch command
	shift 2
	target_needs "$release" "$@"
	((${#needed_lacking[@]} == 0)) || printf "ci: ${root##*/}: %s\n" "${needed_lacking[@]}"
	command="sudo apt update && sudo apt install ${needed_packages[*]}"
	for arch in "${needed_architectures[@]}"; do command="sudo dpkg --add-architecture $arch && $command"; done
	echo "ci: ${root##*/}: $command"
	as_user "$root" . "$command" >>"$root.install" 2>&1 || { cat "$root.install"; return 1; }
}

# user_file ROOT FILE...: copies FILEs into the user's home, as the user's,
# readable by all (a copy's modes are its file's, less the umask).
user_file() (
	umask 022
	local root=$1
	shift
	as_root cp -rP "$@" "$root/home/newuser/" && as_root chroot "$root" chown -R newuser: /home/newuser
)
