# SPDX-License-Identifier: MIT
# The Windows installer, korvane-<version>-setup.exe: CPack's NSIS generator over the folder
# scripts/build-windows.sh stages for the zip (build/windows/package/korvane), so the installer
# and the zip carry the same files. It installs per user, without administrator rights
# (packaging/windows/NSIS.template.in). scripts/build-windows.sh runs cpack after the zip.

set(KORVANE_WINDOWS_STAGE ${CMAKE_BINARY_DIR}/package/korvane)

# The notice names the versions of what the package carries, as this build found them.
set(KORVANE_VERSION ${PROJECT_VERSION})
set(KORVANE_QT_VERSION ${Qt6Core_VERSION})
string(REGEX MATCH "^[0-9]+" KORVANE_GCC_VERSION "${CMAKE_CXX_COMPILER_VERSION}")
function(korvane_debian_source_version package out)
  execute_process(COMMAND dpkg-query -W "-f=\${source:Version}" ${package}
                  OUTPUT_VARIABLE version ERROR_QUIET RESULT_VARIABLE failed)
  if(failed OR version STREQUAL "")
    set(version "(version not known)")
  endif()
  set(${out} ${version} PARENT_SCOPE)
endfunction()
korvane_debian_source_version(gcc-mingw-w64-base KORVANE_GCC_MINGW_DEBIAN)
korvane_debian_source_version(mingw-w64-common KORVANE_MINGW_DEBIAN)
configure_file(${PROJECT_SOURCE_DIR}/packaging/windows/THIRD-PARTY-NOTICES.txt.in
               ${CMAKE_BINARY_DIR}/packaging/THIRD-PARTY-NOTICES.txt @ONLY)

set(CPACK_VERBATIM_VARIABLES ON) # the NSIS paths' backslashes as they are written here
set(CPACK_GENERATOR NSIS)
set(CPACK_PACKAGE_NAME korvane)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "Korvane")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "serial console and sector transfer for hard disk drive diagnostics")
set(CPACK_PACKAGE_FILE_NAME korvane-${PROJECT_VERSION}-setup)
set(CPACK_PACKAGE_INSTALL_DIRECTORY Korvane)
set(CPACK_PACKAGE_INSTALL_REGISTRY_KEY Korvane)
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)

# The staged folder as it is, not the install rules (those lay out the Debian package).
set(CPACK_INSTALL_CMAKE_PROJECTS "")
set(CPACK_INSTALLED_DIRECTORIES "${KORVANE_WINDOWS_STAGE};.")

# Our own template: per user, %LOCALAPPDATA%\Programs, the uninstall key under HKCU.
set(CPACK_MODULE_PATH ${PROJECT_SOURCE_DIR}/packaging/windows)
set(CPACK_NSIS_INSTALL_ROOT "$LOCALAPPDATA\\Programs")
set(CPACK_NSIS_PACKAGE_NAME "Korvane ${PROJECT_VERSION}")
set(CPACK_NSIS_DISPLAY_NAME Korvane)
set(CPACK_NSIS_INSTALLED_ICON_NAME korvane.exe)
set(CPACK_NSIS_UNINSTALL_NAME Uninstall)
set(CPACK_NSIS_MUI_ICON ${PROJECT_SOURCE_DIR}/resources/korvane.ico)
set(CPACK_NSIS_MUI_UNIICON ${PROJECT_SOURCE_DIR}/resources/korvane.ico)
set(CPACK_NSIS_COMPRESSOR "/SOLID lzma")

include(CPack)
