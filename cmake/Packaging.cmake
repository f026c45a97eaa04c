# The Debian package, built with CPack:  cd <build dir> && cpack -G DEB

set(QUASTOR_MAINTAINER "Quastor Maintainers <quastor@brimsel.example>")
set(QUASTOR_DEBIAN_DIR ${CMAKE_CURRENT_LIST_DIR}/debian)

# A native Debian package carries its copyright and its changelog (gzip -9) under
# /usr/share/doc/<package>. The doc folder is named after the package, not after the project.
set(QUASTOR_PACKAGE_DOCDIR ${CMAKE_INSTALL_DATAROOTDIR}/doc/quastor)
find_program(QUASTOR_GZIP gzip REQUIRED)
set(QUASTOR_CHANGELOG_GZ ${CMAKE_BINARY_DIR}/debian/changelog.gz)
add_custom_command(
  OUTPUT ${QUASTOR_CHANGELOG_GZ}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/debian
  COMMAND ${QUASTOR_GZIP} -9 -n -c ${QUASTOR_DEBIAN_DIR}/changelog > ${QUASTOR_CHANGELOG_GZ}
  DEPENDS ${QUASTOR_DEBIAN_DIR}/changelog
  COMMENT "Compressing the Debian changelog"
  VERBATIM)
add_custom_target(quastor_changelog ALL DEPENDS ${QUASTOR_CHANGELOG_GZ})
install(FILES ${QUASTOR_DEBIAN_DIR}/copyright ${QUASTOR_CHANGELOG_GZ}
        DESTINATION ${QUASTOR_PACKAGE_DOCDIR})

# The newest changelog entry names the version that the package gets.
file(STRINGS ${QUASTOR_DEBIAN_DIR}/changelog QUASTOR_CHANGELOG_HEAD LIMIT_COUNT 1)
if(NOT QUASTOR_CHANGELOG_HEAD MATCHES "^quastor \\(${PROJECT_VERSION}\\) ")
  message(WARNING "cmake/debian/changelog does not start with an entry for version "
                  "${PROJECT_VERSION}: add one before building the package")
endif()

# The Debian package that ships `file`, or `fallback` where dpkg cannot tell (not a Debian
# system, or the file is missing).
function(quastor_debian_package_of file fallback out_var)
  set(package ${fallback})
  find_program(QUASTOR_DPKG_QUERY dpkg-query)
  if(QUASTOR_DPKG_QUERY AND EXISTS "${file}")
    file(REAL_PATH "${file}" real_file)
    execute_process(COMMAND ${QUASTOR_DPKG_QUERY} -S "${real_file}"
                    OUTPUT_VARIABLE owner RESULT_VARIABLE result ERROR_QUIET)
    # "libodbc2:amd64: /usr/lib/x86_64-linux-gnu/libodbc.so.2"
    if(result EQUAL 0 AND owner MATCHES "^([^:,]+)")
      set(package ${CMAKE_MATCH_1})
    endif()
  endif()
  set(${out_var} ${package} PARENT_SCOPE)
endfunction()

# dpkg-shlibdeps finds the libraries the binary links against (Qt, libstdc++,
# libc). Two run-time needs are invisible to it: the ODBC driver manager, which Quastor opens
# with dlopen, and Qt's X11 platform plugin, which Qt itself loads.
find_library(QUASTOR_LIBODBC NAMES libodbc.so.2)
quastor_debian_package_of("${QUASTOR_LIBODBC}" libodbc2 QUASTOR_ODBC_PACKAGE)
set(QUASTOR_EXTRA_DEPENDS ${QUASTOR_ODBC_PACKAGE})

get_target_property(QUASTOR_QT_GUI_LIBRARY Qt6::Gui LOCATION)
quastor_debian_package_of("${QUASTOR_QT_GUI_LIBRARY}" libqt6gui6 QUASTOR_QT_GUI_PACKAGE)
set(QUASTOR_QT_XCB_PLUGIN ${QT6_INSTALL_PREFIX}/${QT6_INSTALL_PLUGINS}/platforms/libqxcb.so)
quastor_debian_package_of("${QUASTOR_QT_XCB_PLUGIN}" qt6-qpa-plugins QUASTOR_QT_XCB_PACKAGE)
# Debian 12 ships the xcb plugin in libqt6gui6, which the library scan already names.
if(NOT QUASTOR_QT_XCB_PACKAGE STREQUAL QUASTOR_QT_GUI_PACKAGE)
  list(APPEND QUASTOR_EXTRA_DEPENDS ${QUASTOR_QT_XCB_PACKAGE})
endif()
list(JOIN QUASTOR_EXTRA_DEPENDS ", " QUASTOR_EXTRA_DEPENDS)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME quastor)
set(CPACK_PACKAGE_VENDOR "The Quastor developers")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT ${QUASTOR_MAINTAINER})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
# Folders that the install creates itself would otherwise follow the builder's umask.
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER ${QUASTOR_MAINTAINER})
set(CPACK_DEBIAN_PACKAGE_SECTION database)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS ${QUASTOR_EXTRA_DEPENDS})
# The usual Brimsel server is PostgreSQL; the form's metrics are those of Liberation Sans;
# "E-Mail erstellen" finds the mail program with xdg-email and shows the report's folder through
# the file manager on the session bus (dbus-send) or xdg-open.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS
    "odbc-postgresql, fonts-liberation | fonts-liberation2, xdg-utils, dbus-bin")
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "configuration report of a Brimsel database
Quastor collects the installation and configuration data of a Brimsel
database through ODBC and writes them, with an MD5 digest, as the file
BRMSKonf.dat onto the user's desktop. The user sends this file unchanged
to the maker of Brimsel.
.
The package also holds brmskonf-check, the maker's console program that
tells whether a received report is unchanged, and how it was changed.
.
The program asks for the database user name and password in a small
German-language window. It needs an ODBC data source named brimsel.db or
brimseln and the ODBC driver of the database server.")

include(CPack)
