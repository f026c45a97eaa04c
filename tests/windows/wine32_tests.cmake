# The 32-bit program run for real under a private 32-bit Wine (scripts/wine32.sh): natively where
# the kernel executes i386 code, else under qemu-i386. Included by the 32-bit build's branch of
# tests/windows/CMakeLists.txt. The end-to-end scripts are the 64-bit ones; the 32-bit Wine's
# commands come first in PATH.

# The 32-bit Wine, made once in the build tree and reused while complete (CTest fixture
# "wine32"); a private prefix of its own per run on top of it (fixture "wine_prefix").
set(QUASTOR_WINE32_DIR ${CMAKE_BINARY_DIR}/wine32)
add_test(NAME wine32_setup
         COMMAND bash ${PROJECT_SOURCE_DIR}/scripts/wine32.sh setup ${QUASTOR_WINE32_DIR})
set_tests_properties(wine32_setup PROPERTIES FIXTURES_SETUP wine32 TIMEOUT 1200)
# The mode's choice itself: probes that no kernel runs as the i386 program asked for give qemu.
add_test(NAME wine32_mode_detection
         COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/wine32_mode_test.sh
                 ${PROJECT_SOURCE_DIR}/scripts/wine32.sh ${QUASTOR_WINE32_DIR})
set_tests_properties(wine32_mode_detection PROPERTIES FIXTURES_REQUIRED wine32)

set(QUASTOR_WINE_STATE ${CMAKE_BINARY_DIR}/wine32-test)
# Every Wine command of these tests runs the 32-bit Wine; no menu entries are made.
set(QUASTOR_WINE32_ENVIRONMENT
    "PATH=${QUASTOR_WINE32_DIR}/bin:$ENV{PATH};WINEPREFIX=${QUASTOR_WINE_STATE}/prefix;HOME=${QUASTOR_WINE_STATE}/home;WINEDEBUG=-all;WINEDLLOVERRIDES=winemenubuilder.exe=d;QUASTOR_TEST_WINE32_DIR=${QUASTOR_WINE32_DIR}")
add_test(NAME wine_prefix_setup
         COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/wine32_start.sh
                 bash ${CMAKE_CURRENT_SOURCE_DIR}/wine_prefix.sh setup ${QUASTOR_WINE_STATE})
set_tests_properties(wine_prefix_setup PROPERTIES FIXTURES_SETUP wine_prefix
                     FIXTURES_REQUIRED wine32 TIMEOUT 900)
add_test(NAME wine_prefix_cleanup
         COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/wine_prefix.sh cleanup ${QUASTOR_WINE_STATE})
set_tests_properties(wine_prefix_cleanup PROPERTIES FIXTURES_CLEANUP wine_prefix)
set_tests_properties(wine_prefix_setup wine_prefix_cleanup PROPERTIES
                     ENVIRONMENT "${QUASTOR_WINE32_ENVIRONMENT}")

set(QUASTOR_PG_STATE ${CMAKE_BINARY_DIR}/pg-test)
add_test(NAME postgres_start
         COMMAND bash ${PROJECT_SOURCE_DIR}/tests/support/pg_cluster.sh start ${QUASTOR_PG_STATE})
set_tests_properties(postgres_start PROPERTIES FIXTURES_SETUP postgres)
add_test(NAME postgres_stop
         COMMAND bash ${PROJECT_SOURCE_DIR}/tests/support/pg_cluster.sh stop ${QUASTOR_PG_STATE})
set_tests_properties(postgres_stop PROPERTIES FIXTURES_CLEANUP postgres)

# quastor.exe under Xvfb against the throwaway PostgreSQL, through the i386 unixODBC and psqlODBC
# in the 32-bit Wine's root (run_wine_e2e.sh describes the scenarios). close-reading needs the
# native mode: under qemu the program cancels the read, but the emulated Wine then dies in its
# own exception handling while the process exits (qemu reports every access violation as an
# illegal instruction), so there it is skipped with that reason.
set(QUASTOR_WINE32_TESTS)
foreach(scenario report retry no-answer close-connecting password-umlaut close-reading)
  set(needs)
  if(scenario STREQUAL "close-reading")
    set(needs --needs-native "under qemu the emulated Wine dies in its own exception handling while the cancelled program exits")
  endif()
  add_test(NAME wine32_e2e_${scenario}
           COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/wine32_start.sh ${needs}
                   bash ${CMAKE_CURRENT_SOURCE_DIR}/fresh_wine_session.sh
                   bash ${CMAKE_CURRENT_SOURCE_DIR}/run_wine_e2e.sh $<TARGET_FILE:quastor>
                   ${scenario})
  set_tests_properties(wine32_e2e_${scenario} PROPERTIES
    TIMEOUT 900
    SKIP_RETURN_CODE 77
    FIXTURES_REQUIRED "wine_prefix;postgres"
    ENVIRONMENT "${QUASTOR_WINE32_ENVIRONMENT};QUASTOR_TEST_ODBC_DRIVER_DIR=${QUASTOR_WINE32_DIR}/root/usr/lib/i386-linux-gnu/odbc;QUASTOR_TEST_PG_STATE=${QUASTOR_PG_STATE};QUASTOR_TEST_LOGIN_TIMEOUT=${QUASTOR_LOGIN_TIMEOUT}")
  list(APPEND QUASTOR_WINE32_TESTS wine32_e2e_${scenario})
endforeach()

# brmskonf-check.exe on the report that the 64-bit program writes and on altered copies.
add_test(NAME wine32_check
         COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/wine32_start.sh
                 bash ${CMAKE_CURRENT_SOURCE_DIR}/fresh_wine_session.sh
                 bash ${CMAKE_CURRENT_SOURCE_DIR}/run_wine32_check.sh
                 $<TARGET_FILE:brmskonf-check> ${CMAKE_CURRENT_SOURCE_DIR}/golden/BRMSKonf-cp1252.dat)
set_tests_properties(wine32_check PROPERTIES
  TIMEOUT 600
  FIXTURES_REQUIRED wine_prefix
  ENVIRONMENT "${QUASTOR_WINE32_ENVIRONMENT}")
list(APPEND QUASTOR_WINE32_TESTS wine32_check)

# One Wine session at a time in the prefix (tests/windows/CMakeLists.txt says why).
set_tests_properties(${QUASTOR_WINE32_TESTS} PROPERTIES RESOURCE_LOCK wine_prefix_session)
