# SPDX-License-Identifier: MIT
# shellcheck shell=bash disable=SC2154 # host_release, may_install and target_needs's
# arrays: from lib.sh and .ci/run, which source this file after lib.sh.
# Sourced by .ci/run: installs what the builds and the scenarios need, with
# may_install set; otherwise lists what is missing and stops.
#
# This machine's own tools, then what the table's targets need on this
# Debian release (target_needs, in cmake/targets.sh).  mmdebstrap makes
# the fresh roots the documents are tried in, and, with sudo and
# systemd-nspawn, the root RELEASING.md's Debian 13 part is made in;
# blhc reads the build log of the Debian package made there, and
# piuparts installs and purges it.
# llvm gives clang's cross build the objcopy, strip and objdump that read
# its target's files.  diffoscope shows how two builds differ, where they
# do; of its tools, it takes only those it cannot work without (no
# recommends), as the files it reads need none of the others.
packages=(cmake g++ clang llvm libc6-dev libgtest-dev groff-base dpkg-dev git
	shellcheck lintian rpm rpmlint hyperfine valgrind strace musl-tools qemu-user-static qemu-user cpio xxd
	mmdebstrap sudo systemd-container blhc piuparts locales)
target_needs "$host_release"
packages+=("${needed_packages[@]}")
architectures=("${needed_architectures[@]}")
((${#needed_lacking[@]} == 0)) || printf 'ci: %s\n' "${needed_lacking[@]}"
mapfile -t packages < <(printf '%s\n' "${packages[@]}" | awk '!seen[$0]++')
lean=(diffoscope-minimal)

missing_architectures=()
for arch in "${architectures[@]}"; do
	(($(dpkg --print-foreign-architectures | grep -cx "$arch") > 0)) || missing_architectures+=("$arch")
done
# A package is there when installed, or, where it is a virtual one (as
# qemu-user-static is from Debian 14 on), when what provides it is.
package_installed() {
	[[ $(dpkg-query -W -f='${Status}' "$1" 2>/dev/null) == *'ok installed' ]] ||
		dpkg-query -W -f='${Status}|${Provides}\n' 2>/dev/null | awk -F'|' -v p="$1" '
			$1 ~ / installed$/ { n = split($2, a, /, */); for (i = 1; i <= n; i++) { sub(/ .*/, "", a[i]); if (a[i] == p) found = 1 } }
			END { exit !found }'
}
missing=()
for p in "${packages[@]}"; do
	package_installed "$p" || missing+=("$p")
done
missing_lean=()
for p in "${lean[@]}"; do
	package_installed "$p" || missing_lean+=("$p")
done
if ((${#missing[@]} + ${#missing_lean[@]} + ${#missing_architectures[@]})); then
	if ! $may_install; then
		((${#missing_architectures[@]} == 0)) ||
			echo "ci: dpkg architectures missing: ${missing_architectures[*]}" >&2
		((${#missing[@]} + ${#missing_lean[@]} == 0)) || echo "ci: packages missing: ${missing[*]} ${missing_lean[*]}" >&2
		die "run .ci/run --install to add them, or add them yourself"
	fi
	for arch in "${missing_architectures[@]}"; do
		echo "ci: adding the $arch architecture"
		as_root dpkg --add-architecture "$arch"
	done
	echo "ci: installing ${missing[*]} ${missing_lean[*]}"
	# Another install on this machine may hold apt's lock: wait for it.
	apt_get() { as_root env DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout=600 -q "$@"; }
	apt_get update
	((${#missing[@]} == 0)) || apt_get install -y "${missing[@]}"
	((${#missing_lean[@]} == 0)) || apt_get install -y --no-install-recommends "${missing_lean[@]}"
fi
