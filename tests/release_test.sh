#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Makes the portable release archive twice, under two umasks, and checks
# that the two are the same bytes, that it holds exactly the stripped
# program, the manual page, LICENSE and musl's notice, and that the
# program runs alone in an empty root: no C library, no loader, no /proc,
# no /dev, nothing but itself (and, for another architecture, the static
# emulator that runs it).
#
# usage: release_test.sh WORK_DIR SOURCE_DIR SETTINGS NAME READELF MAN_PAGE LIBC_A [EMULATOR...]
set -euo pipefail
work=$1 source=$2 settings=$3 name=$4 readelf=$5 man_page=$6 libc_a=$7
shift 7
emulator=("$@")
fail() { echo "FAIL: $*" >&2; exit 1; }
# shellcheck source=machinery/alone.sh
source "$(dirname "$0")/machinery/alone.sh"

rm -rf "$work"
mkdir -p "$work"
for round in 022 077; do
	(umask "$round" && cmake -DSETTINGS="$settings" -DOUT="$work/$round" -P "$source/packaging/release.cmake" >/dev/null)
done
archive=$work/022/$name.tar.gz
[[ -f $archive ]] || fail "no $archive; made: $(ls "$work/022")"
cmp "$archive" "$work/077/$name.tar.gz" || fail "two makings of the archive differ"

listing=$(tar -tvzf "$archive" | awk '{ print $1, $2, $NF }')
want="drwxr-xr-x 0/0 $name/
-rw-r--r-- 0/0 $name/COPYRIGHT.musl
-rw-r--r-- 0/0 $name/LICENSE
-rwxr-xr-x 0/0 $name/timestamp
-rw-r--r-- 0/0 $name/timestamp.1"
[[ $listing == "$want" ]] || fail "the archive holds:
$listing
not:
$want"
tar -xzf "$archive" -C "$work"
unpacked=$work/$name
cmp "$man_page" "$unpacked/timestamp.1" || fail "the manual page differs"
cmp "$source/LICENSE" "$unpacked/LICENSE" || fail "LICENSE differs"
# musl's whole copyright file, from the package that installed the musl
# linked, not its MIT block alone.
if owner=$(dpkg-query -S "$(realpath "$libc_a")" 2>/dev/null); then
	owner=${owner%%: *}
	cmp "/usr/share/doc/${owner%%:*}/copyright" "$unpacked/COPYRIGHT.musl" ||
		fail "COPYRIGHT.musl is not the copyright file of ${owner%%,*}"
else
	echo "SKIPPED: no Debian package owns $libc_a, so COPYRIGHT.musl is not compared with its copyright file"
	exit 77
fi
for part in MIT BSD; do
	grep -q "$part" "$unpacked/COPYRIGHT.musl" || fail "COPYRIGHT.musl does not name $part"
done
program=$unpacked/timestamp
[[ $("$readelf" -lW "$program") != *INTERP* ]] || fail "the program asks for a program interpreter"
[[ $("$readelf" -dW "$program") != *NEEDED* ]] || fail "the program needs shared libraries"
[[ $("$readelf" -SW "$program") != *.symtab* ]] || fail "the program is not stripped"

# The empty root.  chroot needs root; elsewhere a user namespace gives it.
root=$work/root
mkdir "$root"
cp "$program" "$root/timestamp"
command=(/timestamp)
if ((${#emulator[@]})); then
	cp "$(command -v "${emulator[0]}")" "$root/emulator"
	# A dynamic emulator (qemu-user's qemu-ARCH) brings its own shared
	# libraries and loader: what the program needs of the root is still
	# nothing.
	if [[ $("$readelf" -lW "$root/emulator") == *INTERP* ]]; then
		libraries=$(ldd "$root/emulator" | grep -o '/[^ ]*') && [[ -n $libraries ]] ||
			fail "ldd finds no library of ${emulator[0]}, which is dynamic"
		while read -r library; do
			mkdir -p "$root$(dirname "$library")" && cp -L "$library" "$root$library"
		done <<<"$libraries"
	fi
	command=(/emulator /timestamp)
fi
made=$(cd "$root" && find . | LC_ALL=C sort)
if [[ $(id -u) == 0 ]]; then
	enter=(chroot "$root")
elif unshare -r true 2>/dev/null; then
	enter=(unshare -r --root="$root")
else
	echo "SKIPPED: neither root nor user namespaces here, so the empty root cannot be made"
	exit 77
fi
status=0
"$(dirname "$0")/machinery/run_alone.sh" 10 "$work/stdout" "$work/stderr" "${enter[@]}" "${command[@]}" \
	2>"$work/alone" || status=$?
out=$(cat "$work/stdout")
! fault=$(alone_fault "$status" 10 "$work/alone") ||
	fail "in an empty root the program $fault; it had written '$out', and to stderr '$(cat "$work/stderr")'"
[[ $status -eq 0 ]] || fail "in an empty root the program exited $status: $(cat "$work/stderr")"
[[ ! -s $work/stderr ]] || fail "in an empty root the program wrote to stderr: $(cat "$work/stderr")"
[[ $out =~ $time_line ]] || fail "in an empty root the program printed '$out'"
[[ $(cd "$root" && find . | LC_ALL=C sort) == "$made" ]] ||
	fail "the empty root gained: $(diff <(echo "$made") <(cd "$root" && find . | LC_ALL=C sort) | sed -n 's/^> //p')"
