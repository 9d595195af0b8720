# SPDX-License-Identifier: MIT
# Fails where a test of the build in BUILD is disabled: ctest counts such
# a test as "Not Run (Disabled)" and passes, so a check turned off by
# mistake would pass every run.  Read from the build's CTestTestfile.cmake
# files, not by running ctest, which would write over the test log of
# the run this test is part of.
#
# usage: cmake -DBUILD=DIR -P no_disabled_test.cmake
file(GLOB_RECURSE testfiles ${BUILD}/CTestTestfile.cmake)
set(count 0)
set(disabled "")
foreach(testfile IN LISTS testfiles)
  file(STRINGS ${testfile} lines REGEX "^set_tests_properties\\(")
  foreach(line IN LISTS lines)
    math(EXPR count "${count} + 1")
    if(line MATCHES "^set_tests_properties\\(\\[=\\[([^]]*)\\]=\\] PROPERTIES .* DISABLED \"([^\"]*)\"")
      set(name ${CMAKE_MATCH_1})
      if(CMAKE_MATCH_2)
        list(APPEND disabled ${name})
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
message(STATUS "none of the ${count} tests registered in ${BUILD} is disabled")
