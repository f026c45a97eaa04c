# Cross build of the Windows program on Debian with mingw-w64 (posix threads, for std::thread and
# friends in the C++ runtime). Everything is linked statically, so quastor.exe needs only
# Windows' own DLLs. Tests built this way run under Wine (CMAKE_CROSSCOMPILING_EMULATOR).
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(QUASTOR_MINGW_PREFIX x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${QUASTOR_MINGW_PREFIX}-gcc-posix)
set(CMAKE_CXX_COMPILER ${QUASTOR_MINGW_PREFIX}-g++-posix)
set(CMAKE_RC_COMPILER ${QUASTOR_MINGW_PREFIX}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${QUASTOR_MINGW_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")

find_program(QUASTOR_WINE wine)
if(QUASTOR_WINE)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${QUASTOR_WINE})
endif()
