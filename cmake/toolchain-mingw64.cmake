# Cross build of the 64-bit Windows program on Debian with mingw-w64. Tests built this way run
# under Wine (CMAKE_CROSSCOMPILING_EMULATOR).
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(QUASTOR_MINGW_PREFIX x86_64-w64-mingw32)
include(${CMAKE_CURRENT_LIST_DIR}/toolchain-mingw-common.cmake)

find_program(QUASTOR_WINE wine)
if(QUASTOR_WINE)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${QUASTOR_WINE})
endif()
