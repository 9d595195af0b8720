# SPDX-License-Identifier: MIT
cmake_policy(VERSION 3.25)
# Makes the portable release archive of a static musl build:
#   cmake -DSETTINGS=FILE -DOUT=DIR -P release.cmake
# SETTINGS, written at configure time, names the program and the files
# that go with it; DIR receives NAME.tar.gz, where NAME is, for instance,
# timestamp-VERSION-TRIPLET (the release triplet of the target's row in
# cmake/targets.txt).  The archive holds NAME/ with the
# stripped program, its manual page, LICENSE and musl's whole copyright
# file, and is the same, bit for bit, whoever makes it and under what umask.
include("${SETTINGS}")
if(NOT MUSL_NOTICE)
  message(FATAL_ERROR "musl's copyright file, which must go with the program, is not "
                      "known: configure with -DTIMESTAMP_LIBC_COPYRIGHT=FILE.")
endif()
set(source "${SOURCE_DIR}")
include("${CMAKE_CURRENT_LIST_DIR}/epoch.cmake")
find_program(TAR tar REQUIRED)
find_program(GZIP gzip REQUIRED)

set(stage "${OUT}/${NAME}")
file(REMOVE_RECURSE "${stage}")
file(MAKE_DIRECTORY "${stage}")
execute_process(COMMAND "${OBJCOPY}" --strip-all --remove-section=.comment
  "${PROGRAM}" "${stage}/timestamp" COMMAND_ERROR_IS_FATAL ANY)
file(COPY_FILE "${MAN_PAGE}" "${stage}/timestamp.1")
file(COPY_FILE "${LICENSE}" "${stage}/LICENSE")
file(COPY_FILE "${MUSL_NOTICE}" "${stage}/COPYRIGHT.musl")
file(CHMOD "${stage}" "${stage}/timestamp" PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE
  GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
file(CHMOD "${stage}/timestamp.1" "${stage}/LICENSE" "${stage}/COPYRIGHT.musl"
  PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)

# GNU tar: names in a fixed order, no owner of the builder's, one time.
execute_process(
  COMMAND "${TAR}" --sort=name --format=gnu --owner=0 --group=0 --numeric-owner
    "--mtime=@$ENV{SOURCE_DATE_EPOCH}" -C "${OUT}" -cf - "${NAME}"
  COMMAND "${GZIP}" -9n
  OUTPUT_FILE "${OUT}/${NAME}.tar.gz" COMMAND_ERROR_IS_FATAL ANY)
file(REMOVE_RECURSE "${stage}")
message(STATUS "Made ${OUT}/${NAME}.tar.gz")
