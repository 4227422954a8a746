# pelko-quote is tested as a program: the test runs the real binary.
pelko_add_test(tst_pelkoquote SOURCES tst_pelkoquote.cpp LIBS pelko_core pelko_version)
target_compile_definitions(tst_pelkoquote PRIVATE PELKO_QUOTE_PATH="$<TARGET_FILE:pelko-quote>")
add_dependencies(tst_pelkoquote pelko-quote)

pelko_add_test(tst_cliutf8 SOURCES tst_cliutf8.cpp LIBS pelko_cli)
