#pragma once

namespace pelko {

class Clipboard;
class ColorChooser;
class Dialogs;
class FontFamilies;
class Shell;
class Tray;

// The platform services a window or a command works with. The program fills it with
// the Qt implementations (QtPlatform), tests with fakes.
struct Platform
{
    Dialogs &dialogs;
    Clipboard &clipboard;
    Shell &shell;
    Tray &tray;
    ColorChooser &colorChooser;
    FontFamilies &fontFamilies;
};

} // namespace pelko
