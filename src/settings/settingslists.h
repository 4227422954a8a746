#pragma once

#include "settings/settingsstore.h"

#include <QStringList>
#include <optional>

namespace pelko {

// List loading with first-start seeding and the layout-version migration, and list
// rewriting; nullopt when a stored count does not convert. A negative count loads the none
// entry alone.
std::optional<QStringList> LoadQuoteMarks(SettingsStore &store); // "（なし）" first
std::optional<QStringList> LoadRuleLines(SettingsStore &store);
void RewriteQuoteMarks(SettingsStore &store, const QStringList &items);
void RewriteRuleLines(SettingsStore &store, const QStringList &items);

} // namespace pelko
