# SPDX-License-Identifier: MIT
cmake_policy(VERSION 3.25)
# Run by cpack on its staging tree, after the install and before it packs.
set(stage "${CPACK_TEMPORARY_INSTALL_DIRECTORY}")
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

# The packages carry the notices their own way, not as the install's
# loose files.
if(CPACK_GENERATOR MATCHES "^(DEB|RPM)$")
  file(GLOB notices "${stage}/usr/share/doc/timestamp/LICENSE" "${stage}/usr/share/doc/timestamp/COPYRIGHT.*")
  if(notices)
    file(REMOVE ${notices})
  endif()
  file(GLOB left "${stage}/usr/share/doc/timestamp/*")
  if(NOT left)
    file(REMOVE_RECURSE "${stage}/usr/share/doc")
  endif()
endif()

if(CPACK_GENERATOR STREQUAL "DEB")
  set(doc "${stage}/usr/share/doc/timestamp")
  file(MAKE_DIRECTORY "${doc}")
  file(COPY_FILE "${CPACK_TIMESTAMP_COPYRIGHT}" "${doc}/copyright")
  # A native package's changelog is changelog.gz.
  execute_process(COMMAND gzip -9nc "${CPACK_TIMESTAMP_PACKAGING_DIR}/changelog"
    OUTPUT_FILE "${doc}/changelog.gz" COMMAND_ERROR_IS_FATAL ANY)
  set(made "${doc}/copyright" "${doc}/changelog.gz")
  if(CPACK_TIMESTAMP_STATIC)
    set(overrides "${stage}/usr/share/lintian/overrides")
    file(MAKE_DIRECTORY "${overrides}")
    file(COPY_FILE "${CPACK_TIMESTAMP_PACKAGING_DIR}/lintian-overrides" "${overrides}/timestamp")
    list(APPEND made "${overrides}/timestamp")
  endif()
  # The files made here follow the builder's umask; make them 0644.
  file(CHMOD ${made} PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
endif()

if(CPACK_GENERATOR STREQUAL "RPM")
  # %license in the file list marks it.
  set(licenses "${stage}/usr/share/licenses/timestamp")
  file(MAKE_DIRECTORY "${licenses}")
  file(COPY_FILE "${CPACK_TIMESTAMP_SOURCE_DIR}/LICENSE" "${licenses}/LICENSE")
  file(CHMOD "${licenses}/LICENSE" PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
endif()

# Folders 0755 whatever the builder's umask, those of the install and
# those made here alike.  Installed files keep the modes install gave them.
file(GLOB_RECURSE entries LIST_DIRECTORIES true "${stage}/*")
foreach(entry IN LISTS entries)
  if(IS_DIRECTORY "${entry}")
    file(CHMOD "${entry}" PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE
      GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
  endif()
endforeach()
