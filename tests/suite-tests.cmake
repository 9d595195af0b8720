# SPDX-License-Identifier: MIT
# Read by ctest: adds each test of the behaviour suite as a test of its
# own, named as the suite names it (Stdout/Faults.AreReported/DiskFull),
# from the suite's own list, each a run of one test.  suite_runner is
# tests/machinery/run_suite.sh, suite_program the suite with the build's emulator
# before it; suite_folder is where they run.
# A test is skipped by run_suite.sh's status alone, never by a text its
# output holds, which may quote the program's.
execute_process(COMMAND ${suite_runner} ${suite_program} --gtest_list_tests
  WORKING_DIRECTORY ${suite_folder} TIMEOUT 120
  OUTPUT_VARIABLE list ERROR_VARIABLE errors RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "The behaviour suite could not list its tests (${status}):\n${list}${errors}")
endif()
string(REPLACE "\n" ";" lines "${list}")
foreach(line IN LISTS lines)
  string(REGEX REPLACE " *#.*" "" line "${line}")
  if(line MATCHES "^  +(.+)$")
    set(test "${group}${CMAKE_MATCH_1}")
    add_test("${test}" ${suite_runner} --expect 1 ${suite_program} "--gtest_filter=${test}")
    # The harness's own tests are the harness label's.
    set(label behaviour)
    if(test MATCHES "^Harness\\.")
      set(label harness)
    endif()
    set_tests_properties("${test}" PROPERTIES
      LABELS ${label} TIMEOUT 60 SKIP_RETURN_CODE 77 WORKING_DIRECTORY ${suite_folder})
  elseif(line MATCHES "^[^ ]")
    set(group "${line}")
  endif()
endforeach()
