# Ending the program from outside: the signal bridge, and the real program sent each signal.
if(NOT TARGET pelko_gui OR NOT TARGET pelko)
    return()
endif()

pelko_add_test(tst_signals SOURCES tst_signals.cpp LIBS pelko_gui TIMEOUT 120)
target_compile_definitions(tst_signals PRIVATE PELKO_PROGRAM="$<TARGET_FILE:pelko>" PELKO_APP_ID="${PELKO_APP_ID}")
add_dependencies(tst_signals pelko)
