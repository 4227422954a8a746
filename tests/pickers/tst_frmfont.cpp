/*
 * Presses the face buttons of the main window and checks the font list, frmFont, that they open:
 * its look, its rows, its preselection and what it writes back. The press does not return until
 * the list is closed, so each test first arms an action with onNextFontList() or a timer and then
 * clicks. The action runs inside the dialog's own event loop, works the list and usually stores
 * what it saw in locals of the test. Checks on the main window follow after the click. Window
 * supplies a started main window with known fonts and box texts.
 */
#include "pickers/frmfont.h"
#include "support/windowfixture.h"

#include <QApplication>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <functional>
#include <utility>

using namespace pelko;
using namespace Qt::StringLiterals;

namespace {

// Acts on the next font list once it is shown, then closes it if the action left it open,
// so that a failing check never leaves a test waiting on it. The list handles pending
// events while it fills, before it is shown; the check waits for it to be up. The wait
// ends with context.
void onNextFontList(QObject *context, std::function<void(frmFont *)> action, int attempts = 400)
{
    // Polls every 5 ms and arms itself again with one attempt less, so 400 attempts give up after
    // about two seconds. The lambda is mutable because the action is moved on to the next round;
    // in a const lambda the move would quietly become a copy.
    QTimer::singleShot(5, context, [context, action = std::move(action), attempts]() mutable {
        // Null both when no modal dialog is up and when the one on top is of another type; either
        // way the wait goes on.
        auto *dialog = qobject_cast<frmFont *>(QApplication::activeModalWidget());
        if (!dialog || !dialog->isVisible()) {
            if (attempts > 0)
                onNextFontList(context, std::move(action), attempts - 1);
            // Gives up without a word. Tests notice that the action did not run by a flag or a
            // start value that is left unchanged.
            return;
        }
        action(dialog);
        // If the action has closed the list, it is no longer the active modal widget and must not
        // be rejected on top of its result.
        if (QApplication::activeModalWidget() == dialog)
            dialog->reject();
    });
}

QListWidget *listOf(frmFont *dialog)
{
    return dialog->findChild<QListWidget *>(u"lstFont"_s);
}

// Index 0 is "OK", 1 is "キャンセル".
QPushButton *button(frmFont *dialog, int index)
{
    return dialog->findChild<QPushButton *>(u"cmdOK_%1"_s.arg(index));
}

QStringList rows(const QListWidget *list)
{
    QStringList texts;
    for (int row = 0; row < list->count(); ++row)
        texts.append(list->item(row)->text());
    return texts;
}

// Reads the selection and not the current row, since a list can have a current row with nothing
// selected.
QList<int> selectedRows(const QListWidget *list)
{
    QList<int> result;
    for (const QModelIndex &index : list->selectionModel()->selectedIndexes())
        result.append(index.row());
    return result;
}

// Sends a real click, so that the list's own handling of selection and modifiers is tested too.
// visualItemRect() is in viewport coordinates, which is why the click goes to the viewport; the
// row has to be scrolled into view.
void clickRow(QListWidget *list, int row, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    const QRect rect = list->visualItemRect(list->item(row));
    QTest::mouseClick(list->viewport(), Qt::LeftButton, modifiers, rect.center());
}

// None of these names is hidden by the list, so a name's index here is also its row: row 3 is
// "IPAPGothic".
const QStringList Faces{u"IPAGothic"_s, u"Noto Sans"_s, u"DejaVu Serif"_s, u"IPAPGothic"_s};

// A main window with the decoration panel open, every box filled with a text of its own.
struct Window
{
    // Settings and fonts are set before the start. The boxes get twelve different texts, so that a
    // write into the wrong one shows.
    explicit Window(const QStringList &faces = Faces)
    {
        f.write({u"Window/Tag=1"_s});
        f.fontFamilies.names = faces;
        w = &f.start();
        for (int i = 0; i < 12; ++i)
            w->txtTag(i)->setText(u"box %1"_s.arg(i));
    }

    // For a face button this returns only after the list has been closed, so the action must be
    // armed before.
    void click(int index) { QTest::mouseClick(f.child<QWidget>(u"cmdTag_%1"_s.arg(index)), Qt::LeftButton); }

    QStringList boxes() const
    {
        QStringList texts;
        for (int i = 0; i < 12; ++i)
            texts.append(w->txtTag(i)->text());
        return texts;
    }

    WindowFixture f;
    // Points to the window owned by f and is valid only as long as f is.
    frmMAIN *w = nullptr;
};

} // namespace

class TestFrmFont : public QObject
{
    Q_OBJECT

private slots:
    void layout();
    void looks();
    void centredOnTheMainWindow();
    void listKeepsThePlatformOrder();
    void preselection_data();
    void preselection();
    void preselectedRowIsInView();
    void closing_data();
    void closing();
    void anewOnEveryOpening();
    void pendingEventsBeforeEachName();
    void clicksWhileFillingAreDropped();
};

void TestFrmFont::layout()
{
    // Pixel sizes depend on the screen's resolution, so on other screens the test is skipped and
    // not failed.
    if (QGuiApplication::primaryScreen()->logicalDotsPerInch() != 96)
        QSKIP("the layout checks assume a 96 DPI screen");
    Window window;
    // A failing check inside the action leaves only the action, and an action that did not run
    // fails nothing. The flag catches the second case after the click.
    bool seen = false;
    onNextFontList(window.w, [&](frmFont *dialog) {
        seen = true;
        QCOMPARE(dialog->size(), QSize(px(3375), px(3225)));
        // The list and the second button end on the same line: 120 + 3135 and 2280 + 975 both give
        // 3255.
        QCOMPARE(listOf(dialog)->geometry(), QRect(px(120), px(120), px(3135), px(2535)));
        QCOMPARE(button(dialog, 0)->geometry(), QRect(px(1200), px(2760), px(975), px(375)));
        QCOMPARE(button(dialog, 1)->geometry(), QRect(px(2280), px(2760), px(975), px(375)));
        QCOMPARE(dialog->focusWidget(), listOf(dialog));
        QList<QWidget *> order;
        for (int i = 0; i < 3; ++i) {
            // Each Tab goes to whatever has the focus by then, so three of them walk the full
            // circle from the list back to the list.
            QTest::keyClick(dialog->focusWidget(), Qt::Key_Tab);
            order.append(dialog->focusWidget());
        }
        QCOMPARE(order, (QList<QWidget *>{button(dialog, 0), button(dialog, 1), listOf(dialog)}));
    });
    window.click(3);
    QVERIFY(seen);
}

void TestFrmFont::looks()
{
    Window window;
    bool seen = false;
    onNextFontList(window.w, [&](frmFont *dialog) {
        seen = true;
        QCOMPARE(dialog->windowTitle(), u"フォント選択"_s);
        // Equal cache keys mean the very same icon, not just one that looks alike.
        QCOMPARE(dialog->windowIcon().cacheKey(), window.w->windowIcon().cacheKey());
        QCOMPARE(dialog->parentWidget(), window.w);
        QVERIFY(dialog->isModal());
        const Qt::WindowFlags flags = dialog->windowFlags();
        QVERIFY(!(flags & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint)));
        QVERIFY(flags & Qt::WindowCloseButtonHint);
        // Equal limits are what keeps the user from resizing the dialog.
        QCOMPARE(dialog->minimumSize(), dialog->maximumSize());
        QCOMPARE(dialog->palette().color(QPalette::Window), QColor(0xFF, 0xFF, 0xFF));
        QCOMPARE(dialog->font().family(), u"MS UI Gothic"_s);
        QCOMPARE(dialog->font().pointSizeF(), 9.0);

        const QListWidget *list = listOf(dialog);
        QCOMPARE(list->palette().color(QPalette::Base), QColor(0xFF, 0xFF, 0xF2));
        QCOMPARE(list->palette().color(QPalette::Text), QColor(0x00, 0x00, 0x40));
        QCOMPARE(list->font().family(), u"MS UI Gothic"_s);
        QCOMPARE(list->font().pointSizeF(), 11.25);
        QCOMPARE(list->selectionMode(), QAbstractItemView::SingleSelection);
        QVERIFY(!list->isSortingEnabled());

        QCOMPARE(button(dialog, 0)->text(), u"OK"_s);
        QCOMPARE(button(dialog, 1)->text(), u"キャンセル"_s);
        for (int i = 0; i < 2; ++i) {
            QCOMPARE(button(dialog, i)->palette().color(QPalette::Button), QColor(0xFF, 0xF4, 0xDF));
            // A default button would be pressed by Enter from within the list; closing() relies on
            // Enter leaving the dialog open.
            QVERIFY(!button(dialog, i)->isDefault());
        }
    });
    window.click(4);
    QVERIFY(seen);
}

void TestFrmFont::centredOnTheMainWindow()
{
    WindowFixture f;
    // 400, 300 pixels: room on every side of the window.
    f.write({u"Window/Left=6000"_s, u"Window/Top=4500"_s});
    frmMAIN &w = f.start();
    QPoint dialogCentre, windowCentre = w.frameGeometry().center();
    // The centre has to be taken while the list is open, because the dialog is gone once the click
    // returns.
    onNextFontList(&w, [&](frmFont *dialog) { dialogCentre = dialog->frameGeometry().center(); });
    QTest::mouseClick(f.child<QWidget>(u"cmdTag_3"_s), Qt::LeftButton);
    // Allows two pixels in all, such as one on each axis, for the rounding when sizes are halved.
    QVERIFY2((dialogCentre - windowCentre).manhattanLength() <= 2,
             qPrintable(u"dialog centre %1,%2, window centre %3,%4"_s.arg(dialogCentre.x())
                            .arg(dialogCentre.y())
                            .arg(windowCentre.x())
                            .arg(windowCentre.y())));
}

// The platform's order, unsorted; only a "@", "&", "%" or "$" in front hides a name.
void TestFrmFont::listKeepsThePlatformOrder()
{
    // Thirteen names, of which five begin with a hiding character, the lone "@" included, leaving
    // eight rows. " @Blank" stays, as its first character is a blank, and so do names with such a
    // character further on.
    Window window({u"Zen Maru"_s, u"@IPAGothic"_s, u"Arial"_s, u"&Printer Font"_s, u"%System"_s,
                   u"$Internal"_s, u"IPA@Gothic"_s, u"Fish & Chips"_s, u"100%"_s, u"US$"_s, u" @Blank"_s,
                   u"@"_s, u"Mincho"_s});
    QStringList listed;
    onNextFontList(window.w, [&](frmFont *dialog) { listed = rows(listOf(dialog)); });
    window.click(5);
    QCOMPARE(listed, (QStringList{u"Zen Maru"_s, u"Arial"_s, u"IPA@Gothic"_s, u"Fish & Chips"_s, u"100%"_s,
                                  u"US$"_s, u" @Blank"_s, u"Mincho"_s}));
    // Every name is read exactly once, also those that are then left out.
    QCOMPARE(window.f.fontFamilies.namesRead, 13);
}

void TestFrmFont::preselection_data()
{
    QTest::addColumn<QStringList>("faces");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QList<int>>("selected");

    QTest::newRow("exact name") << Faces << u"DejaVu Serif"_s << QList<int>{2};
    QTest::newRow("first row") << Faces << u"IPAGothic"_s << QList<int>{0};
    QTest::newRow("other letter case") << Faces << u"dejavu serif"_s << QList<int>{};
    QTest::newRow("blank after") << Faces << u"DejaVu Serif "_s << QList<int>{};
    QTest::newRow("blank before") << Faces << u" DejaVu Serif"_s << QList<int>{};
    QTest::newRow("full-width blank after") << Faces << u"DejaVu Serif　"_s << QList<int>{};
    QTest::newRow("part of a name") << Faces << u"IPA"_s << QList<int>{};
    QTest::newRow("empty box") << Faces << QString() << QList<int>{};
    // A hidden name has no row to select, and the similar "IPAGothic" is not taken in its place.
    QTest::newRow("hidden name") << QStringList{u"@IPAGothic"_s, u"IPAGothic"_s} << u"@IPAGothic"_s
                                 << QList<int>{};
    // Rows 0 and 2 are both equal to the text; the later match wins and the earlier one does not
    // stay selected.
    QTest::newRow("name twice: the last")
        << QStringList{u"Sans"_s, u"Serif"_s, u"Sans"_s} << u"Sans"_s << QList<int>{2};
}

// The row equal to the box's text, letter case and blanks included, is selected.
void TestFrmFont::preselection()
{
    QFETCH(QStringList, faces);
    QFETCH(QString, text);
    QFETCH(QList<int>, selected);

    Window window(faces);
    window.w->txtTag(4)->setText(text);
    // Many rows expect an empty selection, so an empty start value would let them pass even if the
    // list did not open.
    QList<int> rowsSelected{-99};
    onNextFontList(window.w, [&](frmFont *dialog) { rowsSelected = selectedRows(listOf(dialog)); });
    window.click(4);
    QCOMPARE(rowsSelected, selected);
}

void TestFrmFont::preselectedRowIsInView()
{
    QStringList faces;
    // Three digits with leading zeros, so "Face 250" is exactly row 250.
    for (int i = 0; i < 300; ++i)
        faces.append(u"Face %1"_s.arg(i, 3, 10, QChar(u'0')));
    Window window(faces);
    window.w->txtTag(3)->setText(u"Face 250"_s);
    bool inView = false;
    onNextFontList(window.w, [&](frmFont *dialog) {
        QListWidget *list = listOf(dialog);
        QCOMPARE(list->currentRow(), 250);
        // The whole row has to be visible; one cut off at the edge does not count.
        inView = list->viewport()->rect().contains(list->visualItemRect(list->item(250)));
    });
    window.click(3);
    QVERIFY(inView);
}

// What the test does to the open list. KeepOk and NothingOk act alike and differ only in the text
// the box starts with: one names a font of the list, the other does not.
enum class Closing {
    ChooseOk,
    KeepOk,
    NothingOk,
    DeselectOk,
    EnterOnOk,
    ChooseCancel,
    ChooseCloseBox,
    EnterEscDblClick
};

void TestFrmFont::closing_data()
{
    QTest::addColumn<int>("index");
    QTest::addColumn<QString>("text");
    QTest::addColumn<Closing>("how");
    QTest::addColumn<QString>("expected");

    QTest::newRow("OK after choosing a row") << 3 << u"IPAGothic"_s << Closing::ChooseOk << u"IPAPGothic"_s;
    QTest::newRow("OK on the preselected row") << 4 << u"Noto Sans"_s << Closing::KeepOk << u"Noto Sans"_s;
    // The text matches no row, so nothing is selected and "OK" empties the box: the old text is
    // not kept.
    QTest::newRow("OK with no selection") << 5 << u"Unknown Face"_s << Closing::NothingOk << QString();
    QTest::newRow("OK after unselecting") << 3 << u"Noto Sans"_s << Closing::DeselectOk << QString();
    QTest::newRow("Enter on the focused OK") << 4 << u"box"_s << Closing::EnterOnOk << u"IPAPGothic"_s;
    QTest::newRow("Cancel after choosing") << 5 << u"Noto Sans"_s << Closing::ChooseCancel << u"Noto Sans"_s;
    // The lower-case text selects no row, and the row then clicked is thrown away, so the box
    // keeps exactly what was typed.
    QTest::newRow("close box after choosing")
        << 3 << u"noto sans"_s << Closing::ChooseCloseBox << u"noto sans"_s;
    QTest::newRow("Enter, Esc and a double click in the list, then Cancel")
        << 4 << u"Noto Sans"_s << Closing::EnterEscDblClick << u"Noto Sans"_s;
}

// "OK" writes the selected row, or the empty text, into the box of the button pressed and
// no other; "キャンセル" and the close box write nothing. Enter and Esc do not close the
// list, a double click only selects.
void TestFrmFont::closing()
{
    QFETCH(int, index);
    QFETCH(QString, text);
    QFETCH(Closing, how);
    QFETCH(QString, expected);

    Window window;
    window.w->txtTag(index)->setText(text);
    // Takes all twelve boxes and changes only the expected one, so the single comparison at the
    // end also proves that the other eleven were left alone.
    QStringList boxes = window.boxes();
    boxes[index] = expected;
    bool openAfterKeys = false;
    onNextFontList(window.w, [&](frmFont *dialog) {
        QListWidget *list = listOf(dialog);
        switch (how) {
        case Closing::ChooseOk:
            clickRow(list, 3);
            QTest::mouseClick(button(dialog, 0), Qt::LeftButton);
            break;
        case Closing::KeepOk:
        case Closing::NothingOk:
            QTest::mouseClick(button(dialog, 0), Qt::LeftButton);
            break;
        case Closing::DeselectOk:
            // Makes sure there is something to unselect: on an unselected row the Ctrl click below
            // would select it.
            QCOMPARE(list->selectedItems().size(), 1);
            clickRow(list, list->currentRow(), Qt::ControlModifier);
            QVERIFY(list->selectedItems().isEmpty());
            QTest::mouseClick(button(dialog, 0), Qt::LeftButton);
            break;
        case Closing::EnterOnOk:
            clickRow(list, 3);
            button(dialog, 0)->setFocus();
            QTest::keyClick(button(dialog, 0), Qt::Key_Return);
            break;
        case Closing::ChooseCancel:
            clickRow(list, 0);
            QTest::mouseClick(button(dialog, 1), Qt::LeftButton);
            break;
        case Closing::ChooseCloseBox:
            clickRow(list, 0);
            // Takes the same way as the close box in the title bar.
            dialog->close();
            break;
        case Closing::EnterEscDblClick: {
            clickRow(list, 0);
            QTest::keyClick(list, Qt::Key_Return);
            QTest::keyClick(list, Qt::Key_Enter);
            QTest::keyClick(list, Qt::Key_Escape);
            const QRect rect = list->visualItemRect(list->item(2));
            // The double click goes to another row than the click before, so the current row shows
            // that it did select.
            QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, rect.center());
            // Stored in a flag because the list must still be closed, here with "キャンセル", before
            // the test can go on. The box therefore keeps its text although row 2 is selected.
            openAfterKeys = dialog->isVisible() && list->currentRow() == 2;
            QTest::mouseClick(button(dialog, 1), Qt::LeftButton);
            break;
        }
        }
    });
    window.click(index);

    QVERIFY(!QApplication::activeModalWidget());
    QCOMPARE(window.boxes(), boxes);
    // The box shows the start of the name it holds, not its end.
    QCOMPARE(window.w->txtTag(index)->cursorPosition(), 0);
    // Tag holds the index of the button pressed, whichever way the list was closed.
    QCOMPARE(window.w->Tag(), QString::number(index));
    if (how == Closing::EnterEscDblClick)
        QVERIFY(openAfterKeys);
}

// Each opening reads the fonts again and builds a new dialog; Tag keeps the last face box.
void TestFrmFont::anewOnEveryOpening()
{
    Window window({u"First"_s});
    QStringList listed;
    onNextFontList(window.w, [&](frmFont *dialog) {
        listed = rows(listOf(dialog));
        clickRow(listOf(dialog), 0);
        // Cancelled on purpose: Tag still becomes "5", while the box keeps "box 5".
        QTest::mouseClick(button(dialog, 1), Qt::LeftButton);
    });
    window.click(5);
    QCOMPARE(listed, QStringList{u"First"_s});
    QCOMPARE(window.w->Tag(), u"5"_s);
    // The dialog is destroyed when it closes, not hidden for the next time.
    QVERIFY(window.w->findChildren<frmFont *>().isEmpty());

    // Changed between two openings of the same window; a list kept from the first would still show
    // "First".
    window.f.fontFamilies.names = {u"Second"_s, u"Third"_s};
    onNextFontList(window.w, [&](frmFont *dialog) {
        listed = rows(listOf(dialog));
        // "box 3" is no font of the list, and the row clicked in the first opening has left no
        // trace.
        QVERIFY(listOf(dialog)->selectedItems().isEmpty());
        clickRow(listOf(dialog), 1);
        QTest::mouseClick(button(dialog, 0), Qt::LeftButton);
    });
    window.click(3);
    QCOMPARE(listed, (QStringList{u"Second"_s, u"Third"_s}));
    QCOMPARE(window.w->txtTag(3)->text(), u"Third"_s);
    QCOMPARE(window.w->txtTag(5)->text(), u"box 5"_s);
    QCOMPARE(window.w->Tag(), u"3"_s);
    QVERIFY(window.w->findChildren<frmFont *>().isEmpty());
}

// Pending events are handled once before each name is read, the hidden ones included.
void TestFrmFont::pendingEventsBeforeEachName()
{
    Window window({u"A"_s, u"@B"_s, u"C"_s, u"$D"_s});
    int handled = 0;
    QList<int> handledBeforeName;
    // Notes how many timers have run, then queues one more. The one queued before the click makes
    // the count 1 at the first name, the one queued there makes it 2 at the second, and so on to
    // 4. A name read without handling events first would repeat the number before it.
    window.f.fontFamilies.onName = [&](int) {
        handledBeforeName.append(handled);
        QTimer::singleShot(0, [&] { ++handled; });
    };
    QTimer::singleShot(0, [&] { ++handled; });
    // Nothing to do but to close the list, which onNextFontList() does after the action.
    onNextFontList(window.w, [](frmFont *) {});
    window.click(3);
    QCOMPARE(handledBeforeName, (QList<int>{1, 2, 3, 4}));
}

// A click on a picker button that arrives while the list fills does not open a second
// picker, nor change the box the open one writes into.
void TestFrmFont::clicksWhileFillingAreDropped()
{
    Window window;
    bool clicked = false;
    window.f.fontFamilies.onName = [&](int) {
        // Clicks only at the first name read. The flag is set before the clicks, so that a second
        // list, should one open and read names itself, does not click again without end.
        if (std::exchange(clicked, true))
            return;
        // One click on another face button and one on a colour button, which would bring up the
        // colour chooser.
        window.click(5);
        window.click(0);
    };
    // Every list that comes up is counted; a second one would stand over the first.
    QList<frmFont *> seen;
    // A repeating timer and not onNextFontList(), which acts on one list and is then done. This
    // one would also meet a second list, count it and close it, so the test fails and does not
    // hang.
    QTimer watch;
    watch.setInterval(5);
    connect(&watch, &QTimer::timeout, this, [&] {
        auto *dialog = qobject_cast<frmFont *>(QApplication::activeModalWidget());
        // The list may still be up at the next tick; it is dealt with only once.
        if (!dialog || !dialog->isVisible() || seen.contains(dialog))
            return;
        seen.append(dialog);
        clickRow(listOf(dialog), 1);
        QTest::mouseClick(button(dialog, 0), Qt::LeftButton);
    });
    watch.start();
    window.click(3);
    watch.stop();

    QCOMPARE(seen.size(), 1);
    QVERIFY(window.f.colorChooser.starts.isEmpty());
    // Neither dropped click has moved Tag, so the chosen name goes into box 3 and box 5 keeps its
    // text.
    QCOMPARE(window.w->Tag(), u"3"_s);
    QCOMPARE(window.w->txtTag(3)->text(), u"Noto Sans"_s);
    QCOMPARE(window.w->txtTag(5)->text(), u"box 5"_s);
}

QTEST_MAIN(TestFrmFont)
#include "tst_frmfont.moc"
