# The 32-bit quastor.exe that the x64 package installs beside the 64-bit one, and the 32-bit
# brmskonf-check.exe that the portable zip holds beside it. Sets QUASTOR_X86_PROGRAM_FILE (the
# program), QUASTOR_X86_CHECKER_FILE (the checker) and QUASTOR_X86_PROGRAM_DEPENDENCY (what the
# packages wait for).
#
# A 32-bit program needs a build of its own (another compiler and toolchain file). By default
# this build makes it as an external project in x86/ below the build folder, with the same
# build-time settings, so that one build makes the whole package. A 32-bit build made anyway
# (scripts/test.sh builds and checks it first) can be named instead, and is not built twice; it
# must then have been configured with the same build-time settings, and its brmskonf-check built
# too (check/brmskonf-check.exe in the same build tree).
set(QUASTOR_X86_PROGRAM "" CACHE FILEPATH
    "quastor.exe of a 32-bit build (cmake/toolchain-mingw32.cmake) for the x64 package; empty: built here")

if(QUASTOR_X86_PROGRAM)
  if(NOT EXISTS "${QUASTOR_X86_PROGRAM}")
    message(FATAL_ERROR "QUASTOR_X86_PROGRAM: no file ${QUASTOR_X86_PROGRAM}; build the 32-bit program first")
  endif()
  cmake_path(GET QUASTOR_X86_PROGRAM PARENT_PATH x86_app)
  cmake_path(GET x86_app PARENT_PATH x86_build)
  set(QUASTOR_X86_CHECKER_FILE ${x86_build}/check/brmskonf-check.exe)
  if(NOT EXISTS "${QUASTOR_X86_CHECKER_FILE}")
    message(FATAL_ERROR "No ${QUASTOR_X86_CHECKER_FILE} beside QUASTOR_X86_PROGRAM; build the 32-bit "
                        "build's target brmskonf-check too")
  endif()
  set(QUASTOR_X86_PROGRAM_FILE ${QUASTOR_X86_PROGRAM})
  set(QUASTOR_X86_PROGRAM_DEPENDENCY ${QUASTOR_X86_PROGRAM} ${QUASTOR_X86_CHECKER_FILE})
  return()
endif()

include(ExternalProject)
set(x86_build ${CMAKE_BINARY_DIR}/x86)
set(QUASTOR_X86_PROGRAM_FILE ${x86_build}/app/quastor.exe)
set(QUASTOR_X86_CHECKER_FILE ${x86_build}/check/brmskonf-check.exe)
# The cache arguments go through a file, not the command line. The external build decides by
# itself whether anything changed (BUILD_ALWAYS), as it follows the same sources.
ExternalProject_Add(quastor_x86
  SOURCE_DIR ${PROJECT_SOURCE_DIR}
  BINARY_DIR ${x86_build}
  CMAKE_CACHE_ARGS
    -DCMAKE_TOOLCHAIN_FILE:FILEPATH=${PROJECT_SOURCE_DIR}/cmake/toolchain-mingw32.cmake
    -DCMAKE_BUILD_TYPE:STRING=${CMAKE_BUILD_TYPE}
    -DQUASTOR_BUILD_TESTS:BOOL=OFF
    -DQUASTOR_REPORT_EMAIL:STRING=${QUASTOR_REPORT_EMAIL}
    -DQUASTOR_INITIAL_PASSWORD:STRING=${QUASTOR_INITIAL_PASSWORD}
    -DQUASTOR_LOGIN_TIMEOUT:STRING=${QUASTOR_LOGIN_TIMEOUT}
  INSTALL_COMMAND ""
  BUILD_ALWAYS ON
  BUILD_BYPRODUCTS ${QUASTOR_X86_PROGRAM_FILE} ${QUASTOR_X86_CHECKER_FILE})
set(QUASTOR_X86_PROGRAM_DEPENDENCY quastor_x86 ${QUASTOR_X86_PROGRAM_FILE} ${QUASTOR_X86_CHECKER_FILE})
