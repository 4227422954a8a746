// The font families the font list offers: the names a browser matches, each once.

#include "desktop/qt/qtfontfamilies.h"

#include <QFontDatabase>
#include <QGuiApplication>
#include <QSet>
#include <QTest>
#include <algorithm>

using namespace pelko;
using namespace Qt::StringLiterals;

// Checks the clean-up of family names on fixed lists, then the service against the fonts really
// installed.
class TestFontFamilies : public QObject
{
    Q_OBJECT

private slots:
    void plainNames_data();
    void plainNames();
    void databaseNames();
};

void TestFontFamilies::plainNames_data()
{
    QTest::addColumn<QStringList>("families");
    QTest::addColumn<QStringList>("names");
    QTest::newRow("no foundries") << QStringList{u"IPAGothic"_s, u"Noto Sans"_s}
                                  << QStringList{u"IPAGothic"_s, u"Noto Sans"_s};
    // Both makers' entries shrink to "C059", and the second is dropped as a duplicate.
    QTest::newRow("one family from two makers")
        << QStringList{u"C059 [urw]"_s, u"C059 [UKWN]"_s, u"DejaVu Sans"_s}
        << QStringList{u"C059"_s, u"DejaVu Sans"_s};
    QTest::newRow("a blank inside the foundry")
        << QStringList{u"D050000L [URW ]"_s, u"D050000L [urw]"_s} << QStringList{u"D050000L"_s};
    // A name keeps the place of its first appearance, tagged or bare: "Nimbus Sans" stays second,
    // between "Z" and "A".
    QTest::newRow("plain name before and after tagged ones")
        << QStringList{u"Z"_s, u"Nimbus Sans [urw]"_s, u"A"_s, u"Nimbus Sans"_s, u"Nimbus Sans [UKWN]"_s}
        << QStringList{u"Z"_s, u"Nimbus Sans"_s, u"A"_s};
    // A tag needs a name and a blank before its bracket and the closing bracket at the very end.
    QTest::newRow("brackets that are no foundry tag") << QStringList{u"[odd]"_s, u"Name]"_s, u"Mono[wght]"_s}
                                                      << QStringList{u"[odd]"_s, u"Name]"_s, u"Mono[wght]"_s};
    QTest::newRow("names that differ in case stay apart")
        << QStringList{u"Sans [a]"_s, u"sans [b]"_s} << QStringList{u"Sans"_s, u"sans"_s};
    // Only the tag goes; names with "@" are hidden later by the font dialog.
    QTest::newRow("vertical faces are left to the list")
        << QStringList{u"@IPAGothic [x]"_s} << QStringList{u"@IPAGothic"_s};
}

void TestFontFamilies::plainNames()
{
    QFETCH(QStringList, families);
    QFETCH(QStringList, names);
    QCOMPARE(QtFontFamilies::plainFamilyNames(families), names);
}

void TestFontFamilies::databaseNames()
{
    // What the machine's database gives, through the platform service: every name once, none
    // with a foundry tag, and each one a family of the database's list, bare or tagged.
    const QStringList families = QFontDatabase::families();
    QtFontFamilies fonts;
    const int count = fonts.count();
    // Needs a machine with at least one font, or the loop below would check nothing.
    QVERIFY(count > 0);
    QSet<QString> seen;
    for (int i = 0; i < count; ++i) {
        const QString name = fonts.name(i);
        QVERIFY2(!name.isEmpty(), qPrintable(QString::number(i)));
        QVERIFY2(!seen.contains(name), qPrintable(name));
        seen.insert(name);
        QVERIFY2(!(name.endsWith(u']') && name.contains(u" ["_s)), qPrintable(name));
        // The blank and bracket belong to the prefix: "Sans" must not pass on the strength of
        // "Sans Serif [x]".
        QVERIFY2(
            families.contains(name) ||
                std::ranges::any_of(families, [&](const QString &f) { return f.startsWith(name + u" ["_s); }),
            qPrintable(name));
    }
}

QTEST_MAIN(TestFontFamilies)
#include "tst_fontfamilies.moc"
