# Read by cpack for every package it makes. A Debian package names a person or team that
# answers for it, and the build has no honest default for that.
if(CPACK_GENERATOR STREQUAL "DEB" AND NOT CPACK_DEBIAN_PACKAGE_MAINTAINER)
  message(FATAL_ERROR "The Debian package needs a maintainer: configure the build with "
    "-DMASSTOOLS_PACKAGE_MAINTAINER=\"Name <address>\" (or with DEBFULLNAME and DEBEMAIL set).")
endif()
