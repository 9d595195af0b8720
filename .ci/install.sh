# SPDX-License-Identifier: MIT
# shellcheck shell=bash disable=SC2154 # host_release, may_install and target_needs's
# arrays: from lib.sh and .ci/run, which source this file after lib.sh.
# Sourced by .ci/run: installs what the builds and the scenarios need, with
# may_install set; otherwise lists what is missing and stops.
#
# What a cut needs (release_tools, in cmake/targets.sh), CI's own tools,
# then what the table's targets need on this Debian release
# (target_needs).  mmdebstrap makes
# the fresh roots the documents are tried in, and, with sudo and
# systemd-nspawn, the root RELEASING.md's Debian 13 part is made in;
# blhc reads the build log of the Debian package made there, and
# piuparts installs and purges it.  reprotest, with what it varies by
# (disorderfs, faketime and every locale), rebuilds the release's files.
# llvm gives clang's cross build the objcopy, strip and objdump that read
# its target's files.  diffoscope shows how two builds differ, where they
# do; of its tools, it takes only those it cannot work without (no
# recommends), as the files it reads need none of the others, and so
# does reprotest, which recommends all of diffoscope.
packages=("${release_tools[@]}" clang llvm libc6-dev groff-base shellcheck hyperfine valgrind strace
	qemu-user-static qemu-user cpio xxd mmdebstrap sudo systemd-container blhc piuparts disorderfs faketime locales-all)
target_needs "$host_release"
packages+=("${needed_packages[@]}")
architectures=("${needed_architectures[@]}")
((${#needed_lacking[@]} == 0)) || printf 'ci: %s\n' "${needed_lacking[@]}"
lean=(diffoscope-minimal reprotest)

missing_architectures=()
for arch in "${architectures[@]}"; do
	(($(dpkg --print-foreign-architectures | grep -cx "$arch") > 0)) || missing_architectures+=("$arch")
done
# apt-get satisfy takes each list as one line of dependencies, and
# installs what is missing of it; simulated, it names that (or fails,
# where the lists do not yet know a package or an architecture).  A
# virtual package, as qemu-user-static is from Debian 14 on, is there
# where what provides it is.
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
