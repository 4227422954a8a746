if(NOT TARGET pelko_widgets)
    return()
endif()

pelko_add_test(tst_imagesurface SOURCES tst_imagesurface.cpp LIBS pelko_widgets)
pelko_add_test(tst_tabstrip SOURCES tst_tabstrip.cpp LIBS pelko_widgets)

# The surface again on a screen of two device pixels per pixel.
get_test_property(tst_imagesurface ENVIRONMENT imagesurface_env)
add_test(NAME tst_imagesurface_hidpi COMMAND tst_imagesurface)
set_tests_properties(tst_imagesurface_hidpi PROPERTIES
    ENVIRONMENT "${imagesurface_env};QT_SCALE_FACTOR=2;PELKO_EXPECTED_DEVICE_SCALE=2" TIMEOUT 300)
