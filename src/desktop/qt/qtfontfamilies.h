#pragma once

#include "platform/fontfamilies.h"

#include <QStringList>

namespace pelko {

// The font families of Qt's font database.
class QtFontFamilies : public FontFamilies
{
public:
    int count() override;
    QString name(int index) override;

private:
    QStringList m_names;
};

} // namespace pelko
