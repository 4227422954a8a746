# The committed pictures must be what resources/pixelart/make-pictures.py draws, and
# resources/pelko.qrc must list each of them under its own name.
find_package(Python3 COMPONENTS Interpreter QUIET)
if(Python3_Interpreter_FOUND)
    add_test(NAME pictures_current
             COMMAND Python3::Interpreter ${CMAKE_SOURCE_DIR}/resources/pixelart/make-pictures.py --check)
endif()

# The real program under Xvfb with trayer as the tray host, driven through the X clipboard
# and xdotool. It runs on the X server it starts itself, so it must not get the offscreen
# platform of the unit tests; it gets the same kind of private home instead.
if(TARGET pelko)
    set(e2e_dir ${CMAKE_CURRENT_BINARY_DIR}/e2e-quote)
    set(e2e_home ${e2e_dir}/pelko-e2e-home)
    file(MAKE_DIRECTORY ${e2e_home}/config ${e2e_home}/cache ${e2e_home}/runtime)
    file(CHMOD ${e2e_home}/runtime DIRECTORY_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE)
    add_test(NAME e2e_quote
             COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/e2e/quote-e2e.sh $<TARGET_FILE:pelko> ${e2e_dir})
    set_tests_properties(e2e_quote PROPERTIES
        ENVIRONMENT
            "HOME=${e2e_home};XDG_CONFIG_HOME=${e2e_home}/config;XDG_CACHE_HOME=${e2e_home}/cache;XDG_RUNTIME_DIR=${e2e_home}/runtime;LANG=C.UTF-8;LC_ALL=C.UTF-8"
        ENVIRONMENT_MODIFICATION "QT_QPA_PLATFORM=unset:;WAYLAND_DISPLAY=unset:"
        TIMEOUT 120
        SKIP_RETURN_CODE 77
        # One X server, pointer and clipboard per run: never beside another copy of itself.
        RESOURCE_LOCK pelko_e2e_display)
endif()

# A 50 MB text through the real X clipboard (INCR transfers both ways), quoted by the real
# program and compared byte for byte; reports the time and pelko's peak memory.
if(TARGET pelko)
    set(e2e_large_dir ${CMAKE_CURRENT_BINARY_DIR}/e2e-large-clipboard)
    set(e2e_large_home ${e2e_large_dir}/pelko-e2e-home)
    file(MAKE_DIRECTORY ${e2e_large_home}/config ${e2e_large_home}/cache ${e2e_large_home}/runtime)
    file(CHMOD ${e2e_large_home}/runtime DIRECTORY_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE)
    add_test(NAME e2e_large_clipboard
             COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/e2e/large-clipboard-e2e.sh $<TARGET_FILE:pelko> ${e2e_large_dir})
    set_tests_properties(e2e_large_clipboard PROPERTIES
        ENVIRONMENT
            "HOME=${e2e_large_home};XDG_CONFIG_HOME=${e2e_large_home}/config;XDG_CACHE_HOME=${e2e_large_home}/cache;XDG_RUNTIME_DIR=${e2e_large_home}/runtime;LANG=C.UTF-8;LC_ALL=C.UTF-8"
        ENVIRONMENT_MODIFICATION "QT_QPA_PLATFORM=unset:;WAYLAND_DISPLAY=unset:"
        TIMEOUT 300
        SKIP_RETURN_CODE 77
        RESOURCE_LOCK pelko_e2e_display)
endif()

# The test page and the manual through the real program when no browser opens them: an
# xdg-open that fails and none at all bring up a message box over the window, one that opens
# brings up nothing.
if(TARGET pelko)
    set(e2e_open_dir ${CMAKE_CURRENT_BINARY_DIR}/e2e-open-failure)
    add_test(NAME e2e_open_failure
             COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/e2e/open-failure-e2e.sh $<TARGET_FILE:pelko> ${e2e_open_dir})
    set_tests_properties(e2e_open_failure PROPERTIES
        ENVIRONMENT "LANG=C.UTF-8;LC_ALL=C.UTF-8"
        ENVIRONMENT_MODIFICATION "QT_QPA_PLATFORM=unset:;WAYLAND_DISPLAY=unset:"
        TIMEOUT 120
        SKIP_RETURN_CODE 77
        # One pointer and clipboard per run: never beside another copy of itself.
        RESOURCE_LOCK pelko_e2e_display)
endif()

# pelko --quote with and without a running copy, busy, an empty clipboard, bad arguments and
# --show, on the real X clipboard under Xvfb with trayer.
if(TARGET pelko)
    add_test(NAME e2e_remote_quote
             COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/e2e/remote-quote-e2e.sh $<TARGET_FILE:pelko>
                     ${CMAKE_CURRENT_BINARY_DIR}/e2e-remote-quote ${PELKO_APP_ID})
    set_tests_properties(e2e_remote_quote PROPERTIES
        ENVIRONMENT "LANG=C.UTF-8;LC_ALL=C.UTF-8"
        ENVIRONMENT_MODIFICATION "QT_QPA_PLATFORM=unset:;WAYLAND_DISPLAY=unset:"
        TIMEOUT 180
        SKIP_RETURN_CODE 77
        RESOURCE_LOCK pelko_e2e_display)
endif()

# The tray click on a Wayland desktop: the real program in a headless sway session with a
# Wayland terminal focused, quoting through data-control (run as nobody when ctest runs as
# root, since sway refuses root).
if(TARGET pelko)
    set(e2e_sway_dir ${CMAKE_CURRENT_BINARY_DIR}/e2e-sway-tray)
    add_test(NAME e2e_sway_tray
             COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/e2e/sway-tray-e2e.sh $<TARGET_FILE:pelko> ${e2e_sway_dir})
    set_tests_properties(e2e_sway_tray PROPERTIES
        ENVIRONMENT "LANG=C.UTF-8;LC_ALL=C.UTF-8"
        ENVIRONMENT_MODIFICATION "QT_QPA_PLATFORM=unset:;WAYLAND_DISPLAY=unset:;DISPLAY=unset:"
        TIMEOUT 240
        SKIP_RETURN_CODE 77)
endif()

# Tray hosts that come and go under Xvfb: trayer (XEmbed) and a StatusNotifierWatcher of our
# own on a private session bus, each ended while pelko is in the tray and started after it.
if(TARGET pelko)
    find_package(Qt6 REQUIRED COMPONENTS DBus)
    add_executable(pelko_sni_watcher e2e/sniwatcher.cpp)
    set_target_properties(pelko_sni_watcher PROPERTIES OUTPUT_NAME pelko-sni-watcher AUTOMOC ON)
    target_link_libraries(pelko_sni_watcher PRIVATE Qt6::DBus)
    set(e2e_hosts_dir ${CMAKE_CURRENT_BINARY_DIR}/e2e-tray-hosts)
    add_test(NAME e2e_tray_hosts
             COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/e2e/tray-hosts-e2e.sh $<TARGET_FILE:pelko>
                     $<TARGET_FILE:pelko_sni_watcher> ${e2e_hosts_dir})
    set_tests_properties(e2e_tray_hosts PROPERTIES
        ENVIRONMENT "LANG=C.UTF-8;LC_ALL=C.UTF-8"
        ENVIRONMENT_MODIFICATION "QT_QPA_PLATFORM=unset:;WAYLAND_DISPLAY=unset:;DBUS_SESSION_BUS_ADDRESS=unset:"
        TIMEOUT 240
        SKIP_RETURN_CODE 77
        RESOURCE_LOCK pelko_e2e_display)
endif()
