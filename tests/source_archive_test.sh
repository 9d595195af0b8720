#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Makes the source archive, as the package_source target does, and checks
# that it holds exactly the files git tracks: no build folder, wherever it
# is, and nothing else that lies in the checkout.
#
# usage: source_archive_test.sh WORK_DIR SOURCE_DIR VERSION
set -euo pipefail
work=$1 source=$2 version=$3
fail() { echo "FAIL: $*" >&2; exit 1; }

if ! command -v git >/dev/null; then
	echo "SKIPPED: git not found, so there is no list of tracked files"
	exit 77
fi
if ! git -C "$source" rev-parse --is-inside-work-tree >/dev/null 2>&1; then
	echo "SKIPPED: the source is not a git checkout, so there is no list of tracked files"
	exit 77
fi
rm -rf "$work"
mkdir -p "$work"
cmake -DSOURCE_DIR="$source" -DBINARY_DIR="$work" -DNAME="timestamp-$version" -P "$source/packaging/source.cmake" >/dev/null
archive=$work/timestamp-$version.tar.gz
[[ -f $archive ]] || fail "no $archive; made: $(ls "$work")"

top=timestamp-$version/
tar -tzf "$archive" | grep -v '/$' | sed "s|^$top||" | LC_ALL=C sort >"$work/archived"
# Tracked files as they are on disk: one deleted but not yet committed
# cannot be archived.
git -C "$source" ls-files -z | xargs -0 -I{} sh -c 'test -e "$1/$2" && echo "$2"' sh "$source" {} |
	LC_ALL=C sort >"$work/tracked"
diff -u "$work/tracked" "$work/archived" >&2 || fail "the source archive is not the tracked files (- missing, + extra)"

# The scripts stay executable: the tests and CI run them from an
# unpacked archive too.
tar -tvzf "$archive" | awk '$1 ~ /^-..x/ { print $NF }' | sed "s|^$top||" | LC_ALL=C sort >"$work/archived-executable"
git -C "$source" ls-files -s | awk '$1 == "100755" { print $4 }' | LC_ALL=C sort >"$work/tracked-executable"
diff -u "$work/tracked-executable" "$work/archived-executable" >&2 ||
	fail "the source archive's executable files are not the tracked ones (- lost the mode, + gained it)"

# Made where the checkout is another user's, as when root makes it from a
# user's clone, it is the same archive.  git refuses such a checkout
# unless told to trust it; its own switch makes it see another owner.
GIT_TEST_ASSUME_DIFFERENT_OWNER=1 cmake -DSOURCE_DIR="$source" -DBINARY_DIR="$work/other-owner" \
	-DNAME="timestamp-$version" -P "$source/packaging/source.cmake" >/dev/null
cmp "$archive" "$work/other-owner/timestamp-$version.tar.gz" >&2 ||
	fail "made from a checkout that git takes for another user's, the source archive differs"
