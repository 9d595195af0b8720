# SPDX-License-Identifier: MIT
cmake_policy(VERSION 3.25)
# Makes the source archive (the package_source target):
#   cmake -DSOURCE_DIR=DIR -DBINARY_DIR=DIR -DNAME=timestamp-VERSION -P source.cmake
# BINARY_DIR/NAME.tar.gz holds NAME/ with the files git tracks (outside a
# checkout, all but the build folder), and is the same, bit for bit,
# whoever makes it, on whatever file system, under whatever umask: names
# in order, owner and group 0, the commit's time, the modes git gives.
set(source "${SOURCE_DIR}")
include("${CMAKE_CURRENT_LIST_DIR}/epoch.cmake")
find_program(TAR tar REQUIRED)
find_program(GZIP gzip REQUIRED)
find_program(GIT git)
# A checkout another user owns is read as one, as epoch.cmake says why.
set(trusting_git "${GIT}" -c safe.directory=*)

set(failed 1)
if(GIT)
  execute_process(COMMAND ${trusting_git} -C "${SOURCE_DIR}" rev-parse --show-toplevel
    OUTPUT_VARIABLE top OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET RESULT_VARIABLE failed)
endif()
if(NOT failed)
  file(REAL_PATH "${top}" top)
  file(REAL_PATH "${SOURCE_DIR}" here)
  if(NOT top STREQUAL here)
    set(failed 1)
  endif()
endif()
if(NOT failed)
  execute_process(COMMAND ${trusting_git} -C "${SOURCE_DIR}" -c core.quotePath=false ls-files
    OUTPUT_VARIABLE files COMMAND_ERROR_IS_FATAL ANY)
  string(REGEX REPLACE "\n$" "" files "${files}")
  string(REPLACE "\n" ";" files "${files}")
else()
  # Not a checkout of its own: all of it but the build folder.
  file(GLOB_RECURSE files LIST_DIRECTORIES false RELATIVE "${SOURCE_DIR}" "${SOURCE_DIR}/*")
  file(RELATIVE_PATH build "${SOURCE_DIR}" "${BINARY_DIR}")
  list(FILTER files EXCLUDE REGEX "^(\\.git|${build})/")
endif()

set(stage "${BINARY_DIR}/source-archive")
file(REMOVE_RECURSE "${stage}")
foreach(file IN LISTS files)
  # A tracked file deleted but not yet committed cannot be archived.
  if(EXISTS "${SOURCE_DIR}/${file}" AND NOT IS_DIRECTORY "${SOURCE_DIR}/${file}")
    get_filename_component(folder "${stage}/${NAME}/${file}" DIRECTORY)
    file(COPY "${SOURCE_DIR}/${file}" DESTINATION "${folder}")
  endif()
endforeach()

# GNU tar: names in a fixed order, no owner of the builder's, one time,
# 755 for folders and programs, else 644.
execute_process(
  COMMAND "${TAR}" --sort=name --format=gnu --owner=0 --group=0 --numeric-owner
    "--mtime=@$ENV{SOURCE_DATE_EPOCH}" --mode=u=rwX,go=rX -C "${stage}" -cf - "${NAME}"
  COMMAND "${GZIP}" -9n
  OUTPUT_FILE "${BINARY_DIR}/${NAME}.tar.gz" COMMAND_ERROR_IS_FATAL ANY)
file(REMOVE_RECURSE "${stage}")
message(STATUS "Made ${BINARY_DIR}/${NAME}.tar.gz")
