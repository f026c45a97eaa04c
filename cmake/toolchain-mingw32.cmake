# Cross build of the 32-bit Windows program on Debian with mingw-w64, as
# cmake/toolchain-mingw64.cmake does for the 64-bit one (posix threads, everything linked
# statically). This machine cannot run 32-bit programs, so no emulator is set: the build is
# checked by its files (tests/windows/CMakeLists.txt).
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86)

set(QUASTOR_MINGW_PREFIX i686-w64-mingw32)
set(CMAKE_C_COMPILER ${QUASTOR_MINGW_PREFIX}-gcc-posix)
set(CMAKE_CXX_COMPILER ${QUASTOR_MINGW_PREFIX}-g++-posix)
set(CMAKE_RC_COMPILER ${QUASTOR_MINGW_PREFIX}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${QUASTOR_MINGW_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")
