#pragma once

#include "platform/fontfamilies.h"

#include <QStringList>

namespace pelko {

// The font families of Qt's font database, each named once as the desktop's font settings
// and the browsers name it: without the " [foundry]" Qt adds where two makers offer a family
// of the same name.
class QtFontFamilies : public FontFamilies
{
public:
    int count() override;
    QString name(int index) override;

    // The family names of the database's list, each once, in the order of its first entry.
    static QStringList plainFamilyNames(const QStringList &families);

private:
    QStringList m_names;
};

} // namespace pelko
