#include "platform/fonts.h"

#include <QFont>
#include <QStringList>

namespace pelko {

void installJapaneseFontSubstitutions()
{
    QFont::insertSubstitutions(
        QStringLiteral("MS UI Gothic"),
        {QStringLiteral("IPAGothic"), QStringLiteral("Noto Sans CJK JP"), QStringLiteral("VL Gothic")});
    QFont::insertSubstitutions(
        QStringLiteral("ＭＳ Ｐゴシック"),
        {QStringLiteral("IPAPGothic"), QStringLiteral("Noto Sans CJK JP"), QStringLiteral("VL PGothic")});
}

} // namespace pelko
