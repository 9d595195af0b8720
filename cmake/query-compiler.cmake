# SPDX-License-Identifier: MIT
# timestamp_query_compiler(VAR ARGS...): what the C++ compiler prints for
# ARGS (-dumpmachine, -print-file-name=crtbeginS.o, ...), asked as the
# build runs it: for its target, on its sysroot, with the user's flags.
# Each can change the answer (clang++ --target=TRIPLET finds
# another crtbeginS.o than plain clang++).  VAR is empty where the
# compiler fails or prints nothing.
function(timestamp_query_compiler var)
  set(words "")
  if(CMAKE_CXX_COMPILER_TARGET AND CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    list(APPEND words "--target=${CMAKE_CXX_COMPILER_TARGET}")
  endif()
  if(CMAKE_SYSROOT)
    list(APPEND words "--sysroot=${CMAKE_SYSROOT}")
  endif()
  separate_arguments(flags UNIX_COMMAND "${CMAKE_CXX_FLAGS} ${CMAKE_EXE_LINKER_FLAGS}")
  execute_process(COMMAND ${CMAKE_CXX_COMPILER} ${words} ${flags} ${ARGN}
    OUTPUT_VARIABLE answer OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET RESULT_VARIABLE failed)
  if(failed)
    set(answer "")
  endif()
  set(${var} "${answer}" PARENT_SCOPE)
endfunction()

# timestamp_compiler_file(VAR FILE): the full path of one of the
# compiler's link files (a start file, a support library, the C
# library), or empty where it has none: a compiler that does not find a
# file prints its bare name.
function(timestamp_compiler_file var file)
  timestamp_query_compiler(path -print-file-name=${file})
  if(NOT IS_ABSOLUTE "${path}")
    set(path "")
  endif()
  set(${var} "${path}" PARENT_SCOPE)
endfunction()
