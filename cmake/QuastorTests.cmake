# How every build declares its tests; included by tests/CMakeLists.txt. Each test is declared
# once, beside its code, with the platforms it runs on:
#   LINUX    the Linux build (build/, build-asan/)
#   WINDOWS  the 64-bit Windows build, its programs run under Wine (build-windows/)
#   WINE32   the 32-bit Windows build, its programs run under the private 32-bit Wine
#            (scripts/wine32.sh; build-windows-x86/)
# A build creates the tests of its own platform only. Here: the platform, the fixtures (the
# PostgreSQL cluster, the MariaDB server, the Wine prefixes), the locales compiled for the tests,
# and quastor_add_test for the GoogleTest and QtTest programs.

if(NOT WIN32)
  set(QUASTOR_TEST_PLATFORM LINUX)
elseif(QUASTOR_MSI_ARCH STREQUAL "x86")
  set(QUASTOR_TEST_PLATFORM WINE32)
else()
  set(QUASTOR_TEST_PLATFORM WINDOWS)
endif()
if(WIN32)
  # The scripts that run a test under Wine.
  set(QUASTOR_WINDOWS_TEST_DIR ${PROJECT_SOURCE_DIR}/tests/windows)
  # The folder where the packages' programs are staged (app/CMakeLists.txt).
  set(QUASTOR_MSI_STAGE ${CMAKE_BINARY_DIR}/app/msi)
endif()

# --- GoogleTest and QtTest ---
if(QUASTOR_TEST_PLATFORM STREQUAL "LINUX")
  find_package(GTest REQUIRED)
  find_package(Qt6 REQUIRED COMPONENTS Test)
elseif(QUASTOR_TEST_PLATFORM STREQUAL "WINDOWS")
  # GoogleTest from Debian's sources, built with the cross compiler.
  set(QUASTOR_GOOGLETEST_SOURCE /usr/src/googletest CACHE PATH
      "GoogleTest sources (package googletest)")
  set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
  set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
  add_subdirectory(${QUASTOR_GOOGLETEST_SOURCE} ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
  # Its own sources are not ours to hold to -Wpedantic.
  target_compile_options(gtest PRIVATE -w)
  target_compile_options(gtest_main PRIVATE -w)
endif()

# --- A throwaway PostgreSQL cluster shared by the tests that need one (fixture "postgres") ---
# Under Wine the host's psqlODBC reaches it, so every build has it.
set(QUASTOR_PG_STATE ${CMAKE_BINARY_DIR}/pg-test)
add_test(NAME postgres_start
         COMMAND bash ${PROJECT_SOURCE_DIR}/tests/support/pg_cluster.sh start ${QUASTOR_PG_STATE})
set_tests_properties(postgres_start PROPERTIES FIXTURES_SETUP postgres)
add_test(NAME postgres_stop
         COMMAND bash ${PROJECT_SOURCE_DIR}/tests/support/pg_cluster.sh stop ${QUASTOR_PG_STATE})
set_tests_properties(postgres_stop PROPERTIES FIXTURES_CLEANUP postgres)

# --- A throwaway MariaDB server for the cases of MariaDB's driver (fixture "mariadb") ---
if(QUASTOR_TEST_PLATFORM STREQUAL "LINUX")
  set(QUASTOR_MARIADB_STATE ${CMAKE_BINARY_DIR}/mariadb-test)
  add_test(NAME mariadb_start
           COMMAND bash ${PROJECT_SOURCE_DIR}/tests/support/mariadb_server.sh start
                   ${QUASTOR_MARIADB_STATE})
  set_tests_properties(mariadb_start PROPERTIES FIXTURES_SETUP mariadb)
  add_test(NAME mariadb_stop
           COMMAND bash ${PROJECT_SOURCE_DIR}/tests/support/mariadb_server.sh stop
                   ${QUASTOR_MARIADB_STATE})
  set_tests_properties(mariadb_stop PROPERTIES FIXTURES_CLEANUP mariadb)
endif()

# --- The private 32-bit Wine (fixture "wine32") ---
# Made once and reused while complete. The 64-bit build hands the real 32-bit program to it;
# scripts/test.sh names the 32-bit build's, so that it is not fetched a second time.
if(WIN32)
  set(QUASTOR_WINE32_DIR ${CMAKE_BINARY_DIR}/wine32 CACHE PATH
      "The private 32-bit Wine (scripts/wine32.sh setup <dir>); another build's may be named")
  add_test(NAME wine32_setup
           COMMAND bash ${PROJECT_SOURCE_DIR}/scripts/wine32.sh setup ${QUASTOR_WINE32_DIR})
  set_tests_properties(wine32_setup PROPERTIES FIXTURES_SETUP wine32 TIMEOUT 1200)
  # The i386 ODBC driver manager and psqlODBC in that Wine's root.
  set(QUASTOR_WINE32_ODBC_DRIVER_DIR ${QUASTOR_WINE32_DIR}/root/usr/lib/i386-linux-gnu/odbc)
endif()

# --- One private Wine prefix per run (fixture "wine_prefix"), with a home folder of its own ---
# QUASTOR_WINE_ENVIRONMENT is what every test in the prefix runs with.
if(QUASTOR_TEST_PLATFORM STREQUAL "WINDOWS")
  set(QUASTOR_WINE_STATE ${CMAKE_BINARY_DIR}/wine-test)
  # The prefix and its home, no debug output, and no menu entries, file associations or
  # Mono/Gecko installers.
  set(QUASTOR_WINE_ENVIRONMENT
      "WINEPREFIX=${QUASTOR_WINE_STATE}/prefix;HOME=${QUASTOR_WINE_STATE}/home;WINEDEBUG=-all;WINEDLLOVERRIDES=winemenubuilder.exe=d\\;mscoree=d\\;mshtml=d")
  add_test(NAME wine_prefix_setup
           COMMAND bash ${QUASTOR_WINDOWS_TEST_DIR}/wine_prefix.sh setup ${QUASTOR_WINE_STATE})
  set_tests_properties(wine_prefix_setup PROPERTIES FIXTURES_SETUP wine_prefix)
  add_test(NAME wine_prefix_cleanup
           COMMAND bash ${QUASTOR_WINDOWS_TEST_DIR}/wine_prefix.sh cleanup ${QUASTOR_WINE_STATE})
  set_tests_properties(wine_prefix_cleanup PROPERTIES FIXTURES_CLEANUP wine_prefix)
elseif(QUASTOR_TEST_PLATFORM STREQUAL "WINE32")
  set(QUASTOR_WINE_STATE ${CMAKE_BINARY_DIR}/wine32-test)
  # Every Wine command runs the 32-bit Wine (its commands first in PATH); no menu entries.
  set(QUASTOR_WINE_ENVIRONMENT
      "PATH=${QUASTOR_WINE32_DIR}/bin:$ENV{PATH};WINEPREFIX=${QUASTOR_WINE_STATE}/prefix;HOME=${QUASTOR_WINE_STATE}/home;WINEDEBUG=-all;WINEDLLOVERRIDES=winemenubuilder.exe=d;QUASTOR_TEST_WINE32_DIR=${QUASTOR_WINE32_DIR}")
  add_test(NAME wine_prefix_setup
           COMMAND bash ${QUASTOR_WINDOWS_TEST_DIR}/wine32_start.sh
                   bash ${QUASTOR_WINDOWS_TEST_DIR}/wine_prefix.sh setup ${QUASTOR_WINE_STATE})
  set_tests_properties(wine_prefix_setup PROPERTIES FIXTURES_SETUP wine_prefix
                       FIXTURES_REQUIRED wine32 TIMEOUT 900)
  add_test(NAME wine_prefix_cleanup
           COMMAND bash ${QUASTOR_WINDOWS_TEST_DIR}/wine_prefix.sh cleanup ${QUASTOR_WINE_STATE})
  set_tests_properties(wine_prefix_cleanup PROPERTIES FIXTURES_CLEANUP wine_prefix)
  set_tests_properties(wine_prefix_setup wine_prefix_cleanup PROPERTIES
                       ENVIRONMENT "${QUASTOR_WINE_ENVIRONMENT}")
endif()

# quastor_test_in_wine_prefix(<test> [<fixture>...]): <test> runs in the run's Wine prefix,
# with its environment (set first: callers append to it), the prefix's fixture and any more
# named, and the prefix's lock. One test at a time: the window tests need a Wine session of
# their own (fresh_wine_session.sh); tests read or change the prefix's desktop folder and its
# ODBC registry keys; and the end-to-end scenarios all write the one report file there.
function(quastor_test_in_wine_prefix test)
  set(fixtures wine_prefix ${ARGN})
  set_tests_properties(${test} PROPERTIES ENVIRONMENT "${QUASTOR_WINE_ENVIRONMENT}"
                       FIXTURES_REQUIRED "${fixtures}" RESOURCE_LOCK wine_prefix_session)
endfunction()

# --- The locales the tests run under, compiled into the build tree (LOCPATH) ---
# Whether or not the machine has them generated. Each row locale|charmap, with what it is for,
# in the build whose tests use it.
if(QUASTOR_TEST_PLATFORM STREQUAL "LINUX")
  set(QUASTOR_TEST_LOCALES
      # text the session's encoding cannot hold
      "de_DE|ISO-8859-1"
      # case rules (I and dotless i) that trip case-insensitive name lookups
      "tr_TR|UTF-8"
      # libpq's messages in German, and the decimal comma
      "de_DE|UTF-8")
elseif(QUASTOR_TEST_PLATFORM STREQUAL "WINDOWS")
  # Wine started under it has the ANSI code page 1250.
  set(QUASTOR_TEST_LOCALES "pl_PL|UTF-8")
endif()
set(QUASTOR_TEST_LOCALE_DIR ${CMAKE_BINARY_DIR}/test-locale)
if(QUASTOR_TEST_LOCALES)
  find_program(QUASTOR_LOCALEDEF localedef REQUIRED)
  set(locale_files)
  set(locale_commands)
  foreach(row ${QUASTOR_TEST_LOCALES})
    string(REPLACE "|" ";" fields "${row}")
    list(GET fields 0 locale)
    list(GET fields 1 charmap)
    set(folder ${QUASTOR_TEST_LOCALE_DIR}/${locale}.${charmap})
    list(APPEND locale_files ${folder}/LC_CTYPE)
    # localedef warns about some charmaps and still writes the locale; the output is what counts.
    list(APPEND locale_commands COMMAND ${QUASTOR_LOCALEDEF} -i ${locale} -f ${charmap} ${folder}
         || true)
  endforeach()
  add_custom_command(
    OUTPUT ${locale_files}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${QUASTOR_TEST_LOCALE_DIR}
    ${locale_commands}
    COMMENT "Compiling the locales for the tests"
    VERBATIM)
  add_custom_target(quastor_test_locales ALL DEPENDS ${locale_files})
endif()

# quastor_add_test(<name> PLATFORMS <LINUX|WINDOWS>... SOURCES <files...>
#                  [LINUX_SOURCES <files...>] [WINDOWS_SOURCES <files...>] [LIBS <targets...>]
#                  [QT] [POSTGRES] [MARIADB] [ODBC_FOLDER] [LOCALES] [BUILD_ONLY]
#                  [DEPENDS <targets...>] [ENVIRONMENT <VAR=value...>]
#                  [LINUX_ENVIRONMENT <VAR=value...>])
#   A GoogleTest program (with QT, a QtTest program) registered with CTest, on Linux directly,
#   on Windows under Wine in the run's prefix. On Linux every test finds the source and build
#   trees and the cluster's state through QUASTOR_SOURCE_DIR, QUASTOR_BINARY_DIR and
#   QUASTOR_TEST_PG_STATE; under Wine a database test (ODBC_FOLDER) finds the cluster's state.
#   LINUX_SOURCES, WINDOWS_SOURCES: the test's pieces for one platform (both must exist).
#   QT: a QtTest program on Qt's offscreen platform (Linux only).
#   POSTGRES: the test needs the throwaway cluster.
#   MARIADB: the test needs the throwaway MariaDB server, whose database DBA the tests share
#     (Linux only).
#   ODBC_FOLDER: a database test; under Wine it gets an ODBC folder of its own (below). On Linux
#     the test writes its own odbc.ini.
#   LOCALES: on Linux, runs with the compiled test locales (LOCPATH).
#   BUILD_ONLY: static assertions only: building it is the test, so no CTest entry.
function(quastor_add_test name)
  cmake_parse_arguments(
    T "QT;POSTGRES;MARIADB;ODBC_FOLDER;LOCALES;BUILD_ONLY" ""
    "PLATFORMS;SOURCES;LINUX_SOURCES;WINDOWS_SOURCES;LIBS;DEPENDS;ENVIRONMENT;LINUX_ENVIRONMENT"
    ${ARGN})
  quastor_check_test_declaration(${name} "${T_PLATFORMS}" "${T_UNPARSED_ARGUMENTS}"
                                 ${T_LINUX_SOURCES} ${T_WINDOWS_SOURCES})
  if((T_QT OR T_MARIADB) AND "WINDOWS" IN_LIST T_PLATFORMS)
    message(FATAL_ERROR "quastor_add_test(${name}): QT and MARIADB tests run on Linux only")
  endif()
  if(NOT QUASTOR_TEST_PLATFORM IN_LIST T_PLATFORMS)
    return()
  endif()
  set(sources ${T_SOURCES} ${T_${QUASTOR_TEST_PLATFORM}_SOURCES})
  if(T_BUILD_ONLY)
    add_library(${name} OBJECT ${sources})
    target_link_libraries(${name} PRIVATE ${T_LIBS})
    return()
  endif()
  add_executable(${name} ${sources})
  target_link_libraries(${name} PRIVATE quastor_test_support ${T_LIBS})
  if(T_DEPENDS)
    add_dependencies(${name} ${T_DEPENDS})
  endif()
  if(QUASTOR_TEST_PLATFORM STREQUAL "LINUX")
    quastor_register_linux_test(${name} ${T_QT} ${T_LOCALES} ${T_MARIADB})
  else()
    quastor_register_wine_test(${name} ${T_ODBC_FOLDER})
  endif()
  if(T_POSTGRES)
    set_property(TEST ${name} APPEND PROPERTY FIXTURES_REQUIRED postgres)
  endif()
  set_property(TEST ${name} APPEND PROPERTY ENVIRONMENT ${T_ENVIRONMENT}
                                                        ${T_${QUASTOR_TEST_PLATFORM}_ENVIRONMENT})
endfunction()

# A declaration that names its platforms, with no word it does not know and each platform's
# pieces there: a file missing for the other platform stops both builds, not only that one's.
function(quastor_check_test_declaration name platforms unparsed)
  if(unparsed)
    message(FATAL_ERROR "quastor_add_test(${name}): unknown ${unparsed}")
  endif()
  if(NOT platforms)
    message(FATAL_ERROR "quastor_add_test(${name}): PLATFORMS names none")
  endif()
  foreach(platform ${platforms})
    if(NOT platform MATCHES "^(LINUX|WINDOWS)$")
      message(FATAL_ERROR "quastor_add_test(${name}): no platform ${platform} (LINUX, WINDOWS)")
    endif()
  endforeach()
  foreach(file ${ARGN})
    if(NOT EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/${file})
      message(FATAL_ERROR "quastor_add_test(${name}): ${file} does not exist")
    endif()
  endforeach()
endfunction()

# quastor_register_linux_test(<name> <qt> <locales> <mariadb>)
function(quastor_register_linux_test name qt locales mariadb)
  if(qt)
    set_target_properties(${name} PROPERTIES AUTOMOC ON)
    target_link_libraries(${name} PRIVATE Qt6::Test)
    add_test(NAME ${name} COMMAND ${name})
    set_property(TEST ${name} APPEND PROPERTY ENVIRONMENT QT_QPA_PLATFORM=offscreen)
  else()
    target_link_libraries(${name} PRIVATE GTest::gtest GTest::gtest_main)
    add_test(NAME ${name} COMMAND ${name})
  endif()
  set_property(TEST ${name} APPEND PROPERTY ENVIRONMENT
               QUASTOR_TEST_PG_STATE=${QUASTOR_PG_STATE}
               QUASTOR_SOURCE_DIR=${PROJECT_SOURCE_DIR}
               QUASTOR_BINARY_DIR=${CMAKE_BINARY_DIR})
  if(locales)
    add_dependencies(${name} quastor_test_locales)
    set_property(TEST ${name} APPEND PROPERTY ENVIRONMENT LOCPATH=${QUASTOR_TEST_LOCALE_DIR})
  endif()
  if(mariadb)
    target_compile_definitions(
      ${name} PRIVATE QUASTOR_ODBC_DRIVER_DIR="/usr/lib/${CMAKE_LIBRARY_ARCHITECTURE}/odbc")
    set_property(TEST ${name} APPEND PROPERTY FIXTURES_REQUIRED mariadb)
    set_property(TEST ${name} APPEND PROPERTY ENVIRONMENT
                 QUASTOR_TEST_MARIADB_STATE=${QUASTOR_MARIADB_STATE})
    set_property(TEST ${name} PROPERTY RESOURCE_LOCK mariadb_database_dba)
  endif()
endfunction()

# The host's driver folder: CMAKE_LIBRARY_ARCHITECTURE is the target's in a cross build.
if(WIN32)
  execute_process(COMMAND gcc -print-multiarch OUTPUT_VARIABLE QUASTOR_HOST_MULTIARCH
                  OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
  if(NOT QUASTOR_HOST_MULTIARCH)
    set(QUASTOR_HOST_MULTIARCH x86_64-linux-gnu)
  endif()
  set(QUASTOR_HOST_ODBC_DRIVER_DIR /usr/lib/${QUASTOR_HOST_MULTIARCH}/odbc)
endif()

# quastor_register_wine_test(<name> <odbc_folder>): the program run under Wine
# (CMAKE_CROSSCOMPILING_EMULATOR) in a Wine session of its own.
#   odbc_folder: a database test with an ODBC folder of its own, made here: the host's driver
#   manager reads only the ODBCSYSINI and ODBCINI that wine starts with, so the test cannot make
#   its own as on Linux. The odbcinst.ini names the host's drivers by full path, without CommLog;
#   the test writes odbc.ini and user-odbc.ini.
function(quastor_register_wine_test name odbc_folder)
  target_link_libraries(${name} PRIVATE GTest::gtest GTest::gtest_main)
  add_test(NAME ${name}
           COMMAND bash ${QUASTOR_WINDOWS_TEST_DIR}/fresh_wine_session.sh
                   ${CMAKE_CROSSCOMPILING_EMULATOR} $<TARGET_FILE:${name}>)
  quastor_test_in_wine_prefix(${name})
  if(NOT odbc_folder)
    return()
  endif()
  target_link_libraries(${name} PRIVATE quastor_db_test_backends)
  set(odbc ${CMAKE_CURRENT_BINARY_DIR}/odbc-${name})
  file(MAKE_DIRECTORY ${odbc})
  file(WRITE ${odbc}/odbcinst.ini
       "[PostgreSQL ANSI]\nDriver=${QUASTOR_HOST_ODBC_DRIVER_DIR}/psqlodbca.so\n\n"
       "[SQLite3]\nDriver=${QUASTOR_HOST_ODBC_DRIVER_DIR}/libsqlite3odbc.so\n")
  set_property(TEST ${name} APPEND PROPERTY ENVIRONMENT
               ODBCSYSINI=${odbc} ODBCINI=${odbc}/user-odbc.ini
               QUASTOR_TEST_PG_STATE=${QUASTOR_PG_STATE})
endfunction()
