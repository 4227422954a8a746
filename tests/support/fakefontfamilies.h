#pragma once

#include "platform/fontfamilies.h"

#include <QStringList>
#include <functional>

namespace pelko {

// Font names for tests, with a hook that runs as each name is read.
class FakeFontFamilies : public FontFamilies
{
public:
    int count() override { return int(names.size()); }
    QString name(int index) override;

    QStringList names;
    // Called with the position before its name is returned.
    std::function<void(int)> onName;
    int namesRead = 0;
};

} // namespace pelko
