# SPDX-License-Identifier: MIT
cmake_policy(VERSION 3.25)
# Run by cpack on the packages it made.  A Debian package is packed again
# with dpkg-deb, for what CPack cannot do: the Static-Built-Using and
# Built-Using fields, dependencies without a cross build's architecture
# qualifier, and archive members whose modes do not follow the builder's
# umask.
foreach(package IN LISTS CPACK_PACKAGE_FILES)
  if(NOT package MATCHES "\\.deb$")
    continue()
  endif()
  find_program(DPKG_DEB dpkg-deb REQUIRED)
  set(tree "${CPACK_TOPLEVEL_DIRECTORY}/repack")
  file(REMOVE_RECURSE "${tree}")
  execute_process(COMMAND "${DPKG_DEB}" --raw-extract "${package}" "${tree}"
    COMMAND_ERROR_IS_FATAL ANY)
  file(READ "${tree}/DEBIAN/control" control)
  string(STRIP "${control}" control)
  string(REGEX REPLACE "\nDepends:[ ]*\n" "\n" control "${control}")
  # A cross build's shlibs name the package of its own architecture
  # (libc6:ARCH), which in a package of that architecture is plainly
  # libc6: dpkg takes no other architecture qualifier there.
  if(control MATCHES "(^|\n)Architecture: ([^\n]+)")
    string(REGEX REPLACE "([a-z0-9.+-]+):${CMAKE_MATCH_2}([ ,(\n]|$)" "\\1\\2" control "${control}")
  endif()
  if(CPACK_TIMESTAMP_BUILT_USING)
    string(APPEND control "\nBuilt-Using: ${CPACK_TIMESTAMP_BUILT_USING}")
  endif()
  if(CPACK_TIMESTAMP_STATIC_BUILT_USING)
    string(APPEND control "\nStatic-Built-Using: ${CPACK_TIMESTAMP_STATIC_BUILT_USING}")
  endif()
  # Installed-Size counted as dpkg-gencontrol counts it, in KiB: each file
  # or symbolic link rounded up, any other entry one.  CPack adds up the
  # folders' sizes too, which are the file system's: 4096 on ext4, less on
  # a tmpfs.
  file(GLOB_RECURSE entries LIST_DIRECTORIES true RELATIVE "${tree}" "${tree}/*")
  list(FILTER entries EXCLUDE REGEX "^DEBIAN(/|$)")
  set(size 1)
  foreach(entry IN LISTS entries)
    if(IS_SYMLINK "${tree}/${entry}")
      file(READ_SYMLINK "${tree}/${entry}" target)
      string(LENGTH "${target}" bytes)
    elseif(IS_DIRECTORY "${tree}/${entry}")
      set(bytes 1)
    else()
      file(SIZE "${tree}/${entry}" bytes)
    endif()
    math(EXPR size "${size} + (${bytes} + 1023) / 1024")
  endforeach()
  string(REGEX REPLACE "\nInstalled-Size: [0-9]+" "\nInstalled-Size: ${size}" control "${control}")
  file(WRITE "${tree}/DEBIAN/control" "${control}\n")
  file(CHMOD "${tree}" "${tree}/DEBIAN" PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE
    GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
  file(CHMOD "${tree}/DEBIAN/control" "${tree}/DEBIAN/md5sums" PERMISSIONS
    OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
  # SOURCE_DATE_EPOCH, set for cpack, dates the archive members.
  execute_process(COMMAND "${DPKG_DEB}" --root-owner-group -Zgzip --build "${tree}" "${package}"
    OUTPUT_QUIET COMMAND_ERROR_IS_FATAL ANY)
  file(REMOVE_RECURSE "${tree}")
endforeach()
