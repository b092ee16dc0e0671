# Install rules and the Debian package. Included from the top-level CMakeLists.txt after the
# program folders, so that it sees every program target that this build has.
include(GNUInstallDirs)
include(CMakePackageConfigHelpers)

set(MASSTOOLS_PROGRAMS emfind emfind-count isotope)

install(TARGETS ${MASSTOOLS_PROGRAMS} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

# One manual page per program, installed compressed as Debian's policy asks; man reads both.
foreach(program ${MASSTOOLS_PROGRAMS})
  set(page ${CMAKE_CURRENT_SOURCE_DIR}/man/${program}.1)
  set(compressed ${CMAKE_CURRENT_BINARY_DIR}/man/${program}.1.gz)
  add_custom_command(OUTPUT ${compressed}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_CURRENT_BINARY_DIR}/man
    COMMAND gzip -9 -n -c ${page} > ${compressed}
    DEPENDS ${page}
    VERBATIM
    COMMENT "Compressing manual page ${program}.1")
  list(APPEND compressed_pages ${compressed})
endforeach()
add_custom_target(man_pages ALL DEPENDS ${compressed_pages})
install(FILES ${compressed_pages} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

install(FILES README.md LICENSE DESTINATION ${CMAKE_INSTALL_DOCDIR})
install(DIRECTORY examples DESTINATION ${CMAKE_INSTALL_DOCDIR} USE_SOURCE_PERMISSIONS)

# The library for other programs: headers, the static library and a package config, so that
# find_package(masstools) gives masstools::masstools. A component of its own, left out of the
# programs' Debian package.
install(TARGETS masstools EXPORT masstoolsTargets
  ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT Development
  LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT Development)
install(DIRECTORY include/masstools DESTINATION ${CMAKE_INSTALL_INCLUDEDIR} COMPONENT Development
  FILES_MATCHING PATTERN "*.h")
install(FILES ${PROJECT_BINARY_DIR}/include/masstools/version.h
  DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/masstools COMPONENT Development)
set(MASSTOOLS_CMAKE_DIR ${CMAKE_INSTALL_LIBDIR}/cmake/masstools)
install(EXPORT masstoolsTargets NAMESPACE masstools:: DESTINATION ${MASSTOOLS_CMAKE_DIR} COMPONENT Development)
configure_package_config_file(cmake/masstools-config.cmake.in ${PROJECT_BINARY_DIR}/masstools-config.cmake
  INSTALL_DESTINATION ${MASSTOOLS_CMAKE_DIR})
write_basic_package_version_file(${PROJECT_BINARY_DIR}/masstools-config-version.cmake
  COMPATIBILITY SameMajorVersion)
install(FILES ${PROJECT_BINARY_DIR}/masstools-config.cmake ${PROJECT_BINARY_DIR}/masstools-config-version.cmake
  DESTINATION ${MASSTOOLS_CMAKE_DIR} COMPONENT Development)

# The Debian package: cpack -G DEB in the build folder.
set(MASSTOOLS_PACKAGE_MAINTAINER "the emfind and isotope authors <masstools@example.org>"
  CACHE STRING "Maintainer field of the Debian package: name <address>")
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME ${PROJECT_NAME})
set(CPACK_PACKAGE_VENDOR "the emfind and isotope authors")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "isotope patterns and elemental compositions for mass spectrometry")
set(CPACK_RESOURCE_FILE_LICENSE ${CMAKE_CURRENT_SOURCE_DIR}/LICENSE)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER ${MASSTOOLS_PACKAGE_MAINTAINER})
set(CPACK_DEBIAN_PACKAGE_SECTION science)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Debian's long description: CPack leads each line with a blank and marks empty lines.
set(CPACK_PACKAGE_DESCRIPTION "Console tools for the interpretation of mass spectra.
isotope prints the nominal-mass isotope pattern of a chemical formula as a
bar chart, in percent of the strongest peak or as fractions of the whole.
emfind lists every plausible elemental composition of a measured mass within
a tolerance, with its rings plus double bonds and its deviation; emfind-count
runs the same searches and prints only their counts.")
# A source tarball (ninja package_source) holds the tree without builds or history.
set(CPACK_SOURCE_GENERATOR TGZ)
set(CPACK_SOURCE_IGNORE_FILES "/[.]git/" "/build/")
# The package holds the programs with their pages and documents, not the library.
set(CPACK_INSTALL_CMAKE_PROJECTS "${PROJECT_BINARY_DIR};${PROJECT_NAME};Unspecified;/")
include(CPack)
