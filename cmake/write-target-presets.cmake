# SPDX-License-Identifier: MIT
# Writes the presets of the table's targets, from cmake/targets.txt:
# the users' (cmake/presets/targets.json) and CI's own builds of them
# (.ci/presets-targets.json, which CI's clone includes from its
# CMakeUserPresets.json, so that no user lists them); and the tables of
# targets of docs/targets.md (cmake/write-target-tables.sh):
#   cmake -P cmake/write-target-presets.cmake [USERS_OUTPUT CI_OUTPUT DOCS_OUTPUT]
# For each target but this machine's own (preset default): its cross
# build; its build on its own kernel, where it has a kernel-preset (this
# machine's too); and CI's builds its ci column names.  CI writes them
# afresh and fails where they differ from the committed files.
include(${CMAKE_CURRENT_LIST_DIR}/targets.cmake)
set(docs ${CMAKE_CURRENT_LIST_DIR}/../docs/targets.md)
if(NOT DEFINED CMAKE_ARGV5)
  set(users_output ${CMAKE_CURRENT_LIST_DIR}/presets/targets.json)
  set(ci_output ${CMAKE_CURRENT_LIST_DIR}/../.ci/presets-targets.json)
  set(docs_output ${docs})
else()
  set(users_output ${CMAKE_ARGV3})
  set(ci_output ${CMAKE_ARGV4})
  set(docs_output ${CMAKE_ARGV5})
endif()

set(configure_users "")
set(names_users "")
set(configure_ci "")
set(names_ci "")
set(for users)
# preset(NAME DISPLAY_NAME INHERITS [TOOLCHAIN]) with "cache" holding the
# cache variables as JSON members, for the file "for" names.
function(preset name display inherits toolchain)
  set(text "    {\n      \"name\": \"${name}\",\n      \"displayName\": \"${display}\",\n      \"inherits\": \"${inherits}\"")
  if(toolchain)
    string(APPEND text ",\n      \"toolchainFile\": \"\${sourceDir}/cmake/toolchains/debian-cross.cmake\"")
  endif()
  if(cache)
    list(JOIN cache ",\n        " members)
    string(APPEND text ",\n      \"cacheVariables\": {\n        ${members}\n      }")
  endif()
  string(APPEND text "\n    }")
  list(APPEND configure_${for} "${text}")
  list(APPEND names_${for} ${name})
  set(configure_${for} "${configure_${for}}" PARENT_SCOPE)
  set(names_${for} "${names_${for}}" PARENT_SCOPE)
endfunction()

set(kernel_cache [["TIMESTAMP_TEST_KERNEL": "ON"]] [["TIMESTAMP_KERNEL_CACHE": "${sourceDir}/build-kernels"]])
timestamp_targets(targets)
foreach(debian IN LISTS targets)
  timestamp_target(${debian} t)
  if(t_preset STREQUAL "default")
    # This machine's own build, on its own kernel.
    if(t_kernel_preset)
      set(cache "${kernel_cache}")
      preset(${t_kernel_preset}
        "This machine's build, its behaviour suite run on Debian's ${debian} kernel under qemu-system"
        base FALSE)
    endif()
    continue()
  endif()
  set(target "\"TIMESTAMP_TARGET\": \"${debian}\"")
  set(cache "${target}")
  preset(${t_preset} "Cross build for ${t_what} (Debian's g++-${t_gnu})" base TRUE)
  if(t_kernel_preset)
    set(cache "${kernel_cache}")
    preset(${t_kernel_preset}
      "The ${t_preset} cross build, its behaviour suite run on Debian's ${debian} kernel under qemu-system"
      ${t_preset} FALSE)
  endif()
  string(REPLACE "," ";" variants "${t_ci}")
  set(for ci)
  foreach(variant IN LISTS variants)
    if(variant STREQUAL "glibc")
      set(cache "${target}" [["TIMESTAMP_LIBC": "system"]])
      preset(ci-${t_preset}-glibc "CI: ${t_preset} against its glibc" ci TRUE)
    elseif(variant STREQUAL "glibc-kernel")
      set(cache "${kernel_cache}")
      preset(ci-${t_preset}-glibc-kernel
        "CI: ${t_preset} against its glibc, its behaviour suite run on Debian's ${debian} kernel"
        ci-${t_preset}-glibc FALSE)
    elseif(variant STREQUAL "clang")
      string(REGEX MATCH "^[^|]+" processor "${t_processor}")
      set(cache [["CMAKE_CXX_COMPILER": "clang++"]]
        "\"CMAKE_CXX_COMPILER_TARGET\": \"${t_gnu}\""
        [["CMAKE_SYSTEM_NAME": "Linux"]]
        "\"CMAKE_SYSTEM_PROCESSOR\": \"${processor}\"")
      preset(ci-clang-${t_preset} "CI: clang++ for ${t_preset} by its target alone" ci FALSE)
    else()
      message(FATAL_ERROR "${TIMESTAMP_TARGETS_TABLE}: ${debian} names the unknown CI build ${variant}")
    endif()
  endforeach()
  set(for users)
endforeach()

# write_presets(FOR OUTPUT INCLUDE TEST_BASE): the presets for FOR in
# OUTPUT, which includes INCLUDE, the test presets inheriting TEST_BASE.
function(write_presets for output include test_base)
  set(build "")
  set(test "")
  set(workflow "")
  foreach(name IN LISTS names_${for})
    list(APPEND build "    {\n      \"name\": \"${name}\",\n      \"configurePreset\": \"${name}\"\n    }")
    list(APPEND test "    {\n      \"name\": \"${name}\",\n      \"configurePreset\": \"${name}\",\n      \"inherits\": \"${test_base}\"\n    }")
    set(steps "")
    foreach(type IN ITEMS configure build test)
      list(APPEND steps "        {\n          \"type\": \"${type}\",\n          \"name\": \"${name}\"\n        }")
    endforeach()
    list(JOIN steps ",\n" steps)
    list(APPEND workflow "    {\n      \"name\": \"${name}\",\n      \"steps\": [\n${steps}\n      ]\n    }")
  endforeach()
  set(configure "${configure_${for}}")
  foreach(part IN ITEMS configure build test workflow)
    list(JOIN ${part} ",\n" ${part})
  endforeach()
  # A list's separator cannot stand in a value while the presets are lists.
  string(REPLACE "<semicolon>" ";" configure "${configure}")
  file(WRITE ${output} "{
  \"version\": 6,
  \"include\": [
    \"${include}\"
  ],
  \"configurePresets\": [
${configure}
  ],
  \"buildPresets\": [
${build}
  ],
  \"testPresets\": [
${test}
  ],
  \"workflowPresets\": [
${workflow}
  ]
}
")
endfunction()
write_presets(users ${users_output} base.json base)
write_presets(ci ${ci_output} presets.json ci)
find_program(bash bash REQUIRED NO_CACHE)
execute_process(COMMAND ${bash} ${CMAKE_CURRENT_LIST_DIR}/write-target-tables.sh ${docs} ${docs_output}
  COMMAND_ERROR_IS_FATAL ANY)
