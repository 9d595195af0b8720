#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Runs a program for the test scripts: in a session of its own, with its
# output in files (so that nothing it leaves behind can hold a script's
# pipe open), ending it after a time limit, and ending with it whatever
# it started.  Exits with the program's status; 124 if it ran past the
# limit; 125 if it exited but left a process running, saying so.
#
# usage: run_alone.sh SECONDS OUT ERR COMMAND...
set -uo pipefail
limit=$1 out=$2 err=$3
shift 3
# A background job of a shell without job control leads no group, so
# setsid starts the program in its new session itself, without a fork.
setsid "$@" >"$out" 2>"$err" </dev/null &
pid=$!
end=$((SECONDS + limit))
running() {
	local state=Z
	[[ -r /proc/$pid/stat ]] && read -r _ _ state _ <"/proc/$pid/stat" 2>/dev/null
	[[ $state != Z ]]
}
while running; do
	if ((SECONDS >= end)); then
		kill -KILL -- "-$pid" 2>/dev/null
		wait "$pid" 2>/dev/null
		exit 124
	fi
	sleep 0.05
done
wait "$pid"
status=$?
if kill -0 -- "-$pid" 2>/dev/null; then
	kill -KILL -- "-$pid" 2>/dev/null
	echo "run_alone: $1 exited $status, but left a process running" >&2
	exit 125
fi
exit "$status"
