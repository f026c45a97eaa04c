# Windows, cross-compiled with mingw-w64 (cmake/toolchain-mingw64.cmake): os/, db/ and report/
# take the pieces their lists name for WIN32 and build without Qt; the class library takes its
# Win32 back end (ui/win32/). The tests run under Wine.
set(QUASTOR_PLATFORM win32)

# ASLR and DEP for every executable; the ELF options of the Linux build do not apply here.
# High-entropy (64-bit) ASLR exists only for 64-bit programs: the i686 linker refuses the option.
add_link_options(-Wl,--dynamicbase -Wl,--nxcompat)
if(CMAKE_SIZEOF_VOID_P EQUAL 8)
  add_link_options(-Wl,--high-entropy-va)
endif()
# ANSI ("A") Win32 functions, as the program's texts are bytes of the ANSI code page; nothing
# older than Windows 7 (LOAD_LIBRARY_SEARCH_SYSTEM32).
add_compile_definitions(WIN32_LEAN_AND_MEAN NOMINMAX _WIN32_WINNT=0x0601)

# windres for the program's resources (dialog, icon, version, manifest).
enable_language(RC)
