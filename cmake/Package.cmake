# The Debian package of the desktop program (cpack -G DEB in a build tree):
# the program, its application-menu entry and icon, and what it needs at run
# time beside the libraries it links.
install(FILES ${CMAKE_SOURCE_DIR}/packaging/linux/quorix.desktop DESTINATION share/applications)
install(FILES ${CMAKE_SOURCE_DIR}/packaging/linux/icons/quorix.png
        DESTINATION share/icons/hicolor/64x64/apps)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME quorix)
set(CPACK_PACKAGE_VENDOR Vantrel)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Quorix desktop companion agent")
set(CPACK_PACKAGE_DESCRIPTION
    "Runs in the desktop session as a tray program and lets browser-based business applications print, reach local files and start programs through a local WebSocket server on 127.0.0.1.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "Vantrel <quorix@vantrel.invalid>")
set(CPACK_DEBIAN_PACKAGE_SECTION net)
# The libraries the program links, then the programs it starts: netstat
# (session look-ups), certutil (browser trust), lpr (printing).
set(CPACK_DEBIAN_PACKAGE_DEPENDS
    "libwxgtk3.2-1, libayatana-appindicator3-1, libcups2, libcurl4, libssl3, libnss3-tools, cups-client")
# The toolkit's translations of its stock buttons.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "wx3.2-i18n")
include(CPack)
