if(NOT TARGET pelko_test_support)
    return()
endif()

# The settings dialog on fake message boxes; its last case runs the real dialog again under
# Xvfb and keeps screenshots in artefacts/ beside the test program.
pelko_add_test(tst_frmset SOURCES tst_frmset.cpp LIBS pelko_test_support)
