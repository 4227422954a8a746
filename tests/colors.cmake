# The keyword table is checked against QColor's own colour names, hence Qt6::Gui.
if(NOT TARGET Qt6::Gui)
    find_package(Qt6 REQUIRED COMPONENTS Gui)
endif()
pelko_add_test(tst_colorconversion SOURCES tst_colorconversion.cpp LIBS pelko_core Qt6::Gui)
