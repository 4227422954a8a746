# Ending the program from outside: the signal bridge, and the real program sent each signal.
if(NOT TARGET pelko_platform OR NOT TARGET pelko)
    return()
endif()

pelko_add_test(tst_signals SOURCES tst_signals.cpp LIBS pelko_platform pelko_version TIMEOUT 120)
target_compile_definitions(tst_signals PRIVATE PELKO_PROGRAM="$<TARGET_FILE:pelko>")
add_dependencies(tst_signals pelko)
