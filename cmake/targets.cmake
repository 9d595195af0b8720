# SPDX-License-Identifier: MIT
# The table of targets (cmake/targets.txt) and their kernels
# (cmake/kernels.txt), as cmake/targets.sh reads and checks them: the one
# reader, for the shell and for CMake.  Included by the cross toolchain
# and by configure.
#
#   timestamp_targets(VAR)             VAR: every row's debian, in order
#   timestamp_target(DEBIAN PREFIX)    PREFIX_COLUMN for each column of the
#                                      row (dashes as underscores, "-" as
#                                      empty); PREFIX_FOUND says whether
#                                      there is such a row
# A wrong row stops configure with the reader's words, which name the
# table, the row and the column.
include_guard(GLOBAL)
set(TIMESTAMP_TARGETS_READER ${CMAKE_CURRENT_LIST_DIR}/targets.sh)
find_program(TIMESTAMP_BASH bash)
mark_as_advanced(TIMESTAMP_BASH)
if(NOT TIMESTAMP_BASH)
  message(FATAL_ERROR "bash is not found, which reads the table of targets (${TIMESTAMP_TARGETS_READER})")
endif()

# The reader's lines for ARGN, in VAR, a list item each (a ";" in a
# value kept as <semicolon>); FOUND_VAR is FALSE where it failed with
# "has no row for", and any other failure stops configure.
function(timestamp_read_targets var found_var)
  execute_process(COMMAND ${TIMESTAMP_BASH} ${TIMESTAMP_TARGETS_READER} ${ARGN}
    OUTPUT_VARIABLE out ERROR_VARIABLE err RESULT_VARIABLE failed)
  set(${found_var} TRUE PARENT_SCOPE)
  if(failed)
    if(err MATCHES "has no row for")
      set(${found_var} FALSE PARENT_SCOPE)
      return()
    endif()
    list(JOIN ARGN " " arguments)
    message(FATAL_ERROR "${TIMESTAMP_TARGETS_READER} ${arguments}: ${err}")
  endif()
  string(REPLACE ";" "<semicolon>" out "${out}")
  string(REGEX REPLACE "\n$" "" out "${out}")
  string(REPLACE "\n" ";" out "${out}")
  set(${var} "${out}" PARENT_SCOPE)
endfunction()

function(timestamp_targets var)
  timestamp_read_targets(names found debian)
  set(${var} "${names}" PARENT_SCOPE)
endfunction()

function(timestamp_target debian prefix)
  timestamp_read_targets(lines found --row "${debian}")
  set(${prefix}_FOUND ${found} PARENT_SCOPE)
  foreach(line IN LISTS lines)
    string(FIND "${line}" "=" at)
    string(SUBSTRING "${line}" 0 ${at} column)
    math(EXPR at "${at} + 1")
    string(SUBSTRING "${line}" ${at} -1 value)
    string(REPLACE "<semicolon>" ";" value "${value}")
    set(${prefix}_${column} "${value}" PARENT_SCOPE)
  endforeach()
endfunction()
