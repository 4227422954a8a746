#pragma once

#include "platform/globalshortcut.h"

#include <memory>

namespace pelko {

// The first way to bind keys that the session offers, or nullptr where it offers none.
std::unique_ptr<GlobalShortcut> createGlobalShortcut(QObject *parent = nullptr);

} // namespace pelko
