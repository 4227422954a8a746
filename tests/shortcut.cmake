# Quoting from the keyboard: the command line of pelko and pelko --quote.
if(NOT TARGET pelko_app)
    return()
endif()

pelko_add_test(tst_commandline SOURCES tst_commandline.cpp LIBS pelko_app)
