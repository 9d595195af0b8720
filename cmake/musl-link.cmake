# SPDX-License-Identifier: MIT
# timestamp_link_musl(TARGET LIBRARY_DIR): links the interface TARGET
# against the musl of LIBRARY_DIR as a static PIE, spelled out, start
# files and all, as musl's own musl-gcc does: the compiler's driver knows
# only the system's C library, and a static PIE needs musl's
# self-relocating rcrt1.o.  The linker's own -pie, since some drivers
# quietly turn -static-pie into a dynamic PIE.
include(${CMAKE_CURRENT_LIST_DIR}/query-compiler.cmake)

function(timestamp_link_musl target dir)
  timestamp_compiler_file(crtbegin crtbeginS.o)
  timestamp_compiler_file(crtend crtendS.o)
  timestamp_compiler_file(libgcc libgcc.a)
  timestamp_compiler_file(libgcc_eh libgcc_eh.a)
  target_link_options(${target} INTERFACE -nostdlib -static
    LINKER:-pie,--no-dynamic-linker,-z,text ${dir}/rcrt1.o ${dir}/crti.o ${crtbegin})
  set(group ${dir}/libc.a ${libgcc} ${libgcc_eh})
  list(JOIN group "," group)
  target_link_libraries(${target} INTERFACE "$<LINK_GROUP:RESCAN,${group}>" ${crtend} ${dir}/crtn.o)
endfunction()
