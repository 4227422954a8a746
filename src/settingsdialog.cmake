# The settings dialog, in the window library; it draws its tabs with the tab strip library.

target_sources(pelko_gui PRIVATE
    settingsdialog/fieldtext.h settingsdialog/fieldtext.cpp
    settingsdialog/frmset.h settingsdialog/frmset.cpp
)
target_link_libraries(pelko_gui PUBLIC pelko_tabstrip)
