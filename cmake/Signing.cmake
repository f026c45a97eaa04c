# Authenticode signatures for the Windows program and its package, made with osslsigncode when a
# code-signing certificate and its key are given at configure time. Without them nothing is
# signed. The key's password is read by osslsigncode from its file (-readpass): it is never on
# a command line, in the cache or in the build's files, only the file's path is.
set(QUASTOR_SIGN_CERT "" CACHE FILEPATH
    "Code-signing certificate (PEM or DER, with its chain) for quastor.exe and the MSI; empty: unsigned")
set(QUASTOR_SIGN_KEY "" CACHE FILEPATH "The code-signing certificate's private key")
set(QUASTOR_SIGN_KEY_PASSWORD_FILE "" CACHE FILEPATH
    "File holding the private key's password, when the key is encrypted")
set(QUASTOR_SIGN_TIMESTAMP_URL "" CACHE STRING
    "RFC 3161 timestamp server for the signatures; empty: no timestamp")

set(QUASTOR_SIGNING OFF)
if(QUASTOR_SIGN_CERT OR QUASTOR_SIGN_KEY)
  # Half the settings is a mistake, not a wish for an unsigned release.
  foreach(setting QUASTOR_SIGN_CERT QUASTOR_SIGN_KEY QUASTOR_SIGN_KEY_PASSWORD_FILE)
    if(${setting} AND NOT EXISTS "${${setting}}")
      message(FATAL_ERROR "${setting}: no file ${${setting}}")
    endif()
  endforeach()
  if(NOT QUASTOR_SIGN_CERT OR NOT QUASTOR_SIGN_KEY)
    message(FATAL_ERROR "Signing needs both QUASTOR_SIGN_CERT and QUASTOR_SIGN_KEY")
  endif()
  find_program(QUASTOR_OSSLSIGNCODE osslsigncode REQUIRED)
  set(QUASTOR_SIGNING ON)
  # The settings go into a script of the build tree, so that each signing command names only
  # the file it signs.
  set(QUASTOR_SIGN_SCRIPT ${CMAKE_BINARY_DIR}/quastor_sign.cmake)
  configure_file(${CMAKE_CURRENT_LIST_DIR}/sign_file.cmake.in ${QUASTOR_SIGN_SCRIPT} @ONLY)
  message(STATUS "Signing quastor.exe and the MSI with ${QUASTOR_SIGN_CERT}")
endif()

# quastor_sign_commands(<variable> <input> <output>)
#   Sets <variable> to the COMMAND lines for add_custom_command that write <output> as <input>
#   signed, or as a plain copy in an unsigned build.
function(quastor_sign_commands variable input output)
  if(QUASTOR_SIGNING)
    set(commands COMMAND ${CMAKE_COMMAND} -DQUASTOR_SIGN_INPUT=${input}
                 -DQUASTOR_SIGN_OUTPUT=${output} -P ${QUASTOR_SIGN_SCRIPT})
  else()
    set(commands COMMAND ${CMAKE_COMMAND} -E copy ${input} ${output})
  endif()
  set(${variable} ${commands} PARENT_SCOPE)
endfunction()
