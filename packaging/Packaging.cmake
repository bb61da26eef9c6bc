# What `cmake --install` puts in place and what `cpack -G DEB` packs: the program, its desktop
# entry, its icon in the hicolor theme and its manual page.
include(GNUInstallDirs)

install(TARGETS vantrel vantrel-report RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${CMAKE_CURRENT_LIST_DIR}/vantrel.desktop
  DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${PROJECT_SOURCE_DIR}/app/icons/vantrel.png
  DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/128x128/apps)
install(FILES ${CMAKE_CURRENT_LIST_DIR}/vantrel.1 ${CMAKE_CURRENT_LIST_DIR}/vantrel-report.1
  DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

set(CPACK_PACKAGE_NAME vantrel)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "Vantrel Software")
set(CPACK_PACKAGE_CONTACT "Vantrel Software <vantrel@example.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "viewer for strategy tester optimization reports")
set(CPACK_PACKAGE_DESCRIPTION
  "Lists every pass of a strategy tester's optimization report, sorts and filters\n them with a step back, and saves a pass's inputs as a .set file. Russian interface.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
# Named by hand, so that packing needs no dpkg-dev: Qt's libraries pull in the rest of what the
# program links; the platform plugins, Qt's Russian texts and the fonts the window asks for are
# not linked and so are named too.
set(CPACK_DEBIAN_PACKAGE_DEPENDS
  "libqt6core6 (>= 6.4), libqt6gui6 (>= 6.4), libqt6widgets6 (>= 6.4), libqt6printsupport6 (>= 6.4), libqt6concurrent6 (>= 6.4), qt6-qpa-plugins, libqcustomplot2.1-qt6, libxml2, libcsv3, qt6-translations-l10n, fonts-dejavu-core, fonts-liberation2, libc6, libstdc++6, libgcc-s1")
include(CPack)
