if(NOT TARGET pelko_fakes)
    return()
endif()

pelko_add_test(tst_colorpicker SOURCES tst_colorpicker.cpp windowfixture.h LIBS pelko_fakes)
pelko_add_test(tst_frmfont SOURCES tst_frmfont.cpp windowfixture.h LIBS pelko_fakes)
