#pragma once

#include "platform/globalshortcut.h"

#include <memory>

namespace pelko {

// The ways to bind keys that the session offers, tried in turn (kglobalaccel where it runs,
// the desktop portal, an X11 key grab), or nullptr where it offers none. Asks the bus only
// what it answers itself, so that no service is waited for.
std::unique_ptr<GlobalShortcut> createGlobalShortcut(QObject *parent = nullptr);

} // namespace pelko
