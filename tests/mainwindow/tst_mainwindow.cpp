/*
 * Drives the main window through start-up, use and shut-down against a settings store, and checks
 * what its controls, the store, the clipboard, the tray and the dialogs end up with. A window test
 * writes "Section/Key=value" entries into its own WindowFixture, calls start() to build the window
 * from them, acts on controls found by object name, and reads the results back through the
 * fixture. Entries have to be written before start(), which is when the window restores itself.
 * Restart tests go through closeAndReopenStore() and then read the store or start again. Positions
 * are stored in twips, 15 to a pixel; widgets are checked in pixels.
 */
#include "quoting/lineconversion.h"
#include "settings/storedchoices.h"
#include "settings/windowbindings.h"
#include "support/storeentries.h"
#include "support/windowfixture.h"
#include "widgets/picturebox.h"
#include "widgets/picturebutton.h"
#include "widgets/pixelart.h"

#include <QAccessible>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QSignalSpy>

using namespace pelko;
using namespace Qt::StringLiterals;

namespace {

// Converts a rectangle from twips to the pixel geometry a widget should have. The two edges are
// converted and the size is their difference, so rectangles that share an edge in twips share it
// in pixels too.
QRect twipsRect(int left, int top, int width, int height)
{
    // For the main button at top 1960, height 375, the edges are 130.67 and 155.67 pixels: both
    // round the same way, and the height comes out as 25.
    return QRect(px(left), px(top), px(left + width) - px(left), px(top + height) - px(top));
}

// The entries in display order, so that one comparison with an expected list checks count, order
// and texts together.
QStringList items(const QComboBox *list)
{
    QStringList result;
    for (int i = 0; i < list->count(); ++i)
        result.append(list->itemText(i));
    return result;
}

// What a first start puts into cmbMAIN, in this order. Tests pick entries by index, so moving one
// changes their expectations: index 2 must stay ">>" for restartKeepsState.
const QStringList DefaultMarks{u"（なし）"_s, u">"_s, u">>"_s, u"》"_s, u"＞"_s, u"|"_s};
// The same for cmbLINE. The last entry, index 4, is what shutDownWithPanelClosed selects and later
// expects in the store.
const QStringList DefaultLines{u"（なし）"_s, u"_"_s, u"-"_s, u"*"_s, u"="_s};

// The indexes of the panel's flag rows, with their key prefixes.
const QList<std::pair<QString, QString>> FlagRows{
    {u"chkB_"_s, u"TagB_"_s}, {u"chkI_"_s, u"TagI_"_s}, {u"chkU_"_s, u"TagU_"_s}, {u"chkS_"_s, u"TagS_"_s}};

// The choices written out field by field, for comparing two of them.
QStringList describe(const QuoteChoices &choices)
{
    // Style is optional and is read only when it holds a value; "none" keeps a missing line form
    // distinct from the form numbered 0.
    QStringList result{u"Mark="_s + choices.Mark, u"Line="_s + choices.Line,
                       u"Style="_s + (choices.Style ? QString::number(int(*choices.Style)) : u"none"_s),
                       u"Tag="_s + QString::number(choices.Decorate)};
    const TagSettings &tags = choices.Tags;
    // The index is the number in the control's name as well: TagData_4 belongs to txtTag_4.
    for (std::size_t i = 0; i < tags.TagData.size(); ++i)
        result.append(u"TagData_%1=%2"_s.arg(i).arg(tags.TagData[i]));
    // The three columns of the panel: 0 is the quote mark, 1 the rule line, 2 the quoted text.
    for (std::size_t c = 0; c < 3; ++c) {
        result.append(u"TagB_%1=%2"_s.arg(c).arg(tags.TagB[c]));
        result.append(u"TagI_%1=%2"_s.arg(c).arg(tags.TagI[c]));
        result.append(u"TagU_%1=%2"_s.arg(c).arg(tags.TagU[c]));
        result.append(u"TagS_%1=%2"_s.arg(c).arg(tags.TagS[c]));
    }
    result.append(u"TagBR="_s + QString::number(tags.TagBR));
    return result;
}

// Every "Window" key as the store holds it.
QHash<QString, QString> windowSection(const WindowFixture &f)
{
    // Walks windowKeys() instead of a list of its own, so a key added there takes part in the
    // comparisons without a change here.
    QHash<QString, QString> result;
    for (const WindowKey &key : windowKeys())
        result.insert(key.key, f.read(u"Window"_s, key.key));
    return result;
}

} // namespace

// Qt Test runs the private slots in the order declared, initTestCase first, and calls a slot once
// for each row its "_data" partner adds. Tests that need a window build a fresh WindowFixture as a
// local, so no window or store carries over from one test or row to the next.
class TestMainWindow : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();

    void firstStart();
    void restoresEverything();
    void styleThatIsNoItem();
    void startUpStops_data();
    void startUpStops();
    void panelOpenAtStart();
    void hiddenAtStart();
    void hiddenAtStartWithoutTray();
    void startUpStoppedAfterHiding();
    void panelToggleTwice();
    void shutDownWithPanelClosed();
    void restartKeepsState();
    void everyKeyIsSavedAndRestored_data();
    void everyKeyIsSavedAndRestored();
    void stoppedStartUpSaves_data();
    void stoppedStartUpSaves();
    void positionOnScreen_data();
    void positionOnScreen();
    void saveFailureReported_data();
    void saveFailureReported();
    void commitDataSavesAndGoesOn();
    void iconSizes_data();
    void iconSizes();
    void flashKeepsIconSize();
    void layout_data();
    void layout();
    void texts_data();
    void texts();
    void colors_data();
    void colors();
    void fonts_data();
    void fonts();
    void paintedBackground_data();
    void paintedBackground();
    void keyboardOrder_data();
    void keyboardOrder();
    void programmaticTextShowsStart_data();
    void programmaticTextShowsStart();
    void mainButtonQuotes();
    void enterPressesFocusedButton();
    void accessibleNames();
    void testButtonShowsPage();
    void pictures_data();
    void pictures();
    void crispScaling_data();
    void crispScaling();
};

// A skip in initTestCase skips the whole class, not just one test.
void TestMainWindow::initTestCase()
{
    // The expected geometry is worked out at 15 twips to a pixel, which is 1440 twips to an inch
    // divided by 96. At another density the expected rectangles would not hold.
    if (QGuiApplication::primaryScreen()->logicalDotsPerInch() != 96)
        QSKIP("the layout checks assume a 96 DPI screen");
}

// Nothing is written before start(), so this pins the defaults: closed panel, top left corner, ">"
// as mark, no rule line, first line form, empty boxes and unchecked flags.
void TestMainWindow::firstStart()
{
    WindowFixture f;
    frmMAIN &w = f.start();

    QVERIFY(w.isVisible());
    QCOMPARE(w.pos(), QPoint(0, 0));
    // 184 x 160 pixels, the size with the panel closed. Opening the panel changes the height
    // alone, to px(7635), which is 509.
    QCOMPARE(w.size(), QSize(px(2760), px(2400)));
    QCOMPARE(f.child<QWidget>(u"cmdDO"_s)->geometry(), twipsRect(240, 1960, 2295, 375));
    // focusWidget() of the window names the child that holds its focus even while the window is
    // not the active one, so no wait for activation is needed.
    QCOMPARE(w.focusWidget(), f.child<QWidget>(u"cmdDO"_s));

    auto *marks = f.child<QComboBox>(u"cmbMAIN"_s);
    auto *lines = f.child<QComboBox>(u"cmbLINE"_s);
    auto *style = f.child<QComboBox>(u"cmbSTYLE"_s);
    QCOMPARE(items(marks), DefaultMarks);
    QCOMPARE(marks->currentText(), u">"_s);
    QCOMPARE(items(lines), DefaultLines);
    QCOMPARE(lines->currentText(), u"（なし）"_s);
    // The entries come from lineStyleNames(), and their positions match the LineStyle values;
    // other tests compare currentIndex() with int(LineStyle::...) on that basis.
    QCOMPARE(items(style), lineStyleNames());
    QCOMPARE(style->currentIndex(), 0);

    QVERIFY(!f.child<QCheckBox>(u"chkTag"_s)->isChecked());
    for (int i = 0; i < 12; ++i)
        QCOMPARE(f.child<QLineEdit>(u"txtTag_%1"_s.arg(i))->text(), QString());
    for (const auto &[name, key] : FlagRows) {
        for (int c = 0; c < 3; ++c)
            QVERIFY(!f.child<QCheckBox>(name + QString::number(c))->isChecked());
    }
    QVERIFY(!f.child<QCheckBox>(u"chkBR"_s)->isChecked());
    // isHidden() asks about the label's own state. It would be false for a label that is invisible
    // merely because its parent is.
    for (int i = 0; i < 7; ++i)
        QVERIFY(f.child<QLabel>(u"labTag_%1"_s.arg(i))->isHidden());
    QVERIFY(f.child<QWidget>(u"shpTag"_s)->isHidden());
    // A window that starts visible must not touch the tray, not even to remove an icon.
    QVERIFY(f.tray.calls.isEmpty());
}

// Stores a value of several kinds, position, lists, texts and flags, and checks them twice: in the
// controls, then in the choices the window would quote with.
void TestMainWindow::restoresEverything()
{
    WindowFixture f;
    f.write({u"Window/Top=150"_s, u"Window/Left=-45"_s, u"Window/Mark=》"_s, u"Window/Line=*"_s,
             u"Window/Style=空白／前詰め"_s, u"Window/TagData_0=#FF0000"_s, u"Window/TagData_11=class=q"_s,
             u"Window/TagI_1=1"_s, u"Window/TagS_2=1"_s, u"Window/TagBR=1"_s});
    frmMAIN &w = f.start();

    // 150 twips from the top are 10 pixels and -45 from the left are -3. A position partly off the
    // screen is kept as long as the window still overlaps it.
    QCOMPARE(w.pos(), QPoint(-3, 10));
    QCOMPARE(f.child<QComboBox>(u"cmbMAIN"_s)->currentText(), u"》"_s);
    QCOMPARE(f.child<QComboBox>(u"cmbLINE"_s)->currentText(), u"*"_s);
    QCOMPARE(f.child<QComboBox>(u"cmbSTYLE"_s)->currentIndex(), int(LineStyle::SpacePacked));
    QCOMPARE(f.child<QLineEdit>(u"txtTag_0"_s)->text(), u"#FF0000"_s);
    QCOMPARE(f.child<QLineEdit>(u"txtTag_11"_s)->text(), u"class=q"_s);
    QVERIFY(f.child<QCheckBox>(u"chkI_1"_s)->isChecked());
    QVERIFY(f.child<QCheckBox>(u"chkS_2"_s)->isChecked());
    // A neighbour of the flag that was stored, to show that the column index is not ignored.
    QVERIFY(!f.child<QCheckBox>(u"chkS_1"_s)->isChecked());
    QVERIFY(f.child<QCheckBox>(u"chkBR"_s)->isChecked());

    // currentChoices() is what quoting works from, so a control restored correctly but read into
    // the wrong field would show up here.
    const QuoteChoices choices = w.currentChoices();
    QCOMPARE(choices.Mark, u"》"_s);
    QCOMPARE(choices.Line, u"*"_s);
    QCOMPARE(choices.Style, std::optional<LineStyle>(LineStyle::SpacePacked));
    QCOMPARE(choices.Tags.TagData[0], u"#FF0000"_s);
    QVERIFY(choices.Tags.TagI[1] && choices.Tags.TagS[2] && choices.Tags.TagBR);
    // Flags without a stored entry have to come out false, Decorate included, although decoration
    // values are stored.
    QVERIFY(!choices.Tags.TagB[0] && !choices.Decorate);
}

// An unknown line form name is not an error that stops start-up. The list is left without a
// selection and the steps after it, up to the flags and the panel, still run.
void TestMainWindow::styleThatIsNoItem()
{
    WindowFixture f;
    f.write({u"Window/Style=斜め"_s, u"Window/Top=300"_s, u"Window/Left=600"_s, u"Window/Mark=＞"_s,
             u"Window/Tag=1"_s, u"Window/TagData_4=IPAGothic"_s, u"Window/TagB_2=1"_s,
             u"System/AddCheck=0"_s});
    frmMAIN &w = f.start();

    // Index -1 means no selection, which also makes currentText() empty.
    QCOMPARE(f.child<QComboBox>(u"cmbSTYLE"_s)->currentIndex(), -1);
    QCOMPARE(f.child<QComboBox>(u"cmbSTYLE"_s)->currentText(), QString());
    // 600 and 300 twips divided by 15.
    QCOMPARE(w.pos(), QPoint(40, 20));
    QVERIFY(w.isVisible());
    QCOMPARE(f.child<QComboBox>(u"cmbMAIN"_s)->currentText(), u"＞"_s);
    QVERIFY(f.child<QCheckBox>(u"chkTag"_s)->isChecked());
    QCOMPARE(f.child<QLineEdit>(u"txtTag_4"_s)->text(), u"IPAGothic"_s);
    QVERIFY(f.child<QCheckBox>(u"chkB_2"_s)->isChecked());
    // Tag=1 was restored after the unknown style, so the panel is open.
    QCOMPARE(w.height(), px(7635));

    // Without a line form the button still quotes, plainly.
    f.clipboard.holdText(u" a\nb"_s);
    // The click quotes the clipboard text in place, with the decoration restored above.
    QTest::mouseClick(f.child<QWidget>(u"cmdDO"_s), Qt::LeftButton);
    // TagB_2 makes the quoted text bold and leaves the mark outside the tags. The leading blank
    // survives, and the last line gains the line end it lacked. TagData_4 belongs to the rule line
    // column and shows nowhere, as no rule line is chosen.
    QCOMPARE(f.clipboard.content, u"＞<b> a</b>\n＞<b>b</b>\n"_s);
}

void TestMainWindow::startUpStops_data()
{
    // A stored value that does not convert stops the loading at its step: the steps before
    // it keep their effect, the ones after it do not run, and the window is shown.
    QTest::addColumn<QString>("bad");
    QTest::addColumn<bool>("listsFilled");
    QTest::addColumn<QPoint>("position");
    QTest::addColumn<bool>("selected");
    QTest::addColumn<bool>("decorationRestored");
    // "designed" is the place of a window whose position was not restored; "restored" is Left=300
    // and Top=150 in pixels.
    const QPoint designed(440, 118), restored(20, 10);
    // The lists are filled first, so a bad count leaves everything after them at its designed
    // state.
    QTest::newRow("quote-mark count") << u"System/MarksNo=many"_s << false << designed << false << false;
    QTest::newRow("rule-line count") << u"System/LinesNo=99999"_s << false << designed << false << false;
    QTest::newRow("Top") << u"Window/Top=abc"_s << true << designed << false << false;
    // Top is applied before Left is read, hence the mix: the designed 440 across, the restored 10
    // down.
    QTest::newRow("Left") << u"Window/Left="_s << true << QPoint(440, 10) << false << false;
    // Visible is read after the list selections and before the decoration, so the selections are
    // there and the panel's values are not.
    QTest::newRow("Visible") << u"Window/Visible=Yes"_s << true << restored << true << false;
    QTest::newRow("Tag") << u"Window/Tag=on"_s << true << restored << true << false;
}

// Each row stores a full set of good values and one bad one, then checks which of the good ones
// took effect. The values differ from the defaults, so a step that ran can be told from one that
// did not.
void TestMainWindow::startUpStops()
{
    QFETCH(QString, bad);
    QFETCH(bool, listsFilled);
    QFETCH(QPoint, position);
    QFETCH(bool, selected);
    QFETCH(bool, decorationRestored);
    WindowFixture f;
    f.write({u"Window/Top=150"_s, u"Window/Left=300"_s, u"Window/Mark=>>"_s, u"Window/Line=-"_s,
             u"Window/Style=タブ"_s, u"Window/TagData_2=blue"_s, u"Window/TagU_0=1"_s});
    if (bad.startsWith(u"System/LinesNo"_s))
        f.write({u"System/Version=1.3"_s});
    // Written last so that it replaces the good value of the same key; the Top and Left rows
    // depend on this.
    f.write({bad});
    frmMAIN &w = f.start();

    QVERIFY(w.isVisible());
    QVERIFY(f.tray.calls.isEmpty());
    auto *marks = f.child<QComboBox>(u"cmbMAIN"_s);
    auto *lines = f.child<QComboBox>(u"cmbLINE"_s);
    auto *style = f.child<QComboBox>(u"cmbSTYLE"_s);
    if (listsFilled) {
        QCOMPARE(items(marks), DefaultMarks);
        QCOMPARE(items(lines), DefaultLines);
    } else {
        // Only the rule lines are checked here. The quote marks are filled before them, so in the
        // rule-line row that list may already have its entries.
        QCOMPARE(lines->count(), 0);
    }
    QCOMPARE(w.pos(), position);
    // With no selection made the text is empty, even when the list itself has been filled.
    QCOMPARE(marks->currentText(), selected ? u">>"_s : QString());
    QCOMPARE(lines->currentText(), selected ? u"-"_s : QString());
    // Tab is the form named by the stored style; -1 shows that start-up did not fall back to the
    // first form either.
    QCOMPARE(style->currentIndex(), selected ? int(LineStyle::Tab) : -1);
    QCOMPARE(f.child<QLineEdit>(u"txtTag_2"_s)->text(), decorationRestored ? u"blue"_s : QString());
    QCOMPARE(f.child<QCheckBox>(u"chkU_0"_s)->isChecked(), decorationRestored);
    // The designed layout: the panel shown, although chkTag is unchecked.
    QVERIFY(!f.child<QCheckBox>(u"chkTag"_s)->isChecked());
    // The full height of 509 pixels, not the 160 that an unchecked chkTag gives after a start that
    // runs to its end.
    QCOMPARE(w.height(), px(7635));
    for (int i = 0; i < 7; ++i)
        QVERIFY(f.child<QLabel>(u"labTag_%1"_s.arg(i))->isVisible());
}

// Tag=1 is the single stored value: it alone must open the panel and switch decoration on.
void TestMainWindow::panelOpenAtStart()
{
    WindowFixture f;
    f.write({u"Window/Tag=1"_s});
    frmMAIN &w = f.start();

    QCOMPARE(w.height(), px(7635));
    QCOMPARE(w.width(), px(2760));
    // The main button moves down with the window's lower edge: its top is at 7080 twips here and
    // at 1960 with the panel closed.
    QCOMPARE(f.child<QWidget>(u"cmdDO"_s)->geometry(), twipsRect(240, 7080, 2295, 375));
    for (int i = 0; i < 7; ++i)
        QVERIFY(f.child<QLabel>(u"labTag_%1"_s.arg(i))->isVisible());
    QVERIFY(f.child<QWidget>(u"shpTag"_s)->isVisible());
    QVERIFY(w.currentChoices().Decorate);
}

// Visible=False starts the window in the tray, and ending it from there must store False again, or
// the next start would open the window.
void TestMainWindow::hiddenAtStart()
{
    WindowFixture f;
    f.write({u"Window/Visible=False"_s});
    frmMAIN &w = f.start();

    QVERIFY(w.isHidden());
    QVERIFY(w.isInTray());
    // Exactly one call: the icon is added once and not removed or added again during start-up.
    QCOMPARE(f.tray.calls, QStringList{u"add"_s});

    // Ended from the tray, it starts in the tray again.
    w.findChild<QAction *>(u"mnuEND"_s)->trigger();
    // The menu entry has already saved when trigger() returns; the store is read before it is
    // closed.
    QCOMPARE(f.read(u"Window"_s, u"Visible"_s), u"False"_s);
    QVERIFY(!f.tray.shown);
    // The window goes before the store is closed and reopened, so the second start builds a new
    // one from the file.
    f.window.reset();
    f.closeAndReopenStore();
    // Cleared so that the comparison below sees the calls of the second start alone.
    f.tray.calls.clear();
    frmMAIN &again = f.start();
    QVERIFY(again.isHidden());
    QCOMPARE(f.tray.calls, QStringList{u"add"_s});
}

// With no tray available the stored False is overruled: a hidden window without an icon would
// leave the user nothing to bring it back with.
void TestMainWindow::hiddenAtStartWithoutTray()
{
    WindowFixture f;
    f.tray.available = false;
    f.write({u"Window/Visible=False"_s});
    frmMAIN &w = f.start();

    QVERIFY(w.isVisible());
    QVERIFY(!f.tray.shown);
    QCOMPARE(w.focusWidget(), f.child<QWidget>(u"cmdDO"_s));
}

// Visible=False is read before the flags, and the bad TagS_1 stops start-up after that point. The
// window must still come up, and no icon may be left in the tray.
void TestMainWindow::startUpStoppedAfterHiding()
{
    WindowFixture f;
    f.write({u"Window/Visible=False"_s, u"Window/TagS_1=x"_s});
    frmMAIN &w = f.start();

    QVERIFY(w.isVisible());
    QVERIFY(!f.tray.shown);
}

// Opens and closes the panel with real clicks and checks that geometry, focus and values come back
// to where they were.
void TestMainWindow::panelToggleTwice()
{
    WindowFixture f;
    f.write({u"Window/TagData_5=IPAPGothic"_s, u"Window/TagB_0=1"_s, u"Window/TagBR=1"_s});
    frmMAIN &w = f.start();
    QApplication::setActiveWindow(&w);
    auto *toggle = f.child<QCheckBox>(u"chkTag"_s);
    auto *mainButton = f.child<QWidget>(u"cmdDO"_s);
    // Taken before the first click, so that closing is compared with the real starting place and
    // not with a calculated one.
    const QRect closedButton = mainButton->geometry();
    const QuoteChoices before = w.currentChoices();

    QTest::mouseClick(toggle, Qt::LeftButton);
    QVERIFY(toggle->isChecked());
    QCOMPARE(w.height(), px(7635));
    QCOMPARE(mainButton->geometry(), twipsRect(240, 7080, 2295, 375));
    QVERIFY(f.child<QLabel>(u"labTag_4"_s)->isVisible());
    // The click would leave the focus on the check box; the window hands it on to the main button,
    // in both directions.
    QCOMPARE(w.focusWidget(), mainButton);

    QTest::mouseClick(toggle, Qt::LeftButton);
    QVERIFY(!toggle->isChecked());
    // 2400 twips, 160 pixels: the height firstStart finds.
    QCOMPARE(w.height(), px(2400));
    QCOMPARE(mainButton->geometry(), closedButton);
    QVERIFY(f.child<QLabel>(u"labTag_4"_s)->isHidden());
    QVERIFY(f.child<QWidget>(u"shpTag"_s)->isHidden());
    QCOMPARE(w.focusWidget(), mainButton);
    // Closing the panel hides its controls with it, so that none takes a key press unseen;
    // the values stay.
    for (const char *name : {"txtTag_5", "cmdTag_0", "chkS_2", "chkBR", "cmdTest"})
        QVERIFY2(!f.child<QWidget>(QString::fromLatin1(name))->isVisible(), name);
    // The choices are compared field by field because Decorate is not part of what has to be kept
    // here; the boxes and flags are.
    const QuoteChoices after = w.currentChoices();
    QCOMPARE(after.Tags.TagData, before.Tags.TagData);
    QCOMPARE(after.Tags.TagB, before.Tags.TagB);
    QCOMPARE(after.Tags.TagBR, before.Tags.TagBR);
}

// Changes controls of every kind with the panel closed, closes the window and reads the store from
// its file: hidden panel controls have to be saved like visible ones.
void TestMainWindow::shutDownWithPanelClosed()
{
    WindowFixture f;
    frmMAIN &w = f.start();
    QSignalSpy closed(&w, &frmMAIN::closed);
    // The texts hold a non-ASCII character, a blank, a quotation mark and angle brackets, so a
    // store that mangles one of them while writing or reading fails the test.
    for (int i = 0; i < 12; ++i)
        f.child<QLineEdit>(u"txtTag_%1"_s.arg(i))->setText(u"値%1 \"<>"_s.arg(i));
    f.child<QCheckBox>(u"chkB_1"_s)->setChecked(true);
    f.child<QCheckBox>(u"chkI_2"_s)->setChecked(true);
    f.child<QCheckBox>(u"chkU_0"_s)->setChecked(true);
    f.child<QCheckBox>(u"chkS_1"_s)->setChecked(true);
    f.child<QComboBox>(u"cmbMAIN"_s)->setCurrentIndex(0);
    f.child<QComboBox>(u"cmbLINE"_s)->setCurrentIndex(4);
    // No selection in the line form list has to be saved as an empty text, not as the first form.
    f.child<QComboBox>(u"cmbSTYLE"_s)->setCurrentIndex(-1);
    w.move(30, 45);

    w.close();
    // A close must report itself once, not once for the window and again for the shut-down behind
    // it.
    QCOMPARE(closed.size(), 1);
    // The window is destroyed before the store is reopened; what is read below comes from the new
    // store.
    f.window.reset();
    f.closeAndReopenStore();

    const QString window = u"Window"_s;
    // 45 and 30 pixels times 15.
    QCOMPARE(f.read(window, u"Top"_s), u"675"_s);
    QCOMPARE(f.read(window, u"Left"_s), u"450"_s);
    QCOMPARE(f.read(window, u"Mark"_s), u"（なし）"_s);
    QCOMPARE(f.read(window, u"Line"_s), u"="_s);
    QCOMPARE(f.read(window, u"Style"_s), QString());
    QCOMPARE(f.read(window, u"Visible"_s), u"True"_s);
    QCOMPARE(f.read(window, u"Tag"_s), u"0"_s);
    for (int i = 0; i < 12; ++i)
        QCOMPARE(f.read(window, u"TagData_%1"_s.arg(i)), u"値%1 \"<>"_s.arg(i));
    // The flags switched on above. The remaining eight of the twelve must be stored as "0", so a
    // missing entry counts as a failure.
    const QSet<QString> on{u"TagB_1"_s, u"TagI_2"_s, u"TagU_0"_s, u"TagS_1"_s};
    for (const auto &[name, key] : FlagRows) {
        for (int c = 0; c < 3; ++c)
            QCOMPARE(f.read(window, key + QString::number(c)),
                     on.contains(key + QString::number(c)) ? u"1"_s : u"0"_s);
    }
    QCOMPARE(f.read(window, u"TagBR"_s), u"0"_s);
    // Closed while shown: removing the absent icon changes nothing and says nothing.
    QVERIFY(!f.tray.shown);
    QVERIFY(f.dialogs.messages.isEmpty());
}

// The round trip seen by the user: change a few controls, restart, and find them as they were.
void TestMainWindow::restartKeepsState()
{
    WindowFixture f;
    {
        // The inner block ends the life of this reference before the store is reopened; the second
        // start gives a new window, bound to a new reference.
        frmMAIN &w = f.start();
        f.child<QComboBox>(u"cmbMAIN"_s)->setCurrentIndex(2);
        f.child<QComboBox>(u"cmbSTYLE"_s)->setCurrentIndex(3);
        // A click and not setChecked(), so the panel opens the way it does for a user before its
        // state is saved.
        QTest::mouseClick(f.child<QCheckBox>(u"chkTag"_s), Qt::LeftButton);
        f.child<QLineEdit>(u"txtTag_7"_s)->setText(u"+1"_s);
        f.child<QCheckBox>(u"chkBR"_s)->setChecked(true);
        w.move(75, 90);
    }
    // No explicit close comes first: the values expected below must have been saved by the end of
    // this call.
    f.closeAndReopenStore();
    frmMAIN &w = f.start();

    QCOMPARE(w.pos(), QPoint(75, 90));
    QCOMPARE(f.child<QComboBox>(u"cmbMAIN"_s)->currentText(), u">>"_s);
    QCOMPARE(f.child<QComboBox>(u"cmbSTYLE"_s)->currentIndex(), 3);
    QVERIFY(f.child<QCheckBox>(u"chkTag"_s)->isChecked());
    QCOMPARE(w.height(), px(7635));
    QCOMPARE(f.child<QLineEdit>(u"txtTag_7"_s)->text(), u"+1"_s);
    QVERIFY(f.child<QCheckBox>(u"chkBR"_s)->isChecked());
}

// One row for each window key, named after the key, so a failure names the key straight away.
void TestMainWindow::everyKeyIsSavedAndRestored_data()
{
    QTest::addColumn<int>("index"); // into windowKeys()
    for (qsizetype i = 0; i < windowKeys().size(); ++i)
        QTest::newRow(qPrintable(windowKeys()[i].key)) << int(i);
}

void TestMainWindow::everyKeyIsSavedAndRestored()
{
    // One key's control is changed from its first-start state: shut-down must write that key,
    // and only that one, and the next start must show it again and quote with it.
    QFETCH(int, index);
    // The row holds an index, not the key itself, so the key is looked up again in the same list.
    const WindowKey &key = windowKeys()[index];

    // What an untouched window saves. A separate fixture provides it, because a first start that
    // is closed writes defaults, and comparing with an empty store would report those as changes.
    QHash<QString, QString> untouched;
    {
        WindowFixture f;
        f.start();
        f.closeAndReopenStore();
        untouched = windowSection(f);
    }

    WindowFixture f;
    frmMAIN &w = f.start();
    // Some keys stand for the window itself and have no control. For the others a wrong binding
    // gives a failed cast, caught by the QVERIFY of its case.
    QWidget *control = key.control.isEmpty() ? nullptr : f.child<QWidget>(key.control);
    QString expected;
    // The kind of value decides how the control is changed and which text the store should hold
    // afterwards.
    switch (key.binding->value) {
    case WindowValue::Top:
        // x stays as it is, so that Left does not count as changed as well; 45 pixels are 675
        // twips.
        w.move(w.x(), 45);
        expected = u"675"_s;
        break;
    case WindowValue::Left:
        w.move(30, w.y());
        expected = u"450"_s;
        break;
    case WindowValue::Shown:
        // The tray button is the way to hide the window, and the saved state has to follow it.
        QTest::mouseClick(f.child<QWidget>(u"cmdTool_1"_s), Qt::LeftButton);
        QVERIFY(w.isInTray());
        expected = u"False"_s;
        break;
    case WindowValue::Choice:
    case WindowValue::LineForm: {
        auto *list = qobject_cast<QComboBox *>(control);
        QVERIFY(list);
        // The last entry is not the first-start choice in any of the lists: for the marks that is
        // "|" against ">", for the rule lines "=" against the first entry.
        list->setCurrentIndex(list->count() - 1);
        expected = list->currentText();
        break;
    }
    case WindowValue::Text: {
        auto *box = qobject_cast<QLineEdit *>(control);
        QVERIFY(box);
        // The key name makes the text different for each box, so two boxes saved under each
        // other's keys cannot pass.
        expected = u"値 "_s + key.key;
        box->setText(expected);
        break;
    }
    case WindowValue::Flag: {
        auto *box = qobject_cast<QCheckBox *>(control);
        QVERIFY(box);
        // Flipped instead of set, so the step changes something whatever the flag's first-start
        // state is.
        box->setChecked(!box->isChecked());
        expected = box->isChecked() ? u"1"_s : u"0"_s;
        break;
    }
    }
    // Guards the test itself: if the new value equalled the default, the checks below would prove
    // nothing.
    QVERIFY(expected != untouched.value(key.key));
    f.closeAndReopenStore();

    const QHash<QString, QString> saved = windowSection(f);
    QCOMPARE(saved.value(key.key), expected);
    // Collects the names of the keys that differ, so a failure shows which other key was written
    // along with the one under test.
    QStringList changed;
    for (const WindowKey &other : windowKeys()) {
        if (saved.value(other.key) != untouched.value(other.key))
            changed.append(other.key);
    }
    QCOMPARE(changed, QStringList{key.key});

    // The second start reads the saved file, and the same kinds of value are looked up again, this
    // time in the restored window.
    frmMAIN &again = f.start();
    switch (key.binding->value) {
    case WindowValue::Top:
        QCOMPARE(again.y(), 45);
        break;
    case WindowValue::Left:
        QCOMPARE(again.x(), 30);
        break;
    case WindowValue::Shown:
        QVERIFY(again.isInTray());
        break;
    case WindowValue::Choice:
    case WindowValue::LineForm:
        QCOMPARE(f.child<QComboBox>(key.control)->currentText(), expected);
        break;
    case WindowValue::Text:
        QCOMPARE(f.child<QLineEdit>(key.control)->text(), expected);
        break;
    case WindowValue::Flag:
        QCOMPARE(f.child<QCheckBox>(key.control)->isChecked(), expected == u"1"_s);
        break;
    }
    // The window quotes with what pelko-quote reads from the same store.
    QCOMPARE(describe(again.currentChoices()), describe(readQuoteChoices(*f.store).choices));
}

void TestMainWindow::stoppedStartUpSaves_data()
{
    // After start-up the user moves the window to (30, 20) pixels, (450, 300) twips, and
    // writes "green" into txtTag_2. The position is saved whole, where the window is. Any
    // other control that start-up did not restore keeps the stored value unless the user
    // changed it; the value that stopped start-up is replaced by its control's, so that the
    // next start gets past it.
    QTest::addColumn<QString>("bad");
    // The value expected under the bad key after the save; the remaining columns are the stored
    // values of the other controls.
    QTest::addColumn<QString>("badAfter");
    QTest::addColumn<QString>("top");
    QTest::addColumn<QString>("left");
    QTest::addColumn<QString>("mark");
    QTest::addColumn<QString>("tagData");
    QTest::addColumn<QString>("tagU");
    // The bad count lies in the System section, which the window does not write back, so "many" is
    // still there afterwards.
    QTest::newRow("quote-mark count")
        << u"System/MarksNo=many"_s << u"many"_s << u"300"_s << u"450"_s << u">>"_s << u"green"_s << u"1"_s;
    QTest::newRow("Top") << u"Window/Top=abc"_s << u"300"_s << u"300"_s << u"450"_s << u">>"_s << u"green"_s
                         << u"1"_s;
    // Left is both the bad key and part of the position, so badAfter and left are the same 450.
    QTest::newRow("Left") << u"Window/Left="_s << u"450"_s << u"300"_s << u"450"_s << u">>"_s << u"green"_s
                          << u"1"_s;
    // The window was shown because start-up stopped, and that state replaces the unreadable "Yes".
    QTest::newRow("Visible") << u"Window/Visible=Yes"_s << u"True"_s << u"300"_s << u"450"_s << u">>"_s
                             << u"green"_s << u"1"_s;
    // This one stops at the last flag, with everything else already restored; the unchecked box is
    // saved as "0".
    QTest::newRow("last flag") << u"Window/TagBR=x"_s << u"0"_s << u"300"_s << u"450"_s << u">>"_s
                               << u"green"_s << u"1"_s;
    // The control row: with nothing bad stored, the same values come out.
    QTest::newRow("nothing stops") << QString() << QString() << u"300"_s << u"450"_s << u">>"_s << u"green"_s
                                   << u"1"_s;
}

// Saving after a stopped start must not replace good stored values with the empty controls the
// user was left with. ">>" and TagU_0=1 stand for values the user did not touch.
void TestMainWindow::stoppedStartUpSaves()
{
    QFETCH(QString, bad);
    QFETCH(QString, badAfter);
    QFETCH(QString, top);
    QFETCH(QString, left);
    QFETCH(QString, mark);
    QFETCH(QString, tagData);
    QFETCH(QString, tagU);
    WindowFixture f;
    f.write({u"Window/Top=150"_s, u"Window/Left=300"_s, u"Window/Mark=>>"_s, u"Window/TagData_2=blue"_s,
             u"Window/TagU_0=1"_s});
    if (!bad.isEmpty())
        f.write({bad});
    frmMAIN &w = f.start();
    // Gives Left 30 x 15 = 450 and Top 20 x 15 = 300, unlike the stored 300 and 150.
    w.move(30, 20);
    f.child<QLineEdit>(u"txtTag_2"_s)->setText(u"green"_s);
    f.closeAndReopenStore();

    const QString window = u"Window"_s;
    QCOMPARE(f.read(window, u"Top"_s), top);
    QCOMPARE(f.read(window, u"Left"_s), left);
    QCOMPARE(f.read(window, u"Mark"_s), mark);
    QCOMPARE(f.read(window, u"TagData_2"_s), tagData);
    QCOMPARE(f.read(window, u"TagU_0"_s), tagU);
    if (!bad.isEmpty()) {
        // Splits the row's entry into section and key, so the value under the bad key can be read
        // without naming it in another column.
        const test::StoreEntry entry = test::parseStoreEntry(bad);
        QCOMPARE(f.read(entry.section, entry.key), badAfter);
    }

    // The next start goes on past the value that stopped this one.
    if (bad.startsWith(window)) {
        // Run for the Window rows alone. A bad System count is still in the store and would stop
        // the second start as well.
        f.start();
        QCOMPARE(f.child<QLineEdit>(u"txtTag_2"_s)->text(), u"green"_s);
        QVERIFY(f.child<QCheckBox>(u"chkU_0"_s)->isChecked());
    }
}

void TestMainWindow::positionOnScreen_data()
{
    // A window that overlaps the screen by a single pixel stays where it was; one beside it
    // comes back to the primary screen's corner. The panel is open: the window is
    // px(2760) x px(7635).
    QTest::addColumn<QPoint>("stored");
    QTest::addColumn<bool>("kept");
    // The available area, without panels and docks; the overlap rows are measured from its edges.
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    // 184 x 509 pixels.
    const int width = px(2760), height = px(7635);
    QTest::newRow("inside") << screen.topLeft() + QPoint(40, 30) << true;
    // QRect::right() is the last column inside, so a window starting there shares exactly one
    // column with the screen. One further, as in the fifth row, shares none.
    QTest::newRow("one pixel left of the right edge") << QPoint(screen.right(), 40) << true;
    QTest::newRow("one pixel below the top") << QPoint(40, screen.top() - height + 1) << true;
    // With the screen's left edge at 0 this is x = -183: the window covers columns -183 to 0, and
    // the last one is on the screen.
    QTest::newRow("one pixel right of the left edge") << QPoint(screen.left() - width + 1, 40) << true;
    QTest::newRow("beside the right edge") << QPoint(screen.right() + 1, 40) << false;
    QTest::newRow("below the bottom") << QPoint(40, screen.bottom() + 1) << false;
    QTest::newRow("above the top") << QPoint(40, screen.top() - height) << false;
    // Stored as -1500000 twips, a number well past 16 bits, which must still be read as a number
    // and not stop start-up.
    QTest::newRow("far to the left") << QPoint(-100000, 40) << false;
}

void TestMainWindow::positionOnScreen()
{
    QFETCH(QPoint, stored);
    QFETCH(bool, kept);
    WindowFixture f;
    // Back from pixels to the stored unit; pixel 40 becomes 600 twips, which start-up divides by
    // 15 again.
    f.write({u"Window/Top=%1"_s.arg(stored.y() * 15), u"Window/Left=%1"_s.arg(stored.x() * 15),
             u"Window/Tag=1"_s});
    frmMAIN &w = f.start();
    // The height is part of the overlap calculation, so the open panel is confirmed before the
    // position is judged.
    QCOMPARE(w.size(), QSize(px(2760), px(7635)));
    // The fallback is the corner of the full screen geometry, while the rows above are built from
    // the available area.
    QCOMPARE(w.pos(), kept ? stored : QGuiApplication::primaryScreen()->geometry().topLeft());
}

// The two ways to end differ in how a failed save is told: a message box for a user, a line on
// standard error otherwise.
void TestMainWindow::saveFailureReported_data()
{
    QTest::addColumn<bool>("fromOutside");
    QTest::newRow("closed by the user") << false;
    QTest::newRow("ended from outside") << true;
}

// Makes saving fail for certain and checks that the failure is told once, in the right place, and
// that the window closes all the same.
void TestMainWindow::saveFailureReported()
{
    QFETCH(bool, fromOutside);
    // The store's folder lies under a plain file: nothing can be written there.
    WindowFixture f;
    const QString plain = f.m_dir.filePath(u"plain"_s);
    // Opened and closed just to create the file. As a plain file it cannot become the folder that
    // the store's path needs.
    QFile file(plain);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.close();
    const QString storeFile = plain + u"/Pelko/Pelko.ini"_s;
    // Replaces the fixture's own store, which has to happen before start() hands a store to the
    // window.
    f.store = std::make_unique<SettingsStore>(storeFile);
    frmMAIN &w = f.start();
    QSignalSpy closed(&w, &frmMAIN::closed);
    f.child<QLineEdit>(u"txtTag_0"_s)->setText(u"red"_s);

    if (fromOutside) {
        // A signal or the end of the session: no box that nobody may be there to close.
        const QString warning = u"pelko: cannot save the settings to %1"_s.arg(storeFile);
        // Also an expectation: Qt Test fails the test if the announced warning does not arrive.
        QTest::ignoreMessage(QtWarningMsg, qPrintable(warning));
        // shutDown() comes first and close() follows; closed must still be emitted once, and the
        // warning must not come again as a box.
        w.shutDown(frmMAIN::SaveFailureReport::StandardError);
        w.close();
        QCOMPARE(closed.size(), 1);
        QCOMPARE(f.dialogs.messages.size(), 0);
        return;
    }
    // The reverse order, closing first and shutting down after. The second call must neither save
    // nor report again.
    w.close();
    w.shutDown();

    QCOMPARE(closed.size(), 1);
    QCOMPARE(f.dialogs.messages.size(), 1);
    // The prompt carries the store's full path, so the user can see which file could not be
    // written.
    QCOMPARE(f.dialogs.messages[0].prompt, u"設定を保存できませんでした。\n%1"_s.arg(storeFile));
    QCOMPARE(f.dialogs.messages[0].icon, Dialogs::Icon::Warning);
    QCOMPARE(f.dialogs.messages[0].buttons, Dialogs::Buttons::Ok);
    // Shows that the failed save did not replace the plain file with a folder.
    QVERIFY(!QFileInfo(plain).isDir());
}

void TestMainWindow::commitDataSavesAndGoesOn()
{
    // Asked to keep its data at logout, the window saves and stays usable: the logout may
    // still be cancelled.
    WindowFixture f;
    f.write({u"Window/Visible=False"_s});
    frmMAIN &w = f.start();
    QVERIFY(w.isInTray());
    f.child<QLineEdit>(u"txtTag_4"_s)->setText(u"4"_s);
    QVERIFY(w.saveState());
    // A second store on the same file: it sees what has reached the disk, not what the window's
    // own store still holds in memory.
    SettingsStore other(f.m_storeFile);
    QCOMPARE(other.ReadSetting(u"Window"_s, u"TagData_4"_s, QString()), u"4"_s);
    QCOMPARE(other.ReadSetting(u"Window"_s, u"Visible"_s, QString()), u"False"_s);
    // Saving is not shutting down: the icon stays in the tray and the window goes on.
    QVERIFY(w.isInTray());
    QVERIFY(f.dialogs.messages.isEmpty());
}

// Each row pairs an icon built by the program with the 32 pixel picture it must be drawn from.
void TestMainWindow::iconSizes_data()
{
    QTest::addColumn<bool>("alternate");
    QTest::addColumn<QString>("original");
    QTest::newRow("program icon") << false << u":/icons/pelko.png"_s;
    QTest::newRow("alternate icon") << true << u":/icons/pelko-alt.png"_s;
}

void TestMainWindow::iconSizes()
{
    // Trays draw 16 to 64 pixel icons; each size is offered as it is, so that Qt does not
    // smooth the 32 pixel picture into colours the pixel art does not have.
    QFETCH(bool, alternate);
    QFETCH(QString, original);
    // Makes the built-in pictures available; without it the file check below would find nothing
    // and skip the test.
    initPictures();
    if (!QFile::exists(original))
        QSKIP("the pictures are not built in");
    const QIcon icon = alternate ? alternateIcon() : programIcon();
    const QList<QSize> sizes = icon.availableSizes();
    // The colours of the original with their alpha. Smoothing would blend neighbours into values
    // outside this set, which is how it is detected.
    QSet<QRgb> palette;
    const QImage base = QImage(original).convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < base.height(); ++y) {
        for (int x = 0; x < base.width(); ++x)
            palette.insert(base.pixel(x, y));
    }
    for (const int size : {16, 22, 24, 32, 48, 64}) {
        QVERIFY2(sizes.contains(QSize(size, size)), qPrintable(QString::number(size)));
        // The ratio of 1.0 is given explicitly, so the result has that many device pixels whatever
        // screen the test runs on.
        const QImage image =
            icon.pixmap(QSize(size, size), 1.0).toImage().convertToFormat(QImage::Format_ARGB32);
        QCOMPARE(image.size(), QSize(size, size));
        for (int y = 0; y < size; ++y) {
            for (int x = 0; x < size; ++x)
                QVERIFY2(palette.contains(image.pixel(x, y)),
                         qPrintable(u"%1 px: colour %2 at %3, %4"_s.arg(size)
                                        .arg(image.pixel(x, y), 8, 16, QLatin1Char('0'))
                                        .arg(x)
                                        .arg(y)));
        }
    }
    // At its own size the picture must come through unchanged, pixel for pixel.
    QCOMPARE(icon.pixmap(QSize(32, 32), 1.0).toImage().convertToFormat(QImage::Format_ARGB32), base);

    // At 125 %, 150 % and 200 % a tray asks for device sizes between the drawn ones (44 for a
    // 22 pixel tray at 200 %): the size asked, in the drawing's colours only, and at 200 % the
    // 22 pixel drawing in squares of four.
    auto opaqueAt = [&icon](int size) {
        // Counts the pixels that are not fully transparent in the drawing for a size at ratio 1; a
        // measure of how much is drawn.
        const QImage image =
            icon.pixmap(QSize(size, size), 1.0).toImage().convertToFormat(QImage::Format_ARGB32);
        int count = 0;
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x)
                count += qAlpha(image.pixel(x, y)) > 0;
        }
        return count;
    };
    for (const qreal ratio : {1.25, 1.5, 2.0}) {
        for (const int size : {16, 22, 24, 32}) {
            const QImage image =
                icon.pixmap(QSize(size, size), ratio).toImage().convertToFormat(QImage::Format_ARGB32);
            const QString at = u"%1 px at %2"_s.arg(size).arg(ratio);
            // QSize times a factor rounds to whole pixels: 22 at 1.25 is 27.5 and becomes 28.
            QVERIFY2(image.size() == QSize(size, size) * ratio, qPrintable(at));
            int opaque = 0;
            for (int y = 0; y < image.height(); ++y) {
                for (int x = 0; x < image.width(); ++x) {
                    QVERIFY2(palette.contains(image.pixel(x, y)),
                             qPrintable(u"%1: colour %2 at %3, %4"_s.arg(at)
                                            .arg(image.pixel(x, y), 8, 16, QLatin1Char('0'))
                                            .arg(x)
                                            .arg(y)));
                    opaque += qAlpha(image.pixel(x, y)) > 0;
                }
            }
            // Not shrunk: as much drawn as in the drawing of the size asked.
            QVERIFY2(opaque >= opaqueAt(size), qPrintable(at));
        }
    }
    // The last check is exact: the picture at ratio 2.0 must be the 22 pixel drawing doubled, not
    // another size scaled or centred.
    const QImage drawn22 = icon.pixmap(QSize(22, 22), 1.0).toImage().convertToFormat(QImage::Format_ARGB32);
    const QImage twice = icon.pixmap(QSize(22, 22), 2.0).toImage().convertToFormat(QImage::Format_ARGB32);
    // The fast transformation takes the nearest pixel, so doubling turns each one into a block of
    // two by two without new colours.
    QImage expected = drawn22.scaled(44, 44, Qt::IgnoreAspectRatio, Qt::FastTransformation);
    // The 44 pixels stand for 22 logical ones, so the expected image gets the ratio that the
    // pixmap was asked for.
    expected.setDevicePixelRatio(2.0);
    QCOMPARE(twice, expected);
}

void TestMainWindow::flashKeepsIconSize()
{
    // The flash swaps the picture, not its size: at every tray size both pictures cover the
    // same pixels, only in other colours.
    initPictures();
    if (!QFile::exists(u":/icons/pelko.png"_s))
        QSKIP("the pictures are not built in");
    const QIcon normal = programIcon(), alternate = alternateIcon();
    // The box around the pixels that are not fully transparent. It stays empty for a blank image,
    // which the check further down rejects.
    auto opaque = [](const QImage &image) {
        QRect covered;
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                if (qAlpha(image.pixel(x, y)) > 0)
                    covered |= QRect(x, y, 1, 1);
            }
        }
        return covered;
    };
    // Differences in extent are gathered over all sizes and reported together, so one run shows
    // whether a single size is off or the whole range.
    QStringList differ;
    // Every size from 16 to 64, not just the drawn ones, since a tray may ask for one in between.
    for (int size = 16; size <= 64; ++size) {
        const QImage a =
            normal.pixmap(QSize(size, size), 1.0).toImage().convertToFormat(QImage::Format_ARGB32);
        const QImage b =
            alternate.pixmap(QSize(size, size), 1.0).toImage().convertToFormat(QImage::Format_ARGB32);
        const QString at = u"%1 px tray"_s.arg(size);
        QVERIFY2(a.size() == b.size(), qPrintable(at));
        QVERIFY2(!opaque(a).isEmpty(), qPrintable(at));
        if (opaque(a) != opaque(b)) {
            differ.append(u"%1: normal %2x%3, flash %4x%5"_s.arg(at)
                              .arg(opaque(a).width())
                              .arg(opaque(a).height())
                              .arg(opaque(b).width())
                              .arg(opaque(b).height()));
            // Pictures with different extents cannot match pixel for pixel, so the finer checks
            // are left out for this size.
            continue;
        }
        // Reduced to the alpha channel, the two must be identical; the equal boxes above would not
        // notice a changed outline inside them.
        QVERIFY2(a.convertToFormat(QImage::Format_Alpha8) == b.convertToFormat(QImage::Format_Alpha8),
                 qPrintable(at));
        // With equal alpha, a difference can lie in the colours alone. Without one the flash could
        // not be seen.
        QVERIFY2(a != b, qPrintable(at));
    }
    QVERIFY2(differ.isEmpty(), qPrintable(differ.join(u"; "_s)));
}

// Rectangles in twips as left, top, width and height. The values belong to the open panel, with
// which layout() starts the window.
void TestMainWindow::layout_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QRect>("twips");
    // Uses the control's name as the row name too, so a failing row says which control is
    // misplaced.
    auto row = [](const QString &name, int l, int t, int w, int h) {
        QTest::newRow(qPrintable(name)) << name << QRect(l, t, w, h);
    };
    row(u"Shape1"_s, 30, 30, 2700, 430);
    row(u"cmdTool_1"_s, 120, 70, 375, 330);
    row(u"cmdTool_0"_s, 1920, 70, 375, 330);
    row(u"cmdTool_2"_s, 2280, 70, 375, 330);
    row(u"Label1"_s, 120, 630, 855, 255);
    row(u"cmbMAIN"_s, 1080, 600, 1572, 300);
    row(u"Label3"_s, 0, 990, 975, 255);
    row(u"cmbLINE"_s, 1080, 960, 1572, 300);
    row(u"Label2"_s, 120, 1350, 855, 255);
    row(u"cmbSTYLE"_s, 1080, 1320, 1572, 300);
    row(u"shpTag"_s, 60, 2040, 2655, 4815);
    row(u"labTag_0"_s, 120, 2055, 1935, 180);
    row(u"labTag_6"_s, 120, 3000, 1695, 180);
    row(u"labTag_5"_s, 120, 3720, 1815, 180);
    row(u"labTag_4"_s, 120, 4320, 1455, 180);
    row(u"txtTag_0"_s, 120, 2520, 855, 270);
    row(u"txtTag_4"_s, 960, 3240, 855, 270);
    row(u"txtTag_8"_s, 1800, 3960, 855, 270);
    row(u"txtTag_9"_s, 120, 4560, 855, 270);
    row(u"cmdTag_0"_s, 720, 2760, 255, 255);
    row(u"cmdTag_5"_s, 2400, 3480, 255, 255);
    row(u"chkB_0"_s, 240, 4920, 615, 180);
    row(u"chkI_1"_s, 1080, 5160, 615, 180);
    row(u"chkU_2"_s, 1920, 5400, 615, 180);
    row(u"chkS_0"_s, 240, 5640, 615, 180);
    row(u"chkTag"_s, 840, 1680, 1815, 180);
    row(u"chkBR"_s, 480, 6000, 1935, 255);
    // Top 7680 is pixel 512, below the window's 509: this control has its place outside the
    // visible area on purpose of the layout, and the check keeps it there.
    row(u"txtMAIN"_s, 1800, 7680, 375, 375);
    row(u"cmdTest"_s, 720, 6480, 1335, 255);
    // The place with the panel open. firstStart checks the one with it closed, at 1960.
    row(u"cmdDO"_s, 240, 7080, 2295, 375);
}

// Compares one control's geometry with its row after conversion to pixels; check boxes get a
// looser rule for their width.
void TestMainWindow::layout()
{
    QFETCH(QString, name);
    QFETCH(QRect, twips);
    WindowFixture f;
    // Opens the panel, as the main button's row expects.
    f.write({u"Window/Tag=1"_s});
    f.start();
    const QRect expected = twipsRect(twips.x(), twips.y(), twips.width(), twips.height());
    QWidget *widget = f.child<QWidget>(name);
    if (qobject_cast<QCheckBox *>(widget)) {
        // A check box may run wider, to the window's edge, when its caption needs it.
        QCOMPARE(widget->pos(), expected.topLeft());
        QCOMPARE(widget->height(), expected.height());
        QVERIFY(widget->width() >= expected.width());
        // QRect::right() is the last column the box covers, so it may be at most 183 in a window
        // 184 wide.
        QVERIFY(widget->geometry().right() < px(2760));
    } else {
        QCOMPARE(widget->geometry(), expected);
    }
}

// The picture buttons have an empty text and are explained by their tool tips; the main button has
// neither.
void TestMainWindow::texts_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("toolTip");
    QTest::newRow("window") << u"frmMAIN"_s << u"Pelko"_s << QString();
    QTest::newRow("tray button") << u"cmdTool_1"_s << QString() << u"タスクトレイに入れる"_s;
    QTest::newRow("settings button") << u"cmdTool_0"_s << QString() << u"設定"_s;
    QTest::newRow("help button") << u"cmdTool_2"_s << QString() << u"ヘルプ"_s;
    QTest::newRow("Label1") << u"Label1"_s << u"引用符 ："_s << QString();
    QTest::newRow("Label3") << u"Label3"_s << u"上下罫線 ："_s << QString();
    QTest::newRow("Label2") << u"Label2"_s << u"形態 ："_s << QString();
    QTest::newRow("chkTag") << u"chkTag"_s << u"HTMLタグを付加する"_s << QString();
    QTest::newRow("labTag 0") << u"labTag_0"_s << u"<font> color"_s << QString();
    QTest::newRow("labTag 1") << u"labTag_1"_s << u"引用符"_s << QString();
    QTest::newRow("labTag 2") << u"labTag_2"_s << u"罫線"_s << QString();
    QTest::newRow("labTag 3") << u"labTag_3"_s << u"引用文"_s << QString();
    QTest::newRow("labTag 4") << u"labTag_4"_s << u"<font> etc..."_s << QString();
    QTest::newRow("labTag 5") << u"labTag_5"_s << u"<font> size"_s << QString();
    QTest::newRow("labTag 6") << u"labTag_6"_s << u"<font> face"_s << QString();
    QTest::newRow("picker") << u"cmdTag_3"_s << u"..."_s << QString();
    QTest::newRow("bold") << u"chkB_2"_s << u"<b>"_s << QString();
    QTest::newRow("italic") << u"chkI_0"_s << u"<i>"_s << QString();
    QTest::newRow("underline") << u"chkU_1"_s << u"<u>"_s << QString();
    QTest::newRow("strike") << u"chkS_2"_s << u"<s>"_s << QString();
    QTest::newRow("chkBR") << u"chkBR"_s << u"改行を<br>に変換する"_s << QString();
    QTest::newRow("cmdTest") << u"cmdTest"_s << u"テスト表示"_s << QString();
    QTest::newRow("cmdDO") << u"cmdDO"_s << QString() << QString();
}

// One check serves several widget types: the type of the widget found decides where its text is
// read.
void TestMainWindow::texts()
{
    QFETCH(QString, name);
    QFETCH(QString, text);
    QFETCH(QString, toolTip);
    WindowFixture f;
    f.start();
    // The window is not a child of itself, so its name is resolved to the fixture's window instead
    // of being searched for.
    QWidget *widget = name == u"frmMAIN"_s ? f.window.get() : f.child<QWidget>(name);
    QVERIFY(widget);
    QString shown;
    if (auto *label = qobject_cast<QLabel *>(widget))
        shown = label->text();
    else if (auto *button = qobject_cast<QAbstractButton *>(widget))
        shown = button->text();
    else
        shown = widget->windowTitle();
    // An empty expectation is checked too, so a caption added to a picture button fails here.
    QCOMPARE(shown, text);
    QCOMPARE(widget->toolTip(), toolTip);
}

// Colours by palette role. The role travels as an int because that is the column's type, and
// colors() casts it back.
void TestMainWindow::colors_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("role");
    QTest::addColumn<QColor>("color");
    const int back = QPalette::Window, text = QPalette::WindowText, face = QPalette::Button,
              field = QPalette::Base, fieldText = QPalette::Text;
    QTest::newRow("window") << u"frmMAIN"_s << back << QColor(0xFF, 0xFF, 0xFF);
    QTest::newRow("label") << u"Label3"_s << text << QColor(0x40, 0x00, 0x00);
    QTest::newRow("tool button") << u"cmdTool_0"_s << face << QColor(0xFF, 0xF4, 0xDF);
    QTest::newRow("list") << u"cmbLINE"_s << field << QColor(0xFF, 0xFF, 0xF2);
    QTest::newRow("list text") << u"cmbSTYLE"_s << fieldText << QColor(0x00, 0x00, 0x40);
    QTest::newRow("chkTag") << u"chkTag"_s << back << QColor(0xFF, 0xFF, 0xFF);
    QTest::newRow("row label") << u"labTag_6"_s << text << QColor(0x00, 0x40, 0x00);
    QTest::newRow("quote mark head") << u"labTag_1"_s << text << QColor(0x00, 0x40, 0x40);
    QTest::newRow("rule line head") << u"labTag_2"_s << text << QColor(0x80, 0x00, 0x80);
    QTest::newRow("quoted text head") << u"labTag_3"_s << text << QColor(0x40, 0x40, 0x00);
    // The text boxes run across the three columns, so the remainder by 3 gives the colour: 9 is
    // column 0, 1 is column 1, 5 is column 2.
    QTest::newRow("quote mark column") << u"txtTag_9"_s << field << QColor(0xEC, 0xFF, 0xFE);
    QTest::newRow("rule line column") << u"txtTag_1"_s << field << QColor(0xEC, 0xE8, 0xFF);
    QTest::newRow("quoted text column") << u"txtTag_5"_s << field << QColor(0xFF, 0xF4, 0xE8);
    QTest::newRow("box text") << u"txtTag_5"_s << fieldText << QColor(0x00, 0x00, 0x40);
    QTest::newRow("flag") << u"chkU_1"_s << back << QColor(0xFF, 0xFF, 0xF2);
    QTest::newRow("flag text") << u"chkU_1"_s << text << QColor(0x00, 0x40, 0x00);
    QTest::newRow("main button") << u"cmdDO"_s << face << QColor(0xFF, 0xF4, 0xDF);
}

// Reads the palette and not the screen; paintedBackground checks that the colours are in fact
// painted.
void TestMainWindow::colors()
{
    QFETCH(QString, name);
    QFETCH(int, role);
    QFETCH(QColor, color);
    WindowFixture f;
    f.start();
    QWidget *widget = name == u"frmMAIN"_s ? f.window.get() : f.child<QWidget>(name);
    QCOMPARE(widget->palette().color(QPalette::ColorRole(role)), color);
}

void TestMainWindow::fonts_data()
{
    // The faces are the Windows ones; start-up maps them onto the Japanese fonts of Linux.
    QTest::addColumn<QString>("name");
    QTest::addColumn<qreal>("points");
    QTest::addColumn<bool>("bold");
    QTest::newRow("Label1") << u"Label1"_s << 9.0 << false;
    QTest::newRow("Label2") << u"Label2"_s << 9.0 << false;
    QTest::newRow("chkTag") << u"chkTag"_s << 9.0 << false;
    QTest::newRow("labTag_0, a head") << u"labTag_0"_s << 9.0 << true;
    QTest::newRow("labTag_4, a head") << u"labTag_4"_s << 9.0 << true;
    // 8.25 points are 11 pixels at 96 DPI and 9 points are 12, so the column heads are one pixel
    // smaller than the row heads.
    QTest::newRow("labTag_1, a column") << u"labTag_1"_s << 8.25 << false;
    QTest::newRow("labTag_3, a column") << u"labTag_3"_s << 8.25 << false;
    QTest::newRow("txtTag_0") << u"txtTag_0"_s << 8.25 << false;
    QTest::newRow("txtTag_11") << u"txtTag_11"_s << 8.25 << false;
    QTest::newRow("chkB_0") << u"chkB_0"_s << 9.0 << true;
    QTest::newRow("chkS_2") << u"chkS_2"_s << 9.0 << true;
    QTest::newRow("chkBR") << u"chkBR"_s << 9.0 << false;
}

// Checks the font that was asked for, control by control, with the emphasis that the row names.
void TestMainWindow::fonts()
{
    QFETCH(QString, name);
    QFETCH(qreal, points);
    QFETCH(bool, bold);
    WindowFixture f;
    f.start();
    const QFont font = f.child<QWidget>(name)->font();
    // family() gives the requested name even where another font is substituted for drawing, so
    // this holds whether or not the face is installed.
    QCOMPARE(font.family(), u"MS UI Gothic"_s);
    QCOMPARE(font.pointSizeF(), points);
    QCOMPARE(font.bold(), bold);
    QVERIFY(!font.italic() && !font.underline());
}

void TestMainWindow::paintedBackground_data()
{
    // The corner opposite the check mark, away from the indicator and the caption.
    QTest::addColumn<QString>("name");
    QTest::addColumn<QColor>("color");
    QTest::newRow("window") << u"frmMAIN"_s << QColor(0xFF, 0xFF, 0xFF);
    QTest::newRow("chkTag") << u"chkTag"_s << QColor(0xFF, 0xFF, 0xFF);
    QTest::newRow("chkB_0") << u"chkB_0"_s << QColor(0xFF, 0xFF, 0xF2);
    QTest::newRow("chkS_2") << u"chkS_2"_s << QColor(0xFF, 0xFF, 0xF2);
    QTest::newRow("chkBR") << u"chkBR"_s << QColor(0xFF, 0xFF, 0xF2);
}

// Complements colors(): a palette colour may be set and still not be drawn, for instance if a
// widget does not fill its background.
void TestMainWindow::paintedBackground()
{
    QFETCH(QString, name);
    QFETCH(QColor, color);
    WindowFixture f;
    f.write({u"Window/Tag=1"_s});
    f.start();
    QWidget *widget = name == u"frmMAIN"_s ? f.window.get() : f.child<QWidget>(name);
    const QImage picture = widget->grab().toImage();
    // The bottom right pixel of the grabbed picture.
    QCOMPARE(QColor(picture.pixel(picture.width() - 1, picture.height() - 1)), color);
}

void TestMainWindow::programmaticTextShowsStart_data()
{
    // Texts longer than their box: set by the program, a box shows their start, as a box
    // shows a text the user has just filled in.
    QTest::addColumn<QString>("how");
    QTest::newRow("start-up") << u"start-up"_s;
    QTest::newRow("set, as the font list sets it") << u"set"_s;
    QTest::newRow("colour picker") << u"picker"_s;
}

// Fills the first box in the row's way, checks that the caret is at the start, then types into it
// to show that the rule does not disturb the user.
void TestMainWindow::programmaticTextShowsStart()
{
    QFETCH(QString, how);
    const QString longText = u"Liberation Sans Narrow Condensed"_s;
    WindowFixture f;
    // The long text, where needed, is written afterwards under the same key and replaces this
    // colour.
    f.write({u"Window/Tag=1"_s, u"Window/TagData_0=#0000FF"_s});
    if (how == u"start-up"_s)
        f.write({u"Window/TagData_0="_s + longText});
    frmMAIN &w = f.start();
    QLineEdit *box = w.txtTag(0);
    if (how == u"set"_s) {
        box->setText(longText);
    } else if (how == u"picker"_s) {
        // The answer is queued before the click, since the chooser is asked while the click is
        // being handled.
        f.colorChooser.nextAnswers = {std::optional<ColorValue>(ColorValue(0x00102030))};
        QTest::mouseClick(f.child<QPushButton>(u"cmdTag_0"_s), Qt::LeftButton);
    }
    // A precondition: a text that fits would show its start anyway. The colour from the picker is
    // short, so that row is exempt and tests the caret alone.
    QVERIFY(box->fontMetrics().horizontalAdvance(box->text()) > box->width() || how == u"picker"_s);
    QCOMPARE(box->cursorPosition(), 0);

    // Typing is unchanged: the caret stays where the user puts it.
    box->setFocus();
    // Typed at the end, the caret has to follow the new characters and not jump back to 0.
    QTest::keyClick(box, Qt::Key_End);
    QTest::keyClicks(box, u"xy"_s);
    QVERIFY(box->text().endsWith(u"xy"_s));
    QCOMPARE(box->cursorPosition(), box->text().size());
    QTest::keyClick(box, Qt::Key_Home);
    QTest::keyClick(box, Qt::Key_Right);
    QTest::keyClicks(box, u"z"_s);
    // Home puts the caret at 0, Right moves it to 1, and the typed character leaves it at 2.
    QCOMPARE(box->cursorPosition(), 2);
}

// Four rows, because the order must be the same whether the panel got its state from the store or
// from a click.
void TestMainWindow::keyboardOrder_data()
{
    QTest::addColumn<bool>("panelOpen");
    QTest::addColumn<bool>("toggled");
    QTest::newRow("open at start") << true << false;
    QTest::newRow("closed at start") << false << false;
    QTest::newRow("opened by the check box") << true << true;
    QTest::newRow("closed by the check box") << false << true;
}

// Presses Tab until the round is complete, notes the name of each control reached, and compares
// the whole sequence at once.
void TestMainWindow::keyboardOrder()
{
    QFETCH(bool, panelOpen);
    QFETCH(bool, toggled);
    WindowFixture f;
    // A toggled row has to start in the opposite state: to end open after a click, it starts with
    // Tag=0.
    f.write({panelOpen != toggled ? u"Window/Tag=1"_s : u"Window/Tag=0"_s});
    frmMAIN &w = f.start();
    QApplication::setActiveWindow(&w);
    QVERIFY(QTest::qWaitForWindowActive(&w));
    if (toggled)
        QTest::mouseClick(f.child<QCheckBox>(u"chkTag"_s), Qt::LeftButton);
    // Confirms that the start and the click led to the state the row is about.
    QCOMPARE(f.child<QCheckBox>(u"chkTag"_s)->isChecked(), panelOpen);
    // Starts with the main button, which has the focus after a start and again after a click on
    // the check box.
    QStringList expected{u"cmdDO"_s,   u"cmdTool_1"_s, u"cmdTool_0"_s, u"cmdTool_2"_s,
                         u"cmbMAIN"_s, u"cmbLINE"_s,   u"cmbSTYLE"_s,  u"chkTag"_s};
    if (!panelOpen) {
        // The closed panel's controls are out of reach: the round comes back to the main button.
        expected.append({u"cmdDO"_s, u"cmdTool_1"_s});
        QStringList visited{QApplication::focusWidget()->objectName()};
        for (qsizetype i = 1; i < expected.size(); ++i) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            visited.append(QApplication::focusWidget()->objectName());
        }
        // Ten names for nine key presses: the first is where the focus already was.
        QCOMPARE(visited, expected);
        // Shift+Tab from the main button goes back to the check box, not into the panel.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
        // The round ended one past the main button, on cmdTool_1, so the first step back reaches
        // the main button and this one the check box.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
        QCOMPARE(QApplication::focusWidget()->objectName(), u"chkTag"_s);
        return;
    }
    // In the first two rows of the panel the three text boxes come before their three picker
    // buttons; the last two rows have no pickers.
    for (int i : {0, 1, 2})
        expected.append(u"txtTag_%1"_s.arg(i));
    for (int i : {0, 1, 2})
        expected.append(u"cmdTag_%1"_s.arg(i));
    for (int i : {3, 4, 5})
        expected.append(u"txtTag_%1"_s.arg(i));
    for (int i : {3, 4, 5})
        expected.append(u"cmdTag_%1"_s.arg(i));
    for (int i = 6; i < 12; ++i)
        expected.append(u"txtTag_%1"_s.arg(i));
    // Flags go row by row, with the three columns inside each row.
    for (const auto &[name, key] : FlagRows) {
        for (int c = 0; c < 3; ++c)
            expected.append(name + QString::number(c));
    }
    // The test button comes before chkBR, although it lies below it in the window. The closing
    // cmdDO shows that the round is complete.
    expected.append({u"cmdTest"_s, u"chkBR"_s, u"cmdDO"_s});

    QStringList visited{QApplication::focusWidget() ? QApplication::focusWidget()->objectName() : QString()};
    for (qsizetype i = 1; i < expected.size(); ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        visited.append(QApplication::focusWidget() ? QApplication::focusWidget()->objectName() : QString());
    }
    // Compared as a list, so a failure shows the first place where the order departs.
    QCOMPARE(visited, expected);
}

// The full path from stored choices to clipboard text: mark, rule line, its width and one colour.
void TestMainWindow::mainButtonQuotes()
{
    WindowFixture f;
    // TagData_0 is the colour of the quote mark; no attribute is stored for the rule line or the
    // quoted text.
    f.write({u"Window/Line=-"_s, u"System/LineWidth=2"_s, u"Window/Tag=1"_s, u"Window/TagData_0=red"_s});
    f.start();
    f.clipboard.holdText(u"一行目\n二行目\n"_s);

    QTest::mouseClick(f.child<QWidget>(u"cmdDO"_s), Qt::LeftButton);

    // A line width of 2 gives "--" above and below. The text ends with a line break, so a third,
    // empty line is quoted as well and gets its own mark. The rule line is wrapped in a font tag
    // without attributes; the quoted text has no tag.
    QCOMPARE(f.clipboard.content, u"<font>--</font>\n<font color=\"red\">></font>一行目\n"
                                  u"<font color=\"red\">></font>二行目\n<font color=\"red\">></font>\n"
                                  u"<font>--</font>\n"_s);
    // One message after the quoting; a second would mean that the click was handled twice.
    QCOMPARE(f.dialogs.messages.size(), 1);
    QCOMPARE(f.dialogs.messages[0].prompt, u"引用符をつけましたよ～"_s);
}

// Collects the accessible names of the controls in the Tab order and requires them to be present
// and different, then checks a few of them exactly.
void TestMainWindow::accessibleNames()
{
    WindowFixture f;
    f.write({u"Window/Tag=1"_s, u"Window/Mark=>"_s});
    frmMAIN &w = f.start();
    QVERIFY(QTest::qWaitForWindowExposed(&w));

    // Every control the Tab key reaches, as a screen reader names it.
    QHash<QString, QString> names;
    for (QWidget *control : w.findChildren<QWidget *>()) {
        // Skips what the keyboard cannot reach: labels, frames, and parts of controls that take no
        // Tab focus.
        if (!control->isVisible() || !(control->focusPolicy() & Qt::TabFocus))
            continue;
        QAccessibleInterface *face = QAccessible::queryAccessibleInterface(control);
        QVERIFY(face);
        const QString name = face->text(QAccessible::Name);
        QVERIFY2(!name.isEmpty(), qPrintable(control->objectName()));
        // Two controls with the same name could not be told apart by ear; the message gives both
        // object names.
        QVERIFY2(!names.contains(name),
                 qPrintable(name + u" names "_s + control->objectName() + u" and "_s + names.value(name)));
        names.insert(name, control->objectName());
    }
    // The number of stops in keyboardOrder with the panel open: 8 above the panel, the main button
    // included, 12 text boxes, 6 pickers, 12 flags, the test button and chkBR.
    QCOMPARE(names.size(), 40);
    // Names in the panel are made of the column's heading and the row's, so the same row heading
    // gives three different names.
    QCOMPARE(names.value(u"引用符 color"_s), u"txtTag_0"_s);
    QCOMPARE(names.value(u"引用文 その他の属性"_s), u"txtTag_11"_s);
    QCOMPARE(names.value(u"罫線 <u>"_s), u"chkU_1"_s);
    // A drop-down is named by its label, not by the item it shows; the item is its value.
    auto *marks = f.child<QComboBox>(u"cmbMAIN"_s);
    QCOMPARE(names.value(u"引用符"_s), u"cmbMAIN"_s);
    QCOMPARE(QAccessible::queryAccessibleInterface(marks)->text(QAccessible::Value), u">"_s);
    QCOMPARE(QAccessible::queryAccessibleInterface(marks)->role(), QAccessible::ComboBox);
    // A buddy ties a label to the control it describes. A row heading has three boxes beside it
    // and is tied to the first of its row.
    QCOMPARE(f.child<QLabel>(u"Label3"_s)->buddy(), f.child<QWidget>(u"cmbLINE"_s));
    QCOMPARE(f.child<QLabel>(u"labTag_6"_s)->buddy(), f.child<QWidget>(u"txtTag_3"_s));
}

// Qt itself presses a push button on Return only if it is a default or auto-default one, while
// Space always works; here Return has to quote too.
void TestMainWindow::enterPressesFocusedButton()
{
    WindowFixture f;
    f.write({u"System/AddCheck=0"_s});
    frmMAIN &w = f.start();
    QApplication::setActiveWindow(&w);
    QVERIFY(QTest::qWaitForWindowActive(&w));
    f.clipboard.holdText(u"abc"_s);

    // Sent to whatever has the focus instead of to cmdDO by name, so the test also depends on the
    // main button having it after a start.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);

    QCOMPARE(f.clipboard.content, u">abc\n"_s);
}

// The test button writes a page with the quoted clipboard text and opens it. The file goes into a
// folder named in the store, so the test can read it back.
void TestMainWindow::testButtonShowsPage()
{
    WindowFixture f;
    // The folder lies in the fixture's own directory and is not created here: the button's code
    // has to make it.
    f.write({u"System/TestPageFolder="_s + f.m_dir.filePath(u"page"_s)});
    f.start();
    f.clipboard.holdText(u"abc"_s);

    QTest::mouseClick(f.child<QWidget>(u"cmdTest"_s), Qt::LeftButton);

    const QString page = f.m_dir.filePath(u"page/pelkotest.html"_s);
    // Compared as a whole list: one page opened, once, as a local file address.
    QCOMPARE(f.shell.opened, QList<QUrl>{QUrl::fromLocalFile(page)});
    QFile file(page);
    QVERIFY(file.open(QIODevice::ReadOnly));
    // The quoted line stands directly before the end of the page. It carries a line break tag
    // although chkBR is unchecked in this start, and the file uses carriage return and line feed.
    QVERIFY(file.readAll().contains(">abc<br>\r\n</body>"));
    // Unlike the main button, the test leaves the user's clipboard as it was.
    QCOMPARE(f.clipboard.content, u"abc"_s);
}

// The resource and the size are both given, so a picture replaced by one of other dimensions fails
// even if the control shows it faithfully.
void TestMainWindow::pictures_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("resource");
    QTest::addColumn<QSize>("size");
    QTest::newRow("settings") << u"cmdTool_0"_s << u":/pictures/tool-settings.png"_s << QSize(16, 16);
    QTest::newRow("tray") << u"cmdTool_1"_s << u":/pictures/tool-tray.png"_s << QSize(16, 16);
    QTest::newRow("help") << u"cmdTool_2"_s << u":/pictures/tool-help.png"_s << QSize(16, 16);
    QTest::newRow("main button") << u"cmdDO"_s << u":/pictures/cmddo.png"_s << QSize(87, 20);
    QTest::newRow("alternate icon") << u"imgB"_s << u":/icons/pelko-alt.png"_s << QSize(32, 32);
}

// Compares what a control holds with the built-in file it should come from, then does the same for
// the window's icon.
void TestMainWindow::pictures()
{
    QFETCH(QString, name);
    QFETCH(QString, resource);
    QFETCH(QSize, size);
    // Registered before the existence check; otherwise the check would skip the test even in a
    // build that has the pictures.
    initPictures();
    if (!QFile::exists(resource))
        QSKIP("the pictures are not built in");
    WindowFixture f;
    f.start();
    QWidget *widget = f.child<QWidget>(name);
    QPixmap shown;
    // Two kinds of control hold pictures. For another type "shown" stays null and the size check
    // fails.
    if (auto *button = qobject_cast<PictureButton *>(widget))
        shown = button->picture();
    else if (auto *box = qobject_cast<PictureBox *>(widget))
        shown = box->picture();
    QCOMPARE(shown.size(), size);
    // A pixmap may store its pixels in another format than the file, so the file is brought to
    // that format before comparing.
    QCOMPARE(shown.toImage(), QImage(resource).convertToFormat(shown.toImage().format()));
    const QImage icon = f.window->windowIcon().pixmap(32, 32).toImage();
    QCOMPARE(icon.size(), QSize(32, 32));
    QCOMPARE(icon.convertToFormat(QImage::Format_ARGB32),
             QImage(u":/icons/pelko.png"_s).convertToFormat(QImage::Format_ARGB32));
}

void TestMainWindow::crispScaling_data()
{
    // A checkerboard of 4 x 3 pixels: any smoothing would mix its colours, uneven scaling
    // would make some of its squares wider than others.
    QTest::addColumn<qreal>("ratio");
    QTest::addColumn<QSize>("area");
    QTest::addColumn<int>("factor");
    QTest::newRow("1") << 1.0 << QSize() << 1;
    QTest::newRow("1.25") << 1.25 << QSize() << 1;
    // Half a step rounds up: 1.5 gives 2 here, and 2.5 gives 3 further down, while 1.25 stays at
    // 1.
    QTest::newRow("1.5") << 1.5 << QSize() << 2;
    // The area is in logical pixels. 6 x 4 at 1.5 is 9 x 6 device pixels, and the doubled picture
    // of 8 x 6 just fits. An area of QSize() sets no limit.
    QTest::newRow("1.5, room for it") << 1.5 << QSize(6, 4) << 2;
    // 6 x 3 at 1.5 is 4.5 device pixels high, too low for the 6 that doubling needs, so the factor
    // drops to 1.
    QTest::newRow("1.5, too low for twice") << 1.5 << QSize(6, 3) << 1;
    QTest::newRow("1.75") << 1.75 << QSize() << 2;
    QTest::newRow("2") << 2.0 << QSize(4, 3) << 2;
    QTest::newRow("2.5") << 2.5 << QSize() << 3;
    // 4 x 5 at 2.5 is 10 x 12.5 device pixels: three times would be 12 wide, twice is 8 x 6 and
    // fits.
    QTest::newRow("2.5, too narrow for three times") << 2.5 << QSize(4, 5) << 2;
    QTest::newRow("3") << 3.0 << QSize() << 3;
}

// Scales a small checkerboard and checks the size, the ratio and each device pixel against the
// source.
void TestMainWindow::crispScaling()
{
    QFETCH(qreal, ratio);
    QFETCH(QSize, area);
    QFETCH(int, factor);
    // Two strong colours whose mixture is neither of them, so a single blended pixel shows.
    const QRgb red = qRgb(255, 0, 0), yellow = qRgb(255, 255, 0);
    QImage source(4, 3, QImage::Format_RGB32);
    for (int y = 0; y < source.height(); ++y) {
        for (int x = 0; x < source.width(); ++x)
            source.setPixel(x, y, (x + y) % 2 ? red : yellow);
    }
    const QPixmap crisp = crispPixmap(QPixmap::fromImage(source), ratio, area);
    // Measured in device pixels, so this is the source size times the whole factor, not times the
    // ratio.
    QCOMPARE(crisp.size(), source.size() * factor);
    // The pixmap has to carry the screen's ratio; without it Qt would take 8 device pixels for 8
    // logical ones and enlarge the picture again when drawing.
    QCOMPARE(crisp.devicePixelRatio(), ratio);
    // Every pixel an equal square of device pixels.
    const QImage image = crisp.toImage();
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x)
            QCOMPARE(image.pixel(x, y), source.pixel(x / factor, y / factor));
    }
    // An empty picture stays empty instead of being scaled; this call also leaves the area at its
    // default.
    QVERIFY(crispPixmap(QPixmap(), ratio).isNull());
}

// Provides main() with a QApplication, which the widgets need, and runs the class.
QTEST_MAIN(TestMainWindow)
#include "tst_mainwindow.moc"
