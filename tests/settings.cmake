pelko_add_test(tst_valueforms SOURCES tst_valueforms.cpp LIBS pelko_core)
pelko_add_test(tst_settingslists SOURCES tst_settingslists.cpp LIBS pelko_core)

# The store's round trips are checked against a second process that reads and writes the file.
add_executable(settingsstore_helper settingsstore_helper.cpp)
target_link_libraries(settingsstore_helper PRIVATE pelko_core)
pelko_add_test(tst_settingsstore SOURCES tst_settingsstore.cpp LIBS pelko_core)
target_compile_definitions(tst_settingsstore PRIVATE
    PELKO_SETTINGS_HELPER="$<TARGET_FILE:settingsstore_helper>")
add_dependencies(tst_settingsstore settingsstore_helper)

# Durability: processes that are killed while they write, that write at the same moment, and
# that may not write.
add_executable(settingswriter_helper settingswriter_helper.cpp)
target_link_libraries(settingswriter_helper PRIVATE pelko_core)
target_include_directories(settingswriter_helper PRIVATE ${CMAKE_CURRENT_SOURCE_DIR})
pelko_add_test(tst_settingsdurability SOURCES tst_settingsdurability.cpp LIBS pelko_core)
target_compile_definitions(tst_settingsdurability PRIVATE
    PELKO_SETTINGS_WRITER="$<TARGET_FILE:settingswriter_helper>")
add_dependencies(tst_settingsdurability settingswriter_helper)

# The table of settings, and the rules the window and the filter share through it.
pelko_add_test(tst_schema SOURCES tst_schema.cpp LIBS pelko_cli)
