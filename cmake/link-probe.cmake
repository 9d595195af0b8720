# SPDX-License-Identifier: MIT
# timestamp_link_probe(VAR FIRST_ERROR TARGET [FLAGS...]): links a small
# program that writes with stdio, compiled with FLAGS, against the
# interface TARGET.  VAR is whether it linked; FIRST_ERROR, where it did
# not, the first line of the build's output that says error.  The
# program is kept as BUILD/TARGET-probe.bin, for the caller to read.
function(timestamp_link_probe var error target)
  set(probe ${PROJECT_BINARY_DIR}/${target}-probe)
  file(WRITE ${probe}.cpp "#include <stdio.h>\nint main() { return puts(\"\"); }\n")
  try_compile(linked ${probe} SOURCES ${probe}.cpp
    COMPILE_DEFINITIONS ${ARGN}
    LINK_LIBRARIES ${target}
    COPY_FILE ${probe}.bin
    OUTPUT_VARIABLE output)
  set(first "")
  if(NOT linked)
    string(REGEX MATCH "[^\n]*[Ee]rror[^\n]*" first "${output}")
    string(STRIP "${first}" first)
  endif()
  set(${var} ${linked} PARENT_SCOPE)
  set(${error} "${first}" PARENT_SCOPE)
endfunction()
