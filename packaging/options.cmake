# SPDX-License-Identifier: MIT
cmake_policy(VERSION 3.25)
# Read by cpack for every package it makes, when it makes it.

set(source "${CPACK_TIMESTAMP_SOURCE_DIR}")
include("${CPACK_TIMESTAMP_PACKAGING_DIR}/epoch.cmake")

if(CPACK_GENERATOR STREQUAL "RPM" AND CPACK_TIMESTAMP_STATIC)
  message(FATAL_ERROR "The RPM is made from the dynamic build, since Fedora's rules "
                      "forbid linking the C library statically: configure a build with "
                      "-DTIMESTAMP_STATIC=OFF and run cpack -G RPM there.")
endif()

if(CPACK_GENERATOR STREQUAL "RPM" AND NOT CPACK_TIMESTAMP_RPM_ARCHITECTURE)
  message(FATAL_ERROR "RPM has no name for this build's architecture in cmake/targets.txt "
                      "(its rpm column), so no RPM is made of it.")
endif()

if(CPACK_GENERATOR STREQUAL "DEB" AND CPACK_TIMESTAMP_STATIC AND NOT CPACK_TIMESTAMP_LIBC_COPYRIGHT)
  message(FATAL_ERROR "The static program holds parts of its C library, whose copyright file "
                      "must go with it, and that file is not known: configure with "
                      "-DTIMESTAMP_LIBC_COPYRIGHT=FILE.")
endif()

