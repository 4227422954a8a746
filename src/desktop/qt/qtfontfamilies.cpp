#include "desktop/qt/qtfontfamilies.h"

#include <QFontDatabase>

namespace pelko {

int QtFontFamilies::count()
{
    // One snapshot per reading: the database builds a new list on every call.
    m_names = QFontDatabase::families();
    return int(m_names.size());
}

QString QtFontFamilies::name(int index)
{
    return m_names.value(index);
}

} // namespace pelko
