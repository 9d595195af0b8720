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

# The columns, from the table's header line, its one list of them.
file(STRINGS ${TIMESTAMP_TARGETS_TABLE} header REGEX "^# debian[ \t]")
if(NOT header)
  message(FATAL_ERROR "${TIMESTAMP_TARGETS_TABLE} has no header line (# debian ...)")
endif()
string(REGEX REPLACE "^# " "" header "${header}")
string(REGEX REPLACE "[ \t]+" ";" timestamp_target_columns "${header}")
string(REPLACE "-" "_" timestamp_target_columns "${timestamp_target_columns}")

# What a field of each checked column may hold (cmake/targets.sh checks
# the same).
set(timestamp_release_list "^(-|[0-9]+(,[0-9]+)*)$")
foreach(column IN ITEMS compiler musl_dev rcrt1 kernel_in)
  set(timestamp_column_pattern_${column} "${timestamp_release_list}")
endforeach()
set(timestamp_column_pattern_audit "^AUDIT_ARCH_[A-Z0-9_]+$")
set(timestamp_column_pattern_memory "^(-|[0-9]+)$")
set(timestamp_column_pattern_console "^(-|tty[A-Za-z]+[0-9]+|hvc[0-9]+)$")
set(timestamp_column_pattern_image "^(-|vmlinu[xz])$")
set(timestamp_column_pattern_dtb "^(-|[^ ]+[.]dtb)$")
set(timestamp_column_pattern_ci "^(-|((glibc|glibc-kernel|clang)(,|$))+)$")

# The table's rows, each checked: as many fields as there are columns
# (the last takes the rest of the line), each checked column's field as
# above, and no debian, preset or gnu name twice.  Stops configure,
# naming the row and the column, at the first that is wrong.
function(timestamp_target_rows var)
  file(STRINGS ${TIMESTAMP_TARGETS_TABLE} lines REGEX "^[^# \t]")
  list(LENGTH timestamp_target_columns count)
  foreach(line IN LISTS lines)
    # (A field may hold ";", a list's separator: kept apart.)
    string(REPLACE ";" "<semicolon>" fields "${line}")
    string(REGEX REPLACE "[ \t]+" ";" fields "${fields}")
    list(LENGTH fields found)
    list(GET fields 0 row)
    if(found LESS count)
      message(FATAL_ERROR "${TIMESTAMP_TARGETS_TABLE}: the row ${row} has ${found} fields, not ${count}")
    endif()
    set(i 0)
    foreach(column IN LISTS timestamp_target_columns)
      list(GET fields ${i} value)
      string(REPLACE "<semicolon>" ";" value "${value}")
      if(DEFINED timestamp_column_pattern_${column} AND NOT value MATCHES "${timestamp_column_pattern_${column}}")
        message(FATAL_ERROR "${TIMESTAMP_TARGETS_TABLE}: the row ${row} has ${column} \"${value}\", "
                            "which does not match ${timestamp_column_pattern_${column}}")
      endif()
      if(column MATCHES "^(debian|preset|gnu)$")
        if(DEFINED seen_${column}_${value})
          message(FATAL_ERROR "${TIMESTAMP_TARGETS_TABLE}: the rows ${seen_${column}_${value}} and ${row} "
                              "have the same ${column}, ${value}")
        endif()
        set(seen_${column}_${value} ${row})
      endif()
      math(EXPR i "${i} + 1")
    endforeach()
  endforeach()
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
    list(GET timestamp_target_columns -1 last)
    foreach(column IN LISTS timestamp_target_columns)
      if(column STREQUAL last)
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
