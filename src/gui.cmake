# The window program: the platform layer, the two commands, the windows and main.cpp.

set(PELKO_APP_ID "io.github.pelko.Pelko" CACHE STRING "Desktop application id (the desktop file's name)")
# The manual's installed place; the program also looks for it beside its executable.
set(PELKO_DOCDIR "${CMAKE_INSTALL_DATAROOTDIR}/doc/pelko")
if(IS_ABSOLUTE "${PELKO_DOCDIR}")
    set(PELKO_FULL_DOCDIR "${PELKO_DOCDIR}")
else()
    set(PELKO_FULL_DOCDIR "${CMAKE_INSTALL_PREFIX}/${PELKO_DOCDIR}")
endif()

add_library(pelko_gui STATIC
    platform/platform.h
    platform/dialogs.h platform/qtdialogs.h platform/qtdialogs.cpp
    platform/clipboard.h platform/qtclipboard.h platform/qtclipboard.cpp
    platform/shell.h platform/qtshell.h platform/qtshell.cpp
    platform/tray.h platform/qttray.h platform/qttray.cpp
    platform/colorchooser.h platform/qtcolorchooser.h platform/qtcolorchooser.cpp
    platform/fontfamilies.h platform/qtfontfamilies.h platform/qtfontfamilies.cpp
    platform/trayclickfilter.h platform/trayclickfilter.cpp
    platform/qtplatform.h platform/qtplatform.cpp
    platform/paths.h platform/paths.cpp
    platform/fonts.h platform/fonts.cpp
    platform/translation.h platform/translation.cpp
    platform/sessionplatform.h platform/sessionplatform.cpp
    platform/busycursor.h platform/busycursor.cpp
    platform/singleinstance.h platform/singleinstance.cpp
    platform/signalbridge.h platform/signalbridge.cpp
    quoting/quotecommand.h quoting/quotecommand.cpp
    quoting/testpage.h quoting/testpage.cpp
    mainwindow/twips.h mainwindow/twips.cpp
    mainwindow/looks.h mainwindow/looks.cpp
    mainwindow/shape.h mainwindow/shape.cpp
    mainwindow/pixelart.h mainwindow/pixelart.cpp
    mainwindow/picturebutton.h mainwindow/picturebutton.cpp
    mainwindow/picturebox.h mainwindow/picturebox.cpp
    mainwindow/frmmain.h mainwindow/frmmain.cpp
    mainwindow/frmabout.h mainwindow/frmabout.cpp
    mainwindow/settingsnotice.h mainwindow/settingsnotice.cpp
    colors/colorpicker.h colors/colorpicker.cpp
    colors/frmfont.h colors/frmfont.cpp
)
# The local socket through which a second start reaches the running copy.
find_package(Qt6 REQUIRED COMPONENTS Network)
target_link_libraries(pelko_gui PUBLIC pelko_core Qt6::Widgets Qt6::Network)
# The manual's folder seen from the installed program's folder, so that a program installed
# to another prefix than the configured one (cmake --install --prefix, the Debian package's
# /usr) still finds it.
file(RELATIVE_PATH PELKO_DOCDIR_FROM_BINDIR "${CMAKE_INSTALL_FULL_BINDIR}" "${PELKO_FULL_DOCDIR}")
target_compile_definitions(pelko_gui PRIVATE
    PELKO_VERSION="${PROJECT_VERSION}"
    PELKO_INSTALL_DOCDIR="${PELKO_FULL_DOCDIR}"
    PELKO_DOCDIR_FROM_BINDIR="${PELKO_DOCDIR_FROM_BINDIR}"
    PELKO_DEFAULT_HOMEPAGE="${PELKO_HOMEPAGE}")
if(EXISTS ${CMAKE_SOURCE_DIR}/resources/pelko.qrc)
    target_sources(pelko_gui PRIVATE ${CMAKE_SOURCE_DIR}/resources/pelko.qrc)
    target_compile_definitions(pelko_gui PRIVATE PELKO_HAVE_RESOURCES)
endif()

# Fakes of the platform services for the tests.
if(PELKO_BUILD_TESTS)
    add_library(pelko_fakes STATIC
        platform/fakedialogs.h platform/fakedialogs.cpp
        platform/fakeclipboard.h platform/fakeclipboard.cpp
        platform/fakeshell.h
        platform/faketray.h platform/faketray.cpp
        platform/fakecolorchooser.h platform/fakecolorchooser.cpp
        platform/fakefontfamilies.h platform/fakefontfamilies.cpp
    )
    target_link_libraries(pelko_fakes PUBLIC pelko_gui)
endif()

if(EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/app/main.cpp)
    add_executable(pelko app/main.cpp)
    target_link_libraries(pelko PRIVATE pelko_gui)
    target_compile_definitions(pelko PRIVATE PELKO_VERSION="${PROJECT_VERSION}" PELKO_APP_ID="${PELKO_APP_ID}")
    install(TARGETS pelko RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
endif()

# The manual, beside the program in the build tree and in the documentation folder.
if(EXISTS ${CMAKE_SOURCE_DIR}/resources/ReadMe.html.in)
    # The manual names the version and the desktop file, whose name is the application id.
    configure_file(${CMAKE_SOURCE_DIR}/resources/ReadMe.html.in ${CMAKE_CURRENT_BINARY_DIR}/ReadMe.html @ONLY)
    install(FILES ${CMAKE_CURRENT_BINARY_DIR}/ReadMe.html DESTINATION ${PELKO_DOCDIR})
endif()
