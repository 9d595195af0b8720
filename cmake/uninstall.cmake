# SPDX-License-Identifier: MIT
# cmake --build BUILD --target uninstall: removes the files the last
# cmake --install from BUILD put, as its install_manifest.txt lists them,
# and nothing else; under DESTDIR, if the install went there.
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
  return()
endif()

add_custom_target(uninstall
  COMMAND ${CMAKE_COMMAND} -DBINARY_DIR=${PROJECT_BINARY_DIR} -P ${CMAKE_CURRENT_LIST_FILE}
  VERBATIM)
