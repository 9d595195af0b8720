# SPDX-License-Identifier: MIT
# Fails where a test of the build in BUILD is disabled, or may skip
# without saying why: ctest counts a disabled test as "Not Run
# (Disabled)" and passes, and a skip by its status alone reads as a
# check that ran.  So every test that may skip (SKIP_RETURN_CODE) runs
# through tests/machinery/says_why.sh or run_suite.sh, which fail a skip
# that gives no reason, and none skips by a text in its output
# (SKIP_REGULAR_EXPRESSION), which may quote the program's.  Read from
# the build's CTestTestfile.cmake files, not by running ctest, which
# would write over the test log of the run this test is part of.
#
# usage: cmake -DBUILD=DIR -P no_disabled_test.cmake
file(GLOB_RECURSE testfiles ${BUILD}/CTestTestfile.cmake)
set(count 0)
set(disabled "")
set(mute "")
foreach(testfile IN LISTS testfiles)
  file(STRINGS ${testfile} lines REGEX "^(add_test|set_tests_properties)\\(")
  foreach(line IN LISTS lines)
    if(line MATCHES "^add_test\\(\\[=\\[([^]]*)\\]=\\] \"([^\"]*)\"")
      set(command_${CMAKE_MATCH_1} ${CMAKE_MATCH_2})
      continue()
    endif()
    math(EXPR count "${count} + 1")
    if(line MATCHES "^set_tests_properties\\(\\[=\\[([^]]*)\\]=\\] PROPERTIES (.*)")
      set(name ${CMAKE_MATCH_1})
      set(properties "${CMAKE_MATCH_2}")
      if(properties MATCHES " DISABLED \"([^\"]*)\"" AND CMAKE_MATCH_1)
        list(APPEND disabled ${name})
      endif()
      if(properties MATCHES " SKIP_REGULAR_EXPRESSION "
         OR (properties MATCHES " SKIP_RETURN_CODE " AND NOT command_${name} MATCHES "/(says_why|run_suite)\\.sh$"))
        list(APPEND mute ${name})
      endif()
    endif()
  endforeach()
endforeach()
if(count EQUAL 0)
  message(FATAL_ERROR "no test is registered in ${BUILD}")
endif()
if(disabled)
  list(JOIN disabled ", " disabled)
  message(FATAL_ERROR "These tests are disabled, so no run runs them: ${disabled}")
endif()
if(mute)
  list(JOIN mute ", " mute)
  message(FATAL_ERROR "These tests may skip without saying why: run them through "
    "tests/machinery/says_why.sh, and skip by the status alone: ${mute}")
endif()
message(STATUS "none of the ${count} tests registered in ${BUILD} is disabled, nor skips without saying why")
