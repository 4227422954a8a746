/*
 * Drives the main window through WindowFixture, whose tray, clipboard, message boxes and shell log
 * what the window does to them, and checks its life in and out of the tray. A test writes settings
 * and prepares the fixture first, then starts the window, acts through a button, menu action or
 * tray press, and reads the logs. Quoting from the tray runs on in the event loop after the call
 * returns: picture change, picture back, clipboard, then message box. Tests of it therefore check
 * the state right after the press and wait for the end with QTRY_COMPARE. Menus are popped up
 * without blocking, so a test can end with one open.
 */
#include "platform/paths.h"
#include "support/windowfixture.h"

#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QMenu>
#include <QTimer>

using namespace pelko;
using namespace Qt::StringLiterals;

class TestTray : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test recognises this name and runs the slot after each test function and each data row,
    // also after a failed one, so it must not be renamed.
    void cleanup();

    void toTray();
    void toTrayWithoutTrayHost();
    void leftPressFlashesThenQuotes();
    void pressesDuringARunQuoteOnce();
    void leftPressOnEmptyClipboardWarns();
    void quoteFromTrayTellsTheOutcome_data();
    void quoteFromTrayTellsTheOutcome();
    void quoteFromTrayWhileBusy();
    void quoteFromTrayAfterShutDown();
    void startPlace_data();
    void startPlace();
    void rightPressPopsUpFileMenu();
    void backFromTray();
    void endFromTray();
    void endWhileShown();
    void settingsFromTray();
    void settingsButtonFocusesMainButton();
    void helpButtonPopsUpHelpMenu();
    void menuCaptions_data();
    void menuCaptions();
    void manual();
    void homePage_data();
    void homePage();

private:
    static void startInTray(WindowFixture &f);
};

// An open popup grabs mouse and keyboard for the whole application, so a menu left up by one test
// would swallow the clicks of the next.
void TestTray::cleanup()
{
    if (QWidget *popup = QApplication::activePopupWidget())
        popup->close();
}

// Brings the window up in the tray by way of the stored setting, which has to be written before
// the start. Other settings a test needs must be written before this call as well, since it starts
// the window.
void TestTray::startInTray(WindowFixture &f)
{
    f.write({u"Window/Visible=False"_s});
    f.start();
    QVERIFY(f.window->isInTray());
    // Drops what the start itself logged, so that the tests can compare the whole list with just
    // the calls they cause.
    f.tray.calls.clear();
}

void TestTray::toTray()
{
    WindowFixture f;
    frmMAIN &w = f.start();
    QVERIFY(!f.tray.shown);

    QTest::mouseClick(f.child<QWidget>(u"cmdTool_1"_s), Qt::LeftButton);

    // The whole log is compared: the icon is added once and its picture is left alone.
    QCOMPARE(f.tray.calls, QStringList{u"add"_s});
    QVERIFY(f.tray.shown);
    QVERIFY(w.isHidden());
    QVERIFY(w.isInTray());
}

void TestTray::toTrayWithoutTrayHost()
{
    WindowFixture f;
    // Must be set before the click, which is where the window has to find out that there is no
    // place for an icon.
    f.tray.available = false;
    frmMAIN &w = f.start();

    QTest::mouseClick(f.child<QWidget>(u"cmdTool_1"_s), Qt::LeftButton);

    // Hiding here would leave the user with neither a window nor an icon to bring it back, so the
    // click has no effect on the window.
    QVERIFY(w.isVisible());
    QVERIFY(!f.tray.shown);
}

void TestTray::leftPressFlashesThenQuotes()
{
    WindowFixture f;
    f.write({u"System/AddCheck=0"_s});
    startInTray(f);
    f.clipboard.holdText(u"一\n二"_s);
    bool loopRanDuringFlash = false;
    // Fires in the middle of the flash. Were the flash a blocking sleep, this timer would run only
    // afterwards, with the normal picture back, and the flag would stay false.
    QTimer::singleShot(50, [&] {
        loopRanDuringFlash = f.tray.picture == Tray::Picture::Alternate && f.clipboard.calls.isEmpty();
    });
    QElapsedTimer clock;
    // Started before the press, so that the elapsed time covers the whole flash. Only a lower
    // bound is checked below, because a loaded machine may take longer.
    clock.start();

    f.tray.pressLeft();
    // pressLeft() has returned with the run still pending: the picture has changed, the clipboard
    // has not even been read.
    QCOMPARE(f.tray.picture, Tray::Picture::Alternate);
    QVERIFY(f.clipboard.calls.isEmpty());

    // Every line gets a ">" in front and a line end behind, so the last line, which had none,
    // gains one.
    QTRY_COMPARE(f.clipboard.content, u">一\n>二\n"_s);
    QVERIFY(clock.elapsed() >= 190);
    QVERIFY(loopRanDuringFlash);
    QCOMPARE(f.tray.calls, (QStringList{u"alternate"_s, u"normal"_s}));
    QCOMPARE(f.tray.picture, Tray::Picture::Normal);
    QVERIFY(f.window->isInTray());
}

// Presses during a run are dropped, not queued. Two come back to back and a third about 100 ms
// later, which is still within the flash of at least 190 ms.
void TestTray::pressesDuringARunQuoteOnce()
{
    WindowFixture f;
    startInTray(f);
    f.clipboard.holdText(u"a"_s);

    f.tray.pressLeft();
    f.tray.pressLeft();
    QTest::qWait(100);
    f.tray.pressLeft();
    QTRY_COMPARE(f.dialogs.messages.size(), 1);
    // Long enough for a queued press to flash and quote a second time; without this wait the
    // counts below would be taken too early to notice it.
    QTest::qWait(300);
    QCOMPARE(f.clipboard.calls.count(u"setText"_s), 1);
    QCOMPARE(f.clipboard.content, u">a\n"_s);
    QCOMPARE(f.dialogs.messages[0].prompt, u"引用符をつけましたよ～"_s);

    // Once the run is over, the next press quotes again (the result's final line end
    // makes a last, empty line).
    f.tray.pressLeft();
    // Waits on the clipboard and not on the boxes, since one box is already in the list from the
    // first run.
    QTRY_COMPARE(f.clipboard.calls.count(u"setText"_s), 2);
    QCOMPARE(f.clipboard.content, u">>a\n>\n"_s);
}

void TestTray::leftPressOnEmptyClipboardWarns()
{
    WindowFixture f;
    startInTray(f);
    f.clipboard.holdPictureOnly();

    f.tray.pressLeft();

    QTRY_COMPARE(f.dialogs.messages.size(), 1);
    QCOMPARE(f.dialogs.messages[0].prompt, u"クリップボードに格納されているデータが無効です。"_s);
    // The refused run has not overwritten what the clipboard held.
    QVERIFY(f.clipboard.hasPicture);
    QVERIFY(f.window->isInTray());
}

void TestTray::quoteFromTrayTellsTheOutcome_data()
{
    QTest::addColumn<QString>("text"); // empty: the clipboard holds a picture only
    QTest::addColumn<QuoteOutcome>("outcome");
    QTest::addColumn<QString>("box");
    QTest::newRow("text") << u"a"_s << QuoteOutcome::Quoted << u"引用符をつけましたよ～"_s;
    QTest::newRow("picture only") << QString() << QuoteOutcome::EmptyClipboard
                                  << u"クリップボードに格納されているデータが無効です。"_s;
}

// The outcome comes once, after the flash and before the box, which waits for the user.
void TestTray::quoteFromTrayTellsTheOutcome()
{
    QFETCH(QString, text);
    QFETCH(QuoteOutcome, outcome);
    QFETCH(QString, box);
    WindowFixture f;
    startInTray(f);
    if (text.isEmpty())
        f.clipboard.holdPictureOnly();
    else
        f.clipboard.holdText(text);
    QList<QuoteOutcome> outcomes;
    // Stays -1 if the callback is not called, which tells that case apart from the expected 0
    // boxes.
    qsizetype boxesWhenDecided = -1;
    QStringList trayCallsWhenDecided;

    // The callback writes into locals of this test, so the test must not end before it has run;
    // waiting for the box below sees to that, as the box comes later.
    f.window->quoteFromTray([&](QuoteOutcome decided) {
        outcomes.append(decided);
        boxesWhenDecided = f.dialogs.messages.size();
        trayCallsWhenDecided = f.tray.calls;
    });
    // An accepted run reports later from the event loop, not from within the call. Only a refused
    // one answers at once, as quoteFromTrayWhileBusy() shows.
    QVERIFY(outcomes.isEmpty());

    QTRY_COMPARE(f.dialogs.messages.size(), 1);
    // Gives a second, unwanted callback the time to show up in the list.
    QTest::qWait(50);
    QCOMPARE(outcomes, QList<QuoteOutcome>{outcome});
    QCOMPARE(boxesWhenDecided, 0);
    QCOMPARE(trayCallsWhenDecided, (QStringList{u"alternate"_s, u"normal"_s}));
    QCOMPARE(f.tray.calls, (QStringList{u"alternate"_s, u"normal"_s}));
    QCOMPARE(f.dialogs.messages[0].prompt, box);
    QCOMPARE(f.clipboard.calls.count(u"setText"_s), outcome == QuoteOutcome::Quoted ? 1 : 0);
}

void TestTray::quoteFromTrayWhileBusy()
{
    WindowFixture f;
    f.write({u"System/AddCheck=0"_s});
    startInTray(f);
    f.clipboard.holdText(u"a"_s);
    QList<QuoteOutcome> first, second;

    f.window->quoteFromTray([&](QuoteOutcome outcome) { first.append(outcome); });
    f.window->quoteFromTray([&](QuoteOutcome outcome) { second.append(outcome); });
    // Turned down at once, while the first run goes on.
    QCOMPARE(second, QList<QuoteOutcome>{QuoteOutcome::Busy});
    QTRY_COMPARE(first, QList<QuoteOutcome>{QuoteOutcome::Quoted});
    QCOMPARE(f.clipboard.content, u">a\n"_s);
    // One flash only. Had the refused call started its own, the log would hold four entries.
    QCOMPARE(f.tray.calls, (QStringList{u"alternate"_s, u"normal"_s}));
}

void TestTray::quoteFromTrayAfterShutDown()
{
    WindowFixture f;
    startInTray(f);
    f.clipboard.holdText(u"a"_s);
    QList<QuoteOutcome> outcomes;
    f.window->quoteFromTray([&](QuoteOutcome outcome) { outcomes.append(outcome); });
    // Shut down during the flash: the run ends without quoting, and says so.
    f.window->shutDown();
    QTRY_COMPARE(outcomes, QList<QuoteOutcome>{QuoteOutcome::Busy});
    // Shutting down settles the pending run without touching the clipboard.
    QVERIFY(f.clipboard.calls.count(u"setText"_s) == 0);

    f.window->quoteFromTray([&](QuoteOutcome outcome) { outcomes.append(outcome); });
    // Compared without waiting: once the window is shut down, the refusal comes from within the
    // call.
    QCOMPARE(outcomes, (QList<QuoteOutcome>{QuoteOutcome::Busy, QuoteOutcome::Busy}));
}

// The place asked for wins over the stored one, and AsStored falls back on the setting. A missing
// tray host overrides both: the row asking for the tray then ends with the window shown.
void TestTray::startPlace_data()
{
    QTest::addColumn<frmMAIN::StartPlace>("place");
    QTest::addColumn<QString>("storedVisible");
    QTest::addColumn<bool>("trayHost");
    QTest::addColumn<bool>("inTray");
    QTest::newRow("as stored, shown") << frmMAIN::StartPlace::AsStored << u"True"_s << true << false;
    QTest::newRow("as stored, tray") << frmMAIN::StartPlace::AsStored << u"False"_s << true << true;
    QTest::newRow("tray over stored shown") << frmMAIN::StartPlace::Tray << u"True"_s << true << true;
    QTest::newRow("tray without a tray host") << frmMAIN::StartPlace::Tray << u"True"_s << false << false;
    QTest::newRow("window over stored tray") << frmMAIN::StartPlace::Window << u"False"_s << true << false;
}

void TestTray::startPlace()
{
    QFETCH(frmMAIN::StartPlace, place);
    QFETCH(QString, storedVisible);
    QFETCH(bool, trayHost);
    QFETCH(bool, inTray);
    WindowFixture f;
    f.write({u"Window/Visible="_s + storedVisible});
    f.tray.available = trayHost;
    // Built by hand and not with f.start(), because startUp() has to be given the place. The
    // setting and the tray host are prepared before this.
    f.window = std::make_unique<frmMAIN>(
        *f.store, Platform{f.dialogs, f.clipboard, f.shell, f.tray, f.colorChooser, f.fontFamilies});
    f.window->startUp(place);
    QCOMPARE(f.window->isInTray(), inTray);
    // Window and tray exclude each other: exactly one of the two holds after every start.
    QCOMPARE(f.window->isVisible(), !inTray);
}

void TestTray::rightPressPopsUpFileMenu()
{
    WindowFixture f;
    startInTray(f);

    QMenu *menu = f.window->fileMenu();
    QCOMPARE(menu->objectName(), u"mnuFILE"_s);
    QCOMPARE(f.tray.menu, menu);

    // A point near the top left corner leaves the menu room to open right there. Qt shifts a menu
    // that would run off the screen, and the position check below would then fail.
    f.tray.pressRight(QPoint(50, 60));

    QVERIFY(menu->isVisible());
    QCOMPARE(menu->pos(), QPoint(50, 60));
    QVERIFY(!f.window->helpMenu()->isVisible());
    // Only the left button quotes; a right press does not even read the clipboard.
    QVERIFY(f.clipboard.calls.isEmpty());
}

void TestTray::backFromTray()
{
    WindowFixture f;
    startInTray(f);
    frmMAIN &w = *f.window;

    w.findChild<QAction *>(u"mnuTRAY"_s)->trigger();

    QCOMPARE(f.tray.calls, QStringList{u"remove"_s});
    QVERIFY(!f.tray.shown);
    QVERIFY(w.isVisible());
    QVERIFY(!w.isInTray());
    // focusWidget() names the child that has or would get the focus, so this holds even if the
    // window system has not activated the window.
    QCOMPARE(w.focusWidget(), f.child<QWidget>(u"cmdDO"_s));
}

void TestTray::endFromTray()
{
    WindowFixture f;
    startInTray(f);
    QSignalSpy closed(f.window.get(), &frmMAIN::closed);

    f.window->findChild<QAction *>(u"mnuEND"_s)->trigger();

    QCOMPARE(closed.size(), 1);
    QCOMPARE(f.tray.calls, QStringList{u"remove"_s});
    // Ending from the tray stores the tray as the place, so the next start as stored goes back
    // there.
    QCOMPARE(f.read(u"Window"_s, u"Visible"_s), u"False"_s);
}

void TestTray::endWhileShown()
{
    WindowFixture f;
    f.start();
    QSignalSpy closed(f.window.get(), &frmMAIN::closed);

    f.window->close();

    QCOMPARE(closed.size(), 1);
    QVERIFY(!f.tray.shown);
    QCOMPARE(f.read(u"Window"_s, u"Visible"_s), u"True"_s);
    QVERIFY(f.dialogs.messages.isEmpty());
}

void TestTray::settingsFromTray()
{
    WindowFixture f;
    startInTray(f);
    int opened = 0;
    bool hiddenMeanwhile = false;
    // Takes the place of the real dialog and looks at the window while the dialog would be open, a
    // moment that is over once trigger() returns.
    f.window->setSettingsDialog([&] {
        ++opened;
        hiddenMeanwhile = f.window->isHidden();
    });

    f.window->findChild<QAction *>(u"mnuPROP"_s)->trigger();

    QCOMPARE(opened, 1);
    QVERIFY(hiddenMeanwhile);
    QVERIFY(f.window->isInTray());
    // The icon is neither removed and added again nor given another picture.
    QVERIFY(f.tray.calls.isEmpty());
}

void TestTray::settingsButtonFocusesMainButton()
{
    WindowFixture f;
    frmMAIN &w = f.start();
    QApplication::setActiveWindow(&w);
    int opened = 0;
    w.setSettingsDialog([&] { ++opened; });
    // Moves the focus away from the main button first, so that the check below cannot pass just
    // because the focus was there from the start.
    f.child<QWidget>(u"cmbLINE"_s)->setFocus();

    QTest::mouseClick(f.child<QWidget>(u"cmdTool_0"_s), Qt::LeftButton);

    QCOMPARE(opened, 1);
    QCOMPARE(w.focusWidget(), f.child<QWidget>(u"cmdDO"_s));
    QVERIFY(w.isVisible());
}

void TestTray::helpButtonPopsUpHelpMenu()
{
    WindowFixture f;
    frmMAIN &w = f.start();

    QTest::mouseClick(f.child<QWidget>(u"cmdTool_2"_s), Qt::LeftButton);

    QVERIFY(w.helpMenu()->isVisible());
    QCOMPARE(w.helpMenu()->objectName(), u"mnuHELP"_s);
    QVERIFY(!w.fileMenu()->isVisible());
}

// Names and captions run in parallel: entry i of both lists describes the same menu row.
// Separators have an object name too, and stand as "-" among the captions.
void TestTray::menuCaptions_data()
{
    QTest::addColumn<QString>("menu");
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<QStringList>("captions");
    QTest::newRow("file") << u"mnuFILE"_s
                          << QStringList{u"mnuPROP"_s, u"mnuVERaa"_s, u"mnuTRAY"_s, u"mnuVERs"_s, u"mnuEND"_s}
                          << QStringList{u"環境設定(&E)..."_s, u"-"_s, u"タスクトレイから出す(&T)"_s, u"-"_s,
                                         u"終了(&X)"_s};
    QTest::newRow("help") << u"mnuHELP"_s
                          << QStringList{u"mnuDOC"_s, u"mnuVEXA"_s, u"mnuVER"_s, u"mnuABOUT"_s}
                          << QStringList{u"ドキュメントファイルを開く(&D)"_s, u"Vexaオンライン(&B)"_s, u"-"_s,
                                         u"バージョン情報(&A)"_s};
}

void TestTray::menuCaptions()
{
    QFETCH(QString, menu);
    QFETCH(QStringList, names);
    QFETCH(QStringList, captions);
    WindowFixture f;
    f.start();
    auto *popup = f.child<QMenu>(menu);
    QVERIFY(popup);
    QCOMPARE(popup->title(), menu == u"mnuFILE"_s ? u"ﾌｧｲﾙ(&F)"_s : u"ﾍﾙﾌﾟ(&H)"_s);
    QStringList actualNames, actualCaptions;
    // Collects the whole menu in order, so that a missing, added or moved row fails as well as a
    // wrong caption.
    for (QAction *action : popup->actions()) {
        actualNames.append(action->objectName());
        actualCaptions.append(action->isSeparator() ? u"-"_s : action->text());
    }
    QCOMPARE(actualNames, names);
    QCOMPARE(actualCaptions, captions);
}

void TestTray::manual()
{
    WindowFixture f;
    f.start();

    f.window->findChild<QAction *>(u"mnuDOC"_s)->trigger();

    QCOMPARE(f.shell.opened, QList<QUrl>{QUrl::fromLocalFile(readMeFile())});
    QVERIFY(f.dialogs.messages.isEmpty());

    // No browser starts for it: the user is told where the manual is, over the window.
    f.shell.succeeds = false;
    f.window->findChild<QAction *>(u"mnuDOC"_s)->trigger();
    // The shell logs a failed attempt too, so the second try counts here.
    QCOMPARE(f.shell.opened.size(), 2);
    QCOMPARE(f.dialogs.messages.size(), 1);
    QCOMPARE(f.dialogs.messages[0].prompt,
             u"ドキュメントファイルを開けませんでした。ブラウザーで次のファイルを開いてください。\n"_s +
                 readMeFile());
    QCOMPARE(f.dialogs.messages[0].icon, Dialogs::Icon::Warning);
    QCOMPARE(f.dialogs.messages[0].parent, f.window.get());
}

void TestTray::homePage_data()
{
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QUrl>("expected");
    // The macro has to expand to a string literal: the neighbouring literals are joined at compile
    // time into one, which may be empty.
    const QString builtDefault = u"" PELKO_DEFAULT_HOMEPAGE ""_s;
    // A null QString stands for a setting that is not written at all, while the next row writes it
    // with an empty value. homePage() tells the two apart with isNull().
    QTest::newRow("none: the build's default")
        << QString() << (builtDefault.isEmpty() ? QUrl::fromLocalFile(readMeFile()) : QUrl(builtDefault));
    QTest::newRow("stored empty: the manual") << u""_s << QUrl::fromLocalFile(readMeFile());
    QTest::newRow("stored") << u"https://example.org/pelko/"_s << QUrl(u"https://example.org/pelko/"_s);
}

void TestTray::homePage()
{
    QFETCH(QString, stored);
    QFETCH(QUrl, expected);
    WindowFixture f;
    if (!stored.isNull())
        f.write({u"System/HomePage="_s + stored});
    // Set before the action in every row, so the silence checked below also covers the rows where
    // the manual is opened in place of a page.
    f.shell.succeeds = false;
    frmMAIN &w = f.start();

    w.findChild<QAction *>(u"mnuVEXA"_s)->trigger();

    QCOMPARE(f.shell.opened, QList<QUrl>{expected});
    // A page that cannot be opened is not reported.
    QVERIFY(f.dialogs.messages.isEmpty());
    QVERIFY(w.isVisible());
}

QTEST_MAIN(TestTray)
#include "tst_tray.moc"
