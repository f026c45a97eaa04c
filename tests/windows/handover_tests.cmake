# The 64-bit program's hand-over to the 32-bit one, and the DLL search, under Wine. Included by
# tests/windows/CMakeLists.txt before its tests are put under the prefix's lock.

quastor_add_windows_test(handover_unit_test
                         SOURCES ${PROJECT_SOURCE_DIR}/tests/os/handover_unit_test.cc
                         LIBS quastor_db quastor_os)
# The decision from the prefix's registry, which the test writes.
quastor_add_windows_test(odbc_worlds_win32_test SOURCES odbc_worlds_win32_test.cc
                         LIBS quastor_db quastor_os)

# A DLL that is found by its bare name or not; built into a folder of its own, so that it is not
# beside the test program from the start.
add_library(quastor_dll_probe SHARED dll_probe.cc)
set_target_properties(quastor_dll_probe PROPERTIES
  PREFIX "" OUTPUT_NAME quastor_dll_probe
  RUNTIME_OUTPUT_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}/dll-probe)
target_link_options(quastor_dll_probe PRIVATE -static-libgcc -static-libstdc++)
quastor_add_windows_test(dll_search_win32_test SOURCES dll_search_win32_test.cc LIBS quastor_os)
target_compile_definitions(dll_search_win32_test
                           PRIVATE QUASTOR_DLL_PROBE="$<TARGET_FILE:quastor_dll_probe>")
add_dependencies(dll_search_win32_test quastor_dll_probe)

# The stand-in for the 32-bit program (a window program, as quastor.exe is), and the reader of a
# message box's texts.
add_executable(handover_stand_in WIN32 handover_stand_in.cc)
target_link_libraries(handover_stand_in PRIVATE shell32)
add_executable(window_texts window_texts.cc)
foreach(scenario 32bit-view user-driver missing no-handover)
  add_test(NAME wine_handover_${scenario}
           COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/fresh_wine_session.sh
                   bash ${CMAKE_CURRENT_SOURCE_DIR}/run_wine_handover.sh $<TARGET_FILE:quastor>
                   $<TARGET_FILE:handover_stand_in> $<TARGET_FILE:window_texts> ${scenario})
  set_tests_properties(wine_handover_${scenario} PROPERTIES
    TIMEOUT 300
    FIXTURES_REQUIRED wine_prefix
    ENVIRONMENT "${QUASTOR_WINE_ENVIRONMENT}")
endforeach()

# The real 32-bit program behind the hand-over, the one that the package installs: the 64-bit
# Wine hands it to the private 32-bit Wine (scripts/wine32.sh), made once and reused while
# complete; scripts/test.sh names the 32-bit build's.
set(QUASTOR_WINE32_DIR ${CMAKE_BINARY_DIR}/wine32 CACHE PATH
    "The private 32-bit Wine (scripts/wine32.sh setup <dir>); another build's may be named")
add_test(NAME wine32_setup
         COMMAND bash ${PROJECT_SOURCE_DIR}/scripts/wine32.sh setup ${QUASTOR_WINE32_DIR})
set_tests_properties(wine32_setup PROPERTIES FIXTURES_SETUP wine32 TIMEOUT 1200)
# The same with the portable zip (app/CMakeLists.txt) unpacked outside Program Files: its
# quastor.exe is the x64 package's.
set(handover_program $<TARGET_FILE:quastor>)
set(portable_program ${msi_stage}/quastor.exe)
foreach(scenario handover portable)
  add_test(NAME wine_e2e_${scenario}
           COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/fresh_wine_session.sh
                   bash ${CMAKE_CURRENT_SOURCE_DIR}/run_wine_e2e.sh ${${scenario}_program}
                   ${scenario})
  set_tests_properties(wine_e2e_${scenario} PROPERTIES
    TIMEOUT 600
    FIXTURES_REQUIRED "wine32;wine_prefix;postgres"
    ENVIRONMENT "${QUASTOR_WINE_ENVIRONMENT};QUASTOR_TEST_PG_STATE=${QUASTOR_PG_STATE};QUASTOR_TEST_LOGIN_TIMEOUT=${QUASTOR_LOGIN_TIMEOUT};QUASTOR_TEST_ODBC_DRIVER_DIR=${QUASTOR_WINE32_DIR}/root/usr/lib/i386-linux-gnu/odbc;QUASTOR_TEST_X86_PROGRAM=${msi_stage}/x86/quastor.exe;QUASTOR_TEST_WINE32_DIR=${QUASTOR_WINE32_DIR};QUASTOR_TEST_ZIP=${QUASTOR_ZIP}")
endforeach()
