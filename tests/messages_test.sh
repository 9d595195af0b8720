#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The messages and exit statuses the README and the manual page quote are
# the program's own: each is what the built program says and returns,
# run with the clock failing and with each output fault the documents
# name, so that changing a message in the program and its tests, and not
# in the documents, fails here.
#
# usage: messages_test.sh WORK_DIR PROGRAM FAKECLOCK_PROGRAM README MAN_PAGE [EMULATOR...]
set -euo pipefail
work=$1 program=$2 fakeclock=$3 readme=$4 man_page=$5
shift 5
emulator=("$@")
alone=$(dirname "$0")/machinery/run_alone.sh
# shellcheck source=machinery/alone.sh
source "$(dirname "$0")/machinery/alone.sh"
failed=0
fail() { echo "FAIL: $*" >&2; failed=1; }

rm -rf "$work"
mkdir -p "$work"
# run_case NAME PROGRAM SETUP [VAR=VALUE...]: runs PROGRAM with its
# stdout as SETUP, a shell's redirections, puts it ("$F": a scratch file
# of its own), and keeps what it wrote to stderr and its status.  In the
# C locale, as the documents quote the messages: a locale that is not
# installed would add the shell's warning, another the C library's words.
messages=() statuses=()
run_case() {
	local name=$1 program=$2 setup=$3 status=0 fault
	shift 3
	"$alone" 10 "$work/$name.out" "$work/$name.err" env LC_ALL=C "$@" F="$work/$name.file" bash -c "$setup" bash \
		"${emulator[@]}" "$program" 2>"$work/$name.alone" || status=$?
	if fault=$(alone_fault "$status" 10 "$work/$name.alone"); then
		fail "$name: the program $fault"
		return
	fi
	# The x keeps a last line feed through $(...).
	messages+=("$(cat "$work/$name.err"; echo x)") statuses+=("$status")
	echo "$name: status $status, stderr:$(od -An -c "$work/$name.err" | tr -s ' ')"
}
run_case time-line "$program" 'exec "$@"'
run_case failed-clock "$fakeclock" 'exec "$@"' FAKE_CLOCK='12 5 0'
run_case disk-full "$program" 'exec "$@" >/dev/full'
run_case closed "$program" 'exec "$@" >&-'
run_case read-only "$program" 'exec "$@" </dev/null 1<&0'
# The limit on the program alone: its stderr is a file too.
run_case too-large "$program" 'trap "" XFSZ; set -o pipefail; (ulimit -f 0; exec "$@" >"$F") 2>&1 | cat >&2'
# A pipe whose reader has gone: the FIFO opened for both ends, then for
# writing, then the first closed.
mkfifo "$work/no-reader.file"
run_case no-reader "$program" 'trap "" PIPE; exec 4<>"$F" 5>"$F" 4<&-; exec "$@" >&5 5>&-'

# Whether the program wrote exactly TEXT to stderr in one of the runs.
program_said() {
	local message
	for message in "${messages[@]}"; do [[ $message != "$1x" ]] || return 0; done
	return 1
}

# What a document quotes: the failed query's message, and each write
# error, with its reason or as the bare prefix before one.
quoted() {
	grep -oE '[a-z_]+ failed!|write error: ([A-Z][a-zA-Z/]*( [a-z]+)*)?' "$1" | LC_ALL=C sort -u
}
for document in "$readme" "$man_page"; do
	name=$(basename "$document")
	quotes=$(quoted "$document")
	[[ $quotes == *' failed!'* && $quotes == *'write error: '* ]] ||
		fail "$name quotes no failed query or no write error: $quotes"
	while read -r quote; do
		if [[ $quote == 'write error:' ]]; then
			[[ ${messages[*]} == *"$quote "[A-Z]* ]] ||
				fail "$name quotes '$quote ', which no message of the program begins with"
		elif [[ $quote == *' failed!' ]]; then
			program_said "$quote" || fail "$name quotes '$quote', which the program did not say for a failed query"
		else
			program_said "$quote"$'\n' || fail "$name quotes '$quote', which the program never said"
		fi
	done <<<"$quotes"
done

# The exit statuses: the README's table and the page's EXIT STATUS
# section list exactly those the runs gave.
ran=$(printf '%s\n' "${statuses[@]}" | LC_ALL=C sort -u)
readme_statuses=$(awk '/^## Exit status/ { on = 1; next } on && /^## / { exit }
	on && /^\| [0-9]+ \|/ { print $2 }' "$readme" | LC_ALL=C sort -u)
page_statuses=$(awk '/^\.SH EXIT STATUS/ { on = 1; next } on && /^\.SH/ { exit }
	on && /^\.B [0-9]+$/ { print $2 }' "$man_page" | LC_ALL=C sort -u)
[[ $readme_statuses == "$ran" ]] || fail "the README gives the statuses ${readme_statuses//$'\n'/ }, the program ${ran//$'\n'/ }"
[[ $page_statuses == "$ran" ]] || fail "the manual page gives the statuses ${page_statuses//$'\n'/ }, the program ${ran//$'\n'/ }"
exit "$failed"
