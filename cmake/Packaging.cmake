# `cpack -G DEB` in a build tree configured with -DCMAKE_INSTALL_PREFIX=/usr
# makes two Debian packages from the install components (cmake/Install.cmake):
#   libcrvn2       the library with its headers, pkg-config file and CMake
#                  package, the board emulator, the example host, the udev rule;
#   kv-downloader  the download program with its desktop entry and icon.
# Library dependencies are found by dpkg-shlibdeps; the programs the
# download program starts (xdg-open, osslsigncode) and the Qt platform
# plugins that it and the library's windows need to show are declared here.
set(CRVN2_DEBIAN_DIR ${PROJECT_SOURCE_DIR}/packaging/debian)
set(CRVN2_DOC_STAGE ${PROJECT_BINARY_DIR}/packaging-doc)

# Each package carries its copyright file and its gzipped changelog under
# /usr/share/doc/<package>/, as Debian asks of every binary package.
string(TIMESTAMP CRVN2_CHANGELOG_DATE "%a, %d %b %Y %H:%M:%S +0000" UTC)
foreach(pair "library;libcrvn2" "downloader;kv-downloader")
  list(GET pair 0 component)
  list(GET pair 1 package)
  set(CRVN2_DEB_PACKAGE ${package})
  set(stage ${CRVN2_DOC_STAGE}/${package})
  file(MAKE_DIRECTORY ${stage})
  configure_file(${CRVN2_DEBIAN_DIR}/changelog.in ${stage}/changelog @ONLY)
  execute_process(COMMAND gzip -n -9 -f -k ${stage}/changelog RESULT_VARIABLE gz_result)
  if(NOT gz_result EQUAL 0)
    message(FATAL_ERROR "gzip of ${stage}/changelog failed")
  endif()
  install(FILES ${CRVN2_DEBIAN_DIR}/copyright ${stage}/changelog.gz
    DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/${package} COMPONENT ${component})
endforeach()

set(CPACK_PACKAGE_NAME crvn2)
set(CPACK_PACKAGE_VENDOR "Vantorel")
set(CPACK_PACKAGE_CONTACT "CRVN2 maintainers <crvn2@example.com>")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGING_INSTALL_PREFIX ${CMAKE_INSTALL_PREFIX})
set(CPACK_STRIP_FILES ON)
set(CPACK_COMPONENTS_ALL library downloader)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_COMPRESSION_TYPE xz)

set(CPACK_DEBIAN_LIBRARY_PACKAGE_NAME libcrvn2)
set(CPACK_DEBIAN_LIBRARY_PACKAGE_SECTION libs)
# libCRVN2.so keeps its unversioned name (hosts open it by that name), so
# there is no shlibs entry to generate; the loader cache is refreshed by
# dpkg's ldconfig trigger.
configure_file(${CRVN2_DEBIAN_DIR}/libcrvn2.triggers ${PROJECT_BINARY_DIR}/packaging-control/triggers COPYONLY)
set(CPACK_DEBIAN_LIBRARY_PACKAGE_CONTROL_EXTRA ${PROJECT_BINARY_DIR}/packaging-control/triggers)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_DEBIAN_LIBRARY_PACKAGE_RECOMMENDS "udev")
if(CRVN2_VIEWS_TARGET)
  # The windows are Qt widgets: they need a platform plugin to show.
  set(CPACK_DEBIAN_LIBRARY_PACKAGE_DEPENDS "qt6-qpa-plugins")
endif()
set(CPACK_COMPONENT_LIBRARY_DESCRIPTION
  "Corvane motion and I/O controller board library
libCRVN2.so is the library a CNC host application loads to drive a
Corvane USB motion and I/O controller board: five axes, digital and
analog I/O, motion buffer, EEPROM, parameters, torch-height control and
the board's BASIC interpreter, with a simulation mode, Lua 5.1 scripting,
a cutting-process sequence and a trace.

This package also holds the C headers, the pkg-config file and the CMake
package for host developers, the board emulator crvn2-board-emulator, the
example host crvn2-example-host and the udev rule that lets the user at
the seat and the group plugdev open a real board.")

set(CPACK_DEBIAN_DOWNLOADER_PACKAGE_NAME kv-downloader)
set(CPACK_DEBIAN_DOWNLOADER_PACKAGE_SECTION net)
set(CPACK_DEBIAN_DOWNLOADER_PACKAGE_DEPENDS "qt6-qpa-plugins")
set(CPACK_DEBIAN_DOWNLOADER_PACKAGE_RECOMMENDS "xdg-utils, osslsigncode, ca-certificates")
set(CPACK_COMPONENT_DOWNLOADER_DESCRIPTION
  "dialog program that downloads one file over HTTP or HTTPS
Downloader fetches the file its build names, with progress, pause,
retry with a growing delay and resume of a partial file (also after a
restart, through an autostart entry), a notification-area icon and a
closing report of the transfer.")

include(CPack)
