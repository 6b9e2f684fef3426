# A Debian package of the installed programs, their manual pages, and the copyright and changelog
# a Debian package carries (in share/doc/vorn-suite, also for `cmake --install`): `cpack -G DEB`
# in the build directory. The programs in it are stripped.
set(CPACK_PACKAGE_NAME vorn-suite)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR Vorn)
set(CPACK_PACKAGE_CONTACT "Vorn <vorn@example.com>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "DOS text-mode console tools on Linux terminals")
# Lines of at most 80 characters: the package's long description as Debian shows it.
set(CPACK_PACKAGE_DESCRIPTION
    "Four DOS console programs and the DOS machine they run on under Linux:
brenik measures how fast a device delivers files, file by file; lintar and
lintar2 compare two text files line by line (lintar2 with a heap of 256 MB for
far larger files); dendrow totals a directory tree in files, directories,
bytes and CD clusters.
.
Each paints its coloured 80-column DOS screen in the terminal, or writes it as
plain text to a pipe, and takes DOS paths over the host's files.")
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

set(vorn_doc_dir ${CMAKE_INSTALL_DATAROOTDIR}/doc/vorn-suite)
configure_file(${CMAKE_CURRENT_LIST_DIR}/debian/changelog.in changelog @ONLY)
if(VORN_GZIP)
  add_custom_command(OUTPUT changelog.gz
                     COMMAND ${VORN_GZIP} -9 -n -k -f changelog
                     DEPENDS ${CMAKE_CURRENT_BINARY_DIR}/changelog
                     COMMENT "Compressing the changelog")
  add_custom_target(changelog ALL DEPENDS changelog.gz)
  install(FILES ${CMAKE_CURRENT_BINARY_DIR}/changelog.gz DESTINATION ${vorn_doc_dir})
else()
  install(FILES ${CMAKE_CURRENT_BINARY_DIR}/changelog DESTINATION ${vorn_doc_dir})
endif()
install(FILES ${CMAKE_CURRENT_LIST_DIR}/debian/copyright DESTINATION ${vorn_doc_dir})
include(CPack)
