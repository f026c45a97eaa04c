# quastor_platform_sources(<target> POSIX <files...> WIN32 <files...>): adds the pieces of the
# platform being built to <target>. Each folder names its pieces for both platforms, so that
# neither #ifdef nor the file name decides what is compiled; a file missing from the other
# platform's list stops both builds, not only that platform's.
function(quastor_platform_sources target)
  cmake_parse_arguments(P "" "" "POSIX;WIN32" ${ARGN})
  if(P_UNPARSED_ARGUMENTS)
    message(FATAL_ERROR
            "quastor_platform_sources(${target}): no platform for ${P_UNPARSED_ARGUMENTS}")
  endif()
  foreach(file ${P_POSIX} ${P_WIN32})
    if(NOT EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/${file})
      message(FATAL_ERROR "quastor_platform_sources(${target}): ${file} does not exist")
    endif()
  endforeach()
  if(QUASTOR_PLATFORM STREQUAL "win32")
    target_sources(${target} PRIVATE ${P_WIN32})
  else()
    target_sources(${target} PRIVATE ${P_POSIX})
  endif()
endfunction()
