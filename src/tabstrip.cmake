# The self-drawn tab strip of the settings dialog and the drawing surface it paints on.

add_library(pelko_tabstrip STATIC
    platform/drawingsurface.h
    platform/imagesurface.h platform/imagesurface.cpp
    platform/surfacewidget.h platform/surfacewidget.cpp
    settingsdialog/ctabstrip.h settingsdialog/ctabstrip.cpp
)
target_include_directories(pelko_tabstrip PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
target_link_libraries(pelko_tabstrip PUBLIC pelko_core Qt6::Widgets)
