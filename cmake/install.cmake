# What Pelko installs beside its two programs (installed in src/): the desktop entry, the
# AppStream metainfo, the icons of the hicolor theme and the manual pages. The manual,
# ReadMe.html, is installed from src/app/.
#
# The icons below resources/icons/hicolor and resources/desktop/pelko.svg are generated from
# the drawing in resources/pixelart/make-pictures.py and committed; after changing it, write
# them again with
#     resources/desktop/make-desktop-icons.py
# (the PNGs are those of  make-pictures.py --icons resources/icons --icon-name pelko). The
# tests check the committed icons against the drawing. They are installed under the
# application id.

set(PELKO_LICENSE "MIT" CACHE STRING "SPDX licence expression of Pelko, for the AppStream metainfo")
set(PELKO_BUGTRACKER_URL "${PELKO_PROJECT_URL}/issues" CACHE STRING
    "Where the AppStream metainfo sends bug reports")
set(PELKO_SCREENSHOT_URL "${PELKO_PROJECT_URL}/raw/main/resources/desktop/screenshot-main.png"
    CACHE STRING "Address of the screenshot named in the AppStream metainfo")

# Icon sizes of the hicolor theme, in pixels.
set(PELKO_ICON_SIZES 16 22 24 32 48 64 128 256)
set(PELKO_DESKTOP_BINARY_DIR ${PROJECT_BINARY_DIR}/desktop)
# The licence beside the manual, under the name a Debian package gives it.
install(FILES ${PROJECT_SOURCE_DIR}/LICENSE DESTINATION ${PELKO_DOCDIR} RENAME copyright)

# Writes a manual page at install time, so that the paths it names are those of the prefix
# actually installed to (cmake --install --prefix, or the Debian package's /usr). It is
# written straight to its destination, as man finds it everywhere: compressed, page.1.gz,
# without a name or time stamp in the gzip header (gzip -9n, as Debian wants it). Two
# installs to different places may run at once.
find_program(PELKO_GZIP gzip REQUIRED)
# pelko_install_man_page(<page> [<language>]): the page of doc/man/, or of doc/man/<language>/
# into man/<language>/man1.
function(pelko_install_man_page page)
    set(language "${ARGV1}")
    if(language)
        set(source ${PROJECT_SOURCE_DIR}/doc/man/${language}/${page})
        set(section_folder ${language}/man1)
    else()
        set(source ${PROJECT_SOURCE_DIR}/doc/man/${page})
        set(section_folder man1)
    endif()
    install(CODE "
        set(PROJECT_VERSION \"${PROJECT_VERSION}\")
        set(PELKO_APP_ID \"${PELKO_APP_ID}\")
        set(PELKO_FULL_DOCDIR \"${PELKO_DOCDIR}\")
        if(NOT IS_ABSOLUTE \"\${PELKO_FULL_DOCDIR}\")
            set(PELKO_FULL_DOCDIR \"\${CMAKE_INSTALL_PREFIX}/\${PELKO_FULL_DOCDIR}\")
        endif()
        set(mandir \"${CMAKE_INSTALL_MANDIR}/${section_folder}\")
        if(NOT IS_ABSOLUTE \"\${mandir}\")
            set(mandir \"\${CMAKE_INSTALL_PREFIX}/\${mandir}\")
        endif()
        set(target \"\$ENV{DESTDIR}\${mandir}/${page}\")
        message(STATUS \"Installing: \${target}.gz\")
        configure_file(\"${source}\" \"\${target}\" @ONLY
                       FILE_PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
        execute_process(COMMAND \"${PELKO_GZIP}\" -9nf \"\${target}\" RESULT_VARIABLE gzipped)
        if(NOT gzipped EQUAL 0)
            message(FATAL_ERROR \"gzip -9n \${target}: \${gzipped}\")
        endif()
        list(APPEND CMAKE_INSTALL_MANIFEST_FILES \"\${target}.gz\")
    ")
endfunction()

pelko_install_man_page(pelko-quote.1)
pelko_install_man_page(pelko-quote.1 ja)

# Shell completions, where bash-completion, zsh and fish look for those of installed packages.
set(PELKO_COMPLETIONS ${PROJECT_SOURCE_DIR}/resources/completions)
function(pelko_install_completions program)
    install(FILES ${PELKO_COMPLETIONS}/${program}.bash DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions
            RENAME ${program})
    install(FILES ${PELKO_COMPLETIONS}/_${program} DESTINATION ${CMAKE_INSTALL_DATADIR}/zsh/vendor-completions)
    install(FILES ${PELKO_COMPLETIONS}/${program}.fish DESTINATION ${CMAKE_INSTALL_DATADIR}/fish/vendor_completions.d)
endfunction()
pelko_install_completions(pelko-quote)

# cmake --build build --target uninstall: removes the files that the last cmake --install from
# this build folder installed, keeping any that belong to an installed Debian package.
add_custom_target(uninstall
    COMMAND ${CMAKE_COMMAND} -D MANIFEST=${PROJECT_BINARY_DIR}/install_manifest.txt
            -P ${PROJECT_SOURCE_DIR}/cmake/uninstall.cmake
    COMMENT "Removing the installed files of the last cmake --install"
    VERBATIM)

if(NOT TARGET pelko)
    return()
endif()

pelko_install_man_page(pelko.1)
pelko_install_man_page(pelko.1 ja)
pelko_install_completions(pelko)

configure_file(${PROJECT_SOURCE_DIR}/resources/desktop/pelko.desktop.in
               ${PELKO_DESKTOP_BINARY_DIR}/${PELKO_APP_ID}.desktop @ONLY)
configure_file(${PROJECT_SOURCE_DIR}/resources/desktop/pelko.metainfo.xml.in
               ${PELKO_DESKTOP_BINARY_DIR}/${PELKO_APP_ID}.metainfo.xml @ONLY)
install(FILES ${PELKO_DESKTOP_BINARY_DIR}/${PELKO_APP_ID}.desktop
        DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${PELKO_DESKTOP_BINARY_DIR}/${PELKO_APP_ID}.metainfo.xml
        DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)

# The session bus starts Pelko in the tray for a launcher that asks for it while none runs.
# The service file names the installed program by its full path, so it is written at install
# time, as the manual pages are, for the prefix actually installed to.
install(CODE "
    set(PELKO_APP_ID \"${PELKO_APP_ID}\")
    set(PELKO_FULL_BINDIR \"${CMAKE_INSTALL_BINDIR}\")
    if(NOT IS_ABSOLUTE \"\${PELKO_FULL_BINDIR}\")
        set(PELKO_FULL_BINDIR \"\${CMAKE_INSTALL_PREFIX}/\${PELKO_FULL_BINDIR}\")
    endif()
    set(servicedir \"${CMAKE_INSTALL_DATADIR}/dbus-1/services\")
    if(NOT IS_ABSOLUTE \"\${servicedir}\")
        set(servicedir \"\${CMAKE_INSTALL_PREFIX}/\${servicedir}\")
    endif()
    set(target \"\$ENV{DESTDIR}\${servicedir}/${PELKO_APP_ID}.service\")
    message(STATUS \"Installing: \${target}\")
    configure_file(\"${PROJECT_SOURCE_DIR}/resources/desktop/pelko.service.in\" \"\${target}\" @ONLY
                   FILE_PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
    list(APPEND CMAKE_INSTALL_MANIFEST_FILES \"\${target}\")
")

foreach(size IN LISTS PELKO_ICON_SIZES)
    install(FILES ${PROJECT_SOURCE_DIR}/resources/icons/hicolor/${size}x${size}/apps/pelko.png
            DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps
            RENAME ${PELKO_APP_ID}.png)
endforeach()
install(FILES ${PROJECT_SOURCE_DIR}/resources/desktop/pelko.svg
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps
        RENAME ${PELKO_APP_ID}.svg)
