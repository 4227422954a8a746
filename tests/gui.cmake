if(NOT TARGET pelko_test_support)
    return()
endif()

pelko_add_test(tst_platform SOURCES tst_platform.cpp LIBS pelko_platform)
pelko_add_test(tst_quotecommand SOURCES tst_quotecommand.cpp LIBS pelko_test_support)
pelko_add_test(tst_desktopclipboard SOURCES tst_desktopclipboard.cpp LIBS pelko_test_support pelko_platform)
pelko_add_test(tst_testpage SOURCES tst_testpage.cpp LIBS pelko_test_support)
pelko_add_test(tst_mainwindow SOURCES tst_mainwindow.cpp LIBS pelko_test_support)
pelko_add_test(tst_savefailure SOURCES tst_savefailure.cpp LIBS pelko_test_support)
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
