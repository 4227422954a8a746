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
# The control file indents each line by one space; lintian wants them at most 80 wide.
set(CPACK_PACKAGE_DESCRIPTION
    "Pelko is a small desktop tool for Japanese users that puts a quote mark\n"
    "before every line of the text on the clipboard and puts the result back,\n"
    "ready to paste into a reply. The quotation can be framed by rule lines,\n"
    "indented, and decorated with HTML. It lives in the system tray, where one\n"
    "click quotes the clipboard.\n"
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
# Japanese input: Qt 6 reaches ibus through a plugin of libqt6gui6, fcitx5 only through
# fcitx5-frontend-qt6. The alternative brings the frontend to a fcitx5 user and nothing to
# an ibus user; fcitx5 itself recommends the frontend too. The test page and the manual open
# through xdg-open; without it Pelko falls back to Qt's own opener.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS
    "fonts-ipafont-gothic, qt6-translations-l10n, fcitx5-frontend-qt6 | ibus, xdg-utils")
# GNOME shows tray icons only with this extension.
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "gnome-shell-extension-appindicator")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)

# The Debian changelog, in the package only: usr/share/doc/pelko/changelog.Debian.gz,
# compressed without a name or time stamp. Its first entry must be this version.
set(PELKO_DEBIAN_CHANGELOG ${PROJECT_BINARY_DIR}/debian/changelog.Debian.gz)
add_custom_command(
    OUTPUT ${PELKO_DEBIAN_CHANGELOG}
    COMMAND ${CMAKE_COMMAND} -E copy ${PROJECT_SOURCE_DIR}/resources/debian/changelog
            ${PROJECT_BINARY_DIR}/debian/changelog.Debian
    COMMAND ${PELKO_GZIP} -9nf ${PROJECT_BINARY_DIR}/debian/changelog.Debian
    DEPENDS ${PROJECT_SOURCE_DIR}/resources/debian/changelog
    COMMENT "Compressing the Debian changelog"
    VERBATIM)
add_custom_target(pelko_debian_changelog ALL DEPENDS ${PELKO_DEBIAN_CHANGELOG})
install(FILES ${PELKO_DEBIAN_CHANGELOG} DESTINATION ${PELKO_DOCDIR}
        COMPONENT debian EXCLUDE_FROM_ALL)
# The one tag that does not apply to a package made outside the Debian archive.
install(FILES ${PROJECT_SOURCE_DIR}/resources/debian/lintian-overrides
        DESTINATION ${CMAKE_INSTALL_DATADIR}/lintian/overrides RENAME pelko
        COMPONENT debian EXCLUDE_FROM_ALL)
# CPack installs the usual files (ALL leaves out the EXCLUDE_FROM_ALL components) and then
# the Debian ones.
set(CPACK_INSTALL_CMAKE_PROJECTS
    "${PROJECT_BINARY_DIR};${PROJECT_NAME};ALL;/"
    "${PROJECT_BINARY_DIR};${PROJECT_NAME};debian;/")

include(CPack)
