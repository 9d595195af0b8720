# SPDX-License-Identifier: MIT
# Sourced by .ci/run: installs what the builds and the scenarios need, with
# may_install set; otherwise lists what is missing and stops.
#
# This machine's own tools, then, from the table, for each target this
# Debian release has: its cross compiler; its musl (musl-dev:DEBIAN,
# a multiarch package); for a target this machine runs as it is, its C
# and C++ run-time libraries; qemu-user for the others; and the
# qemu-system package that boots its kernel, which the kernel builds
# fetch from the same architecture's lists with apt-get download when
# their tests first run.  debootstrap makes the fresh root the documents
# are tried in, and blhc reads the build log of the Debian package made
# there.
packages=(cmake g++ clang libc6-dev libgtest-dev groff-base dpkg-dev git clang-tidy cppcheck
	lintian rpm rpmlint hyperfine valgrind strace musl-tools qemu-user-static cpio xxd
	debootstrap blhc)
architectures=()
while read -r debian; do
	target_row "$debian"
	if [[ $t_preset == default ]]; then
		[[ -z $t_kernel ]] || packages+=("$t_system_package")
		continue
	fi
	in_releases "$t_compiler" "$host_release" && packages+=("g++-$t_gnu")
	wanted=false
	if in_releases "$t_musl_dev" "$host_release"; then packages+=("musl-dev:$debian"); wanted=true; fi
	if [[ -z $t_qemu ]]; then packages+=("libc6:$debian" "libstdc++6:$debian"); wanted=true; fi
	# A kernel this release lacks comes from another's lists, which the
	# runner keeps of its own: the architecture is added only where this
	# release has the kernel.
	if [[ -n $t_kernel ]]; then
		packages+=("$t_system_package")
		[[ -z $t_dtb ]] || packages+=(device-tree-compiler)
		! in_releases "$t_kernel_in" "$host_release" || wanted=true
	fi
	! $wanted || architectures+=("$debian")
done < <(targets debian)
mapfile -t packages < <(printf '%s\n' "${packages[@]}" | awk '!seen[$0]++')

missing_architectures=()
for arch in "${architectures[@]}"; do
	(($(dpkg --print-foreign-architectures | grep -cx "$arch") > 0)) || missing_architectures+=("$arch")
done
missing=()
for p in "${packages[@]}"; do
	[[ $(dpkg-query -W -f='${Status}' "$p" 2>/dev/null) == *'ok installed' ]] || missing+=("$p")
done
if ((${#missing[@]} + ${#missing_architectures[@]})); then
	if ! $may_install; then
		((${#missing_architectures[@]} == 0)) ||
			echo "ci: dpkg architectures missing: ${missing_architectures[*]}" >&2
		((${#missing[@]} == 0)) || echo "ci: packages missing: ${missing[*]}" >&2
		die "run .ci/run --install (as root) to add them, or add them yourself"
	fi
	for arch in "${missing_architectures[@]}"; do
		echo "ci: adding the $arch architecture"
		dpkg --add-architecture "$arch"
	done
	echo "ci: installing ${missing[*]}"
	apt-get update -q
	DEBIAN_FRONTEND=noninteractive apt-get install -y -q "${missing[@]}"
fi
