#pragma once

// Whole "generations" of the settings file, shared by the writer helper and the durability test.
// In generation g every key holds "g<g>-<key>", except the quote-mark count, and the quote-mark
// list is rewritten as the settings dialog does it, with a length that changes from one
// generation to the next. A file that mixes generations, or keeps a list item of an earlier,
// longer list, shows a torn write.

#include "settings/settingslists.h"
#include "settings/settingsstore.h"

#include <QStringList>

namespace pelko::generations {

inline QStringList windowKeys()
{
    QStringList keys = {QStringLiteral("Top"),  QStringLiteral("Left"),  QStringLiteral("Mark"),
                        QStringLiteral("Line"), QStringLiteral("Style"), QStringLiteral("Visible"),
                        QStringLiteral("Tag"),  QStringLiteral("TagBR")};
    for (int i = 0; i < 12; ++i)
        keys.append(QStringLiteral("TagData_%1").arg(i));
    for (const QString &prefix : {QStringLiteral("TagB_"), QStringLiteral("TagI_"), QStringLiteral("TagU_"),
                                  QStringLiteral("TagS_")}) {
        for (int i = 0; i < 3; ++i)
            keys.append(prefix + QString::number(i));
    }
    return keys;
}

inline QStringList systemKeys()
{
    return {QStringLiteral("LineWidth"), QStringLiteral("SpaceWidth"), QStringLiteral("AddCheck"),
            QStringLiteral("Version")};
}

inline int markCount(qint64 generation)
{
    return 1 + int((generation * 7) % 40);
}

inline QString value(qint64 generation, const QString &key)
{
    return QStringLiteral("g%1-%2").arg(generation).arg(key);
}

inline QStringList marks(qint64 generation)
{
    QStringList items;
    for (int i = 1; i <= markCount(generation); ++i)
        items.append(value(generation, QStringLiteral("Marks%1").arg(i)));
    return items;
}

// The writes of one generation, in the order the program makes them: the window state, then
// the dialog's list rewrite and its numbers.
inline void write(SettingsStore &store, qint64 generation)
{
    const QString window = QStringLiteral("Window");
    for (const QString &key : windowKeys())
        store.WriteSetting(window, key, value(generation, key));
    RewriteQuoteMarks(store, marks(generation));
    for (const QString &key : systemKeys())
        store.WriteSetting(QStringLiteral("System"), key, value(generation, key));
}

// The generation the store holds, or -1 when "Window"/"Top" names none.
inline qint64 find(const SettingsStore &store)
{
    const QString top = store.ReadSetting(QStringLiteral("Window"), QStringLiteral("Top"), QString());
    if (!top.startsWith(u'g') || !top.endsWith(QStringLiteral("-Top")))
        return -1;
    bool ok = false;
    const qint64 generation = top.mid(1, top.size() - 5).toLongLong(&ok);
    return ok ? generation : -1;
}

// Empty when the store holds exactly that generation, else the first key that differs.
inline QString mismatch(const SettingsStore &store, qint64 generation)
{
    const auto differs = [&](const QString &section, const QString &key, const QString &expected) {
        const QString found = store.ReadSetting(section, key, QStringLiteral("<absent>"));
        return found == expected
                   ? QString()
                   : QStringLiteral("%1/%2 is \"%3\", not \"%4\"").arg(section, key, found, expected);
    };
    const QString window = QStringLiteral("Window");
    const QString system = QStringLiteral("System");
    const QString marksSection = QStringLiteral("Marks");
    for (const QString &key : windowKeys()) {
        if (const QString d = differs(window, key, value(generation, key)); !d.isEmpty())
            return d;
    }
    for (const QString &key : systemKeys()) {
        if (const QString d = differs(system, key, value(generation, key)); !d.isEmpty())
            return d;
    }
    const int count = markCount(generation);
    if (const QString d = differs(system, QStringLiteral("MarksNo"), QString::number(count)); !d.isEmpty())
        return d;
    const QStringList items = marks(generation);
    for (int i = 1; i <= count; ++i) {
        if (const QString d = differs(marksSection, QString::number(i), items[i - 1]); !d.isEmpty())
            return d;
    }
    // Nothing of a longer list of an earlier generation survives the rewrite.
    for (int i = count + 1; i <= 40; ++i) {
        if (const QString d = differs(marksSection, QString::number(i), QStringLiteral("<absent>"));
            !d.isEmpty())
            return d;
    }
    return {};
}

} // namespace pelko::generations
