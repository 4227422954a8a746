# Quoting from the keyboard: the command line of pelko and pelko --quote.
if(NOT TARGET pelko_app)
    return()
endif()

pelko_add_test(tst_commandline SOURCES tst_commandline.cpp LIBS pelko_app)

# Another program holding a key combination, for the key grab tests.
add_executable(holdkey_helper holdkey_helper.cpp)
target_link_libraries(holdkey_helper PRIVATE PkgConfig::PELKO_TEST_XCB)

# The X11 key grab in the real program under Xvfb with trayer: the keys quote with another
# window focused and whatever the lock keys, taken keys are told once; prints the time from
# the key press to the quotation.
if(TARGET pelko)
    pelko_add_e2e_test(e2e_shortcut
        SCRIPT ${CMAKE_CURRENT_SOURCE_DIR}/e2e/shortcut-e2e.sh
        ARGS $<TARGET_FILE:pelko> $<TARGET_FILE:holdkey_helper> ${CMAKE_CURRENT_BINARY_DIR}/e2e-shortcut ${PELKO_APP_ID}
        TIMEOUT 180 LOCK)
endif()

# QuoteShortcut and the settings dialog's key field, on a fake GlobalShortcut.
if(TARGET pelko_test_support)
    pelko_add_test(tst_quoteshortcut SOURCES tst_quoteshortcut.cpp LIBS pelko_test_support)
endif()

# The X11 key grab on a real X server: the test runs under xvfb-run on the xcb platform, on
# display 250 or the next free one (the end-to-end scripts draw theirs below 250).
find_program(PELKO_XVFB_RUN xvfb-run)
if(TARGET pelko_test_support AND PELKO_XVFB_RUN)
    add_executable(tst_x11keygrab tst_x11keygrab.cpp)
    target_link_libraries(tst_x11keygrab PRIVATE Qt6::Test pelko_test_support)
    add_test(NAME tst_x11keygrab
             COMMAND ${PELKO_XVFB_RUN} -n 250 -a -s "-screen 0 1024x768x24 -nolisten tcp -noreset"
                     $<TARGET_FILE:tst_x11keygrab>)
    pelko_test_home(${CMAKE_CURRENT_BINARY_DIR}/home/tst_x11keygrab x11_env)
    set_tests_properties(tst_x11keygrab PROPERTIES
        ENVIRONMENT
            "${x11_env};LANG=C.UTF-8;LC_ALL=C.UTF-8;QT_QPA_PLATFORM=xcb;PELKO_HOLDKEY_HELPER=$<TARGET_FILE:holdkey_helper>"
        ENVIRONMENT_MODIFICATION "WAYLAND_DISPLAY=unset:;DBUS_SESSION_BUS_ADDRESS=unset:"
        TIMEOUT 120
        RESOURCE_LOCK pelko_e2e_display)
endif()

# The global shortcuts over D-Bus (the desktop portal, kglobalaccel) against fakes on a
# private session bus.
find_program(PELKO_DBUS_RUN_SESSION dbus-run-session)
if(TARGET pelko_test_support AND PELKO_DBUS_RUN_SESSION)
    add_executable(tst_dbusshortcuts tst_dbusshortcuts.cpp)
    target_link_libraries(tst_dbusshortcuts PRIVATE Qt6::Test pelko_test_support)
    # A bus of its own configuration: the machine's services (a real portal) never start on it.
    set(PELKO_BUS_SERVICE_DIR ${CMAKE_CURRENT_BINARY_DIR}/home/tst_dbusshortcuts/bus-services)
    file(MAKE_DIRECTORY ${PELKO_BUS_SERVICE_DIR})
    configure_file(e2e/session-bus.conf.in ${CMAKE_CURRENT_BINARY_DIR}/home/tst_dbusshortcuts/bus.conf @ONLY)
    add_test(NAME tst_dbusshortcuts
             COMMAND ${PELKO_DBUS_RUN_SESSION} --config-file=${CMAKE_CURRENT_BINARY_DIR}/home/tst_dbusshortcuts/bus.conf
                     -- $<TARGET_FILE:tst_dbusshortcuts>)
    pelko_test_home(${CMAKE_CURRENT_BINARY_DIR}/home/tst_dbusshortcuts dbus_env)
    set_tests_properties(tst_dbusshortcuts PROPERTIES
        ENVIRONMENT
            "${dbus_env};LANG=C.UTF-8;LC_ALL=C.UTF-8;QT_QPA_PLATFORM=offscreen"
        TIMEOUT 120)
endif()
