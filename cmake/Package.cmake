# A Debian package of the installed programs and their manual pages: `cpack -G DEB` in the build
# directory.
set(CPACK_PACKAGE_NAME vorn-suite)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR Vorn)
set(CPACK_PACKAGE_CONTACT "Vorn <vorn@example.com>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "DOS text-mode console tools on Linux terminals: brenik, lintar, lintar2, dendrow")
set(CPACK_PACKAGE_DESCRIPTION
    "brenik measures how fast a device delivers files, lintar and lintar2 compare two text files line by line, dendrow totals a directory tree.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_STRIP_FILES ON)
find_program(VORN_DPKG_SHLIBDEPS dpkg-shlibdeps)
if(VORN_DPKG_SHLIBDEPS)
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
else()
  set(CPACK_DEBIAN_PACKAGE_DEPENDS "libc6, libstdc++6")
endif()
include(CPack)
