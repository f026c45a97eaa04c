# cmake -DKIND=<email|timeout|password> -DVALUE=<value> -P build_settings_test.cmake
# Runs one check of cmake/BuildSettings.cmake on VALUE: ends with an error where the configure
# would.
include(${CMAKE_CURRENT_LIST_DIR}/../cmake/BuildSettings.cmake)
if(KIND STREQUAL "email")
  quastor_check_report_email("${VALUE}")
elseif(KIND STREQUAL "timeout")
  quastor_check_login_timeout("${VALUE}")
elseif(KIND STREQUAL "password")
  quastor_check_initial_password("${VALUE}")
else()
  message(FATAL_ERROR "unknown KIND ${KIND}")
endif()
