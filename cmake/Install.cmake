# What `cmake --install` puts where (GNU folders under the prefix), in two
# components that become the two Debian packages (cmake/Packaging.cmake):
#   library    libCRVN2.so (its file name is fixed: hosts open it by that
#              name) and the window view module beside it, the public
#              headers, crvn2.pc, the CMake package CRVN2::CRVN2, the board
#              emulator, the example host and the udev rule;
#   downloader Downloader with its desktop entry and icon.
# Every installed file is relocatable: the pkg-config file and the CMake
# package find the prefix from their own place, so a staged install works
# as well as the packaged one.
include(GNUInstallDirs)
include(CMakePackageConfigHelpers)

set(CRVN2_UDEV_RULES_DIR "lib/udev/rules.d" CACHE STRING
    "Folder of the udev rule, relative to the prefix")
set(CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
set(CRVN2_SHARED_LIBRARY_PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
set(CRVN2_PACKAGING_DIR ${PROJECT_SOURCE_DIR}/packaging)

# ---- library ---------------------------------------------------------------
target_include_directories(CRVN2 INTERFACE
  $<BUILD_INTERFACE:${PROJECT_SOURCE_DIR}/Sources/include>
  $<INSTALL_INTERFACE:${CMAKE_INSTALL_INCLUDEDIR}>)
install(TARGETS CRVN2 EXPORT CRVN2Targets
  LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT library
  PERMISSIONS ${CRVN2_SHARED_LIBRARY_PERMISSIONS})
# The window view module libCRVN2_views.so, which the library opens from
# its own folder, once the build makes it.
set(CRVN2_VIEWS_TARGET "")
foreach(candidate CRVN2_views crvn2_views)
  if(TARGET ${candidate} AND NOT CRVN2_VIEWS_TARGET)
    set(CRVN2_VIEWS_TARGET ${candidate})
  endif()
endforeach()
if(CRVN2_VIEWS_TARGET)
  # A shared object in the library folder names itself, as the loader's
  # cache and Debian's rules expect; the library still opens it by path.
  get_target_property(views_name ${CRVN2_VIEWS_TARGET} OUTPUT_NAME)
  if(NOT views_name)
    set(views_name ${CRVN2_VIEWS_TARGET})
  endif()
  target_link_options(${CRVN2_VIEWS_TARGET} PRIVATE "-Wl,-soname,lib${views_name}.so")
  install(TARGETS ${CRVN2_VIEWS_TARGET}
    LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT library
    PERMISSIONS ${CRVN2_SHARED_LIBRARY_PERMISSIONS})
endif()
# Its loader libCRVN2_viewloader.so, beside it.
if(TARGET CRVN2_viewloader)
  target_link_options(CRVN2_viewloader PRIVATE "-Wl,-soname,libCRVN2_viewloader.so")
  install(TARGETS CRVN2_viewloader
    LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT library
    PERMISSIONS ${CRVN2_SHARED_LIBRARY_PERMISSIONS})
endif()
install(DIRECTORY ${PROJECT_SOURCE_DIR}/Sources/include/crvn2
  DESTINATION ${CMAKE_INSTALL_INCLUDEDIR} COMPONENT library
  FILES_MATCHING PATTERN "*.h")

# crvn2.pc: the prefix is found from the file's own folder.
file(RELATIVE_PATH CRVN2_PC_TO_PREFIX
  ${CMAKE_INSTALL_FULL_LIBDIR}/pkgconfig ${CMAKE_INSTALL_PREFIX})
string(REGEX REPLACE "/$" "" CRVN2_PC_TO_PREFIX "${CRVN2_PC_TO_PREFIX}")
configure_file(${CRVN2_PACKAGING_DIR}/pkgconfig/crvn2.pc.in ${PROJECT_BINARY_DIR}/crvn2.pc @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/crvn2.pc
  DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig COMPONENT library)

set(CRVN2_CMAKE_DIR ${CMAKE_INSTALL_LIBDIR}/cmake/CRVN2)
install(EXPORT CRVN2Targets NAMESPACE CRVN2:: DESTINATION ${CRVN2_CMAKE_DIR} COMPONENT library)
configure_package_config_file(${CRVN2_PACKAGING_DIR}/cmake/CRVN2Config.cmake.in
  ${PROJECT_BINARY_DIR}/CRVN2Config.cmake INSTALL_DESTINATION ${CRVN2_CMAKE_DIR})
write_basic_package_version_file(${PROJECT_BINARY_DIR}/CRVN2ConfigVersion.cmake
  COMPATIBILITY SameMajorVersion)
install(FILES ${PROJECT_BINARY_DIR}/CRVN2Config.cmake ${PROJECT_BINARY_DIR}/CRVN2ConfigVersion.cmake
  DESTINATION ${CRVN2_CMAKE_DIR} COMPONENT library)

foreach(program crvn2-board-emulator crvn2-example-host)
  if(TARGET ${program})
    install(TARGETS ${program} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT library)
  endif()
endforeach()
install(FILES ${CRVN2_PACKAGING_DIR}/udev/99-crvn2.rules
  DESTINATION ${CRVN2_UDEV_RULES_DIR} COMPONENT library)

# ---- download program ------------------------------------------------------
if(TARGET Downloader)
  install(TARGETS Downloader RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT downloader)
  install(FILES ${CRVN2_PACKAGING_DIR}/desktop/kv-downloader.desktop
    DESTINATION ${CMAKE_INSTALL_DATADIR}/applications COMPONENT downloader)
  install(FILES ${CRVN2_PACKAGING_DIR}/desktop/kv-downloader.svg
    DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps COMPONENT downloader)
endif()
