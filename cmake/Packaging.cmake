# The Debian package of the Linux build (scripts/package.sh): cpack -G DEB in a release build
# dir gives korvane_<version>_<arch>.deb with what the install rules put under /usr.

install(FILES ${PROJECT_SOURCE_DIR}/README.md DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/korvane)

# What the package holds, built without the simulated drive, the benchmark and the tests.
add_custom_target(korvane-package-contents)
add_dependencies(korvane-package-contents korvane)
if(TARGET korvane-cli)
  add_dependencies(korvane-package-contents korvane-cli)
endif()

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME korvane)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "Korvane")
set(CPACK_PACKAGE_CONTACT "Korvane developers <korvane@example.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "serial console and sector transfer for hard disk drive diagnostics")
string(CONCAT CPACK_PACKAGE_DESCRIPTION
  "Korvane talks to a hard disk drive's serial diagnostic console: a console window, and jobs\n"
  "that read a range of sectors into one file per track (with GNU ddrescue maps, resumable)\n"
  "and write a range of sectors from a file.")
if(TARGET korvane-cli)
  string(APPEND CPACK_PACKAGE_DESCRIPTION " korvane-cli runs the same jobs from a terminal.")
endif()
set(CPACK_STRIP_FILES ON)

set(CPACK_DEBIAN_PACKAGE_NAME korvane)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# The Qt libraries' packages, read off the binaries by dpkg-shlibdeps (libqt6gui6 brings the
# xcb and offscreen platform plugins too).
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The architecture is dpkg's own (CPack asks dpkg --print-architecture when it is not set).

include(CPack)
