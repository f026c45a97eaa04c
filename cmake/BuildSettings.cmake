# Checks of the build-time settings, shared by the configure step and its test
# (tests/build_settings_test.cmake). Each ends the configure with a message naming the setting.

# The maker's address goes into the program as it stands and is handed to the mail program as the
# recipient: a plain address (local part, "@", domain of letters, digits, hyphens and dots), no
# display name, no quotes, no blanks.
function(quastor_check_report_email value)
  if(NOT value MATCHES "^[A-Za-z0-9!#$%&'*+/=?^_`{|}~-]+(\\.[A-Za-z0-9!#$%&'*+/=?^_`{|}~-]+)*@[A-Za-z0-9]([A-Za-z0-9-]*[A-Za-z0-9])?(\\.[A-Za-z0-9]([A-Za-z0-9-]*[A-Za-z0-9])?)*$")
    message(FATAL_ERROR "QUASTOR_REPORT_EMAIL must be a plain e-mail address such as "
                        "konfiguration@brimsel.example, not \"${value}\"")
  endif()
endfunction()

function(quastor_check_login_timeout value)
  if(NOT value MATCHES "^[1-9][0-9]*$")
    message(FATAL_ERROR "QUASTOR_LOGIN_TIMEOUT must be a positive number of seconds")
  endif()
endfunction()

function(quastor_check_initial_password value)
  if(NOT value MATCHES "^[0-9][0-9][0-9][0-9][0-9][0-9][0-9][0-9]$")
    message(FATAL_ERROR "QUASTOR_INITIAL_PASSWORD must be eight decimal digits")
  endif()
endfunction()
