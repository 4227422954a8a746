if(NOT TARGET pelko_test_support)
    return()
endif()

pelko_add_test(tst_colorpicker SOURCES tst_colorpicker.cpp LIBS pelko_test_support)
pelko_add_test(tst_frmfont SOURCES tst_frmfont.cpp LIBS pelko_test_support)
