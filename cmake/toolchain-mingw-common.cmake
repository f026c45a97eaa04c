# What both Windows toolchain files share: the mingw-w64 compilers with posix threads (for
# std::thread and friends in the C++ runtime) for QUASTOR_MINGW_PREFIX, the target's own
# headers and libraries only, and everything linked statically, so that the program needs only
# Windows' own DLLs.
set(CMAKE_SYSTEM_NAME Windows)

set(CMAKE_C_COMPILER ${QUASTOR_MINGW_PREFIX}-gcc-posix)
set(CMAKE_CXX_COMPILER ${QUASTOR_MINGW_PREFIX}-g++-posix)
set(CMAKE_RC_COMPILER ${QUASTOR_MINGW_PREFIX}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${QUASTOR_MINGW_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")
