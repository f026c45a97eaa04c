# The 32-bit program run for real under a 32-bit Wine emulated by qemu-i386
# (scripts/wine32-emulated.sh): this kernel executes no 32-bit code. Included by the 32-bit
# build's branch of tests/windows/CMakeLists.txt. The end-to-end scripts are the 64-bit ones;
# the emulated Wine's commands come first in PATH.

# The emulated Wine, made once in the build tree and reused while complete (CTest fixture
# "wine32"); a private prefix of its own per run on top of it (fixture "wine_prefix").
set(QUASTOR_WINE32_DIR ${CMAKE_BINARY_DIR}/wine32-emulated)
add_test(NAME wine32_setup
         COMMAND bash ${PROJECT_SOURCE_DIR}/scripts/wine32-emulated.sh setup ${QUASTOR_WINE32_DIR})
set_tests_properties(wine32_setup PROPERTIES FIXTURES_SETUP wine32 TIMEOUT 1200)

set(QUASTOR_WINE_STATE ${CMAKE_BINARY_DIR}/wine32-test)
# Every Wine command of these tests runs the emulated Wine; no menu entries are made.
set(QUASTOR_WINE32_ENVIRONMENT
    "PATH=${QUASTOR_WINE32_DIR}/bin:$ENV{PATH};WINEPREFIX=${QUASTOR_WINE_STATE}/prefix;HOME=${QUASTOR_WINE_STATE}/home;WINEDEBUG=-all;WINEDLLOVERRIDES=winemenubuilder.exe=d")
add_test(NAME wine_prefix_setup
         COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/emulated_start.sh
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
# in the emulated root (run_wine_e2e.sh describes the scenarios). Not close-reading: the program
# cancels the read, but the emulated Wine then dies in its own exception handling while the
# process exits (README, "The 32-bit program under emulation").
set(QUASTOR_WINE32_TESTS)
foreach(scenario report retry no-answer close-connecting password-umlaut)
  add_test(NAME wine32_e2e_${scenario}
           COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/emulated_start.sh
                   bash ${CMAKE_CURRENT_SOURCE_DIR}/fresh_wine_session.sh
                   bash ${CMAKE_CURRENT_SOURCE_DIR}/run_wine_e2e.sh $<TARGET_FILE:quastor>
                   ${scenario})
  set_tests_properties(wine32_e2e_${scenario} PROPERTIES
    TIMEOUT 900
    FIXTURES_REQUIRED "wine_prefix;postgres"
    ENVIRONMENT "${QUASTOR_WINE32_ENVIRONMENT};QUASTOR_TEST_ODBC_MULTIARCH=i386-linux-gnu;QUASTOR_TEST_PG_STATE=${QUASTOR_PG_STATE};QUASTOR_TEST_LOGIN_TIMEOUT=${QUASTOR_LOGIN_TIMEOUT}")
  list(APPEND QUASTOR_WINE32_TESTS wine32_e2e_${scenario})
endforeach()

# brmskonf-check.exe on the report that the 64-bit program writes and on altered copies.
add_test(NAME wine32_check
         COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/emulated_start.sh
                 bash ${CMAKE_CURRENT_SOURCE_DIR}/fresh_wine_session.sh
                 bash ${CMAKE_CURRENT_SOURCE_DIR}/run_emulated_check.sh
                 $<TARGET_FILE:brmskonf-check> ${CMAKE_CURRENT_SOURCE_DIR}/golden/BRMSKonf-cp1252.dat)
set_tests_properties(wine32_check PROPERTIES
  TIMEOUT 600
  FIXTURES_REQUIRED wine_prefix
  ENVIRONMENT "${QUASTOR_WINE32_ENVIRONMENT}")
list(APPEND QUASTOR_WINE32_TESTS wine32_check)

# One Wine session at a time in the prefix (tests/windows/CMakeLists.txt says why).
set_tests_properties(${QUASTOR_WINE32_TESTS} PROPERTIES RESOURCE_LOCK wine_prefix_session)
