# SPDX-License-Identifier: MIT
# timestamp_link_probe(VAR FIRST_ERROR TARGET [FLAGS...]): links a small
# program that writes with stdio, compiled with FLAGS, against the
# interface TARGET.  VAR is whether it linked; FIRST_ERROR, where it did
# not, the first line of the build's output that says error (the
# linker's, or the compiler's).  The program is kept as
# BUILD/TARGET-probe.bin, for the caller to read.
function(timestamp_link_probe var error target)
  set(probe ${PROJECT_BINARY_DIR}/${target}-probe)
  file(WRITE ${probe}.cpp "#include <stdio.h>\nint main() { return puts(\"\"); }\n")
  # Not cached, and named apart from VAR: a cached answer would be shadowed
  # by the caller's variable of the same name, and keep its last answer.
  try_compile(probe_linked ${probe} SOURCES ${probe}.cpp
    COMPILE_DEFINITIONS ${ARGN}
    LINK_LIBRARIES ${target}
    COPY_FILE ${probe}.bin
    OUTPUT_VARIABLE output
    NO_CACHE)
  set(first "")
  if(NOT probe_linked)
    # "error" as a word, not the -Werror of a compile line.
    string(REGEX MATCH "[^\n]*[ :][Ee]rror[^\n]*" first "${output}")
    string(STRIP "${first}" first)
  endif()
  set(${var} ${probe_linked} PARENT_SCOPE)
  set(${error} "${first}" PARENT_SCOPE)
endfunction()
