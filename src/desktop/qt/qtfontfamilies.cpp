#include "desktop/qt/qtfontfamilies.h"

#include <QFontDatabase>
#include <QSet>

namespace pelko {

namespace {

// "C059 [urw]" and "D050000L [URW ]" name C059 and D050000L: the foundry is bracketed at the
// end, after a blank. A name that only ends with a bracket is left whole.
QString withoutFoundry(const QString &family)
{
    if (!family.endsWith(u']'))
        return family;
    const qsizetype open = family.lastIndexOf(QLatin1String(" ["));
    if (open <= 0)
        return family;
    return family.left(open);
}

} // namespace

QStringList QtFontFamilies::plainFamilyNames(const QStringList &families)
{
    QStringList names;
    QSet<QString> seen;
    for (const QString &family : families) {
        const QString name = withoutFoundry(family);
        if (!seen.contains(name)) {
            seen.insert(name);
            names.append(name);
        }
    }
    return names;
}

int QtFontFamilies::count()
{
    // One snapshot per reading: the database builds a new list on every call.
    m_names = plainFamilyNames(QFontDatabase::families());
    return int(m_names.size());
}

QString QtFontFamilies::name(int index)
{
    return m_names.value(index);
}

} // namespace pelko
