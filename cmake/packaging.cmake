# The Debian package, built by CPack from the install rules:
#     cmake --build build && (cd build && cpack -G DEB)
# gives pelko_<version>-1_<arch>.deb, to install with  apt install ./pelko_*.deb
# The package installs below /usr whatever CMAKE_INSTALL_PREFIX says; the library
# dependencies are found by dpkg-shlibdeps (Debian package dpkg-dev).

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME pelko)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "The Pelko developers")
set(CPACK_PACKAGE_CONTACT "The Pelko developers <pelko@users.noreply.github.com>"
    CACHE STRING "Maintainer of the Debian package")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "quote the text on the clipboard")
set(CPACK_PACKAGE_DESCRIPTION
    "Pelko is a small desktop tool for Japanese users that puts a quote mark before every\n"
    "line of the text on the clipboard and puts the result back, ready to paste into a\n"
    "reply. The quotation can be framed by rule lines, indented, and decorated with HTML.\n"
    "It lives in the system tray, where one click quotes the clipboard.\n"
    "\n"
    "pelko-quote does the same quoting as a filter for terminals and editors.")
string(JOIN "" CPACK_PACKAGE_DESCRIPTION ${CPACK_PACKAGE_DESCRIPTION})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_RELEASE 1)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE ${PELKO_PROJECT_URL})
# Depends: the Qt 6 libraries (the xcb platform plugin comes with libqt6gui6) and the C and
# C++ runtimes, as dpkg-shlibdeps finds them in the programs.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The Japanese font the windows are laid out for, and the Japanese texts of Qt's own
# dialogs; Pelko runs without them.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "fonts-ipafont-gothic, qt6-translations-l10n")
# GNOME shows tray icons only with this extension.
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "gnome-shell-extension-appindicator")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)

include(CPack)
