# quastor_platform_sources(<list variable>): drops the other platform's *_<platform>.cc files
# from a folder's source list, so each platform piece is chosen here and not by #ifdef.
function(quastor_platform_sources list_var)
  set(sources ${${list_var}})
  list(FILTER sources EXCLUDE REGEX "_${QUASTOR_OTHER_PLATFORM}\\.cc$")
  set(${list_var} ${sources} PARENT_SCOPE)
endfunction()
