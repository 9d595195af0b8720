# SPDX-License-Identifier: MIT
# shellcheck shell=bash disable=SC2154 # set by lib.sh and .ci/run, sourced first
# Sourced by .ci/run: installs what CI needs (may_install), or names what
# is missing and stops.  llvm reads clang's cross builds; reprotest varies
# by disorderfs, faketime and every locale; it and diffoscope, which
# recommend all of diffoscope's tools, take none.
packages=("${release_tools[@]}" clang llvm libc6-dev groff-base shellcheck hyperfine valgrind strace
	qemu-user-static qemu-user cpio xxd mmdebstrap sudo systemd-container blhc piuparts disorderfs faketime locales-all)
target_needs "$host_release"
packages+=("${needed_packages[@]}")
architectures=("${needed_architectures[@]}")
((${#needed_lacking[@]} == 0)) || printf 'ci: %s\n' "${needed_lacking[@]}"
lean=(diffoscope-minimal reprotest)

mapfile -t missing_architectures < <(LC_ALL=C comm -23 <(printf '%s\n' "${architectures[@]}" | LC_ALL=C sort -u) \
	<(dpkg --print-foreign-architectures | LC_ALL=C sort) | sed '/^$/d')
# apt-get satisfy takes a list as one line of dependencies, virtual ones
# too (qemu-user-static from Debian 14); simulated, it names what is missing.
line() { local IFS=,; echo "$*"; }
satisfy() { as_root env DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout=600 -q satisfy "$@"; }
lacking() { apt-get satisfy -s -q=2 "$@" 2>/dev/null | sed -n 's/^Inst \([^ ]*\) .*/\1/p' || echo "(what apt's lists do not know)"; }
missing=$( ((${#missing_architectures[@]} > 0)) || { lacking "$(line "${packages[@]}")"; lacking --no-install-recommends "$(line "${lean[@]}")"; })
if [[ -n $missing || ${#missing_architectures[@]} -gt 0 ]]; then
	if ! $may_install; then
		((${#missing_architectures[@]} == 0)) || echo "ci: dpkg architectures missing: ${missing_architectures[*]}" >&2
		[[ -z $missing ]] || echo "ci: packages missing: $(echo $missing)" >&2
		die "run .ci/run --install to add them, or add them yourself"
	fi
	for arch in "${missing_architectures[@]}"; do
		echo "ci: adding the $arch architecture"
		as_root dpkg --add-architecture "$arch"
	done
	# Another install on this machine may hold apt's lock: wait for it.
	as_root apt-get -o DPkg::Lock::Timeout=600 -q update
	satisfy -y "$(line "${packages[@]}")"
	satisfy -y --no-install-recommends "$(line "${lean[@]}")"
fi
