# SPDX-License-Identifier: MIT
cmake_policy(VERSION 3.25)
# Run by cpack on its staging tree, after the install and before it packs.
set(stage "${CPACK_TEMPORARY_INSTALL_DIRECTORY}")
if(NOT IS_DIRECTORY "${stage}/usr")
  set(stage "${CPACK_TEMPORARY_DIRECTORY}")
endif()
file(GLOB_RECURSE programs "${stage}/*")
list(FILTER programs INCLUDE REGEX "/bin/[^/]+$")
file(GLOB_RECURSE pages "${stage}/*.[1-9]")
list(FILTER pages INCLUDE REGEX "/man/man[1-9]/[^/]+$")

# The compiler's version note is of no use in a package.
foreach(program IN LISTS programs)
  execute_process(COMMAND "${CPACK_TIMESTAMP_OBJCOPY}" --remove-section=.comment "${program}"
    COMMAND_ERROR_IS_FATAL ANY)
endforeach()

# Manual pages go gzipped; -n leaves out the name and time.
foreach(page IN LISTS pages)
  execute_process(COMMAND gzip -9nf "${page}" COMMAND_ERROR_IS_FATAL ANY)
endforeach()

if(CPACK_GENERATOR STREQUAL "DEB")
  set(doc "${stage}/usr/share/doc/timestamp")
  file(MAKE_DIRECTORY "${doc}")
  file(COPY_FILE "${CPACK_TIMESTAMP_COPYRIGHT}" "${doc}/copyright")
  # A native package's changelog is changelog.gz.
  execute_process(COMMAND gzip -9nc "${CPACK_TIMESTAMP_PACKAGING_DIR}/changelog"
    OUTPUT_FILE "${doc}/changelog.gz" COMMAND_ERROR_IS_FATAL ANY)
  if(CPACK_TIMESTAMP_STATIC)
    set(overrides "${stage}/usr/share/lintian/overrides")
    file(MAKE_DIRECTORY "${overrides}")
    file(COPY_FILE "${CPACK_TIMESTAMP_PACKAGING_DIR}/lintian-overrides" "${overrides}/timestamp")
  endif()
endif()

# Whatever the builder's umask: folders 0755, files as installed, and the
# files made here 0644.
file(GLOB_RECURSE entries LIST_DIRECTORIES true "${stage}/*")
foreach(entry IN LISTS entries)
  if(IS_DIRECTORY "${entry}")
    file(CHMOD "${entry}" PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE
      GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
  elseif(NOT entry IN_LIST programs)
    file(CHMOD "${entry}" PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
  endif()
endforeach()
