# The committed pictures must be what resources/pixelart/make-pictures.py draws, and
# resources/pelko.qrc must list each of them under its own name.
find_package(Python3 COMPONENTS Interpreter QUIET)
if(Python3_Interpreter_FOUND)
    add_test(NAME pictures_current
             COMMAND Python3::Interpreter ${CMAKE_SOURCE_DIR}/resources/pixelart/make-pictures.py --check)
endif()

# The end-to-end scripts run the real program under Xvfb with trayer as the tray host (or in
# a headless sway session), driven through the X clipboard and xdotool.
if(NOT TARGET pelko)
    return()
endif()

# Quoting with the main button and from the tray icon, ending from the tray menu and starting
# again in the tray. It gets a private home like the unit tests.
set(e2e_dir ${CMAKE_CURRENT_BINARY_DIR}/e2e-quote)
pelko_add_e2e_test(e2e_quote
    SCRIPT ${CMAKE_CURRENT_SOURCE_DIR}/e2e/quote-e2e.sh ARGS $<TARGET_FILE:pelko> ${e2e_dir}
    HOME ${e2e_dir}/pelko-e2e-home TIMEOUT 120 LOCK)

# A 50 MB text through the real X clipboard (INCR transfers both ways), quoted by the real
# program and compared byte for byte; reports the time and pelko's peak memory.
set(e2e_large_dir ${CMAKE_CURRENT_BINARY_DIR}/e2e-large-clipboard)
pelko_add_e2e_test(e2e_large_clipboard
    SCRIPT ${CMAKE_CURRENT_SOURCE_DIR}/e2e/large-clipboard-e2e.sh ARGS $<TARGET_FILE:pelko> ${e2e_large_dir}
    HOME ${e2e_large_dir}/pelko-e2e-home TIMEOUT 300 LOCK)

# The test page and the manual through the real program when no browser opens them: an
# xdg-open that fails and none at all bring up a message box over the window, one that opens
# brings up nothing.
pelko_add_e2e_test(e2e_open_failure
    SCRIPT ${CMAKE_CURRENT_SOURCE_DIR}/e2e/open-failure-e2e.sh
    ARGS $<TARGET_FILE:pelko> ${CMAKE_CURRENT_BINARY_DIR}/e2e-open-failure
    TIMEOUT 120 LOCK)

# pelko --quote with and without a running copy, busy, an empty clipboard, bad arguments and
# --show, on the real X clipboard under Xvfb with trayer; the tray icon's flash is counted by
# a watcher that reads the icon's picture every few milliseconds.
add_executable(pelko_icon_watch e2e/iconwatch.cpp)
set_target_properties(pelko_icon_watch PROPERTIES OUTPUT_NAME pelko-icon-watch)
target_link_libraries(pelko_icon_watch PRIVATE PkgConfig::PELKO_TEST_XCB)
pelko_add_e2e_test(e2e_remote_quote
    SCRIPT ${CMAKE_CURRENT_SOURCE_DIR}/e2e/remote-quote-e2e.sh
    ARGS $<TARGET_FILE:pelko> $<TARGET_FILE:pelko_icon_watch> ${CMAKE_CURRENT_BINARY_DIR}/e2e-remote-quote
         ${PELKO_APP_ID}
    TIMEOUT 180 LOCK)

# The program holding the X clipboard never answers, sends a byte a second or ends in the
# middle: pelko --quote ends with the reason, and meanwhile the window repaints and
# pelko --show is answered.
pelko_add_e2e_test(e2e_unresponsive_clipboard
    SCRIPT ${CMAKE_CURRENT_SOURCE_DIR}/e2e/unresponsive-clipboard-e2e.sh
    ARGS $<TARGET_FILE:pelko> $<TARGET_FILE:clipboardowner_helper> ${CMAKE_CURRENT_BINARY_DIR}/e2e-unresponsive-clipboard
    HOME ${CMAKE_CURRENT_BINARY_DIR}/e2e-unresponsive-clipboard-home TIMEOUT 180 LOCK)

# The tray click on a Wayland desktop: the real program in a headless sway session with a
# Wayland terminal focused, quoting through data-control (run as nobody when ctest runs as
# root, since sway refuses root).
pelko_add_e2e_test(e2e_sway_tray
    SCRIPT ${CMAKE_CURRENT_SOURCE_DIR}/e2e/sway-tray-e2e.sh
    ARGS $<TARGET_FILE:pelko> ${CMAKE_CURRENT_BINARY_DIR}/e2e-sway-tray
    UNSET DISPLAY TIMEOUT 240)

# The data-control clipboard while the program's own window holds the clipboard, in a
# headless sway session with the windows on XWayland.
if(PELKO_WAYLAND_DATA_CONTROL)
    add_executable(tst_ownclipboard tst_ownclipboard.cpp)
    set_target_properties(tst_ownclipboard PROPERTIES AUTOMOC ON)
    target_link_libraries(tst_ownclipboard PRIVATE Qt6::Test pelko_platform)
    pelko_add_e2e_test(tst_ownclipboard
        SCRIPT ${CMAKE_CURRENT_SOURCE_DIR}/e2e/sway-clipboard-test.sh
        ARGS $<TARGET_FILE:tst_ownclipboard> ${CMAKE_CURRENT_BINARY_DIR}/e2e-own-clipboard
        UNSET DISPLAY TIMEOUT 120)
endif()

# Tray hosts that come and go under Xvfb: trayer (XEmbed) and a StatusNotifierWatcher of our
# own on a private session bus, each ended while pelko is in the tray and started after it.
find_package(Qt6 REQUIRED COMPONENTS DBus)
add_executable(pelko_sni_watcher e2e/sniwatcher.cpp)
set_target_properties(pelko_sni_watcher PROPERTIES OUTPUT_NAME pelko-sni-watcher AUTOMOC ON)
target_link_libraries(pelko_sni_watcher PRIVATE Qt6::DBus)
pelko_add_e2e_test(e2e_tray_hosts
    SCRIPT ${CMAKE_CURRENT_SOURCE_DIR}/e2e/tray-hosts-e2e.sh
    ARGS $<TARGET_FILE:pelko> $<TARGET_FILE:pelko_sni_watcher> ${CMAKE_CURRENT_BINARY_DIR}/e2e-tray-hosts
    UNSET DBUS_SESSION_BUS_ADDRESS TIMEOUT 240 LOCK)
