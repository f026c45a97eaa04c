# Cross build of the 32-bit Windows program on Debian with mingw-w64. This machine cannot run
# 32-bit programs, so no emulator is set: the build is checked by its files
# (tests/windows/CMakeLists.txt).
set(CMAKE_SYSTEM_PROCESSOR x86)
set(QUASTOR_MINGW_PREFIX i686-w64-mingw32)
include(${CMAKE_CURRENT_LIST_DIR}/toolchain-mingw-common.cmake)
