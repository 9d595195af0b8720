# SPDX-License-Identifier: MIT
# shellcheck shell=bash
# Sourced by the test scripts and by CI: the pattern of a time line, and
# what a status of tests/machinery/run_alone.sh says went wrong.

# shellcheck disable=SC2034 # read by the scripts that source this file
time_line='^(0|-?[1-9][0-9]*)\.(0|[1-9][0-9]{0,8})$'

# alone_fault STATUS LIMIT ALONE_ERR: prints how a run through run_alone.sh
# with LIMIT seconds went wrong of itself (ALONE_ERR: run_alone.sh's own
# stderr); fails where STATUS is the program's own.
alone_fault() {
	case $1 in
	124) echo "was still running after $2 s, and was killed" ;;
	125) cat "$3" ;;
	*) return 1 ;;
	esac
}
