# SPDX-License-Identifier: MIT
# Reads cmake/targets.txt, the table of targets (its header says what each
# column holds).  Included by the cross toolchain, by configure and by
# cmake/write-target-presets.cmake.
#
#   timestamp_targets(VAR)             VAR: every row's debian, in order
#   timestamp_target(DEBIAN PREFIX)    PREFIX_COLUMN for each column of the
#                                      row (dashes as underscores, "-" as
#                                      empty); PREFIX_FOUND says whether
#                                      there is such a row
include_guard(GLOBAL)
set(TIMESTAMP_TARGETS_TABLE ${CMAKE_CURRENT_LIST_DIR}/targets.txt)
set(timestamp_target_columns debian preset gnu processor release rpm qemu musl audit
  compiler musl_dev rcrt1 kernel_in kernel_preset kernel system_package system
  machine cpu memory console image dtb dtb_edits ci what)

function(timestamp_target_rows var)
  file(STRINGS ${TIMESTAMP_TARGETS_TABLE} lines REGEX "^[^# \t]")
  set(${var} "${lines}" PARENT_SCOPE)
endfunction()

function(timestamp_targets var)
  timestamp_target_rows(lines)
  set(names "")
  foreach(line IN LISTS lines)
    string(REGEX MATCH "^[^ \t]+" name "${line}")
    list(APPEND names ${name})
  endforeach()
  set(${var} "${names}" PARENT_SCOPE)
endfunction()

function(timestamp_target debian prefix)
  timestamp_target_rows(lines)
  set(${prefix}_FOUND FALSE PARENT_SCOPE)
  foreach(line IN LISTS lines)
    if(NOT line MATCHES "^${debian}[ \t]")
      continue()
    endif()
    # Column by column: the last takes the rest of the line.
    set(rest "${line}")
    foreach(column IN LISTS timestamp_target_columns)
      if(column STREQUAL "what")
        set(value "${rest}")
      elseif(rest MATCHES "^([^ \t]+)[ \t]+(.+)$")
        set(value "${CMAKE_MATCH_1}")
        set(rest "${CMAKE_MATCH_2}")
      else()
        message(FATAL_ERROR "${TIMESTAMP_TARGETS_TABLE}: the row of ${debian} ends before its ${column}")
      endif()
      if(value STREQUAL "-")
        set(value "")
      endif()
      set(${prefix}_${column} "${value}" PARENT_SCOPE)
    endforeach()
    set(${prefix}_FOUND TRUE PARENT_SCOPE)
    return()
  endforeach()
endfunction()
