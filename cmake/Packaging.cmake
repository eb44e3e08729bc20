# SPDX-License-Identifier: MIT
# The Debian package of the Linux build (scripts/package.sh): cpack -G DEB in a release build
# dir gives korvane_<version>_<arch>.deb with what the install rules put under /usr.

# Whoever builds the package for a distribution names themselves here.
set(KORVANE_MAINTAINER "The Korvane developers <developers@korvane.org>" CACHE STRING
    "The Debian package's Maintainer field")

set(korvane_doc ${CMAKE_INSTALL_DATADIR}/doc/korvane)
set(korvane_made ${CMAKE_BINARY_DIR}/package-files)
set(korvane_resources ${PROJECT_SOURCE_DIR}/resources)
set(korvane_id org.korvane.Korvane)

install(FILES ${PROJECT_SOURCE_DIR}/README.md ${PROJECT_SOURCE_DIR}/doc/copyright DESTINATION ${korvane_doc})
install(FILES ${korvane_resources}/${korvane_id}.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${korvane_resources}/${korvane_id}.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
install(FILES ${korvane_resources}/korvane.svg DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
# The tags lintian is told to pass over, each with its reason; shipped only when there are any.
file(STRINGS ${PROJECT_SOURCE_DIR}/doc/lintian-overrides korvane_overrides REGEX "^[^#]")
if(korvane_overrides)
  install(FILES ${PROJECT_SOURCE_DIR}/doc/lintian-overrides
          DESTINATION ${CMAKE_INSTALL_DATADIR}/lintian/overrides RENAME korvane)
endif()
# The completion script comes with korvane-cli's own options; a tree without it yet installs none.
if(EXISTS ${PROJECT_SOURCE_DIR}/cli/completion/korvane-cli.bash)
  install(FILES ${PROJECT_SOURCE_DIR}/cli/completion/korvane-cli.bash
          DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions RENAME korvane-cli)
endif()

# Made at build time, so they never drift from their sources: the icons from the one SVG, the
# manual pages from the programs' --help, the files gzipped as Debian keeps them (-n: no name or
# time stamp inside, the same bytes each build). Not part of "all": the sanitizer builds need
# none of it; the package's build asks for them through korvane-package-contents.
find_program(KORVANE_RSVG_CONVERT rsvg-convert)
find_program(KORVANE_HELP2MAN help2man)
find_program(KORVANE_GZIP gzip)
set(korvane_made_files)

function(korvane_gzip source output)
  add_custom_command(OUTPUT ${output}
    COMMAND sh -c "${KORVANE_GZIP} -9n -c \"$1\" > \"$2\"" sh ${source} ${output}
    DEPENDS ${source} VERBATIM)
endfunction()

korvane_gzip(${PROJECT_SOURCE_DIR}/doc/changelog ${korvane_made}/changelog.gz)
list(APPEND korvane_made_files ${korvane_made}/changelog.gz)
install(FILES ${korvane_made}/changelog.gz DESTINATION ${korvane_doc} OPTIONAL)

foreach(size 16 32 48 64 128 256)
  set(png ${korvane_made}/icons/${size}/korvane.png)
  add_custom_command(OUTPUT ${png}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${korvane_made}/icons/${size}
    COMMAND ${KORVANE_RSVG_CONVERT} -w ${size} -h ${size} -o ${png} ${korvane_resources}/korvane.svg
    DEPENDS ${korvane_resources}/korvane.svg VERBATIM)
  list(APPEND korvane_made_files ${png})
  install(FILES ${png} DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps OPTIONAL)
endforeach()

# help2man asks each program's --help and --version, through doc/usage-for-help2man.sh, which
# puts a "Usage:" block of several forms in the shape help2man makes a synopsis of.
set(korvane_manual_pages korvane)
if(TARGET korvane-cli)
  list(APPEND korvane_manual_pages korvane-cli)
endif()
foreach(program IN LISTS korvane_manual_pages)
  set(page ${korvane_made}/man/${program}.1)
  add_custom_command(OUTPUT ${page}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${korvane_made}/man
    COMMAND ${CMAKE_COMMAND} -E env KORVANE_MAN_PROGRAM=$<TARGET_FILE:${program}>
            ${KORVANE_HELP2MAN} --no-info --no-discard-stderr --section=1
            --include=${PROJECT_SOURCE_DIR}/doc/${program}.h2m
            --output=${page} ${PROJECT_SOURCE_DIR}/doc/usage-for-help2man.sh
    DEPENDS ${program} ${PROJECT_SOURCE_DIR}/doc/${program}.h2m ${PROJECT_SOURCE_DIR}/doc/usage-for-help2man.sh
    VERBATIM)
  korvane_gzip(${page} ${page}.gz)
  list(APPEND korvane_made_files ${page}.gz)
  install(FILES ${page}.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1 OPTIONAL)
endforeach()

if(KORVANE_RSVG_CONVERT AND KORVANE_HELP2MAN AND KORVANE_GZIP)
  add_custom_target(korvane-package-files DEPENDS ${korvane_made_files})
else()
  add_custom_target(korvane-package-files
    COMMAND ${CMAKE_COMMAND} -E echo "The package's icons and manual pages need rsvg-convert, help2man and gzip: scripts/install-deps.sh installs them"
    COMMAND ${CMAKE_COMMAND} -E false VERBATIM)
endif()

# What the package holds, built without the simulated drive, the benchmark and the tests.
add_custom_target(korvane-package-contents)
add_dependencies(korvane-package-contents korvane korvane-package-files)
if(TARGET korvane-cli)
  add_dependencies(korvane-package-contents korvane-cli)
endif()

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME korvane)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "Korvane")
set(CPACK_PACKAGE_CONTACT "${KORVANE_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${KORVANE_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "serial console and sector transfer for hard disk drive diagnostics")
# Lines of at most 80 characters, as Debian's package descriptions are shown.
string(CONCAT CPACK_PACKAGE_DESCRIPTION
  "Korvane talks to a hard disk drive's serial diagnostic console: a console\n"
  "window, and jobs that read a range of sectors into one file per track (with\n"
  "GNU ddrescue maps, resumable) and write a range of sectors from a file.")
if(TARGET korvane-cli)
  string(APPEND CPACK_PACKAGE_DESCRIPTION "\nkorvane-cli runs the same jobs from a terminal.")
endif()
set(CPACK_STRIP_FILES ON)
# Stripped as Debian's own builds strip (dh_strip): the compilers' .comment and .note sections
# go too. Runs after the programs' own install rules, which come first in the tree.
install(CODE "
  if(CMAKE_INSTALL_DO_STRIP)
    foreach(program korvane korvane-cli)
      set(file \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}/\${program}\")
      if(EXISTS \"\${file}\")
        execute_process(COMMAND \"${CMAKE_STRIP}\" --remove-section=.comment --remove-section=.note
                        \"\${file}\" COMMAND_ERROR_IS_FATAL ANY)
      endif()
    endforeach()
  endif()")

set(CPACK_DEBIAN_PACKAGE_NAME korvane)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# The Qt libraries' packages, read off the binaries by dpkg-shlibdeps (libqt6gui6 brings the
# xcb and offscreen platform plugins too).
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The architecture is dpkg's own (CPack asks dpkg --print-architecture when it is not set).

include(CPack)
