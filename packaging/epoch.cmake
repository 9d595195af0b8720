# SPDX-License-Identifier: MIT
# Reproducible without help: every time in a package or a release archive
# is that of the last commit of ${source} (or the one the builder set in
# SOURCE_DATE_EPOCH), and a fixed one outside a checkout.
if(NOT DEFINED ENV{SOURCE_DATE_EPOCH})
  execute_process(COMMAND git -C "${source}" log -1 --format=%ct
    OUTPUT_VARIABLE epoch OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET RESULT_VARIABLE failed)
  if(failed OR NOT epoch MATCHES "^[0-9]+$")
    set(epoch 1797724800) # 2026-12-20 00:00:00 UTC
  endif()
  set(ENV{SOURCE_DATE_EPOCH} ${epoch})
endif()
