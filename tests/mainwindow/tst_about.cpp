/*
 * Drives the about box frmABOUT with simulated mouse clicks and checks its texts, fonts, geometry,
 * focus, pictures and link through child widgets found by object name. Nearly every test builds
 * its own box over its own FakeShell, whose list of opened addresses shows what a click on the
 * link did. One test instead goes through the main window's menu action, where the box is modal
 * and has to be handled from a timer. The tests share only the constant address and the label
 * helper, so they do not depend on one another's order.
 */
#include "mainwindow/frmabout.h"
#include "platform/paths.h"
#include "support/windowfixture.h"
#include "widgets/picturebox.h"
#include "widgets/pixelart.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QTimer>

using namespace pelko;
using namespace Qt::StringLiterals;

namespace {

// Also spelled out in texts() and in the settings line of fromHelpMenuAnewEachTime(): the three
// must stay equal.
const QUrl HomePage(u"https://example.org/pelko/"_s);

// A missing label gives a marker text, so the comparison fails with a readable message instead of
// dereferencing null.
QString labelText(const QWidget &box, const QString &name)
{
    const auto *label = box.findChild<QLabel *>(name);
    return label ? label->text() : u"<no label>"_s;
}

} // namespace

class TestAbout : public QObject
{
    Q_OBJECT

private slots:
    void texts();
    void manualInPlaceOfHomePage();
    void layout();
    void onlyOkTakesFocus();
    void hiddenPicture();
    void link();
    void linkThatCannotOpen();
    void okCloses();
    void fromHelpMenuAnewEachTime();
    void pictures();
};

void TestAbout::texts()
{
    FakeShell shell;
    frmABOUT box(HomePage, shell);
    QCOMPARE(box.windowTitle(), u"バージョン情報"_s);
    QCOMPARE(labelText(box, u"labTITLE"_s), u"Pelko"_s);
    QCOMPARE(labelText(box, u"labVER"_s), u"Version 1.5.1"_s);
    QVERIFY(labelText(box, u"labCOPY"_s).startsWith(u"Copyright © "_s));
    QCOMPARE(labelText(box, u"labURL"_s), u"https://example.org/pelko/"_s);
    QCOMPARE(box.findChild<QPushButton *>(u"cmdOK"_s)->text(), u"OK"_s);

    const QFont title = box.findChild<QWidget *>(u"labTITLE"_s)->font();
    // QFont::family() returns the family asked for, so this holds even where the font is not
    // installed.
    QCOMPARE(title.family(), u"ＭＳ Ｐゴシック"_s);
    QCOMPARE(title.pointSizeF(), 12.0);
    QVERIFY(title.bold() && !title.underline());
    const QFont link = box.findChild<QWidget *>(u"labURL"_s)->font();
    QCOMPARE(link.family(), u"ＭＳ Ｐゴシック"_s);
    QCOMPARE(link.pointSizeF(), 9.0);
    QVERIFY(link.underline() && !link.bold());
}

void TestAbout::manualInPlaceOfHomePage()
{
    FakeShell shell;
    frmABOUT box(QUrl::fromLocalFile(readMeFile(QLocale(QLocale::Japanese, QLocale::Japan))), shell);
    // For a local file the label shows the bare file name, without folder or scheme.
    QCOMPARE(labelText(box, u"labURL"_s), u"ReadMe.html"_s);
}

void TestAbout::layout()
{
    if (QGuiApplication::primaryScreen()->logicalDotsPerInch() != 96)
        QSKIP("the layout checks assume a 96 DPI screen");
    FakeShell shell;
    frmABOUT box(HomePage, shell);
    QCOMPARE(box.size(), QSize(296, 135));
    QCOMPARE(box.findChild<QWidget *>(u"imgABOUT"_s)->geometry(), QRect(8, 8, 32, 32));
    QCOMPARE(box.findChild<QWidget *>(u"Label4"_s)->geometry(), QRect(0, 104, 41, 25));
    // Ends at x 289 and y 129, which leaves 7 pixels to the right and 6 below in the 296 by 135
    // box.
    QCOMPARE(box.findChild<QWidget *>(u"cmdOK"_s)->geometry(), QRect(200, 104, 89, 25));
    QCOMPARE(box.findChild<QWidget *>(u"labURL"_s)->pos(), QPoint(56, 72));
}

void TestAbout::onlyOkTakesFocus()
{
    FakeShell shell;
    frmABOUT box(HomePage, shell);
    QStringList focusable;
    for (QWidget *child : box.findChildren<QWidget *>()) {
        if (child->focusPolicy() != Qt::NoFocus)
            focusable.append(child->objectName());
    }
    // Comparing the whole list also catches a second widget that starts to accept focus.
    QCOMPARE(focusable, QStringList{u"cmdOK"_s});
    box.show();
    // focusWidget() answers for the box itself, so the window need not be active on the desktop.
    QCOMPARE(box.focusWidget(), box.findChild<QWidget *>(u"cmdOK"_s));
}

void TestAbout::hiddenPicture()
{
    FakeShell shell;
    frmABOUT box(HomePage, shell);
    box.show();
    auto *icon = box.findChild<QWidget *>(u"imgABOUT"_s);
    auto *hidden = box.findChild<QWidget *>(u"imgVEXA2"_s);
    auto *spot = box.findChild<QWidget *>(u"Label4"_s);
    QVERIFY(icon->isVisible());
    QVERIFY(hidden->isHidden());

    // A single click must change nothing; only the double click reveals.
    QTest::mouseClick(spot, Qt::LeftButton);
    QVERIFY(icon->isVisible());

    QTest::mouseDClick(spot, Qt::LeftButton);
    QVERIFY(icon->isHidden());
    QVERIFY(hidden->isVisible());

    // The swap is one-way: a second double click neither brings the icon back nor closes the box.
    QTest::mouseDClick(spot, Qt::LeftButton);
    QVERIFY(icon->isHidden());
    QVERIFY(hidden->isVisible());
    QVERIFY(box.isVisible());
}

void TestAbout::link()
{
    FakeShell shell;
    frmABOUT box(HomePage, shell);
    box.show();
    auto *link = box.findChild<QLabel *>(u"labURL"_s);
    QCOMPARE(link->cursor().shape(), Qt::PointingHandCursor);

    QTest::mouseClick(link, Qt::LeftButton);

    QCOMPARE(shell.opened, QList<QUrl>{HomePage});
    // A click on another label must add nothing to the list.
    QTest::mouseClick(box.findChild<QWidget *>(u"labTITLE"_s), Qt::LeftButton);
    QCOMPARE(shell.opened.size(), 1);
}

void TestAbout::linkThatCannotOpen()
{
    FakeShell shell;
    shell.succeeds = false;
    frmABOUT box(HomePage, shell);
    box.show();

    QTest::mouseClick(box.findChild<QLabel *>(u"labURL"_s), Qt::LeftButton);

    QCOMPARE(shell.opened.size(), 1);
    QVERIFY(box.isVisible());
    // A message box about the failure would be another modal widget and fail here.
    QVERIFY(!QApplication::activeModalWidget() || QApplication::activeModalWidget() == &box);
    QVERIFY(box.findChild<QWidget *>(u"imgABOUT"_s)->isVisible());
}

void TestAbout::okCloses()
{
    FakeShell shell;
    frmABOUT box(HomePage, shell);
    // open() returns at once, where exec() would block before the click below.
    box.open();
    QVERIFY(box.isVisible());

    QTest::mouseClick(box.findChild<QWidget *>(u"cmdOK"_s), Qt::LeftButton);

    QVERIFY(!box.isVisible());
    QCOMPARE(box.result(), int(QDialog::Accepted));
}

void TestAbout::fromHelpMenuAnewEachTime()
{
    WindowFixture f;
    f.write({u"System/HomePage=https://example.org/pelko/"_s});
    f.start();
    QAction *item = f.window->findChild<QAction *>(u"mnuABOUT"_s);
    QList<bool> iconShownAtOpening;
    auto inspectAndClose = [&](bool reveal) {
        // Queued before trigger(), because it has to run while the modal box keeps trigger() from
        // returning. The flag is captured by value, since the parameter is gone by the time the
        // timer fires.
        QTimer::singleShot(0, [&, reveal] {
            auto *box = qobject_cast<frmABOUT *>(QApplication::activeModalWidget());
            QVERIFY(box);
            QCOMPARE(box->parentWidget(), f.window.get());
            iconShownAtOpening.append(box->findChild<QWidget *>(u"imgABOUT"_s)->isVisible());
            if (reveal)
                QTest::mouseDClick(box->findChild<QWidget *>(u"Label4"_s), Qt::LeftButton);
            QTest::mouseClick(box->findChild<QLabel *>(u"labURL"_s), Qt::LeftButton);
            QTest::mouseClick(box->findChild<QWidget *>(u"cmdOK"_s), Qt::LeftButton);
        });
    };

    inspectAndClose(true);
    item->trigger();
    inspectAndClose(false);
    item->trigger();

    // The first box was left with its icon hidden, so a second true means a new box was built, not
    // the old one shown again.
    QCOMPARE(iconShownAtOpening, (QList<bool>{true, true}));
    QCOMPARE(f.shell.opened, (QList<QUrl>{HomePage, HomePage}));
    QVERIFY(!QApplication::activeModalWidget());
    // The boxes are children of the window, so none left means that closed ones are deleted and do
    // not pile up.
    QVERIFY(f.window->findChildren<frmABOUT *>().isEmpty());
}

void TestAbout::pictures()
{
    initPictures();
    if (!QFile::exists(u":/icons/pelko.png"_s) || !QFile::exists(u":/pictures/about-hidden.png"_s))
        QSKIP("the pictures are not built in");
    FakeShell shell;
    frmABOUT box(HomePage, shell);
    auto image = [&](const QString &name) {
        // Both sides are converted to one format, as images with equal pixels can compare unequal
        // on format alone.
        return box.findChild<PictureBox *>(name)->picture().toImage().convertToFormat(QImage::Format_ARGB32);
    };
    QCOMPARE(image(u"imgABOUT"_s), QImage(u":/icons/pelko.png"_s).convertToFormat(QImage::Format_ARGB32));
    QCOMPARE(image(u"imgVEXA2"_s),
             QImage(u":/pictures/about-hidden.png"_s).convertToFormat(QImage::Format_ARGB32));
}

QTEST_MAIN(TestAbout)
#include "tst_about.moc"
