pelko_add_test(tst_decoration SOURCES tst_decoration.cpp LIBS pelko_core)
pelko_add_test(tst_lineconversion SOURCES tst_lineconversion.cpp LIBS pelko_core)
