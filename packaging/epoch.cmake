# SPDX-License-Identifier: MIT
# Reproducible without help: every time in a package or a release archive
# is that of the last commit of ${source} (or the one the builder set in
# SOURCE_DATE_EPOCH).  Outside a checkout of its own, as in the unpacked
# source archive, it is the time its files carry, which is the release
# commit's: a distribution's build of the source archive gives the
# release's bytes with nothing set.
#
# git refuses a checkout another user owns ("dubious ownership"), as
# where root builds a user's clone, which would date the files by their
# checkout instead.  The build already runs that checkout's code, so it
# trusts its history too, for these two reads alone.
if(NOT DEFINED ENV{SOURCE_DATE_EPOCH})
  set(epoch "")
  set(trusting_git git -c safe.directory=*)
  execute_process(COMMAND ${trusting_git} -C "${source}" rev-parse --show-toplevel
    OUTPUT_VARIABLE top OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET RESULT_VARIABLE failed)
  if(NOT failed)
    file(REAL_PATH "${top}" top)
    file(REAL_PATH "${source}" here)
  endif()
  if(NOT failed AND top STREQUAL here)
    execute_process(COMMAND ${trusting_git} -C "${source}" log -1 --format=%ct
      OUTPUT_VARIABLE epoch OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
  endif()
  if(NOT epoch MATCHES "^[0-9]+$")
    file(TIMESTAMP "${source}/CMakeLists.txt" epoch "%s" UTC)
  endif()
  if(NOT epoch MATCHES "^[0-9]+$")
    set(epoch 1797724800) # 2026-12-20 00:00:00 UTC
  endif()
  set(ENV{SOURCE_DATE_EPOCH} ${epoch})
endif()
