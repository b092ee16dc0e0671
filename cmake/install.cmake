# Install rules and the Debian packages. Included from the top-level CMakeLists.txt after the
# program folders and python/, so that it sees every target that this build has.
#
# Components: programs (the masstools package), python (python3-masstools, when the module
# is built), Development (headers, static library, CMake package) and licence (LICENSE,
# which the packages carry as their copyright file instead). cmake --install installs all.
include(GNUInstallDirs)
include(CMakePackageConfigHelpers)

set(MASSTOOLS_PROGRAMS emfind emfind-count isotope)
set(packaging ${CMAKE_CURRENT_SOURCE_DIR}/packaging)
set(packaging_out ${CMAKE_CURRENT_BINARY_DIR}/packaging)

install(TARGETS ${MASSTOOLS_PROGRAMS} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT programs)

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
install(FILES ${compressed_pages} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1 COMPONENT programs)

# Bash loads a command's completion from the file named after it; one file serves all three.
foreach(program ${MASSTOOLS_PROGRAMS})
  install(FILES completion/masstools RENAME ${program}
    DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/bash-completion/completions COMPONENT programs)
endforeach()

# The installed README speaks of installed commands; the source one of building them.
install(FILES packaging/README.installed.md RENAME README.md DESTINATION ${CMAKE_INSTALL_DOCDIR} COMPONENT programs)
install(FILES LICENSE DESTINATION ${CMAKE_INSTALL_DOCDIR} COMPONENT licence)
# Explicit modes: a checkout made under umask 002 must not give group-writable files.
install(DIRECTORY examples DESTINATION ${CMAKE_INSTALL_DOCDIR} COMPONENT programs
  FILE_PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ
  DIRECTORY_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE
  PATTERN "*.sh" PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

# The library for other programs: headers, the static library and a package config, so that
# find_package(masstools) gives masstools::masstools. A component of its own, left out of the
# Debian packages.
install(TARGETS masstools EXPORT masstoolsTargets
  ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT Development
  LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT Development)
# spectra.h stays out while its library (masstools_spectra) is not installed.
install(DIRECTORY include/masstools DESTINATION ${CMAKE_INSTALL_INCLUDEDIR} COMPONENT Development
  FILES_MATCHING PATTERN "*.h" PATTERN "spectra.h" EXCLUDE)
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

# --- The Debian packages: cpack -G DEB in the build folder ---------------------------------

# Who answers for the packages. No default address: a made-up one would be a false claim.
# Debian's own tools take the packager from DEBFULLNAME and DEBEMAIL.
if(DEFINED ENV{DEBFULLNAME} AND DEFINED ENV{DEBEMAIL})
  set(maintainer_default "$ENV{DEBFULLNAME} <$ENV{DEBEMAIL}>")
else()
  set(maintainer_default "")
endif()
set(MASSTOOLS_PACKAGE_MAINTAINER "${maintainer_default}" CACHE STRING
  "Maintainer of the Debian packages: Name <address> (needed by cpack -G DEB)")
if(MASSTOOLS_PACKAGE_MAINTAINER AND NOT MASSTOOLS_PACKAGE_MAINTAINER MATCHES "^[^<>]+ <[^<>@ ]+@[^<> ]+>$")
  message(FATAL_ERROR "MASSTOOLS_PACKAGE_MAINTAINER is '${MASSTOOLS_PACKAGE_MAINTAINER}', not 'Name <address>'")
endif()

# Each package's doc folder holds the copyright file (the licence in Debian's machine-readable
# form, made from LICENSE) and the changelog of the source.
file(READ ${CMAKE_CURRENT_SOURCE_DIR}/LICENSE licence)
string(REGEX MATCH "Copyright \\(c\\) ([^\n]*)\n\n" copyright_line "${licence}")
set(MASSTOOLS_COPYRIGHT "${CMAKE_MATCH_1}")
string(FIND "${licence}" "${copyright_line}" at)
string(LENGTH "${copyright_line}" length)
math(EXPR at "${at} + ${length}")
string(SUBSTRING "${licence}" ${at} -1 terms)
string(STRIP "${terms}" terms)
string(REPLACE "\n\n" "\n.\n" terms "${terms}")
string(REPLACE "\n" "\n " MASSTOOLS_LICENCE_TERMS " ${terms}")
configure_file(${packaging}/copyright.in ${packaging_out}/copyright @ONLY)

set(package_docs ${packaging_out}/copyright)
if(MASSTOOLS_PACKAGE_MAINTAINER)
  configure_file(${packaging}/changelog.in ${packaging_out}/changelog @ONLY)
  add_custom_command(OUTPUT ${packaging_out}/changelog.gz
    COMMAND gzip -9 -n -c ${packaging_out}/changelog > ${packaging_out}/changelog.gz
    DEPENDS ${packaging_out}/changelog
    VERBATIM)
  add_custom_target(package_changelog ALL DEPENDS ${packaging_out}/changelog.gz)
  list(APPEND package_docs ${packaging_out}/changelog.gz)
else()
  message(STATUS "No package maintainer: cpack will not make the Debian packages "
    "(set MASSTOOLS_PACKAGE_MAINTAINER to 'Name <address>')")
endif()
install(FILES ${package_docs} DESTINATION ${CMAKE_INSTALL_DOCDIR} COMPONENT programs)
set(CPACK_COMPONENTS_ALL programs)
if(TARGET masstools_python)
  install(FILES ${package_docs} DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/doc/python3-masstools COMPONENT python)
  list(APPEND CPACK_COMPONENTS_ALL python)
endif()

set(CPACK_GENERATOR DEB)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_INSTALL_CMAKE_PROJECTS "${PROJECT_BINARY_DIR};${PROJECT_NAME};ALL;/")
set(CPACK_PROJECT_CONFIG_FILE ${packaging}/cpack-project.cmake)
set(CPACK_PACKAGE_NAME ${PROJECT_NAME})
set(CPACK_PACKAGE_VENDOR "the emfind and isotope authors")
# CPack puts this summary before every package's description unless it is CPack's own
# default; each package's description below begins with its own synopsis line instead.
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "${PROJECT_NAME} built using CMake")
set(CPACK_RESOURCE_FILE_LICENSE ${CMAKE_CURRENT_SOURCE_DIR}/LICENSE)
set(CPACK_STRIP_FILES ON)
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
  OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${MASSTOOLS_PACKAGE_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_SOURCE ${PROJECT_NAME})
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)

set(CPACK_DEBIAN_PROGRAMS_PACKAGE_NAME masstools)
set(CPACK_DEBIAN_PROGRAMS_PACKAGE_SECTION science)
# Debian's long description: CPack leads each line with a blank and marks empty lines.
set(CPACK_DEBIAN_PROGRAMS_DESCRIPTION "isotope patterns and elemental compositions for mass spectrometry
Console tools for the interpretation of mass spectra.
isotope prints the nominal-mass isotope pattern of a chemical formula as a
bar chart, in percent of the strongest peak or as fractions of the whole.
emfind lists every plausible elemental composition of a measured mass within
a tolerance, with its rings plus double bonds and its deviation; emfind-count
runs the same searches and prints only their counts.")

set(CPACK_DEBIAN_PYTHON_PACKAGE_NAME python3-masstools)
set(CPACK_DEBIAN_PYTHON_PACKAGE_SECTION python)
if(TARGET masstools_python)
  string(REPLACE "." ";" major_minor ${MASSTOOLS_PYTHON_VERSION})
  list(GET major_minor 0 major)
  list(GET major_minor 1 minor)
  math(EXPR next_minor "${minor} + 1")
  set(CPACK_DEBIAN_PYTHON_PACKAGE_DEPENDS "python3 (>= ${major}.${minor}), python3 (<< ${major}.${next_minor})")
endif()
set(CPACK_DEBIAN_PYTHON_DESCRIPTION "elemental compositions and isotope patterns in Python 3
The Python module masstools calls the library of the emfind and isotope
programs in-process: find_compositions lists every plausible elemental
composition of a measured mass, isotope_pattern gives the nominal-mass
isotope pattern of a chemical formula. The numbers are those the programs
print. The package carries its type stubs for editors and type checkers.")

# A source tarball (ninja package_source) holds the tree without builds or history.
set(CPACK_SOURCE_GENERATOR TGZ)
set(CPACK_SOURCE_IGNORE_FILES "/[.]git/" "/build/")
include(CPack)
