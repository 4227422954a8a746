// The data-control clipboard in a real sway session while the program's own window holds the
// clipboard (Ctrl+C in one of its text boxes). Run by sway-clipboard-test.sh, with the windows
// on XWayland as the program runs them.

#include "desktop/desktopclipboard.h"

#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QTest>

using namespace pelko;
using namespace Qt::StringLiterals;

class TestOwnClipboard : public QObject
{
    Q_OBJECT

private slots:
    void textCopiedByThisProgram();
};

void TestOwnClipboard::textCopiedByThisProgram()
{
    DesktopClipboard clipboard;
    QVERIFY(clipboard.usesDataControl());
    const QString copied = u"コピーした文章 and more"_s;
    QLineEdit box(copied);
    box.show();
    QVERIFY(QTest::qWaitForWindowActive(&box));
    box.selectAll();
    box.copy();
    QTRY_VERIFY(QGuiApplication::clipboard()->ownsClipboard());
    // Time for the compositor to take the X selection over as its own.
    QTest::qWait(500);
    QCOMPARE(clipboard.text(), copied);
    // The program's own quotation, set through data-control afterwards, wins.
    clipboard.setText(u">quoted"_s);
    QCOMPARE(clipboard.text(), u">quoted"_s);
}

QTEST_MAIN(TestOwnClipboard)
#include "tst_ownclipboard.moc"
