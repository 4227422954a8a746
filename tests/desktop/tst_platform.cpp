/*
 * Drives the Qt side of the program against real widgets, the real clipboard and child processes,
 * and compares the rules behind them with data tables. Boxes block their caller, so a test first
 * queues its inspection with whenModal and then opens the box; the inspection runs inside the
 * box's own event loop and closes it. Tray tests announce a host by hand and emit the icon's
 * signals themselves, which makes them independent of any panel. Some tests touch state outside
 * themselves, such as PATH, files beside the test program and the application's clipboard, so the
 * order of steps within them matters.
 */
#include "desktop/qt/qtclipboard.h"
#include "desktop/qt/qtdialogs.h"
#include "desktop/qt/qtshell.h"
#include "desktop/qt/qttray.h"
#include "desktop/qt/translation.h"
#include "desktop/qt/trayclickfilter.h"
#include "desktop/sessionplatform.h"
#include "platform/fonts.h"
#include "platform/paths.h"
#include "settings/settingsstore.h"

#include <QApplication>
#include <QClipboard>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFont>
#include <QFontDatabase>
#include <QFontInfo>
#include <QInputDialog>
#include <QLibraryInfo>
#include <QLocale>
#include <QMenu>
#include <QMessageBox>
#include <QMimeData>
#include <QPushButton>
#include <QSignalSpy>
#include <QSystemTrayIcon>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <functional>

using namespace pelko;
using namespace Qt::StringLiterals;

namespace {

// Runs inspect on the modal box that code opens, then lets it close the box.
void whenModal(const std::function<void(QWidget *)> &inspect)
{
    // Has to be queued before the box is opened, as the opening call does not return until the box
    // is closed. The function is copied, but anything it captured by reference must live until
    // then. A check that fails in here leaves only this function, not the test that queued it, so
    // the tests also check a result of their own afterwards.
    QTimer::singleShot(0, [inspect] {
        QWidget *modal = QApplication::activeModalWidget();
        QVERIFY(modal);
        inspect(modal);
    });
}

} // namespace

class TestPlatform : public QObject
{
    Q_OBJECT

private slots:
    void trayClickFilter_data();
    void trayClickFilter();
    void qpaPlatform_data();
    void qpaPlatform();
    void testPageFolder();
    void homePage_data();
    void homePage();
    void readMeLooksBesideTheProgramFirst();
    void fontSubstitutions();
    void japaneseTranslation();
    void messageBox_data();
    void messageBox();
    void inputBox();
    void inputBoxCancel();
    void boxParents_data();
    void boxParents();
    void shellOpenerOutcome_data();
    void shellOpenerOutcome();
    void clipboardRoundTrip();
    void clipboardServesItsUtf8Copy();
    void trayActivations();
    void trayMenu();
    void trayPictures();
};

void TestPlatform::trayClickFilter_data()
{
    // Times in milliseconds, with one answer for each press in the same order.
    QTest::addColumn<QList<qint64>>("presses");
    QTest::addColumn<QList<bool>>("accepted");
    QTest::newRow("single") << QList<qint64>{1000} << QList<bool>{true};
    // Zero is an ordinary time and must not be taken for a press that came too soon after an
    // earlier one.
    QTest::newRow("first press at time zero") << QList<qint64>{0} << QList<bool>{true};
    QTest::newRow("double click as two presses") << QList<qint64>{1000, 1200} << QList<bool>{true, false};
    // The interval includes its end: 1400 - 1000 = 400 is still the same click, and 401 in the
    // next row is a new one.
    QTest::newRow("at the interval's end") << QList<qint64>{1000, 1400} << QList<bool>{true, false};
    QTest::newRow("two clicks") << QList<qint64>{1000, 1401} << QList<bool>{true, true};
    // The gap is measured from the press before, even if that one was refused. 1600 is 600 ms
    // after the accepted press but only 300 after the last, so it is refused.
    QTest::newRow("rapid presses stay one click")
        << QList<qint64>{1000, 1300, 1600, 1900} << QList<bool>{true, false, false, false};
    // 1300 is refused, yet 2000 comes 700 ms after it and counts as a new click.
    QTest::newRow("after a pause") << QList<qint64>{1000, 1300, 2000} << QList<bool>{true, false, true};
}

void TestPlatform::trayClickFilter()
{
    QFETCH(QList<qint64>, presses);
    QFETCH(QList<bool>, accepted);
    // One filter sees the whole row, because each answer depends on the presses before it.
    TrayClickFilter filter(400);
    QList<bool> actual;
    for (qint64 press : presses)
        actual.append(filter.acceptPress(press));
    QCOMPARE(actual, accepted);
}

void TestPlatform::qpaPlatform_data()
{
    QTest::addColumn<QByteArray>("qpa");
    QTest::addColumn<QByteArray>("waylandDisplay");
    QTest::addColumn<QByteArray>("sessionType");
    QTest::addColumn<QByteArray>("expected");
    // An empty answer means no platform is imposed and Qt decides by itself.
    QTest::newRow("X11 session") << QByteArray() << QByteArray() << QByteArray("x11") << QByteArray();
    QTest::newRow("Wayland display") << QByteArray() << QByteArray("wayland-0") << QByteArray()
                                     << QByteArray("xcb;wayland");
    // Qt tries the names in order: xcb, which means XWayland here, and the native Wayland plugin
    // if that cannot start.
    QTest::newRow("Wayland session type")
        << QByteArray() << QByteArray() << QByteArray("wayland") << QByteArray("xcb;wayland");
    // A platform that is already set rules out any other choice, even in a session that shows both
    // signs of Wayland.
    QTest::newRow("user's choice wins")
        << QByteArray("wayland") << QByteArray("wayland-0") << QByteArray("wayland") << QByteArray();
    QTest::newRow("tty") << QByteArray() << QByteArray() << QByteArray("tty") << QByteArray();
}

void TestPlatform::qpaPlatform()
{
    QFETCH(QByteArray, qpa);
    QFETCH(QByteArray, waylandDisplay);
    QFETCH(QByteArray, sessionType);
    QFETCH(QByteArray, expected);
    QCOMPARE(chooseQpaPlatform(qpa, waylandDisplay, sessionType), expected);
}

void TestPlatform::testPageFolder()
{
    QTemporaryDir dir;
    SettingsStore store(dir.filePath(u"Pelko.ini"_s));
    // The variable has to be set by whoever runs the test, as the expected path is built from it.
    const QString cache = qEnvironmentVariable("XDG_CACHE_HOME");
    QVERIFY(!cache.isEmpty());
    QCOMPARE(pelko::testPageFile(store), cache + u"/Pelko/pelkotest.html"_s);

    // Written to the store already used above, so the folder is looked up at each call. The stored
    // value ends in a slash, and the result must not get a second one.
    store.WriteSetting(u"System"_s, u"TestPageFolder"_s, u"/home/user/pelko/"_s);
    QCOMPARE(pelko::testPageFile(store), u"/home/user/pelko/pelkotest.html"_s);
}

void TestPlatform::homePage_data()
{
    QTest::addColumn<QString>("stored"); // null: not stored
    QTest::addColumn<QUrl>("expected");
    // The build's default is the project's page; a build without one opens the manual.
    const QString builtDefault = u"" PELKO_DEFAULT_HOMEPAGE ""_s;
    QTest::newRow("not stored") << QString()
                                << (builtDefault.isEmpty() ? QUrl::fromLocalFile(readMeFile())
                                                           : QUrl(builtDefault));
    // Empty but not null, so the test does write it. A stored empty address opens the manual even
    // in a build that has a default page.
    QTest::newRow("stored empty") << QString(u""_s) << QUrl::fromLocalFile(readMeFile());
    QTest::newRow("stored address") << u"https://example.org/pelko/"_s
                                    << QUrl(u"https://example.org/pelko/"_s);
}

void TestPlatform::homePage()
{
    QFETCH(QString, stored);
    QFETCH(QUrl, expected);
    QTemporaryDir dir;
    SettingsStore store(dir.filePath(u"Pelko.ini"_s));
    // isNull() and not isEmpty(): only the first row leaves the setting out, while the empty one
    // is stored.
    if (!stored.isNull())
        store.WriteSetting(u"System"_s, u"HomePage"_s, stored);
    QCOMPARE(pelko::homePage(store), expected);
}

void TestPlatform::readMeLooksBesideTheProgramFirst()
{
    // The Japanese manual, ReadMe.html, is the one a Japanese locale opens.
    const QLocale japanese(QLocale::Japanese, QLocale::Japan);
    // The test creates its files at the real candidate paths, so it needs write access beside its
    // own program and in the share directory next to that.
    const QString programDir = QCoreApplication::applicationDirPath();
    const QStringList candidates = readMeCandidates();
    QCOMPARE(candidates.size(), 3);
    QCOMPARE(candidates[0], programDir + u"/ReadMe.html"_s);
    // An installed program finds its manual relative to itself, whatever the prefix.
    QCOMPARE(candidates[1], QDir::cleanPath(programDir + u"/../share/doc/pelko/ReadMe.html"_s));
    QVERIFY(candidates[2].endsWith(u"/share/doc/pelko/ReadMe.html"_s));

    // Makes an empty file with the folders above it. Only its existence counts in the search.
    const auto create = [](const QString &path) {
        QVERIFY(QDir().mkpath(QFileInfo(path).path()));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
    };
    // Both files are there before the first lookup, so the answer shows which one is preferred.
    // Removing them one by one then moves the answer down the list.
    create(candidates[0]);
    create(candidates[1]);
    QCOMPARE(readMeFile(japanese), candidates[0]);
    QFile::remove(candidates[0]);
    QCOMPARE(readMeFile(japanese), candidates[1]);
    QFile::remove(candidates[1]);
    // With no manual anywhere the last candidate is still returned, so a caller can receive a path
    // to a file that does not exist. The condition limits the check to machines where that is the
    // case.
    if (!QFileInfo(candidates[2]).isFile())
        QCOMPARE(readMeFile(japanese), candidates[2]);
}

void TestPlatform::fontSubstitutions()
{
    installJapaneseFontSubstitutions();
    // Qt keeps the names in lower case.
    QCOMPARE(QFont::substitutes(u"MS UI Gothic"_s),
             (QStringList{u"ipagothic"_s, u"noto sans cjk jp"_s, u"vl gothic"_s}));
    QCOMPARE(QFont::substitutes(u"ＭＳ Ｐゴシック"_s),
             (QStringList{u"ipapgothic"_s, u"noto sans cjk jp"_s, u"vl pgothic"_s}));
    // The substitution table above can be checked on any machine; what follows needs the fonts
    // themselves.
    if (!QFontDatabase::families().contains(u"IPAGothic"_s))
        QSKIP("fonts-ipafont-gothic is not installed");
    // QFontInfo gives the family that was really picked, where QFont would only repeat the one
    // asked for.
    QCOMPARE(QFontInfo(QFont(u"MS UI Gothic"_s)).family(), u"IPAGothic"_s);
    QCOMPARE(QFontInfo(QFont(u"ＭＳ Ｐゴシック"_s)).family(), u"IPAPGothic"_s);
}

void TestPlatform::japaneseTranslation()
{
    if (!QFile::exists(QLibraryInfo::path(QLibraryInfo::TranslationsPath) + u"/qtbase_ja.qm"_s))
        QSKIP("qt6-translations-l10n is not installed");
    // Installed before the box is made, so that its Cancel button gets its label from the
    // translation.
    installTranslations(*QCoreApplication::instance(), QLocale(QLocale::Japanese, QLocale::Japan));
    QMessageBox box(QMessageBox::Information, u"Pelko"_s, u"x"_s, QMessageBox::Ok | QMessageBox::Cancel);
    QCOMPARE(box.button(QMessageBox::Cancel)->text(), u"キャンセル"_s);
}

void TestPlatform::messageBox_data()
{
    QTest::addColumn<int>("buttons");
    QTest::addColumn<int>("icon");
    QTest::addColumn<bool>("pressCancel");
    QTest::addColumn<int>("expected");
    QTest::newRow("OK, warning") << int(Dialogs::Buttons::Ok) << int(Dialogs::Icon::Warning) << false
                                 << int(Dialogs::Answer::Ok);
    QTest::newRow("OK and Cancel, information, OK")
        << int(Dialogs::Buttons::OkCancel) << int(Dialogs::Icon::Information) << false
        << int(Dialogs::Answer::Ok);
    QTest::newRow("OK and Cancel, Cancel") << int(Dialogs::Buttons::OkCancel) << int(Dialogs::Icon::Warning)
                                           << true << int(Dialogs::Answer::Cancel);
}

void TestPlatform::messageBox()
{
    QFETCH(int, buttons);
    QFETCH(int, icon);
    QFETCH(bool, pressCancel);
    QFETCH(int, expected);
    QtDialogs dialogs;
    bool inspected = false;
    whenModal([&](QWidget *modal) {
        auto *box = qobject_cast<QMessageBox *>(modal);
        QVERIFY(box);
        // Set once a message box has really been found. Without it a box that was missed, or one
        // of another kind, would go unnoticed by the test itself.
        inspected = true;
        QCOMPARE(box->windowTitle(), u"Pelko"_s);
        QCOMPARE(box->text(), u"本文"_s);
        QCOMPARE(box->icon(),
                 icon == int(Dialogs::Icon::Warning) ? QMessageBox::Warning : QMessageBox::Information);
        const bool withCancel = buttons == int(Dialogs::Buttons::OkCancel);
        QCOMPARE(box->buttons().size(), withCancel ? 2 : 1);
        // Buttons are looked up by their role and not by their label, so the test holds whatever
        // translation is installed.
        QVERIFY(box->button(QMessageBox::Ok));
        QCOMPARE(box->button(QMessageBox::Cancel) != nullptr, withCancel);
        // The click both closes the box and decides the answer that the blocked call below
        // returns.
        box->button(pressCancel ? QMessageBox::Cancel : QMessageBox::Ok)->click();
    });
    const auto answer = dialogs.messageBox(u"本文"_s, static_cast<Dialogs::Buttons>(buttons),
                                           static_cast<Dialogs::Icon>(icon), nullptr);
    QVERIFY(inspected);
    QCOMPARE(int(answer), expected);
}

void TestPlatform::inputBox()
{
    QtDialogs dialogs;
    whenModal([](QWidget *modal) {
        auto *box = qobject_cast<QInputDialog *>(modal);
        QVERIFY(box);
        QCOMPARE(box->windowTitle(), u"Pelko"_s);
        QCOMPARE(box->labelText(), u"追加する文字列"_s);
        QCOMPARE(box->textValue(), u">"_s);
        // Differs from the default, so the result shows that the typed text is returned.
        box->setTextValue(u"＞＞"_s);
        box->accept();
    });
    QCOMPARE(dialogs.inputBox(u"追加する文字列"_s, u"Pelko"_s, u">"_s, nullptr), u"＞＞"_s);
}

void TestPlatform::inputBoxCancel()
{
    QtDialogs dialogs;
    whenModal([](QWidget *modal) {
        auto *box = qobject_cast<QInputDialog *>(modal);
        QVERIFY(box);
        // Text is typed before the box is rejected, so the empty result can be neither that text
        // nor the default. The comparison treats a null string and an empty one as equal.
        box->setTextValue(u"typed"_s);
        box->reject();
    });
    QCOMPARE(dialogs.inputBox(u"x"_s, u"Pelko"_s, u"default"_s, nullptr), QString());
}

void TestPlatform::boxParents_data()
{
    // A box stands over the window that opened it; without one, or when that window is
    // hidden, over the main window while it is shown; else on its own.
    QTest::addColumn<bool>("inputBox");
    QTest::addColumn<bool>("openerShown");
    QTest::addColumn<bool>("mainShown");
    QTest::addColumn<QString>("expected");
    // Three rows for each kind of box, six in all, since both have to follow the same rule. An
    // empty expected name means a box without a parent.
    for (const bool input : {false, true}) {
        const QString kind = input ? u"input box: "_s : u"message box: "_s;
        QTest::newRow(qPrintable(kind + u"over the opener"_s)) << input << true << true << u"opener"_s;
        QTest::newRow(qPrintable(kind + u"opener hidden"_s)) << input << false << true << u"main"_s;
        QTest::newRow(qPrintable(kind + u"nothing shown"_s)) << input << false << false << QString();
    }
}

void TestPlatform::boxParents()
{
    QFETCH(bool, inputBox);
    QFETCH(bool, openerShown);
    QFETCH(bool, mainShown);
    QFETCH(QString, expected);
    QWidget mainWindow;
    mainWindow.setObjectName(u"main"_s);
    mainWindow.setGeometry(0, 0, 200, 500);
    // Declared after its parent and therefore destroyed first. The other way round the main window
    // would delete a child that lives on the stack.
    QDialog opener(&mainWindow);
    opener.setObjectName(u"opener"_s);
    opener.setGeometry(400, 300, 260, 260);
    // The opener's own child, as a button of a dialog is: its box belongs to the dialog.
    QWidget *button = new QWidget(&opener);
    if (mainShown)
        mainWindow.show();
    if (openerShown)
        opener.show();
    QtDialogs dialogs;
    // The window to fall back on when the one passed with the call cannot be used.
    dialogs.setParentWidget(&mainWindow);
    // Differs from the empty name, so a box that was never seen also fails the rows that expect no
    // parent.
    QString parentName = u"<not opened>"_s;
    whenModal([&](QWidget *modal) {
        parentName = modal->parentWidget() ? modal->parentWidget()->objectName() : QString();
        // Closing ends both kinds: an input box is rejected, and a message box with a single
        // button takes that button as its answer.
        modal->close();
    });
    if (inputBox)
        dialogs.inputBox(u"x"_s, u"Pelko"_s, QString(), button);
    else
        dialogs.messageBox(u"x"_s, Dialogs::Buttons::Ok, Dialogs::Icon::Information, button);
    QCOMPARE(parentName, expected);
}

void TestPlatform::shellOpenerOutcome_data()
{
    // The opener is the xdg-open found in PATH: a script that notes its argument and ends as
    // told. Only an opener that ends well stays silent.
    QTest::addColumn<QString>("ending");
    QTest::addColumn<bool>("reported");
    QTest::newRow("opens") << u"exit 0"_s << false;
    QTest::newRow("no method available") << u"exit 3"_s << true;
    QTest::newRow("file not found") << u"exit 2"_s << true;
    // $$ is the script's own process, so it dies by a signal and leaves no exit code to judge by.
    QTest::newRow("killed") << u"kill -KILL $$"_s << true;
    // An empty ending still writes the script but leaves it without the right to run. The next row
    // writes no file at all. In both, the opener cannot even start.
    QTest::newRow("not executable") << QString() << true;
    QTest::newRow("no opener at all") << u"<none>"_s << true;
}

void TestPlatform::shellOpenerOutcome()
{
    QFETCH(QString, ending);
    QFETCH(bool, reported);
    QTemporaryDir bin;
    QVERIFY(bin.isValid());
    const QString noted = bin.filePath(u"argument"_s);
    if (ending != u"<none>"_s) {
        QFile script(bin.filePath(u"xdg-open"_s));
        QVERIFY(script.open(QIODevice::WriteOnly));
        // printf adds no line break, so the note holds the argument exactly. It comes before the
        // ending, so a script that fails or is killed has left its note too.
        script.write(u"#!/bin/sh\nprintf '%s' \"$1\" > '%1'\n%2\n"_s.arg(noted, ending).toUtf8());
        script.close();
        if (!ending.isEmpty())
            QVERIFY(script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    }
    const QByteArray path = qgetenv("PATH");
    // PATH holds this one folder, so the system's own xdg-open cannot be found. The script manages
    // without PATH: its shell has a full path and the commands in it are the shell's own.
    qputenv("PATH", QFile::encodeName(bin.path()));
    // A name outside ASCII shows that the path reaches the opener unharmed.
    const QString page = bin.filePath(u"ページ.html"_s);
    int failures = 0;
    {
        QtShell shell;
        shell.openFile(page, [&failures] { ++failures; });
        // A failure announces itself through the callback, but success is silent, so there the
        // script's note is the only sign that the opener has run.
        if (reported)
            QTRY_COMPARE(failures, 1);
        else
            QTRY_VERIFY(QFile::exists(noted));
        // Nothing more comes after the opener has ended.
        QTest::qWait(300);
    }
    qputenv("PATH", path);
    // Compared after the wait, so a second report for the same failure would show up as 2.
    QCOMPARE(failures, reported ? 1 : 0);
    // Only where the script could run is there an argument to compare.
    if (!ending.isEmpty() && ending != u"<none>"_s) {
        QFile argument(noted);
        QVERIFY(argument.open(QIODevice::ReadOnly));
        QCOMPARE(QString::fromUtf8(argument.readAll()), page);
    }
}

void TestPlatform::clipboardRoundTrip()
{
    QtClipboard clipboard;
    clipboard.setText(u"引用\n①"_s);
    QCOMPARE(clipboard.text(), u"引用\n①"_s);
    clipboard.clear();
    QCOMPARE(clipboard.text(), QString());
}

void TestPlatform::clipboardServesItsUtf8Copy()
{
    // A quotation handed over in UTF-8 is the very copy the clipboard serves: every request for
    // the bytes shares it, and none makes a copy in another encoding.
    QtClipboard clipboard;
    // 17 bytes repeated 1000 times, with characters of one, three and four bytes.
    const QByteArray utf8 = u"引用\n😀 text\n"_s.toUtf8().repeated(1000);
    clipboard.setUtf8Text(utf8);
    // The clipboard owns this object, and it stays valid only until the contents change.
    const QMimeData *served = QGuiApplication::clipboard()->mimeData(QClipboard::Clipboard);
    QVERIFY(served);
    // A single format: nothing else is offered that would have to be converted.
    QCOMPARE(served->formats(), QStringList{u"text/plain"_s});
    const QByteArray bytes = served->data(u"text/plain"_s);
    QCOMPARE(bytes, utf8);
    // The same address, not just equal contents: a QByteArray shares its data until one of the
    // holders changes it, so a copy made on the way would show here.
    QCOMPARE(bytes.constData(), utf8.constData());
    QVERIFY(!served->hasFormat(u"text/html"_s));
    QCOMPARE(clipboard.text(), QString::fromUtf8(utf8));
}

void TestPlatform::trayActivations()
{
    // With Source::Nothing the hosts are those the test announces itself, one line further down.
    QtTray tray{QIcon(), QIcon(), TrayHostWatcher::Source::Nothing};
    tray.hosts().setXEmbedHost(true);
    tray.add();
    // The icon is reached as a child of the tray, so its signals can be emitted as a desktop would
    // cause them.
    auto *icon = tray.findChild<QSystemTrayIcon *>();
    QVERIFY(icon);
    QCOMPARE(icon->toolTip(), u"Pelko"_s);
    QSignalSpy left(&tray, &Tray::leftPressed);

    // An XEmbed host's double click: a press, then the double click.
    emit icon->activated(QSystemTrayIcon::Trigger);
    // The press before it has already been counted, so the double click must add nothing.
    emit icon->activated(QSystemTrayIcon::DoubleClick);
    QCOMPARE(left.size(), 1);
    // A StatusNotifierItem host's double click: two presses.
    QTest::qWait(QApplication::doubleClickInterval() + 50);
    // The wait above is longer than the double-click interval; without it this press would still
    // belong to the click before.
    emit icon->activated(QSystemTrayIcon::Trigger);
    // Follows at once and is dropped, so two presses raise the count only from 1 to 2.
    emit icon->activated(QSystemTrayIcon::Trigger);
    QCOMPARE(left.size(), 2);
    QTest::qWait(QApplication::doubleClickInterval() + 50);
    // Waited for again, so that the unchanged count below is due to the kind of click and not to
    // the interval.
    emit icon->activated(QSystemTrayIcon::MiddleClick);
    emit icon->activated(QSystemTrayIcon::Context);
    QCOMPARE(left.size(), 2);
}

void TestPlatform::trayMenu()
{
    QtTray tray{QIcon(), QIcon(), TrayHostWatcher::Source::Nothing};
    QMenu menu;
    // Set while there is no icon yet, so the tray has to keep the pointer until one is made.
    // QSystemTrayIcon does not take over the menu, which stays with the test.
    tray.setMenu(&menu);
    // Handed to the icon made later, when a host is there.
    tray.hosts().setStatusNotifierHost(true);
    // A StatusNotifierItem host alone is enough here, as an XEmbed host alone is in the other tray
    // tests.
    tray.add();
    QCOMPARE(tray.findChild<QSystemTrayIcon *>()->contextMenu(), &menu);
}

void TestPlatform::trayPictures()
{
    QPixmap normalPicture(16, 16), alternatePicture(16, 16);
    normalPicture.fill(Qt::yellow);
    alternatePicture.fill(Qt::red);
    const QIcon normal(normalPicture), alternate(alternatePicture);
    QtTray tray(normal, alternate, TrayHostWatcher::Source::Nothing);
    tray.hosts().setXEmbedHost(true);
    // A host by itself shows nothing; the icon appears only after add().
    QVERIFY(!tray.isShown());

    tray.add();
    QVERIFY(tray.isShown());
    auto *icon = tray.findChild<QSystemTrayIcon *>();
    QVERIFY(icon);
    // Copies of an icon share its cache key, so equal keys mean the very picture that was passed
    // in.
    QCOMPARE(icon->icon().cacheKey(), normal.cacheKey());
    tray.setPicture(Tray::Picture::Alternate);
    QCOMPARE(icon->icon().cacheKey(), alternate.cacheKey());
    tray.setPicture(Tray::Picture::Normal);
    QCOMPARE(icon->icon().cacheKey(), normal.cacheKey());
    QCOMPARE(icon->toolTip(), u"Pelko"_s);
    tray.remove();
    QVERIFY(!tray.isShown());
    // Removing an icon that is already gone must change nothing.
    tray.remove();
    QVERIFY(!tray.isShown());
}

// Widgets, the clipboard and the tray need a full QApplication and a platform to run on.
QTEST_MAIN(TestPlatform)
#include "tst_platform.moc"
