#pragma once

namespace pelko {

class Dialogs;
class SettingsStore;

// Tells the user that the settings file could not be read, that Pelko started with the first
// settings and where the old file was kept. Says nothing when the store read its file; the
// next start finds the new, readable file, so the user hears of it once.
void tellOfRecoveredSettings(Dialogs &dialogs, const SettingsStore &store);

} // namespace pelko
