# SPDX-License-Identifier: MIT
# cmake --build BUILD --target uninstall: removes the files the last
# cmake --install from BUILD put, as its install_manifest.txt lists them,
# and the folders it made for them (install_folders.txt), and nothing
# else; under DESTDIR, if the install went there.
#
# An install as another user (sudo cmake --install) leaves its lists in
# the build folder owned by that user, which an install of one's own
# (--prefix ~/.local) could not write over; so each install starts by
# removing them, which the build folder's owner may, and writes its own.
if(CMAKE_SCRIPT_MODE_FILE)
  set(manifest "${BINARY_DIR}/install_manifest.txt")
  if(NOT EXISTS "${manifest}")
    message(FATAL_ERROR "Nothing to uninstall: ${manifest} is missing, "
                        "so nothing was installed from this build folder.")
  endif()
  file(STRINGS "${manifest}" files)
  # The manifest names the files without the DESTDIR they went under.
  foreach(file IN LISTS files)
    set(file "$ENV{DESTDIR}${file}")
    if(IS_SYMLINK "${file}" OR EXISTS "${file}")
      message(STATUS "Uninstalling: ${file}")
      file(REMOVE "${file}")
    else()
      message(STATUS "Already gone: ${file}")
    endif()
  endforeach()
  # The folders the install made, deepest first, where they are empty.
  if(EXISTS "${BINARY_DIR}/install_folders.txt")
    file(STRINGS "${BINARY_DIR}/install_folders.txt" folders)
    list(SORT folders ORDER DESCENDING)
    foreach(folder IN LISTS folders)
      file(GLOB left "${folder}/*" "${folder}/.*")
      if(IS_DIRECTORY "${folder}" AND NOT left)
        message(STATUS "Uninstalling: ${folder}/")
        file(REMOVE_RECURSE "${folder}")
      endif()
    endforeach()
  endif()
  return()
endif()

add_custom_target(uninstall
  COMMAND ${CMAKE_COMMAND} -DBINARY_DIR=${PROJECT_BINARY_DIR} -P ${CMAKE_CURRENT_LIST_FILE}
  VERBATIM)

# Run first by every install (install rules run in the order they are
# declared, and this module comes before the program's).
install(CODE "set(timestamp_binary_dir [==[${PROJECT_BINARY_DIR}]==])
set(timestamp_install_folders [==[${CMAKE_INSTALL_BINDIR};${CMAKE_INSTALL_MANDIR}/man1;${CMAKE_INSTALL_DOCDIR}]==])
file(REMOVE \"\${timestamp_binary_dir}/install_manifest.txt\" \"\${timestamp_binary_dir}/install_folders.txt\")
set(made \"\")
foreach(folder IN LISTS timestamp_install_folders)
  set(path \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/\${folder}\")
  while(NOT EXISTS \"\${path}\" AND NOT path STREQUAL \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}\")
    list(APPEND made \"\${path}\")
    get_filename_component(path \"\${path}\" DIRECTORY)
  endwhile()
endforeach()
list(REMOVE_DUPLICATES made)
list(JOIN made \"\\n\" made)
file(WRITE \"\${timestamp_binary_dir}/install_folders.txt\" \"\${made}\\n\")
")
