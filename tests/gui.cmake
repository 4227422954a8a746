if(NOT TARGET pelko_test_support)
    return()
endif()

pelko_add_test(tst_platform SOURCES tst_platform.cpp LIBS pelko_platform)
pelko_add_test(tst_quotecommand SOURCES tst_quotecommand.cpp LIBS pelko_test_support)
pelko_add_test(tst_desktopclipboard SOURCES tst_desktopclipboard.cpp LIBS pelko_test_support pelko_platform)
pelko_add_test(tst_testpage SOURCES tst_testpage.cpp LIBS pelko_test_support)
pelko_add_test(tst_mainwindow SOURCES tst_mainwindow.cpp LIBS pelko_test_support)
pelko_add_test(tst_tray SOURCES tst_tray.cpp LIBS pelko_test_support)
pelko_add_test(tst_trayhosts SOURCES tst_trayhosts.cpp LIBS pelko_test_support pelko_platform)
pelko_add_test(tst_about SOURCES tst_about.cpp LIBS pelko_test_support)

# The controls' looks at 100 % and at the scales desktops offer besides.
pelko_add_test(tst_looks SOURCES tst_looks.cpp LIBS pelko_test_support)
get_test_property(tst_looks ENVIRONMENT looks_environment)
foreach(percent 125 150 200)
    math(EXPR whole "${percent} / 100")
    math(EXPR hundredths "${percent} % 100")
    add_test(NAME tst_looks_${percent} COMMAND tst_looks)
    set_tests_properties(tst_looks_${percent} PROPERTIES
        ENVIRONMENT "${looks_environment};QT_SCALE_FACTOR=${whole}.${hundredths}" TIMEOUT 300)
endforeach()

# Another program holding the X clipboard, well or badly behaved, for the clipboard tests.
add_executable(clipboardowner_helper clipboardowner_helper.cpp)
target_link_libraries(clipboardowner_helper PRIVATE PkgConfig::PELKO_TEST_XCB)

# Reading the X clipboard from other programs on a real X server: under xvfb-run on the xcb
# platform, on display 250 or the next free one (the end-to-end scripts draw theirs below 250).
find_program(PELKO_XVFB_RUN xvfb-run)
if(PELKO_XVFB_RUN)
    add_executable(tst_x11clipboard tst_x11clipboard.cpp)
    set_target_properties(tst_x11clipboard PROPERTIES AUTOMOC ON)
    target_link_libraries(tst_x11clipboard PRIVATE Qt6::Test pelko_platform)
    target_include_directories(tst_x11clipboard PRIVATE ${CMAKE_CURRENT_SOURCE_DIR})
    add_test(NAME tst_x11clipboard
             COMMAND ${PELKO_XVFB_RUN} -n 250 -a -s "-screen 0 1024x768x24 -nolisten tcp -noreset"
                     $<TARGET_FILE:tst_x11clipboard>)
    pelko_test_home(${CMAKE_CURRENT_BINARY_DIR}/home/tst_x11clipboard x11_clipboard_env)
    set_tests_properties(tst_x11clipboard PROPERTIES
        ENVIRONMENT
            "${x11_clipboard_env};LANG=C.UTF-8;LC_ALL=C.UTF-8;QT_QPA_PLATFORM=xcb;PELKO_CLIPBOARD_OWNER=$<TARGET_FILE:clipboardowner_helper>"
        ENVIRONMENT_MODIFICATION "WAYLAND_DISPLAY=unset:;DBUS_SESSION_BUS_ADDRESS=unset:"
        TIMEOUT 180)
endif()
