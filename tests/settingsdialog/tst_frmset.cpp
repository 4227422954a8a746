/*
 * Drives the settings dialog as a user would and checks what it shows, what it asks and what it
 * leaves in the store and in the main window's drop-downs. DialogFixture plays the main window:
 * startUp or setLists fills the drop-downs, open builds the dialog from them, and clicks and keys
 * then go to child widgets found by name. FakeDialogs stands in for message and input boxes, so
 * answers have to be queued before the click that asks. Drawing is checked on grabbed pictures,
 * and modal runs are steered by a callback scheduled before exec. The program's own main either
 * runs the tests or, when an environment variable is set, saves screenshots of the dialog for one
 * of those tests.
 */
#include "mainwindow/quotelists.h"
#include "platform/fonts.h"
#include "settings/settingslists.h"
#include "settings/settingsstore.h"
#include "settingsdialog/frmset.h"
#include "support/fakedialogs.h"
#include "support/storeentries.h"
#include "widgets/pixelart.h"
#include "widgets/surfacewidget.h"

#include <QAccessible>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QKeySequenceEdit>
#include <QLabel>
#include <QLibraryInfo>
#include <QLineEdit>
#include <QListWidget>
#include <QProcess>
#include <QPushButton>
#include <QScopeGuard>
#include <QScreen>
#include <QSet>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTemporaryFile>
#include <QTest>
#include <QTextStream>
#include <QTimer>
#include <QTranslator>
#include <functional>
#include <memory>

using namespace pelko;
using namespace Qt::StringLiterals;

namespace {

using Answer = Dialogs::Answer;
using Buttons = Dialogs::Buttons;
using Icon = Dialogs::Icon;

// The lists a first start is expected to load, without the none entry: five quote marks and four
// rule lines. Many expected results below are built from them.
const QStringList DefaultMarks{u">"_s, u">>"_s, u"》"_s, u"＞"_s, u"|"_s};
const QStringList DefaultLines{u"_"_s, u"-"_s, u"*"_s, u"="_s};
// The text of the first entry in both drop-downs. The dialog does not list that entry, but the
// stored rule lines keep it under key 0.
const QString None = u"（なし）"_s;
// Passed as the fallback when reading the store, so an absent key can be told from a key that
// holds an empty text.
const QString Missing = u"<missing>"_s;

// Follows the text of the item to be deleted. For an empty item the prompt is this text alone.
const QString DeletePrompt = u"　・・・を削除します。"_s;
const QString LastItemWarning = u"最低１つは登録しておかなければなりません。"_s;

// Reports failure both when the file cannot be opened and when fewer bytes than given are
// accepted. The file is closed when the local object goes.
bool writeBytes(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

QStringList comboItems(const QComboBox *list)
{
    QStringList items;
    for (int i = 0; i < list->count(); ++i)
        items.append(list->itemText(i));
    return items;
}

// The main window's side of the dialog: its icon, its two drop-down lists filled as its
// start-up fills them, and the store and message boxes the dialog works with.
class DialogFixture
{
public:
    DialogFixture()
        : m_storeFile(m_dir.filePath(u"Pelko.ini"_s))
        , store(std::make_unique<SettingsStore>(m_storeFile))
    {
        // A real picture gives the icon a cache key of its own. Null icons share one key, and
        // comparing the dialog's icon with the owner's would then prove nothing.
        QPixmap picture(16, 16);
        picture.fill(Qt::darkCyan);
        owner.setWindowIcon(QIcon(picture));
        // Both drop-downs are children of owner, which deletes them; the members are plain
        // pointers to them.
        cmbMAIN = new QComboBox(&owner);
        cmbLINE = new QComboBox(&owner);
    }

    // Entries "Section/Key=value".
    void write(const QStringList &entries) { test::writeStoreEntries(*store, entries); }

    // The lists as the main window loads them: seeded on a first start, the none entry first.
    void startUp() { setLists(LoadQuoteMarks(*store).value().mid(1), LoadRuleLines(*store).value().mid(1)); }

    // The main window's lists hold the none entry and then these.
    void setLists(const QStringList &marks, const QStringList &lines)
    {
        // Clearing first makes repeated calls replace the lists. The marks then stand on the first
        // real mark, index 1, or on the none entry when there are none; the rule lines start on
        // the none entry.
        cmbMAIN->clear();
        cmbMAIN->addItems(QStringList{None} + marks);
        cmbMAIN->setCurrentIndex(marks.isEmpty() ? 0 : 1);
        cmbLINE->clear();
        cmbLINE->addItems(QStringList{None} + lines);
        cmbLINE->setCurrentIndex(0);
    }

    // Shows the dialog without a modal loop, so the test goes on while it is open. Returned
    // references last until the next call, which replaces the dialog.
    frmSET &open()
    {
        // The new dialog is complete before the assignment destroys the previous one. It is given
        // the lists without their none entry and works on the fixture's store and fake boxes.
        dialog = std::make_unique<frmSET>(&owner, itemsAfterNoneEntry(cmbMAIN), itemsAfterNoneEntry(cmbLINE),
                                          *store, dialogs);
        // What OK saved goes into the drop-downs, as the main window does with it.
        QObject::connect(dialog.get(), &QDialog::accepted, &owner, [this] {
            // Without saved lists the drop-downs stay as they were, so accepting alone does not
            // empty them.
            if (const std::optional<SavedLists> &saved = dialog->savedLists())
                fillSavedLists(cmbMAIN, cmbLINE, saved->marks, saved->lines);
        });
        dialog->show();
        // A timeout gives a warning only; the test goes on and its own checks decide.
        if (!QTest::qWaitForWindowExposed(dialog.get()))
            qWarning("the dialog was not shown");
        return *dialog;
    }

    // Opens the dialog as the main window's settings button does.
    void showModal()
    {
        // Blocks in the dialog's event loop, so whatever shall act on the dialog has to be
        // scheduled with onModalDialog before this call. The member dialog is not set here, so
        // child, click and items do not reach this dialog. An empty result leaves the drop-downs
        // alone.
        if (const std::optional<SavedLists> saved = frmSET::showModal(
                &owner, itemsAfterNoneEntry(cmbMAIN), itemsAfterNoneEntry(cmbLINE), *store, dialogs))
            fillSavedLists(cmbMAIN, cmbLINE, saved->marks, saved->lines);
    }

    // Needed by tests that look at the focus: QApplication::focusWidget reports a widget only
    // while a window of the program is active.
    frmSET &openActive()
    {
        frmSET &shown = open();
        QApplication::setActiveWindow(&shown);
        if (!QTest::qWaitForWindowActive(&shown))
            qWarning("the dialog did not become active");
        return shown;
    }

    // Looks in the dialog made by open, which must have been called. A missing name or a wrong
    // type ends the program through qFatal, so callers use the result without a null check.
    template<typename T = QWidget> T *child(const QString &name) const
    {
        T *found = dialog->findChild<T *>(name);
        if (!found)
            qFatal("no child %s", qPrintable(name));
        return found;
    }

    QStringList items(const QString &list) const
    {
        QStringList result;
        const auto *widget = child<QListWidget>(list);
        for (int i = 0; i < widget->count(); ++i)
            result.append(widget->item(i)->text());
        return result;
    }

    void click(const QString &name) { QTest::mouseClick(child(name), Qt::LeftButton); }

    // A left click in the middle of a tab of the strip.
    void clickTab(int index)
    {
        // The strip's tabs are not widgets, so the click is aimed by the tab's rectangle. The
        // coordinates are relative to the strip, as mouseClick expects them.
        const cTabStrip::TabItem &tab = dialog->tabStrip().tab(qint16(index));
        QTest::mouseClick(child(u"picTAB"_s), Qt::LeftButton, {},
                          QPoint(tab.Left + tab.Width / 2, tab.Top + tab.Height / 2));
    }

    // The row is scrolled into view first, because the click needs a point inside the visible
    // part. At 96 dpi the 14.25 point font is 19 pixels high, so five rows need at least 95 pixels
    // and the list has 80. The click goes to the viewport, the widget that takes a list's mouse
    // input.
    void selectItem(const QString &list, int row)
    {
        auto *widget = child<QListWidget>(list);
        QListWidgetItem *item = widget->item(row);
        widget->scrollToItem(item);
        QTest::mouseClick(widget->viewport(), Qt::LeftButton, {}, widget->visualItemRect(item).center());
    }

    // Gives the page number only if exactly one page is visible; -1 stands for none and -2 for
    // several. Comparing with a page number therefore also proves that the other pages are hidden.
    int visiblePage() const
    {
        int shown = -1;
        for (int i = 0; i < 3; ++i) {
            if (child(u"picTAB_Page_"_s + QString::number(i))->isVisible()) {
                if (shown >= 0)
                    return -2; // more than one
                shown = i;
            }
        }
        return shown;
    }

    QString read(const QString &section, const QString &key) const
    {
        // The store is asked directly, so the answer includes values that could not be written to
        // disk; savingFails relies on that.
        return store->ReadSetting(section, key, Missing);
    }

    // Every key the dialog can touch, and a few beyond the longest list.
    QStringList snapshot() const
    {
        // An absent key is entered with the Missing text, so adding, emptying or removing a key
        // changes the list. Two snapshots compare equal only if all these keys read the same.
        QStringList entries;
        for (const QString &key :
             {u"MarksNo"_s, u"LinesNo"_s, u"Version"_s, u"AddCheck"_s, u"LineWidth"_s, u"SpaceWidth"_s})
            entries.append(u"System/"_s + key + u'=' + read(u"System"_s, key));
        for (const QString &section : {u"Marks"_s, u"Lines"_s}) {
            for (int i = 0; i <= 9; ++i)
                entries.append(section + u'/' + QString::number(i) + u'=' +
                               read(section, QString::number(i)));
        }
        return entries;
    }

    // The keys of a list section that hold a value, among 0 to 9.
    QStringList presentKeys(const QString &section) const
    {
        // A key with an empty text counts as present; only an absent one is left out.
        QStringList keys;
        for (int i = 0; i <= 9; ++i) {
            if (read(section, QString::number(i)) != Missing)
                keys.append(QString::number(i));
        }
        return keys;
    }

    // What the next run of the program finds on disk.
    void reopenStore()
    {
        // The old store is destroyed before the new one opens the file. Assigning directly would
        // construct the new store while the old one still existed.
        store.reset();
        store = std::make_unique<SettingsStore>(m_storeFile);
    }

    // Members are initialised in this order: the folder, then the file name inside it, then the
    // store on that file. Destruction runs backwards, so the dialog goes first, while the owner,
    // the fake boxes and the store it refers to still exist, and is no longer a child when owner
    // deletes its own.
    QTemporaryDir m_dir;
    QString m_storeFile;
    std::unique_ptr<SettingsStore> store;
    FakeDialogs dialogs;
    QWidget owner;
    QComboBox *cmbMAIN = nullptr;
    QComboBox *cmbLINE = nullptr;
    std::unique_ptr<frmSET> dialog;
};

// The picture the strip's surface shows on the screen, read one logical pixel at a time.
class ShownPicture
{
public:
    // The grabbed image is in device pixels; the rounded pixel ratio converts the logical
    // coordinates of the other methods. The image is declared before the scale because the scale
    // is computed from it.
    explicit ShownPicture(QWidget *surface)
        : m_image(surface->grab().toImage())
        , m_scale(qRound(m_image.devicePixelRatio()))
    {}

    // Reads the top left device pixel of a logical pixel: at scale 2 the point (3, 4) is read at
    // (6, 8).
    QColor at(QPoint point) const { return m_image.pixelColor(point * m_scale); }
    int width() const { return m_image.width() / m_scale; }
    int height() const { return m_image.height() / m_scale; }

    // The pixels in which the two pictures differ, row by row.
    QList<QPoint> differences(const ShownPicture &other) const
    {
        // The order, rows from the top and each row from the left, is the one focusOutline uses.
        // focusDots depends on it when it compares the two lists directly.
        QList<QPoint> result;
        for (int y = 0; y < std::max(height(), other.height()); ++y) {
            for (int x = 0; x < std::max(width(), other.width()); ++x) {
                if (at({x, y}) != other.at({x, y}))
                    result.append({x, y});
            }
        }
        return result;
    }

    // Stricter than differences: the whole image is compared, at a higher scale also the device
    // pixels that at does not read.
    bool operator==(const ShownPicture &other) const { return m_image == other.m_image; }

private:
    QImage m_image;
    int m_scale;
};

// The focus rectangle of a tab runs from (Left + 1, Top) to (Right - 1, Bottom - 2) and is
// dotted: on its top and bottom rows every second pixel from Left + 2 on, on its sides every
// second pixel from Top down. Returns the outline row by row, dots and the gaps between.
struct FocusOutline
{
    // Together the two lists hold each pixel of the outline once, so a check of both covers it
    // without a hole.
    QList<QPoint> dots;
    QList<QPoint> gaps;
};

FocusOutline focusOutline(const cTabStrip::TabItem &tab)
{
    // R is one past the tab's last column and B one past its last row, because they are sums of
    // start and size.
    const int L = tab.Left, T = tab.Top, R = tab.Left + tab.Width, B = tab.Top + tab.Height;
    FocusOutline outline;
    for (int y = T; y <= B - 2; ++y) {
        for (int x = L + 1; x <= R - 1; ++x) {
            const bool row = y == T || y == B - 2, side = x == L + 1 || x == R - 1;
            if (!row && !side)
                continue;
            // For a tab at (0, 0), 10 wide and 8 high, the outline spans x 1 to 9 and y 0 to 6.
            // The top and bottom rows have dots at x 2, 4, 6 and 8, the sides at y 0, 2, 4 and 6.
            // Corners follow the side rule alone, since the row rule stops one pixel short of
            // them.
            const bool dot =
                (row && x >= L + 2 && x <= R - 2 && (x - L) % 2 == 0) || (side && (y - T) % 2 == 0);
            (dot ? outline.dots : outline.gaps).append({x, y});
        }
    }
    return outline;
}

QString colorName(const QColor &color)
{
    return color.name(QColor::HexRgb);
}

// Empty when the tab's focus rectangle shows as expected: its dots in the text colour and the
// pixels between them in the face colour, or, when not shown, the whole outline in the face
// colour. Otherwise the first pixel that is wrong.
QString focusMismatch(const ShownPicture &picture, const cTabStrip::TabItem &tab, bool shown,
                      const QColor &text, const QColor &face)
{
    // The dots are checked first and the gaps after them. With shown false both are expected in
    // the face colour, so one leftover dot is enough to be reported.
    const FocusOutline outline = focusOutline(tab);
    const auto check = [&](const QList<QPoint> &points, const QColor &expected) -> QString {
        for (const QPoint point : points) {
            if (picture.at(point) != expected)
                return u"tab %1, pixel %2,%3 is %4, expected %5"_s.arg(tab.Caption)
                    .arg(point.x())
                    .arg(point.y())
                    .arg(colorName(picture.at(point)), colorName(expected));
        }
        return {};
    };
    const QString dots = check(outline.dots, shown ? text : face);
    return dots.isEmpty() ? check(outline.gaps, face) : dots;
}

// The pixel figures in layout hold at this resolution only; the test is skipped elsewhere.
bool at96Dpi()
{
    return QGuiApplication::primaryScreen()->logicalDotsPerInch() == 96;
}

// Runs action on the modal dialog as soon as its event loop runs, then closes any modal
// dialog still open, and a settings dialog that came up without being modal, so that a
// failed check cannot leave the test waiting in exec().
void onModalDialog(std::function<void(frmSET *)> action)
{
    // The timer fires once an event loop runs, which is the one inside exec. Call this before the
    // dialog is shown modally. The action may refer to locals of the test, as the test is still
    // inside showModal when it runs.
    QTimer::singleShot(0, [action = std::move(action)] {
        // The cast gives null when no settings dialog is the active modal widget, so actions test
        // the pointer before use. A failing QVERIFY in an action leaves only the action, which is
        // why the cleanup below still runs.
        action(qobject_cast<frmSET *>(QApplication::activeModalWidget()));
        if (QWidget *open = QApplication::activeModalWidget())
            open->close();
        for (QWidget *window : QApplication::topLevelWidgets()) {
            if (qobject_cast<frmSET *>(window) && window->isVisible())
                window->close();
        }
    });
}

// The screenshots of the real dialog, made by this program started again under Xvfb.
const char *const ScreenshotFolderVariable = "PELKO_FRMSET_SCREENSHOTS";

// Saves one picture per page and tells its result by the exit code: 0 for success, 2 if the window
// did not appear, 3 if a picture could not be saved. The test that starts it checks that code.
int takeScreenshots(int argc, char *argv[], const QString &folder)
{
    // main calls this function before creating an application of its own; a process can have only
    // one.
    QApplication app(argc, argv);
    installJapaneseFontSubstitutions();
    initPictures();

    QTemporaryDir dir;
    SettingsStore store(dir.filePath(u"Pelko.ini"_s));
    QWidget owner;
    owner.setWindowIcon(programIcon());
    // The lists as the main window hands them over, without the none entry.
    const QStringList marks = LoadQuoteMarks(store).value().mid(1);
    // The store is new and empty, so both loads give the default lists. mid(1) drops the none
    // entry.
    const QStringList lines = LoadRuleLines(store).value().mid(1);
    FakeDialogs dialogs;

    frmSET dialog(&owner, marks, lines, store, dialogs);
    dialog.show();
    if (!QTest::qWaitForWindowExposed(&dialog))
        return 2;
    QApplication::setActiveWindow(&dialog);
    if (!QTest::qWaitForWindowActive(&dialog))
        qWarning("the dialog did not become active");
    auto *strip = dialog.findChild<SurfaceWidget *>(u"picTAB"_s);
    // Page 0 is taken as the dialog opens. For the others the strip gets the focus and one right
    // arrow moves on by one page, so the order of the rounds matters.
    for (int page = 0; page < 3; ++page) {
        if (page > 0) {
            strip->setFocus(Qt::TabFocusReason);
            QTest::keyClick(strip, Qt::Key_Right);
        }
        // Runs the event loop for a moment, so pending layout and paint events are handled before
        // the picture is taken.
        QTest::qWait(100);
        const QString file = QDir(folder).filePath(u"frmset-page%1.png"_s.arg(page));
        if (!dialog.grab().save(file))
            return 3;
    }
    const QScreen *screen = dialog.screen();
    // Goes to standard output, which realDialogScreenshot reads and prints with its own messages.
    QTextStream(stdout) << "dpi " << screen->logicalDotsPerInch() << " scale " << dialog.devicePixelRatioF()
                        << '\n';
    return 0;
}

} // namespace

// The tests keep no state between them: a slot that works on the dialog builds its own fixture
// with a new folder, store and owner. A slot with a _data partner runs once per row, and each row
// gets a new fixture too.
class TestFrmSet : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();

    void firstOpening();
    void listsComeFromMainWindow();
    void openingSwitch_data();
    void openingSwitch();
    void openingNumbers_data();
    void openingNumbers();

    void windowProperties_data();
    void windowProperties();
    void layout_data();
    void layout();
    void pageArea();
    void captionsAndFonts();
    void etchedLines();
    void tabOrder_data();
    void tabOrder();

    void pageSwitching_data();
    void pageSwitching();
    void focusDots_data();
    void focusDots();

    void adding_data();
    void adding();
    void deleting_data();
    void deleting();
    void resetting_data();
    void resetting();

    void typing_data();
    void typing();
    void pasting_data();
    void pasting();
    void longPaste();

    void saving();
    void savingNumbers_data();
    void savingNumbers();
    void savingEmptyQuoteMarkList();
    void savingFails();
    void savingFirstMarkSelection_data();
    void savingFirstMarkSelection();
    void discarding_data();
    void discarding();
    void keys();

    void showModalBuildsAfresh();
    void showModalOnceAtATime();

    void tabStripForScreenReaders_data();
    void tabStripForScreenReaders();
    void accessibleNames();
    void shortcutRow();
    void realDialogScreenshot();
};

void TestFrmSet::initTestCase()
{
    // Runs once before the other slots, so font substitutions are in place when the first dialog
    // is built and measures its captions.
    installJapaneseFontSubstitutions();
}

void TestFrmSet::firstOpening()
{
    DialogFixture f;
    f.startUp();
    // Taken after startUp, which seeds an empty store. What differs later can only come from
    // opening the dialog.
    const QStringList before = f.snapshot();
    frmSET &dialog = f.openActive();

    QCOMPARE(dialog.windowTitle(), u"Pelko"_s);
    // Equal cache keys mean the dialog shows the owner's icon itself and not merely one that looks
    // alike.
    QCOMPARE(dialog.windowIcon().cacheKey(), f.owner.windowIcon().cacheKey());
    QCOMPARE(f.items(u"lstPELKO"_s), DefaultMarks);
    QCOMPARE(f.items(u"lstLINE"_s), DefaultLines);
    QVERIFY(f.child<QCheckBox>(u"chkOK"_s)->isChecked());
    QCOMPARE(f.child<QLineEdit>(u"txtLINE"_s)->text(), u"40"_s);
    QCOMPARE(f.child<QLineEdit>(u"txtSpace"_s)->text(), u"5"_s);
    QCOMPARE(f.visiblePage(), 0);
    // The cast is needed because QCOMPARE wants both sides of the same type and the strip counts
    // in qint16.
    QCOMPARE(dialog.tabStrip().SelectedIndex(), qint16(0));
    QCOMPARE(QApplication::focusWidget(), f.child(u"chkOK"_s));
    QVERIFY(f.child<QListWidget>(u"lstPELKO"_s)->selectedItems().isEmpty());
    // Opening writes nothing and asks nothing.
    QCOMPARE(f.snapshot(), before);
    QCOMPARE(f.dialogs.beeps, 0);
    QVERIFY(f.dialogs.messages.isEmpty());
}

void TestFrmSet::listsComeFromMainWindow()
{
    // The store holds the default lists; the main window shows others (its first item
    // whatever it is), and those are what the dialog edits.
    DialogFixture f;
    f.startUp();
    f.cmbMAIN->clear();
    // Only the first entry is dropped, by position and not by its text. An empty mark and a mark
    // that reads like the none entry are both kept.
    f.cmbMAIN->addItems({u"first"_s, u"a"_s, u""_s, u"（なし）"_s});
    f.cmbLINE->clear();
    f.cmbLINE->addItems({None, u"~"_s});
    f.open();
    QCOMPARE(f.items(u"lstPELKO"_s), (QStringList{u"a"_s, u""_s, u"（なし）"_s}));
    QCOMPARE(f.items(u"lstLINE"_s), QStringList{u"~"_s});
}

void TestFrmSet::openingSwitch_data()
{
    QTest::addColumn<QStringList>("stored");
    QTest::addColumn<bool>("checked");
    QTest::newRow("missing") << QStringList{} << true;
    QTest::newRow("1") << QStringList{u"System/AddCheck=1"_s} << true;
    QTest::newRow("0") << QStringList{u"System/AddCheck=0"_s} << false;
    // The quote command confirms for exactly 1 only, and takes a text that is no number for 1.
    QTest::newRow("2") << QStringList{u"System/AddCheck=2"_s} << false;
    QTest::newRow("-1") << QStringList{u"System/AddCheck=-1"_s} << false;
    QTest::newRow("not a number") << QStringList{u"System/AddCheck=yes"_s} << true;
    QTest::newRow("empty") << QStringList{u"System/AddCheck="_s} << true;
    QTest::newRow("out of range") << QStringList{u"System/AddCheck=65537"_s} << true;
}

void TestFrmSet::openingSwitch()
{
    QFETCH(QStringList, stored);
    QFETCH(bool, checked);
    DialogFixture f;
    // The switch is stored before startUp and open, so the dialog finds it when it is built.
    f.write(stored);
    f.startUp();
    f.open();
    QCOMPARE(f.child<QCheckBox>(u"chkOK"_s)->isChecked(), checked);

    // OK writes the switch as it is shown.
    f.click(u"cmdOK"_s);
    // The stored number is not kept: a 2 shows as unchecked, so OK replaces it by 0, while a text
    // such as yes shows as checked and becomes 1.
    QCOMPARE(f.read(u"System"_s, u"AddCheck"_s), checked ? u"1"_s : u"0"_s);
}

// Stored texts pass the same check as typed ones: characters go from the end, one beep each, until
// only digits with blanks around them remain. A text that is then empty, or a lone 0, becomes 1
// without a beep.
void TestFrmSet::openingNumbers_data()
{
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<int>("beeps");
    QTest::newRow("40") << u"40"_s << u"40"_s << 0;
    QTest::newRow("0") << u"0"_s << u"1"_s << 0;
    QTest::newRow("empty") << u""_s << u"1"_s << 0;
    QTest::newRow("blanks") << u"  "_s << u"1"_s << 0;
    QTest::newRow("blanks and zero") << u" 05"_s << u" 05"_s << 0;
    // 4a0 becomes 4a and then 4, two cuts and two beeps; the 0 goes although it is a digit,
    // because it stands behind the letter.
    QTest::newRow("4a0") << u"4a0"_s << u"4"_s << 2;
    // abc loses all three letters with three beeps, and the empty rest turns into 1 silently.
    QTest::newRow("letters") << u"abc"_s << u"1"_s << 3;
    QTest::newRow("negative") << u"-5"_s << u"1"_s << 2;
    QTest::newRow("full-width digit") << u"９"_s << u"1"_s << 1;
    // The field has no upper limit of its own. The limit is applied when OK saves, as
    // savingNumbers shows.
    QTest::newRow("above 32767") << u"99999"_s << u"99999"_s << 0;
}

void TestFrmSet::openingNumbers()
{
    QFETCH(QString, stored);
    QFETCH(QString, shown);
    QFETCH(int, beeps);
    DialogFixture f;
    f.write({u"System/LineWidth="_s + stored, u"System/SpaceWidth="_s + stored});
    f.startUp();
    f.open();
    QCOMPARE(f.child<QLineEdit>(u"txtLINE"_s)->text(), shown);
    QCOMPARE(f.child<QLineEdit>(u"txtSpace"_s)->text(), shown);
    // Both fields hold the same stored text and each beeps for its own cuts, hence twice the count
    // of the row.
    QCOMPARE(f.dialogs.beeps, 2 * beeps);
    // Shown, not written.
    QCOMPARE(f.read(u"System"_s, u"LineWidth"_s), stored);
}

void TestFrmSet::windowProperties_data()
{
    QTest::addColumn<bool>("ownerShown");
    QTest::newRow("main window in a corner") << true;
    QTest::newRow("main window in the tray") << false;
}

void TestFrmSet::windowProperties()
{
    QFETCH(bool, ownerShown);
    DialogFixture f;
    f.startUp();
    // The button makes input to the main window countable: a click that arrives raises
    // ownerClicks.
    auto *ownerButton = new QPushButton(u"x"_s, &f.owner);
    ownerButton->setGeometry(0, 0, 80, 30);
    int ownerClicks = 0;
    QObject::connect(ownerButton, &QPushButton::clicked, [&] { ++ownerClicks; });
    // Through the window system, which holds input back from windows a modal dialog blocks.
    const auto clickOnOwner = [&] {
        // windowHandle exists only once the owner has been shown, so this is called in the row
        // with a visible owner only.
        QTest::mouseClick(f.owner.windowHandle(), Qt::LeftButton, {}, ownerButton->geometry().center());
    };

    const QScreen *screen = QGuiApplication::primaryScreen();
    const QPoint screenCentre = screen->availableGeometry().center();
    if (ownerShown) {
        // The corner position keeps the owner's centre away from the screen's. If the two nearly
        // met, centring on the owner and on the screen could not be told apart, which the distance
        // check below rules out.
        f.owner.setGeometry(QRect(screen->availableGeometry().topLeft() + QPoint(10, 10), QSize(200, 120)));
        f.owner.show();
        QVERIFY(QTest::qWaitForWindowExposed(&f.owner));
        // Far enough from the centre that a dialog centred on its owner shows.
        QVERIFY((f.owner.frameGeometry().center() - screenCentre).manhattanLength() > 100);
    }
    // The client area of 3885 x 3945 twips.
    const QSize clientSize(qRound(3885 * screen->logicalDotsPerInchX() / 1440),
                           qRound(3945 * screen->logicalDotsPerInchY() / 1440));

    bool seen = false;
    // Scheduled before showModal, which does not return until the dialog has closed. The checks
    // run inside the dialog's event loop.
    onModalDialog([&](frmSET *dialog) {
        QVERIFY(dialog);
        // Set after the pointer check, so the test fails at the end if the action did not run or
        // found no dialog.
        seen = true;
        QCOMPARE(dialog->windowTitle(), u"Pelko"_s);
        // A dialog owned by the main window, which keeps it off the task bar.
        QCOMPARE(dialog->windowType(), Qt::Dialog);
        QCOMPARE(dialog->parentWidget(), &f.owner);
        const Qt::WindowFlags flags = dialog->windowFlags();
        QVERIFY(!(flags & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint)));
        QVERIFY(flags & Qt::WindowTitleHint);
        QVERIFY(flags & Qt::WindowCloseButtonHint);

        QCOMPARE(dialog->size(), clientSize);
        QCOMPARE(dialog->minimumSize(), clientSize);
        QCOMPARE(dialog->maximumSize(), clientSize);
        // With equal minimum and maximum sizes the request is clamped, so the size must be
        // unchanged.
        dialog->resize(clientSize * 2);
        QCOMPARE(dialog->size(), clientSize);

        const QPoint centre = dialog->frameGeometry().center();
        // Compares the centres including the window frame. Two pixels are allowed because halving
        // odd sizes rounds.
        QVERIFY2((centre - screenCentre).manhattanLength() <= 2,
                 qPrintable(u"dialog centre %1,%2, screen centre %3,%4"_s.arg(centre.x())
                                .arg(centre.y())
                                .arg(screenCentre.x())
                                .arg(screenCentre.y())));

        // Modal: the main window takes no input while the dialog is open.
        QVERIFY(dialog->isModal());
        QCOMPARE(QApplication::activeModalWidget(), dialog);
        if (ownerShown) {
            clickOnOwner();
            QCOMPARE(ownerClicks, 0);
        }
    });
    f.showModal();
    QVERIFY(seen);
    if (ownerShown) {
        // The same click reaches the main window once the dialog has gone.
        clickOnOwner();
        // Counts exactly 1, so the click sent while the dialog was open was not merely delayed. It
        // also proves that the click does reach the button when nothing blocks it.
        QCOMPARE(ownerClicks, 1);
    }
}

// Positions are relative to the parent named in the row, either the dialog or one of the three
// pages, in pixels at 96 dpi, where a pixel is 15 twips.
void TestFrmSet::layout_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("parent");
    QTest::addColumn<QRect>("geometry");
    const QString form = u"frmSET"_s, general = u"picTAB_Page_0"_s, marks = u"picTAB_Page_1"_s,
                  lines = u"picTAB_Page_2"_s;
    QTest::newRow("picTAB") << u"picTAB"_s << form << QRect(8, 8, 241, 217);
    QTest::newRow("cmdOK") << u"cmdOK"_s << form << QRect(80, 232, 81, 25);
    QTest::newRow("cmdCAN") << u"cmdCAN"_s << form << QRect(168, 232, 81, 25);
    QTest::newRow("chkOK") << u"chkOK"_s << general << QRect(16, 16, 193, 25);
    // Line4 and Line3 lie on neighbouring rows, 48 and 49, and so do Line1 and Line2 on the last
    // page. etchedLines checks the colours of these pairs.
    QTest::newRow("Line4") << u"Line4"_s << general << QRect(24, 48, 184, 1);
    QTest::newRow("Line3") << u"Line3"_s << general << QRect(24, 49, 184, 1);
    QTest::newRow("Label4") << u"Label4"_s << general << QRect(16, 64, 89, 17);
    QTest::newRow("txtSpace") << u"txtSpace"_s << general << QRect(96, 64, 33, 18);
    QTest::newRow("Label5") << u"Label5"_s << general << QRect(136, 64, 113, 17);
    QTest::newRow("Label1") << u"Label1"_s << marks << QRect(8, 16, 153, 17);
    QTest::newRow("lstPELKO") << u"lstPELKO"_s << marks << QRect(16, 40, 137, 80);
    QTest::newRow("cmdADD") << u"cmdADD"_s << marks << QRect(160, 40, 65, 17);
    QTest::newRow("cmdDEL") << u"cmdDEL"_s << marks << QRect(160, 64, 65, 17);
    QTest::newRow("cmdITI") << u"cmdITI"_s << marks << QRect(160, 104, 65, 17);
    QTest::newRow("Label2") << u"Label2"_s << lines << QRect(8, 16, 153, 17);
    QTest::newRow("lstLINE") << u"lstLINE"_s << lines << QRect(16, 40, 137, 80);
    QTest::newRow("cmdADD_L") << u"cmdADD_L"_s << lines << QRect(160, 40, 65, 17);
    QTest::newRow("cmdDEL_L") << u"cmdDEL_L"_s << lines << QRect(160, 64, 65, 17);
    QTest::newRow("cmdITI_L") << u"cmdITI_L"_s << lines << QRect(160, 104, 65, 17);
    QTest::newRow("Line1") << u"Line1"_s << lines << QRect(24, 136, 184, 1);
    QTest::newRow("Line2") << u"Line2"_s << lines << QRect(24, 137, 184, 1);
    QTest::newRow("Label3") << u"Label3"_s << lines << QRect(8, 152, 89, 17);
    QTest::newRow("txtLINE") << u"txtLINE"_s << lines << QRect(64, 152, 33, 18);
    QTest::newRow("labLINE") << u"labLINE"_s << lines << QRect(104, 156, 113, 17);
}

void TestFrmSet::layout()
{
    if (!at96Dpi())
        QSKIP("the layout figures are for a 96 DPI screen");
    QFETCH(QString, name);
    QFETCH(QString, parent);
    QFETCH(QRect, geometry);
    DialogFixture f;
    f.startUp();
    frmSET &dialog = f.open();
    QCOMPARE(dialog.size(), QSize(259, 263));
    QCOMPARE(dialog.minimumSize(), dialog.maximumSize());
    const QWidget *widget = f.child(name);
    // The parent is checked as well, because the same numbers under another parent would be
    // another place on the screen.
    QCOMPARE(widget->parentWidget()->objectName(), parent);
    QCOMPARE(widget->geometry(), geometry);
}

void TestFrmSet::pageArea()
{
    // Each page covers the inside of the strip's frame exactly: from one pixel below the
    // base line and right of the lit left edge to just inside the two-pixel shadows.
    DialogFixture f;
    f.startUp();
    frmSET &dialog = f.open();
    const QWidget *strip = f.child(u"picTAB"_s);
    const cTabStrip::TabItem &tab = dialog.tabStrip().tab(0);
    // Line numbers count from the top of the strip. The page starts on the row after this one.
    const int baseLine = tab.Top + tab.Height + 1;
    // Built from two corner points, both inside the rectangle. With the strip at x 8 and 241 wide,
    // the page runs from x 9 to 246; column 8 is the lit edge, and 247 and 248 are the shadow.
    const QRect expected(QPoint(strip->x() + 1, strip->y() + baseLine + 1),
                         QPoint(strip->x() + strip->width() - 3, strip->y() + strip->height() - 3));
    for (int i = 0; i < 3; ++i) {
        const QWidget *page = f.child(u"picTAB_Page_"_s + QString::number(i));
        QCOMPARE(page->geometry(), expected);
        // A page that took the focus would be an extra stop between the strip and the controls and
        // would break the rounds in tabOrder.
        QCOMPARE(page->focusPolicy(), Qt::NoFocus);
    }
}

void TestFrmSet::captionsAndFonts()
{
    DialogFixture f;
    f.startUp();
    frmSET &dialog = f.open();
    // Labels and buttons are listed together. The loop tells them apart by a cast, since QLabel
    // and QAbstractButton have no common text method.
    const QList<std::pair<QString, QString>> captions{
        {u"chkOK"_s, u"引用をつけた旨の確認を出す。"_s},
        {u"Label4"_s, u"空白文字数 ："_s},
        {u"Label5"_s, u"文字（全角）"_s},
        {u"Label1"_s, u"引用符の種類 ："_s},
        {u"Label2"_s, u"上下罫線の種類 ："_s},
        {u"Label3"_s, u"罫線幅 ："_s},
        {u"labLINE"_s, u"桁（半角文字数）"_s},
        {u"cmdADD"_s, u"追加"_s},
        {u"cmdDEL"_s, u"削除"_s},
        {u"cmdITI"_s, u"初期設定"_s},
        {u"cmdADD_L"_s, u"追加"_s},
        {u"cmdDEL_L"_s, u"削除"_s},
        {u"cmdITI_L"_s, u"初期設定"_s},
        {u"cmdOK"_s, u"OK"_s},
        {u"cmdCAN"_s, u"ｷｬﾝｾﾙ"_s},
    };
    for (const auto &[name, text] : captions) {
        const QWidget *widget = f.child(name);
        if (const auto *label = qobject_cast<const QLabel *>(widget))
            QCOMPARE(label->text(), text);
        else
            QCOMPARE(qobject_cast<const QAbstractButton *>(widget)->text(), text);
    }
    QCOMPARE(dialog.tabStrip().Count(), qint16(3));
    QCOMPARE(dialog.tabStrip().tab(0).Caption, u"一般"_s);
    QCOMPARE(dialog.tabStrip().tab(1).Caption, u"引用符"_s);
    QCOMPARE(dialog.tabStrip().tab(2).Caption, u"上下罫線"_s);
    for (const QString &name : {u"lstPELKO"_s, u"lstLINE"_s}) {
        const QFont font = f.child(name)->font();
        QCOMPARE(font.family(), u"ＭＳ Ｐゴシック"_s);
        // The size is a fraction of a point, so it is read with pointSizeF; the whole-number
        // getter could not show it.
        QCOMPARE(font.pointSizeF(), 14.25);
        QCOMPARE(f.child<QListWidget>(name)->selectionMode(), QAbstractItemView::SingleSelection);
    }
    // The strip measures its captions in the dialog's font.
    QCOMPARE(f.child(u"picTAB"_s)->font(), dialog.font());
    // No button stands for Enter.
    for (const QPushButton *button : dialog.findChildren<QPushButton *>()) {
        // Both properties count: a QPushButton with autoDefault in a dialog can take Enter even if
        // it was not made the default. The test keys relies on neither being set.
        QVERIFY2(!button->isDefault(), qPrintable(button->objectName()));
        QVERIFY2(!button->autoDefault(), qPrintable(button->objectName()));
    }
}

void TestFrmSet::etchedLines()
{
    // Each separator is a grey line with a white one right below it.
    DialogFixture f;
    f.startUp();
    f.open();
    const QList<std::tuple<QString, QString, QString>> pairs{{u"picTAB_Page_0"_s, u"Line4"_s, u"Line3"_s},
                                                             {u"picTAB_Page_2"_s, u"Line1"_s, u"Line2"_s}};
    for (const auto &[pageName, greyName, whiteName] : pairs) {
        QWidget *page = f.child(pageName);
        // The page itself is grabbed, so the coordinates below are the page's own. This also works
        // for the last page, which is hidden at this point.
        const QImage picture = page->grab().toImage();
        const qreal scale = picture.devicePixelRatio();
        const QRect grey = f.child(greyName)->geometry(), white = f.child(whiteName)->geometry();
        QCOMPARE(white.top(), grey.top() + 1);
        // Both ends and the middle are sampled; right() is the last column inside the rectangle,
        // so a line one pixel short would be caught.
        for (int x : {grey.left(), grey.center().x(), grey.right()}) {
            QCOMPARE(picture.pixelColor(QPoint(x, grey.top()) * scale), QColor(0x80, 0x80, 0x80));
            QCOMPARE(picture.pixelColor(QPoint(x, white.top()) * scale), QColor(Qt::white));
        }
    }
}

void TestFrmSet::tabOrder_data()
{
    QTest::addColumn<int>("page");
    // Each round starts and ends at the strip, so the step from the last button back to the strip
    // is covered too. Controls on hidden pages must not appear in it.
    QTest::addColumn<QStringList>("round");
    QTest::newRow("general") << 0 << QStringList{u"picTAB"_s, u"txtSpace"_s, u"keyShortcut"_s, u"chkOK"_s,
                                                 u"cmdOK"_s,  u"cmdCAN"_s,   u"picTAB"_s};
    // The order is not that of the positions: on this page the buttons come before the list, while
    // the rule-line page starts with its list and goes through the buttons from the bottom up.
    QTest::newRow("quote marks") << 1 << QStringList{u"picTAB"_s,   u"cmdITI"_s, u"cmdADD"_s, u"cmdDEL"_s,
                                                     u"lstPELKO"_s, u"cmdOK"_s,  u"cmdCAN"_s, u"picTAB"_s};
    QTest::newRow("rule lines") << 2 << QStringList{u"picTAB"_s,   u"lstLINE"_s,  u"cmdDEL_L"_s,
                                                    u"cmdADD_L"_s, u"cmdITI_L"_s, u"txtLINE"_s,
                                                    u"cmdOK"_s,    u"cmdCAN"_s,   u"picTAB"_s};
}

void TestFrmSet::tabOrder()
{
    QFETCH(int, page);
    QFETCH(QStringList, round);
    DialogFixture f;
    f.startUp();
    f.openActive();
    f.clickTab(page);
    // A click on a tab also gives the strip the focus, which is where each round has to start.
    QCOMPARE(QApplication::focusWidget(), f.child(u"picTAB"_s));
    QStringList visited{QApplication::focusWidget()->objectName()};
    for (qsizetype i = 1; i < round.size(); ++i) {
        // The key goes to whichever widget has the focus at that moment, so each step depends on
        // the one before.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        visited.append(QApplication::focusWidget() ? QApplication::focusWidget()->objectName() : QString());
    }
    QCOMPARE(visited, round);
    // Going round with Tab must not switch the page.
    QCOMPARE(f.visiblePage(), page);
}

void TestFrmSet::pageSwitching_data()
{
    // Steps: "right", "left", "up", "tab:<i>" (left click on tab i), "beside" (a left click
    // right of the last tab), "rightclick:<i>", "focus:out", "focus:in".
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<int>("page");
    QTest::newRow("right arrow") << QStringList{u"focus:in"_s, u"right"_s} << 1;
    QTest::newRow("right arrow twice") << QStringList{u"focus:in"_s, u"right"_s, u"right"_s} << 2;
    // The arrows stop at the ends: a third right arrow stays on page 2, and a left arrow on page 0
    // stays there.
    QTest::newRow("right arrow on the last tab")
        << QStringList{u"focus:in"_s, u"right"_s, u"right"_s, u"right"_s} << 2;
    QTest::newRow("back with the left arrow") << QStringList{u"tab:2"_s, u"left"_s} << 1;
    QTest::newRow("left arrow on the first tab") << QStringList{u"focus:in"_s, u"left"_s} << 0;
    // Up, Down and End are checked on the middle page, where a change in either direction would
    // show.
    QTest::newRow("other keys") << QStringList{u"tab:1"_s, u"up"_s, u"down"_s, u"end"_s} << 1;
    QTest::newRow("click on a tab") << QStringList{u"tab:2"_s} << 2;
    QTest::newRow("click on the first tab") << QStringList{u"tab:2"_s, u"tab:0"_s} << 0;
    QTest::newRow("click on the selected tab") << QStringList{u"tab:1"_s, u"tab:1"_s} << 1;
    QTest::newRow("click beside the tabs") << QStringList{u"tab:1"_s, u"beside"_s} << 1;
    QTest::newRow("right click") << QStringList{u"rightclick:2"_s} << 0;
    QTest::newRow("focus comes and goes") << QStringList{u"tab:2"_s, u"focus:out"_s, u"focus:in"_s} << 2;
}

void TestFrmSet::pageSwitching()
{
    QFETCH(QStringList, steps);
    QFETCH(int, page);
    DialogFixture f;
    f.startUp();
    frmSET &dialog = f.openActive();
    QWidget *strip = f.child(u"picTAB"_s);
    for (const QString &step : steps) {
        // Takes the part behind the first colon, the tab number in tab:2. Steps without a colon
        // get an empty text and do not use it.
        const QString argument = step.section(u':', 1);
        if (step == u"right")
            QTest::keyClick(strip, Qt::Key_Right);
        else if (step == u"left")
            QTest::keyClick(strip, Qt::Key_Left);
        else if (step == u"up")
            QTest::keyClick(strip, Qt::Key_Up);
        else if (step == u"down")
            QTest::keyClick(strip, Qt::Key_Down);
        else if (step == u"end")
            QTest::keyClick(strip, Qt::Key_End);
        else if (step.startsWith(u"tab:"))
            f.clickTab(argument.toInt());
        else if (step == u"beside") {
            // Five pixels past the last tab lies outside the tabs but still inside the strip, so
            // the strip receives the click and has to ignore it.
            const cTabStrip::TabItem &last = dialog.tabStrip().tab(2);
            QTest::mouseClick(strip, Qt::LeftButton, {}, QPoint(last.Left + last.Width + 5, last.Top + 4));
        } else if (step.startsWith(u"rightclick:")) {
            const cTabStrip::TabItem &tab = dialog.tabStrip().tab(qint16(argument.toInt()));
            QTest::mouseClick(strip, Qt::RightButton, {}, QPoint(tab.Left + 4, tab.Top + 4));
        } else if (step == u"focus:out")
            f.child(u"cmdOK"_s)->setFocus(Qt::TabFocusReason);
        else if (step == u"focus:in")
            strip->setFocus(Qt::TabFocusReason);
        else
            QFAIL(qPrintable(u"unknown step "_s + step));
    }
    // The strip's index and the visible page are checked separately, as one could change without
    // the other.
    QCOMPARE(dialog.tabStrip().SelectedIndex(), qint16(page));
    QCOMPARE(f.visiblePage(), page);
}

void TestFrmSet::focusDots_data()
{
    // How the focus first comes to the strip.
    QTest::addColumn<QString>("arrival");
    QTest::newRow("tab key") << u"tab"_s;
    QTest::newRow("back-tab from the page") << u"backtab"_s;
    // A click on the tab already selected changes nothing itself; the dots come with the focus.
    QTest::newRow("click on the selected tab") << u"click"_s;
}

void TestFrmSet::focusDots()
{
    QFETCH(QString, arrival);
    DialogFixture f;
    f.startUp();
    frmSET &dialog = f.openActive();
    QWidget *strip = f.child(u"picTAB"_s);
    const cTabStrip &tabs = dialog.tabStrip();
    // The active colour group is used because openActive has made the window active.
    const QColor text = strip->palette().color(QPalette::Active, QPalette::ButtonText);
    const QColor face = strip->palette().color(QPalette::Active, QPalette::Button);
    // If both colours were equal, dots and gaps would look the same and the checks below would
    // pass with nothing drawn.
    QVERIFY(text != face);

    // The dialog opens with the focus on the check box and no dots on the strip.
    QCOMPARE(QApplication::focusWidget(), f.child(u"chkOK"_s));
    // Kept as the reference for the strip without focus; the first round compares the whole
    // picture with it.
    const ShownPicture opened(strip);
    QVERIFY2(focusMismatch(opened, tabs.tab(0), false, text, face).isEmpty(),
             qPrintable(focusMismatch(opened, tabs.tab(0), false, text, face)));

    if (arrival == u"tab") {
        for (int i = 0; i < 3; ++i) // chkOK, cmdOK, cmdCAN, picTAB
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    } else if (arrival == u"backtab") {
        // txtSpace follows the strip in the tab order of page 0, so one Backtab from it leads to
        // the strip.
        f.child(u"txtSpace"_s)->setFocus(Qt::TabFocusReason);
        QVERIFY(focusMismatch(ShownPicture(strip), tabs.tab(0), false, text, face).isEmpty());
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab, Qt::ShiftModifier);
    } else {
        f.clickTab(0);
    }
    QCOMPARE(QApplication::focusWidget(), strip);

    // Each round ends with the focus back on the strip, so the right arrow of the next round
    // reaches it.
    for (int selected = 0; selected < 3; ++selected) {
        if (selected > 0)
            QTest::keyClick(strip, Qt::Key_Right);
        QCOMPARE(tabs.SelectedIndex(), qint16(selected));
        const cTabStrip::TabItem &tab = tabs.tab(qint16(selected));
        const ShownPicture focused(strip);
        QVERIFY2(focusMismatch(focused, tab, true, text, face).isEmpty(),
                 qPrintable(focusMismatch(focused, tab, true, text, face)));

        // Moving on to the page erases exactly the dots, caption and edges untouched ...
        QTest::keyClick(strip, Qt::Key_Tab);
        // Confirms that the focus has really moved before the picture without dots is taken.
        QVERIFY(QApplication::focusWidget() != strip);
        const ShownPicture left(strip);
        QVERIFY2(focusMismatch(left, tab, false, text, face).isEmpty(),
                 qPrintable(focusMismatch(left, tab, false, text, face)));
        // The changed pixels must be the dots and nothing else. Both lists run row by row, so they
        // can be compared directly.
        QCOMPARE(focused.differences(left), focusOutline(tab).dots);
        if (selected == 0)
            QVERIFY(left == opened);

        // ... and coming back draws them on the selected tab again.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab, Qt::ShiftModifier);
        QCOMPARE(QApplication::focusWidget(), strip);
        // Whole pictures are compared: dots drawn again must match the first drawing in each
        // pixel.
        QVERIFY(ShownPicture(strip) == focused);
        QCOMPARE(f.visiblePage(), selected);
    }
}

void TestFrmSet::adding_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("list");
    QTest::addColumn<QString>("answer");
    QTest::addColumn<QStringList>("expected");
    // Ordinary and full-width blanks are cut from both ends before the item is added; blanks
    // inside the text and tabs stay.
    QTest::newRow("blanks around") << u"cmdADD"_s << u"lstPELKO"_s << u"  >>>  "_s
                                   << DefaultMarks + QStringList{u">>>"_s};
    QTest::newRow("full-width blanks")
        << u"cmdADD"_s << u"lstPELKO"_s << u"　》》 　"_s << DefaultMarks + QStringList{u"》》"_s};
    QTest::newRow("blanks inside stay")
        << u"cmdADD"_s << u"lstPELKO"_s << u" > > "_s << DefaultMarks + QStringList{u"> >"_s};
    QTest::newRow("tabs stay") << u"cmdADD"_s << u"lstPELKO"_s << u"\t>\t"_s
                               << DefaultMarks + QStringList{u"\t>\t"_s};
    // An item already in the list is added a second time without a question.
    QTest::newRow("duplicate") << u"cmdADD"_s << u"lstPELKO"_s << u">"_s
                               << DefaultMarks + QStringList{u">"_s};
    QTest::newRow("only blanks") << u"cmdADD"_s << u"lstPELKO"_s << u" 　 "_s << DefaultMarks;
    // A null text stands for a cancelled input box. An answer of blanks only has the same effect:
    // nothing is added and no message appears.
    QTest::newRow("cancel") << u"cmdADD"_s << u"lstPELKO"_s << QString() << DefaultMarks;
    QTest::newRow("rule line") << u"cmdADD_L"_s << u"lstLINE"_s << u" ~+~ "_s
                               << DefaultLines + QStringList{u"~+~"_s};
    QTest::newRow("rule line cancel") << u"cmdADD_L"_s << u"lstLINE"_s << QString() << DefaultLines;
}

void TestFrmSet::adding()
{
    QFETCH(QString, button);
    QFETCH(QString, list);
    QFETCH(QString, answer);
    QFETCH(QStringList, expected);
    DialogFixture f;
    f.startUp();
    f.open();
    f.clickTab(list == u"lstPELKO" ? 1 : 2);
    // Queued before the click, because the input box is answered while the click is still being
    // handled.
    f.dialogs.nextInputs = {answer};
    f.click(button);

    QCOMPARE(f.dialogs.inputs.size(), 1);
    QCOMPARE(f.dialogs.inputs[0].prompt, list == u"lstPELKO" ? u"引用符を入力してください。"_s
                                                             : u"罫線に使用する文字を入力してください。"_s);
    QCOMPARE(f.dialogs.inputs[0].title, u"Pelko"_s);
    QCOMPARE(f.dialogs.inputs[0].defaultText, QString());
    // Over the dialog that asks, not over the main window.
    QCOMPARE(f.dialogs.inputs[0].parent, f.dialog.get());
    // A new item goes to the end of the list.
    QCOMPARE(f.items(list), expected);
    QVERIFY(f.dialogs.messages.isEmpty());
    // The other list is not touched.
    QCOMPARE(f.items(list == u"lstPELKO" ? u"lstLINE"_s : u"lstPELKO"_s),
             list == u"lstPELKO" ? DefaultLines : DefaultMarks);
}

void TestFrmSet::deleting_data()
{
    QTest::addColumn<QString>("list");
    QTest::addColumn<QStringList>("items");
    QTest::addColumn<int>("selected"); // -1: none
    QTest::addColumn<Answer>("answer");
    QTest::addColumn<QString>("message"); // empty: none
    QTest::addColumn<QStringList>("expected");
    // Each row gives the list's items, the row to select, the answer to the question, the message
    // expected and the items left afterwards.
    QTest::newRow("selected, OK") << u"lstPELKO"_s << DefaultMarks << 0 << Answer::Ok
                                  << u">　・・・を削除します。"_s << DefaultMarks.mid(1);
    QTest::newRow("selected, Cancel") << u"lstPELKO"_s << DefaultMarks << 0 << Answer::Cancel
                                      << u">　・・・を削除します。"_s << DefaultMarks;
    QTest::newRow("last selected") << u"lstPELKO"_s << DefaultMarks << 4 << Answer::Ok
                                   << u"|"_s + DeletePrompt << DefaultMarks.mid(0, 4);
    QTest::newRow("nothing selected")
        << u"lstPELKO"_s << DefaultMarks << -1 << Answer::Ok << QString() << DefaultMarks;
    QTest::newRow("one item, selected")
        << u"lstPELKO"_s << QStringList{u">"_s} << 0 << Answer::Ok << LastItemWarning << QStringList{u">"_s};
    // The selection is looked at before the number of items: with nothing selected even a one-item
    // list gives no warning.
    QTest::newRow("one item, not selected")
        << u"lstPELKO"_s << QStringList{u">"_s} << -1 << Answer::Ok << QString() << QStringList{u">"_s};
    // The item goes by its row and not by its text. With row 2 selected the second # disappears
    // and the first stays; removal by text could take the wrong one.
    QTest::newRow("the selected one of two equal")
        << u"lstPELKO"_s << QStringList{u"#"_s, u">"_s, u"#"_s} << 2 << Answer::Ok << u"#"_s + DeletePrompt
        << QStringList{u"#"_s, u">"_s};
    // An empty item can be deleted like any other; the prompt then starts right with the fixed
    // text.
    QTest::newRow("empty item") << u"lstPELKO"_s << QStringList{u""_s, u">"_s} << 0 << Answer::Ok
                                << DeletePrompt << QStringList{u">"_s};
    QTest::newRow("rule line, OK") << u"lstLINE"_s << DefaultLines << 1 << Answer::Ok << u"-"_s + DeletePrompt
                                   << QStringList{u"_"_s, u"*"_s, u"="_s};
    QTest::newRow("rule line, Cancel")
        << u"lstLINE"_s << DefaultLines << 1 << Answer::Cancel << u"-"_s + DeletePrompt << DefaultLines;
    QTest::newRow("one rule line") << u"lstLINE"_s << QStringList{u"="_s} << 0 << Answer::Ok
                                   << LastItemWarning << QStringList{u"="_s};
}

void TestFrmSet::deleting()
{
    QFETCH(QString, list);
    QFETCH(QStringList, items);
    QFETCH(int, selected);
    QFETCH(Answer, answer);
    QFETCH(QString, message);
    QFETCH(QStringList, expected);
    const bool marks = list == u"lstPELKO";
    DialogFixture f;
    // The store is not seeded here. The dialog takes its lists from the drop-downs, so filling
    // those is enough.
    f.setLists(marks ? items : DefaultMarks, marks ? DefaultLines : items);
    f.open();
    f.clickTab(marks ? 1 : 2);
    if (selected >= 0)
        f.selectItem(list, selected);
    f.dialogs.nextAnswers = {answer};
    f.click(marks ? u"cmdDEL"_s : u"cmdDEL_L"_s);

    if (message.isEmpty()) {
        QVERIFY(f.dialogs.messages.isEmpty());
    } else {
        QCOMPARE(f.dialogs.messages.size(), 1);
        QCOMPARE(f.dialogs.messages[0].prompt, message);
        const bool warning = message == LastItemWarning;
        // The warning about the last item offers OK only, as there is nothing to decide, while a
        // deletion can be cancelled.
        QCOMPARE(f.dialogs.messages[0].buttons, warning ? Buttons::Ok : Buttons::OkCancel);
        QCOMPARE(f.dialogs.messages[0].icon, warning ? Icon::Warning : Icon::Information);
        QCOMPARE(f.dialogs.messages[0].parent, f.dialog.get());
    }
    QCOMPARE(f.items(list), expected);
    // Checked only if an item really went. No neighbour becomes selected, so a second press of the
    // delete button does nothing until an item is chosen.
    if (expected.size() < items.size())
        QVERIFY(f.child<QListWidget>(list)->selectedItems().isEmpty());
    QVERIFY(f.dialogs.inputs.isEmpty());
}

void TestFrmSet::resetting_data()
{
    QTest::addColumn<QString>("list");
    QTest::addColumn<Answer>("answer");
    QTest::addColumn<bool>("reset");
    QTest::newRow("quote marks, OK") << u"lstPELKO"_s << Answer::Ok << true;
    QTest::newRow("quote marks, Cancel") << u"lstPELKO"_s << Answer::Cancel << false;
    QTest::newRow("rule lines, OK") << u"lstLINE"_s << Answer::Ok << true;
    QTest::newRow("rule lines, Cancel") << u"lstLINE"_s << Answer::Cancel << false;
}

void TestFrmSet::resetting()
{
    QFETCH(QString, list);
    QFETCH(Answer, answer);
    QFETCH(bool, reset);
    const bool marks = list == u"lstPELKO";
    // Differs from both default lists, so a reset and a cancelled reset leave different results.
    const QStringList edited{u"#"_s, u"》"_s};
    DialogFixture f;
    f.startUp();
    // Set after startUp, so the drop-downs differ from the lists in the store. The reset must
    // bring back the defaults in the dialog without touching the store.
    f.setLists(marks ? edited : DefaultMarks, marks ? DefaultLines : edited);
    const QStringList before = f.snapshot();
    f.open();
    f.clickTab(marks ? 1 : 2);
    f.selectItem(list, 1);
    f.dialogs.nextAnswers = {answer};
    f.click(marks ? u"cmdITI"_s : u"cmdITI_L"_s);

    QCOMPARE(f.dialogs.messages.size(), 1);
    QCOMPARE(f.dialogs.messages[0].prompt,
             marks ? u"引用符の内容を初期設定に戻します。"_s : u"上下罫線の内容を初期設定に戻します。"_s);
    QCOMPARE(f.dialogs.messages[0].buttons, Buttons::OkCancel);
    QCOMPARE(f.dialogs.messages[0].parent, f.dialog.get());
    QCOMPARE(f.dialogs.messages[0].icon, Icon::Information);
    QCOMPARE(f.items(list), reset ? (marks ? DefaultMarks : DefaultLines) : edited);
    // Resetting one list leaves the other page's list as it was.
    QCOMPARE(f.items(marks ? u"lstLINE"_s : u"lstPELKO"_s), marks ? DefaultLines : DefaultMarks);
    // The store waits for OK.
    QCOMPARE(f.snapshot(), before);
}

void TestFrmSet::typing_data()
{
    // Keys typed into a field that holds start, with the caret at cursor (-1: at the end)
    // or everything selected; '\b' is a backspace.
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("start");
    QTest::addColumn<int>("cursor");
    QTest::addColumn<QString>("keys");
    QTest::addColumn<QString>("expected");
    QTest::addColumn<int>("beeps");
    QTest::addColumn<int>("caret");
    // typing repeats this value as a plain -2, so the two have to be changed together.
    constexpr int SelectAll = -2;
    for (const char *field : {"txtLINE", "txtSpace"}) {
        const QString name = QString::fromLatin1(field);
        // The text becomes 40x for a moment and the x at the end is cut: one beep, caret at 2.
        QTest::addRow("x after 40 / %s", field) << name << u"40"_s << -1 << u"x"_s << u"40"_s << 1 << 2;
        // Here the text becomes 4x0. The 0 goes first and then the x, so a digit is lost as well:
        // two beeps and 4 remains.
        QTest::addRow("x inside 40 / %s", field) << name << u"40"_s << 1 << u"x"_s << u"4"_s << 2 << 1;
        QTest::addRow("digits / %s", field) << name << u"40"_s << -1 << u"12"_s << u"4012"_s << 0 << 4;
        // The second backspace empties the field, which fills itself with 1 at once and without a
        // beep.
        QTest::addRow("cleared / %s", field) << name << u"40"_s << -1 << u"\b\b"_s << u"1"_s << 0 << 1;
        QTest::addRow("0 alone / %s", field) << name << u"40"_s << SelectAll << u"0"_s << u"1"_s << 0 << 1;
        // The text passes through 07 on its way to 007, and both stand. Only a 0 with nothing else
        // is replaced.
        QTest::addRow("007 before 7 / %s", field) << name << u"7"_s << 0 << u"00"_s << u"007"_s << 0 << 2;
        QTest::addRow("blank after 40 / %s", field) << name << u"40"_s << -1 << u" "_s << u"40 "_s << 0 << 3;
        // -40 loses 0, 4 and the minus sign in turn, three beeps, and the empty field becomes 1.
        QTest::addRow("minus in front / %s", field) << name << u"40"_s << 0 << u"-"_s << u"1"_s << 3 << 1;
    }
}

void TestFrmSet::typing()
{
    QFETCH(QString, field);
    QFETCH(QString, start);
    QFETCH(int, cursor);
    QFETCH(QString, keys);
    QFETCH(QString, expected);
    QFETCH(int, beeps);
    QFETCH(int, caret);
    DialogFixture f;
    f.startUp();
    f.openActive();
    f.clickTab(field == u"txtLINE" ? 2 : 0);
    auto *edit = f.child<QLineEdit>(field);
    edit->setText(start);
    // A line edit selects its whole text when the focus comes by Tab, so the caret or the
    // selection of the row is set only after this.
    edit->setFocus(Qt::TabFocusReason);
    if (cursor == -2)
        edit->selectAll();
    else
        edit->setCursorPosition(cursor < 0 ? int(start.size()) : cursor);
    // Counted from here, so beeps from setting the start text would not be mixed with those from
    // the keys.
    const int beepsBefore = f.dialogs.beeps;
    for (const QChar key : keys) {
        if (key == u'\b')
            QTest::keyClick(edit, Qt::Key_Backspace);
        else
            QTest::keyClick(edit, char(key.unicode()));
    }
    QCOMPARE(edit->text(), expected);
    QCOMPARE(f.dialogs.beeps - beepsBefore, beeps);
    QCOMPARE(edit->cursorPosition(), caret);
}

void TestFrmSet::pasting_data()
{
    // A text put into an empty field at once, as a paste does.
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("pasted");
    QTest::addColumn<QString>("expected");
    QTest::addColumn<int>("beeps");
    for (const char *field : {"txtLINE", "txtSpace"}) {
        const QString name = QString::fromLatin1(field);
        // The last character goes, not the wrong one, until the text passes.
        QTest::addRow("4a0 / %s", field) << name << u"4a0"_s << u"4"_s << 2;
        // The wrong character is in front, so both digits go before it: three beeps, and the
        // emptied field becomes 1.
        QTest::addRow("x40 / %s", field) << name << u"x40"_s << u"1"_s << 3;
        QTest::addRow("0a / %s", field) << name << u"0a"_s << u"1"_s << 1;
        QTest::addRow("007 / %s", field) << name << u"007"_s << u"007"_s << 0;
        // Two zeros stand although a single one becomes 1, so the check compares the text and not
        // its numeric value.
        QTest::addRow("00 / %s", field) << name << u"00"_s << u"00"_s << 0;
        QTest::addRow("0 / %s", field) << name << u"0"_s << u"1"_s << 0;
        // A full-width blank in front is accepted like an ordinary one, and the field keeps the
        // text as pasted.
        QTest::addRow("blanks around digits / %s", field) << name << u"　12 "_s << u"　12 "_s << 0;
        // Blanks left at the end by a cut stay in the field: only the check trims.
        QTest::addRow("blank inside / %s", field) << name << u"1 2"_s << u"1 "_s << 1;
        QTest::addRow("blank before a letter / %s", field) << name << u"12 a"_s << u"12 "_s << 1;
        // Only the ASCII digits count. The last row, an emoji after the 4, takes two UTF-16 units
        // but must cost a single beep, as half of a surrogate pair may not be left behind.
        QTest::addRow("full-width digits / %s", field) << name << u"１２"_s << u"1"_s << 2;
        QTest::addRow("sign / %s", field) << name << u"+5"_s << u"1"_s << 2;
        QTest::addRow("tab / %s", field) << name << u"\t5"_s << u"1"_s << 2;
        // A character outside the BMP goes whole.
        QTest::addRow("emoji / %s", field) << name << u"4\U0001F600"_s << u"4"_s << 1;
    }
}

void TestFrmSet::pasting()
{
    QFETCH(QString, field);
    QFETCH(QString, pasted);
    QFETCH(QString, expected);
    QFETCH(int, beeps);
    DialogFixture f;
    f.startUp();
    f.open();
    f.clickTab(field == u"txtLINE" ? 2 : 0);
    auto *edit = f.child<QLineEdit>(field);
    edit->selectAll();
    // Replaces the selection in one change. Clearing the field first would put a 1 into it, and
    // the pasted text would then join that 1.
    edit->insert(pasted);
    QCOMPARE(edit->text(), expected);
    QCOMPARE(f.dialogs.beeps, beeps);
    // After a cut the caret stands at the end of what is left. Without a cut its place is not
    // checked.
    if (beeps > 0)
        QCOMPARE(edit->cursorPosition(), int(expected.size()));
}

void TestFrmSet::longPaste()
{
    // Every pass of the check cuts one character; a long paste takes as many passes, which
    // must neither exhaust the stack nor take ages.
    DialogFixture f;
    f.startUp();
    f.open();
    auto *edit = f.child<QLineEdit>(u"txtSpace"_s);
    const int length = edit->maxLength();
    // A smaller length limit on the field would shorten the paste and make this test meaningless
    // without failing it, so the size is checked first.
    QVERIFY(length >= 30000);

    edit->selectAll();
    // The letter in front forces every character out, so the number of beeps equals the length,
    // and the emptied field becomes 1.
    edit->insert(u"a"_s + QString(length - 1, u'9'));
    QCOMPARE(edit->text(), u"1"_s);
    QCOMPARE(f.dialogs.beeps, length);

    edit->selectAll();
    // The opposite case: only the last character is wrong. One beep is added to the earlier count
    // and all the digits stay.
    edit->insert(QString(length - 1, u'9') + u"x"_s);
    QCOMPARE(edit->text(), QString(length - 1, u'9'));
    QCOMPARE(f.dialogs.beeps, length + 1);
}

void TestFrmSet::saving()
{
    DialogFixture f;
    f.startUp();
    // Moved off the none entry, so the return to index 0 after OK is visible.
    f.cmbLINE->setCurrentIndex(2);
    frmSET &dialog = f.open();

    f.child<QCheckBox>(u"chkOK"_s)->setChecked(false);
    f.child<QLineEdit>(u"txtSpace"_s)->setText(u"007"_s);
    f.clickTab(1);
    f.dialogs.nextInputs = {u"＃"_s};
    f.click(u"cmdADD"_s);
    f.selectItem(u"lstPELKO"_s, 0);
    f.click(u"cmdDEL"_s); // ">", answered OK
    f.clickTab(2);
    // Row 3 is deleted before row 2. Going from the end keeps the remaining rows at their numbers,
    // so = and then * go, and _ and - are left.
    f.selectItem(u"lstLINE"_s, 3);
    f.click(u"cmdDEL_L"_s);
    f.selectItem(u"lstLINE"_s, 2);
    f.click(u"cmdDEL_L"_s);
    f.child<QLineEdit>(u"txtLINE"_s)->setText(u" 05"_s);
    f.click(u"cmdOK"_s);

    QVERIFY(!dialog.isVisible());
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
    const QStringList marks{u">>"_s, u"》"_s, u"＞"_s, u"|"_s, u"＃"_s};
    const QStringList lines{u"_"_s, u"-"_s};
    QCOMPARE(comboItems(f.cmbMAIN), QStringList{None} + marks);
    // After OK the quote marks stand on the first mark of the new list, since the former one has
    // been deleted.
    QCOMPARE(f.cmbMAIN->currentText(), u">>"_s);
    QCOMPARE(comboItems(f.cmbLINE), QStringList{None} + lines);
    QCOMPARE(f.cmbLINE->currentIndex(), 0);

    // On disk, as the next start finds it.
    f.reopenStore();
    QCOMPARE(f.read(u"System"_s, u"AddCheck"_s), u"0"_s);
    // The count leaves out the none entry, and the marks are stored under 1 to 5 with no key 0.
    QCOMPARE(f.read(u"System"_s, u"MarksNo"_s), u"5"_s);
    QCOMPARE(f.presentKeys(u"Marks"_s), (QStringList{u"1"_s, u"2"_s, u"3"_s, u"4"_s, u"5"_s}));
    for (int i = 0; i < marks.size(); ++i)
        QCOMPARE(f.read(u"Marks"_s, QString::number(i + 1)), marks[i]);
    QCOMPARE(f.read(u"System"_s, u"LinesNo"_s), u"2"_s);
    // Two lines are counted but three keys are present, because this list stores the none entry
    // under 0. Keys 3 and 4 must be absent although the default list had four lines; leftovers
    // would show here.
    QCOMPARE(f.presentKeys(u"Lines"_s), (QStringList{u"0"_s, u"1"_s, u"2"_s}));
    QCOMPARE(f.read(u"Lines"_s, u"0"_s), None);
    QCOMPARE(f.read(u"Lines"_s, u"1"_s), u"_"_s);
    QCOMPARE(f.read(u"Lines"_s, u"2"_s), u"-"_s);
    // Saved as plain numbers: the field's text with a blank and a zero is stored as 5, and 007 as
    // 7.
    QCOMPARE(f.read(u"System"_s, u"LineWidth"_s), u"5"_s);
    QCOMPARE(f.read(u"System"_s, u"SpaceWidth"_s), u"7"_s);
    QCOMPARE(f.read(u"System"_s, u"Version"_s), u"1.3"_s);

    // The next start loads what the dialog saved.
    QCOMPARE(LoadQuoteMarks(*f.store).value(), QStringList{None} + marks);
    QCOMPARE(LoadRuleLines(*f.store).value(), QStringList{None} + lines);
}

void TestFrmSet::savingNumbers_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("saved");
    QTest::newRow("40") << u"40"_s << u"40"_s;
    QTest::newRow("blank and zero") << u" 05"_s << u"5"_s;
    QTest::newRow("full-width blanks") << u"　12　"_s << u"12"_s;
    QTest::newRow("007") << u"007"_s << u"7"_s;
    // The field accepts 00, so 0 can be saved, although a single 0 typed into the field turns into
    // 1.
    QTest::newRow("00") << u"00"_s << u"0"_s;
    QTest::newRow("32767") << u"32767"_s << u"32767"_s;
    // Values above 32767 are saved as 32767, the largest 16-bit integer, and are not refused.
    QTest::newRow("32768") << u"32768"_s << u"32767"_s;
    QTest::newRow("99999") << u"99999"_s << u"32767"_s;
    // 41 digits do not fit the usual integer types, so the limit has to work without an overflow
    // on the way.
    QTest::newRow("many digits") << u"1"_s + QString(40, u'0') << u"32767"_s;
    // Long because of its zeros only; the value is 40. The length of the text must not decide
    // about the limit.
    QTest::newRow("many zeros") << QString(40, u'0') + u"40"_s << u"40"_s;
}

void TestFrmSet::savingNumbers()
{
    QFETCH(QString, text);
    QFETCH(QString, saved);
    DialogFixture f;
    f.startUp();
    f.open();
    f.child<QLineEdit>(u"txtLINE"_s)->setText(text);
    f.child<QLineEdit>(u"txtSpace"_s)->setText(text);
    // Makes sure the field kept the text, so the saved number results from the conversion at OK
    // and not from a cut in the field.
    QCOMPARE(f.child<QLineEdit>(u"txtLINE"_s)->text(), text);
    f.click(u"cmdOK"_s);
    QCOMPARE(f.read(u"System"_s, u"LineWidth"_s), saved);
    QCOMPARE(f.read(u"System"_s, u"SpaceWidth"_s), saved);
}

void TestFrmSet::savingFails()
{
    // The settings file's folder is a plain file: no save can succeed, not even as root.
    DialogFixture f;
    // A plain file with the name of the folder the settings need: no folder can be created while
    // it exists.
    const QString blocker = f.m_dir.filePath(u"config"_s);
    QVERIFY(writeBytes(blocker, "not a folder"));
    const QString file = blocker + u"/Pelko/Pelko.ini"_s;
    // Replaces the fixture's store before startUp, so seeding, dialog and saving all use the
    // unwritable path.
    f.store = std::make_unique<SettingsStore>(file);
    f.startUp();
    const QString failed = u"設定を保存できませんでした。\n"_s + file;

    // This reference ends with the next open, which destroys the dialog, so it is used only for
    // the first part of the test.
    frmSET &dialog = f.open();
    f.child<QLineEdit>(u"txtLINE"_s)->setText(u"12"_s);
    f.clickTab(1);
    f.dialogs.nextInputs = {u"＃"_s};
    f.click(u"cmdADD"_s);
    f.click(u"cmdOK"_s);

    // Told at once, over the dialog; what was chosen is in effect all the same.
    QCOMPARE(f.dialogs.messages.size(), 1);
    QCOMPARE(f.dialogs.messages[0].prompt, failed);
    QCOMPARE(f.dialogs.messages[0].icon, Icon::Warning);
    QCOMPARE(f.dialogs.messages[0].buttons, Buttons::Ok);
    QCOMPARE(f.dialogs.messages[0].parent, static_cast<QWidget *>(&dialog));
    QVERIFY(!dialog.isVisible());
    QCOMPARE(comboItems(f.cmbMAIN), QStringList{None} + DefaultMarks + QStringList{u"＃"_s});
    // The store answers with the new value although the file could not be written, so the running
    // program goes on with what was chosen.
    QCOMPARE(f.read(u"System"_s, u"LineWidth"_s), u"12"_s);

    // The same failure at the next OK is not told again.
    f.open();
    // The count of messages stays at 1 although this save fails too.
    f.click(u"cmdOK"_s);
    QCOMPARE(f.dialogs.messages.size(), 1);

    // Once the folder can be made, the next OK writes what the dialog chose, and says nothing.
    QVERIFY(QFile::remove(blocker));
    f.open();
    f.click(u"cmdOK"_s);
    QCOMPARE(f.dialogs.messages.size(), 1);
    // A second store on the same path reads the file itself, so the check does not depend on what
    // the first store holds in memory.
    SettingsStore onDisk(file);
    // The 12 was chosen at the first OK, whose save failed. It reaches the disk now, so the values
    // of a failed save are kept and written later.
    QCOMPARE(onDisk.ReadSetting(u"System"_s, u"LineWidth"_s, Missing), u"12"_s);
    QCOMPARE(LoadQuoteMarks(onDisk).value(), QStringList{None} + DefaultMarks + QStringList{u"＃"_s});

    // A new failure after that success is told again.
    QVERIFY(QDir(blocker).removeRecursively());
    // The folder that the successful save created has been removed and the plain file is back in
    // its place, so saving fails as at the start. The count must rise from 1 to 2.
    QVERIFY(writeBytes(blocker, "not a folder"));
    f.open();
    f.child<QLineEdit>(u"txtLINE"_s)->setText(u"13"_s);
    f.click(u"cmdOK"_s);
    QCOMPARE(f.dialogs.messages.size(), 2);
    QCOMPARE(f.dialogs.messages[1].prompt, failed);
}

void TestFrmSet::savingEmptyQuoteMarkList()
{
    // A store whose quote-mark count is 0 gives the main window the none entry alone; OK
    // then leaves it on the none entry.
    DialogFixture f;
    // Stored before startUp: a count of 0 is a valid empty list and does not bring the default
    // marks back.
    f.write({u"System/MarksNo=0"_s});
    f.startUp();
    QCOMPARE(comboItems(f.cmbMAIN), QStringList{None});
    f.open();
    QVERIFY(f.items(u"lstPELKO"_s).isEmpty());
    f.clickTab(1);
    // Nothing can be selected in an empty list, so the button has no effect and the last-item
    // warning does not appear.
    f.click(u"cmdDEL"_s);
    QVERIFY(f.dialogs.messages.isEmpty());
    f.click(u"cmdOK"_s);

    QCOMPARE(comboItems(f.cmbMAIN), QStringList{None});
    QCOMPARE(f.cmbMAIN->currentIndex(), 0);
    QCOMPARE(f.read(u"System"_s, u"MarksNo"_s), u"0"_s);
    // OK must write the count and no mark, so the section stays empty and the next load gives the
    // none entry alone.
    QVERIFY(f.presentKeys(u"Marks"_s).isEmpty());
    QCOMPARE(LoadQuoteMarks(*f.store).value(), QStringList{None});
}

void TestFrmSet::savingFirstMarkSelection_data()
{
    QTest::addColumn<QStringList>("marks");
    QTest::addColumn<int>("current");
    QTest::newRow("defaults") << DefaultMarks << 1;
    // The selection goes to the first # at index 1 and not to the equal item at index 3.
    QTest::newRow("first mark again later") << QStringList{u"#"_s, u">"_s, u"#"_s} << 1;
    // A mark that reads like the none entry selects the none entry, the first equal item.
    QTest::newRow("mark equal to the none entry") << QStringList{None, u">"_s} << 0;
}

void TestFrmSet::savingFirstMarkSelection()
{
    QFETCH(QStringList, marks);
    QFETCH(int, current);
    DialogFixture f;
    f.setLists(marks, DefaultLines);
    // Starts on the last entry, so the expected index can only come from what OK does to the list.
    f.cmbMAIN->setCurrentIndex(f.cmbMAIN->count() - 1);
    f.open();
    f.click(u"cmdOK"_s);
    QCOMPARE(comboItems(f.cmbMAIN), QStringList{None} + marks);
    QCOMPARE(f.cmbMAIN->currentIndex(), current);
}

void TestFrmSet::discarding_data()
{
    // Both ways out must count as a rejection, so they share all the checks.
    QTest::addColumn<bool>("closeBox");
    QTest::newRow("cancel button") << false;
    QTest::newRow("close box") << true;
}

void TestFrmSet::discarding()
{
    QFETCH(bool, closeBox);
    DialogFixture f;
    f.write({u"System/LineWidth=12"_s});
    f.startUp();
    // Positions other than those startUp chooses, so a refill of the drop-downs would show even if
    // the items were the same.
    f.cmbMAIN->setCurrentIndex(3);
    f.cmbLINE->setCurrentIndex(2);
    const QStringList before = f.snapshot();
    const QStringList marksBefore = comboItems(f.cmbMAIN), linesBefore = comboItems(f.cmbLINE);

    frmSET &dialog = f.open();
    // From here each kind of edit is made once: switch, numbers, adding, deleting and resetting.
    // None of them may reach the store or the drop-downs.
    f.child<QCheckBox>(u"chkOK"_s)->setChecked(false);
    f.child<QLineEdit>(u"txtSpace"_s)->setText(u"9"_s);
    f.clickTab(1);
    f.dialogs.nextInputs = {u"＃"_s};
    f.click(u"cmdADD"_s);
    f.selectItem(u"lstPELKO"_s, 0);
    f.click(u"cmdDEL"_s);
    f.clickTab(2);
    f.click(u"cmdITI_L"_s);
    f.child<QLineEdit>(u"txtLINE"_s)->setText(u"99"_s);
    QCOMPARE(f.items(u"lstPELKO"_s).size(), 5); // one added, one deleted
    if (closeBox)
        dialog.close();
    else
        f.click(u"cmdCAN"_s);

    QVERIFY(!dialog.isVisible());
    QCOMPARE(dialog.result(), int(QDialog::Rejected));
    // The snapshot covers both lists, their counts, the switch and the two widths, so a single
    // early write would be noticed.
    QCOMPARE(f.snapshot(), before);
    QCOMPARE(comboItems(f.cmbMAIN), marksBefore);
    QCOMPARE(f.cmbMAIN->currentIndex(), 3);
    QCOMPARE(comboItems(f.cmbLINE), linesBefore);
    QCOMPARE(f.cmbLINE->currentIndex(), 2);

    // The next opening shows the former state again.
    f.open();
    QCOMPARE(f.items(u"lstPELKO"_s), DefaultMarks);
    QCOMPARE(f.items(u"lstLINE"_s), DefaultLines);
    QVERIFY(f.child<QCheckBox>(u"chkOK"_s)->isChecked());
    // The width 12 comes from the store, so the 99 typed before was dropped together with the old
    // dialog.
    QCOMPARE(f.child<QLineEdit>(u"txtLINE"_s)->text(), u"12"_s);
    QCOMPARE(f.child<QLineEdit>(u"txtSpace"_s)->text(), u"5"_s);
}

void TestFrmSet::keys()
{
    DialogFixture f;
    f.startUp();
    const QStringList before = f.snapshot();
    frmSET &dialog = f.openActive();

    // Esc and Enter belong to no button.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    // QDialog rejects on Escape by default, so the dialog has to swallow the key for this to hold.
    QVERIFY(dialog.isVisible());
    auto *space = f.child<QLineEdit>(u"txtSpace"_s);
    space->setFocus(Qt::TabFocusReason);
    QTest::keyClick(space, Qt::Key_Return);
    // Return and the keypad's Enter are separate key codes, so both are tried.
    QTest::keyClick(space, Qt::Key_Enter, Qt::KeypadModifier);
    f.child(u"chkOK"_s)->setFocus(Qt::TabFocusReason);
    QTest::keyClick(f.child(u"chkOK"_s), Qt::Key_Return);
    QVERIFY(dialog.isVisible());
    // The dialog being visible is not enough: the snapshot shows that Enter has not saved anything
    // either.
    QCOMPARE(f.snapshot(), before);
    QVERIFY(f.dialogs.inputs.isEmpty());

    // Enter presses the focused button.
    f.clickTab(1);
    f.child(u"cmdADD"_s)->setFocus(Qt::TabFocusReason);
    f.dialogs.nextInputs = {u"#"_s};
    // The key goes to the focused button, which opens the input box; the queued answer is then
    // added as if the button had been clicked.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    QCOMPARE(f.dialogs.inputs.size(), 1);
    QCOMPARE(f.items(u"lstPELKO"_s).last(), u"#"_s);
    f.child(u"cmdOK"_s)->setFocus(Qt::TabFocusReason);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    QVERIFY(!dialog.isVisible());
    // Five default marks and the added one make 6, which proves that Enter on OK really saved.
    QCOMPARE(f.read(u"System"_s, u"MarksNo"_s), u"6"_s);
}

void TestFrmSet::showModalBuildsAfresh()
{
    DialogFixture f;
    f.startUp();

    // First opening: an item added, then OK.
    bool checked = false;
    // The action presses OK itself, which ends the modal loop, so showModal below returns with the
    // saved lists.
    onModalDialog([&](frmSET *dialog) {
        QVERIFY(dialog);
        QCOMPARE(dialog->windowModality(), Qt::ApplicationModal);
        QCOMPARE(dialog->parentWidget(), &f.owner);
        QCOMPARE(dialog->windowIcon().cacheKey(), f.owner.windowIcon().cacheKey());
        f.dialogs.nextInputs = {u"#"_s};
        // Children are looked up from the pointer passed in, because the fixture's helpers search
        // only the dialog made by open.
        QTest::mouseClick(dialog->findChild<QWidget *>(u"cmdADD"_s), Qt::LeftButton);
        QTest::mouseClick(dialog->findChild<QWidget *>(u"cmdOK"_s), Qt::LeftButton);
        checked = true;
    });
    f.showModal();
    QVERIFY(checked);
    // The modal dialog is a child of the owner while it runs, so an empty search proves that it
    // was destroyed and not just hidden.
    QVERIFY(f.owner.findChildren<frmSET *>().isEmpty());
    QCOMPARE(comboItems(f.cmbMAIN).last(), u"#"_s);

    // Second opening: a new dialog, with what the first one saved; Cancel after an edit.
    QStringList shown;
    // The texts are copied out while the dialog exists; after showModal has returned there is no
    // list left to ask.
    onModalDialog([&](frmSET *dialog) {
        QVERIFY(dialog);
        const auto *list = dialog->findChild<QListWidget *>(u"lstPELKO"_s);
        for (int i = 0; i < list->count(); ++i)
            shown.append(list->item(i)->text());
        f.dialogs.nextInputs = {u"$"_s};
        QTest::mouseClick(dialog->findChild<QWidget *>(u"cmdADD"_s), Qt::LeftButton);
        QTest::mouseClick(dialog->findChild<QWidget *>(u"cmdCAN"_s), Qt::LeftButton);
    });
    f.showModal();
    QCOMPARE(shown, DefaultMarks + QStringList{u"#"_s});
    QVERIFY(f.owner.findChildren<frmSET *>().isEmpty());
    // The $ was added and then cancelled, so the drop-down still ends with the # of the first
    // opening.
    QCOMPARE(comboItems(f.cmbMAIN), QStringList{None} + DefaultMarks + QStringList{u"#"_s});
}

void TestFrmSet::showModalOnceAtATime()
{
    // The tray menu still works while the dialog is open; choosing the settings again
    // brings the open dialog forward instead of opening a second one.
    DialogFixture f;
    f.startUp();
    // -1 stays if the action does not run or finds no dialog, and the comparison with 1 then
    // fails.
    qsizetype openWhileOpen = -1;
    onModalDialog([&](frmSET *dialog) {
        QVERIFY(dialog);
        // Called while the outer showModal is still waiting. It must return at once; a second
        // modal loop would hold the action here.
        f.showModal();
        openWhileOpen = f.owner.findChildren<frmSET *>().size();
        // Ends the outer loop. The dialog must still be open at this point, so the inner call has
        // not closed it.
        dialog->reject();
    });
    f.showModal();
    QCOMPARE(openWhileOpen, qsizetype(1));

    // And once closed, it opens again.
    bool opened = false;
    // The action leaves the dialog open; onModalDialog closes it afterwards, and that lets
    // showModal return.
    onModalDialog([&](frmSET *dialog) { opened = dialog != nullptr; });
    f.showModal();
    QVERIFY(opened);
}

void TestFrmSet::realDialogScreenshot()
{
    // All three programs are needed to run a virtual X server, so the test is skipped if one is
    // missing.
    const QString xvfbRun = QStandardPaths::findExecutable(u"xvfb-run"_s);
    if (xvfbRun.isEmpty() || QStandardPaths::findExecutable(u"Xvfb"_s).isEmpty() ||
        QStandardPaths::findExecutable(u"xauth"_s).isEmpty())
        QSKIP("Xvfb is not installed (Debian: xvfb xauth)");

    // Kept beside the test program for people to look at.
    const QDir folder(QCoreApplication::applicationDirPath() + u"/artefacts"_s);
    QVERIFY(folder.mkpath(u"."_s));
    // Pictures of an earlier run are removed, since a child that saved nothing could otherwise
    // pass with them.
    for (int page = 0; page < 3; ++page)
        QFile::remove(folder.filePath(u"frmset-page%1.png"_s.arg(page)));

    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // main of the started program finds this variable and calls takeScreenshots with the folder
    // instead of running the tests.
    environment.insert(QString::fromLatin1(ScreenshotFolderVariable), folder.absolutePath());
    // The tests themselves may run on another platform plugin; the child must use X11 to reach the
    // virtual screen. Removing the Wayland variable keeps it from finding the user's own session.
    environment.insert(u"QT_QPA_PLATFORM"_s, u"xcb"_s);
    environment.remove(u"WAYLAND_DISPLAY"_s);
    // In a sanitizer build: the X11 platform's D-Bus library keeps a buffer to the end,
    // which is not this program's leak.
    QTemporaryFile suppressions;
    QVERIFY(suppressions.open());
    suppressions.write("leak:libdbus-1.so\n");
    // The child opens this file by its name, so the line has to leave the buffer before the start.
    // The file is deleted with the local object, after the child has ended.
    suppressions.flush();
    environment.insert(u"LSAN_OPTIONS"_s, u"suppressions="_s + suppressions.fileName());
    child.setProcessEnvironment(environment);
    // Display 260 or the next free one; xvfb-run reads its options in order, so -n comes first.
    child.start(xvfbRun,
                {u"-n"_s, u"260"_s, u"-a"_s, u"-s"_s, u"-screen 0 1024x768x24 -nolisten tcp -noreset"_s,
                 QCoreApplication::applicationFilePath()});
    // Waits up to two minutes; a timeout fails the test.
    QVERIFY2(child.waitForFinished(120000), "the screenshot program did not end");
    const QString output = QString::fromLocal8Bit(child.readAllStandardOutput());
    // xvfb-run hands on the exit code of the program it ran, so the 2 and 3 of takeScreenshots
    // arrive here, with the child's output in the message.
    QVERIFY2(child.exitStatus() == QProcess::NormalExit && child.exitCode() == 0,
             qPrintable(output + QString::fromLocal8Bit(child.readAllStandardError())));

    for (int page = 0; page < 3; ++page) {
        const QString file = folder.filePath(u"frmset-page%1.png"_s.arg(page));
        const QImage shot(file);
        QVERIFY2(!shot.isNull(), qPrintable(file));
        QVERIFY(shot.width() >= 200 && shot.height() >= 200);
        // Something was drawn: the strip's lines, captions and the page's controls.
        QSet<QRgb> colors;
        // Every third pixel in both directions is enough: an empty window gives one colour or very
        // few, and more than 8 are demanded.
        for (int y = 0; y < shot.height(); y += 3) {
            for (int x = 0; x < shot.width(); x += 3)
                colors.insert(shot.pixel(x, y));
        }
        QVERIFY2(colors.size() > 8, qPrintable(file));
        qInfo("screenshot: %s", qPrintable(file));
    }
    qInfo("%s", qPrintable(output.trimmed()));
}

void TestFrmSet::tabStripForScreenReaders_data()
{
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<int>("selected");
    QTest::newRow("opened") << QStringList{} << 0;
    QTest::newRow("right arrow") << QStringList{u"right"_s} << 1;
    QTest::newRow("click on the last tab") << QStringList{u"tab:2"_s} << 2;
    QTest::newRow("last, then left") << QStringList{u"tab:2"_s, u"left"_s} << 1;
}

void TestFrmSet::tabStripForScreenReaders()
{
    // The strip is a page tab list: a page tab per page named by its caption, the selected one
    // marked and, while the strip has the focus, focused; each tab where it is drawn.
    QFETCH(QStringList, steps);
    QFETCH(int, selected);
    DialogFixture f;
    f.startUp();
    f.openActive();
    QWidget *strip = f.child(u"picTAB"_s);
    // The steps start with the focus on the strip, so the arrow keys work and the focused state
    // can be checked afterwards.
    strip->setFocus(Qt::TabFocusReason);
    for (const QString &step : steps) {
        if (step == u"right")
            QTest::keyClick(strip, Qt::Key_Right);
        else if (step == u"left")
            QTest::keyClick(strip, Qt::Key_Left);
        else
            f.clickTab(step.section(u':', 1).toInt());
    }
    QVERIFY(strip->hasFocus());
    QAccessibleInterface *list = QAccessible::queryAccessibleInterface(strip);
    QVERIFY(list);
    QCOMPARE(list->role(), QAccessible::PageTabList);
    QVERIFY(!list->text(QAccessible::Name).isEmpty());
    QCOMPARE(list->childCount(), 3);
    // The tabs are drawn by the strip and are no widgets, so their names have to come from the
    // strip's own accessible interface.
    const QStringList captions{u"一般"_s, u"引用符"_s, u"上下罫線"_s};
    for (int i = 0; i < 3; ++i) {
        QAccessibleInterface *tab = list->child(i);
        QVERIFY(tab && tab->isValid());
        QCOMPARE(tab->role(), QAccessible::PageTab);
        QCOMPARE(tab->text(QAccessible::Name), captions[i]);
        // Parent and index are checked from the tab's side too, so a screen reader can walk the
        // tree in both directions.
        QCOMPARE(tab->parent(), list);
        QCOMPARE(list->indexOfChild(tab), i);
        QCOMPARE(bool(tab->state().selected), i == selected);
        QCOMPARE(bool(tab->state().focused), i == selected);
        const cTabStrip::TabItem &item = f.dialog->tabStrip().tab(qint16(i));
        // Accessible rectangles and childAt use screen coordinates, so the tab's centre is mapped
        // from the strip to the screen.
        const QPoint centre =
            strip->mapToGlobal(QPoint(item.Left + item.Width / 2, item.Top + item.Height / 2));
        QVERIFY(tab->rect().contains(centre));
        QCOMPARE(list->childAt(centre.x(), centre.y()), tab);
    }
    // Asks the list for its focused child, the counterpart of the focused state checked on each
    // tab.
    QCOMPARE(list->focusChild(), list->child(selected));
    // Without the focus no tab is focused; the selection stays.
    f.child(u"cmdOK"_s)->setFocus(Qt::TabFocusReason);
    QVERIFY(!list->child(selected)->state().focused);
    QVERIFY(list->child(selected)->state().selected);
}

void TestFrmSet::accessibleNames()
{
    // On every page, each control the keyboard reaches has a name of its own, and the labels
    // are tied to their fields.
    DialogFixture f;
    f.startUp();
    frmSET &dialog = f.openActive();
    // Maps each accessible name to the object name of the control that has it, gathered over all
    // three pages.
    QHash<QString, QString> names;
    for (int page = 0; page < 3; ++page) {
        f.clickTab(page);
        for (QWidget *control : dialog.findChildren<QWidget *>()) {
            // The visibility test leaves out the controls of the other two pages, so each page
            // must be brought up in turn.
            if (!control->isVisible() || !(control->focusPolicy() & Qt::TabFocus))
                continue;
            const QString name = QAccessible::queryAccessibleInterface(control)->text(QAccessible::Name);
            QVERIFY2(!name.isEmpty(),
                     qPrintable(control->objectName() + u" on page "_s + QString::number(page)));
            // OK, Cancel and the strip turn up on every page. The default value lets a new name
            // pass, and the same control may return under its name; a different control with that
            // name fails.
            const QString seen = names.value(name, control->objectName());
            QVERIFY2(seen == control->objectName(),
                     qPrintable(name + u": "_s + seen + u", "_s + control->objectName()));
            names.insert(name, control->objectName());
        }
    }
    // The names are the label texts without the blank and colon at their end.
    QCOMPARE(names.value(u"空白文字数"_s), u"txtSpace"_s);
    QCOMPARE(names.value(u"罫線幅"_s), u"txtLINE"_s);
    QCOMPARE(names.value(u"引用符の種類"_s), u"lstPELKO"_s);
    // The two delete buttons show the same caption, so their accessible names have to say which
    // list they work on.
    QCOMPARE(names.value(u"上下罫線を削除"_s), u"cmdDEL_L"_s);
    QCOMPARE(f.child<QLabel>(u"labShortcut"_s)->buddy(), f.child(u"keyShortcut"_s));
    QCOMPARE(f.child<QLabel>(u"Label4"_s)->buddy(), f.child(u"txtSpace"_s));
}

// The field's right edge is compared as right() + 1, because right() is the last column inside it:
// 3240 twips at 15 per pixel give 216.
void TestFrmSet::shortcutRow()
{
    // The general page's shortcut row: the label's text ends before the key field, and the
    // field's hint shows whole, also where Qt's Japanese texts (as the program loads them)
    // give the field a longer hint of its own.
    QTranslator japanese;
    // Installing is tried only after a successful load. Without the translation file the test goes
    // on with the untranslated hint.
    const bool translated =
        japanese.load(u"qtbase_ja"_s, QLibraryInfo::path(QLibraryInfo::TranslationsPath)) &&
        QCoreApplication::installTranslator(&japanese);
    // Runs on each way out, also on the return of a failed check, so later tests do not see
    // Japanese toolkit texts. It is declared after the translator and before the fixture, so the
    // dialog goes first and the translator last.
    const auto removeTranslator = qScopeGuard([&] {
        if (translated)
            QCoreApplication::removeTranslator(&japanese);
    });
    DialogFixture f;
    f.startUp();
    f.openActive();
    auto *label = f.child<QLabel>(u"labShortcut"_s);
    auto *field = f.child<QKeySequenceEdit>(u"keyShortcut"_s);
    // The right end of the drawn text, not of the label: the label may reach under the field as
    // long as its text does not.
    const int textRight =
        label->x() + label->contentsRect().left() + label->fontMetrics().horizontalAdvance(label->text());
    QVERIFY2(textRight <= field->x(),
             qPrintable(u"label text to %1, field from %2"_s.arg(textRight).arg(field->x())));
    // The field keeps its right edge, 3240 twips into the page.
    QCOMPARE(field->geometry().right() + 1, 3240 / 15);
    // QKeySequenceEdit shows its text and hint in a line edit of its own, so the hint is read from
    // that child.
    auto *inner = field->findChild<QLineEdit *>();
    QVERIFY(inner);
    // Grabbing forces the field to be drawn, and the hint is read only after that. The same is
    // done again below before the comparison.
    field->grab();
    const QString hint = inner->placeholderText();
    QVERIFY(!hint.isEmpty());
    // Cleared and set, the field puts the toolkit's hint back; the one shown stays.
    field->clear();
    // An empty sequence after clear is the second way to an empty field; both must leave the hint
    // as it was.
    field->setKeySequence(QKeySequence());
    field->grab();
    QCOMPARE(inner->placeholderText(), hint);
    // Four pixels on each side are taken off the width: an inner field 100 pixels wide leaves 92
    // for the hint.
    const int room = inner->width() - 2 * 4;
    const int hintWidth = inner->fontMetrics().horizontalAdvance(hint);
    QVERIFY2(hintWidth <= room, qPrintable(u"hint %1 pixels wide in %2"_s.arg(hintWidth).arg(room)));
}

int main(int argc, char *argv[])
{
    // Read before an application object exists, because the screenshot run creates its own and
    // returns without running tests.
    const QString screenshots = qEnvironmentVariable(ScreenshotFolderVariable);
    if (!screenshots.isEmpty())
        return takeScreenshots(argc, argv, screenshots);

    QApplication app(argc, argv);
    // Gives the tests a logical 96 dpi, for which the pixel figures in layout are written. The
    // screenshot run does not set it and prints the resolution it finds.
    app.setAttribute(Qt::AA_Use96Dpi, true);
    TestFrmSet test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_frmset.moc"
