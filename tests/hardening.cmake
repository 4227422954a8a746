if(NOT TARGET pelko_test_support)
    return()
endif()

# Odd and huge clipboard texts, stored values that do not convert, folders that cannot be
# written, through the commands and the main window. The largest texts take a few hundred
# megabytes of memory and some seconds.
pelko_add_test(tst_badinput SOURCES tst_badinput.cpp LIBS pelko_test_support TIMEOUT 600)
