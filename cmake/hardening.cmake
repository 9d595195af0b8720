# SPDX-License-Identifier: MIT
# What every build of the project's C++ shares, the tests' harness too:
# the language, the warnings, the compile-time and link-time hardening
# (target timestamp_warnings_and_hardening), and whether _FORTIFY_SOURCE
# is added or already there:
#   TIMESTAMP_FORTIFY_ADDED   a generator expression: 1 where the build
#                             adds _FORTIFY_SOURCE=2 itself
#   TIMESTAMP_FORTIFIED       a generator expression: 1 where the program
#                             is fortified at all (the hardening test
#                             checks it)
#   TIMESTAMP_CONTROL_FLOW    the control-flow protection flags the build
#                             adds (-fcf-protection, ...), a list
include(CheckCXXSourceCompiles)
include(CheckLinkerFlag)

add_library(timestamp_warnings_and_hardening INTERFACE)
target_compile_features(timestamp_warnings_and_hardening INTERFACE cxx_std_17)
target_compile_options(timestamp_warnings_and_hardening INTERFACE
  -Wall -Wextra -Wpedantic -Wconversion -Wsign-conversion -Wshadow -Wformat=2)
# The stack protector, and what Debian 13's own flags add, for every
# build, where the compiler takes it for the target: stack-clash
# protection, and control-flow protection, branch targets and a shadow
# stack on x86 (CET), pointer authentication and branch targets on 64-bit
# Arm.  The hardening test reads each in main.
#
# A flag counts as taken only where the compiler neither refuses it nor
# warns of it: clang warns "argument unused during compilation" of
# another architecture's flag and goes on without it; GCC has no stack
# protector for some targets ("-fstack-protector not supported for this
# target", as the table of targets says), and no stack-clash protection
# where the stack grows up ("-fstack-clash-protection is not supported on
# targets where the stack grows from lower to higher addresses").  So
# the answer is the same with and without -Werror in the user's flags.
include(CMakeCheckCompilerFlagCommonPatterns)
check_compiler_flag_common_patterns(refusals)
list(APPEND refusals FAIL_REGEX "argument unused during compilation" FAIL_REGEX "unsupported option"
  FAIL_REGEX "not supported")
set(TIMESTAMP_CONTROL_FLOW "")
foreach(flag IN ITEMS -fstack-protector-strong -fstack-clash-protection -fcf-protection -mbranch-protection=standard)
  string(MAKE_C_IDENTIFIER "TIMESTAMP_CXX_TAKES${flag}" takes)
  set(CMAKE_REQUIRED_FLAGS ${flag})
  set(CMAKE_REQUIRED_QUIET ON)
  check_cxx_source_compiles("int main() { return 0; }" ${takes} ${refusals})
  unset(CMAKE_REQUIRED_QUIET)
  unset(CMAKE_REQUIRED_FLAGS)
  if(${takes})
    target_compile_options(timestamp_warnings_and_hardening INTERFACE ${flag})
    if(NOT flag MATCHES "^-fstack-")
      list(APPEND TIMESTAMP_CONTROL_FLOW ${flag})
    endif()
  endif()
endforeach()
# The sanitizers on every target but one that sets the property
# TIMESTAMP_UNSANITIZED: a test double whose allocator always fails has
# no room for theirs.
if(TIMESTAMP_SANITIZE)
  set(sanitize -fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)
  set(sanitize "$<$<NOT:$<BOOL:$<TARGET_PROPERTY:TIMESTAMP_UNSANITIZED>>>:${sanitize}>")
  target_compile_options(timestamp_warnings_and_hardening INTERFACE ${sanitize})
  target_link_options(timestamp_warnings_and_hardening INTERFACE ${sanitize})
endif()

# Each hardening link flag only where the linker really takes it: some
# linkers accept an option they do not know with a mere warning, so a
# warning counts as refusal.
function(timestamp_link_flag flag result)
  check_linker_flag(CXX "LINKER:--fatal-warnings,${flag}" ${result})
  if(${result})
    target_link_options(timestamp_warnings_and_hardening INTERFACE "LINKER:${flag}")
  else()
    message(WARNING "The linker does not take ${flag}: timestamp is linked without it, "
                    "so it is less hardened.")
  endif()
endfunction()
timestamp_link_flag("-z,relro" TIMESTAMP_LINKER_TAKES_RELRO)
timestamp_link_flag("-z,now" TIMESTAMP_LINKER_TAKES_BIND_NOW)
timestamp_link_flag("-z,noexecstack" TIMESTAMP_LINKER_TAKES_NOEXECSTACK)

# _FORTIFY_SOURCE at level 2 in the optimized builds (at -O0 it only
# warns), unless the user's flags or the compiler itself already set a
# level, which then holds.  The sanitizers go without it: it would hide
# from AddressSanitizer the calls it checks.  musl has none.
string(TOUPPER "${CMAKE_BUILD_TYPE}" config)
set(flags "${CMAKE_CXX_FLAGS} ${CMAKE_CXX_FLAGS_${config}}")
set(CMAKE_REQUIRED_FLAGS -O2)
set(CMAKE_REQUIRED_QUIET ON)
check_cxx_source_compiles("#ifndef _FORTIFY_SOURCE\n#error\n#endif\nint main() {}"
  TIMESTAMP_COMPILER_FORTIFIES)
unset(CMAKE_REQUIRED_FLAGS)
unset(CMAKE_REQUIRED_QUIET)
set(optimized "$<CONFIG:Release,RelWithDebInfo,MinSizeRel>")
set(TIMESTAMP_FORTIFY_ADDED 0)
if(TIMESTAMP_LIBC_NAME STREQUAL musl)
  set(TIMESTAMP_FORTIFIED 0)
elseif(flags MATCHES "_FORTIFY_SOURCE")
  if(flags MATCHES "_FORTIFY_SOURCE=[1-9]")
    set(TIMESTAMP_FORTIFIED 1)
  else()
    set(TIMESTAMP_FORTIFIED 0)
  endif()
elseif(TIMESTAMP_SANITIZE)
  set(TIMESTAMP_FORTIFIED 0)
elseif(TIMESTAMP_COMPILER_FORTIFIES)
  set(TIMESTAMP_FORTIFIED ${optimized})
else()
  set(TIMESTAMP_FORTIFY_ADDED ${optimized})
  set(TIMESTAMP_FORTIFIED ${optimized})
endif()
