// The X11 key grab on a real X server (the test runs under xvfb-run on the xcb platform):
// xdotool presses the keys as a user would, and holdkey_helper plays another program that
// holds them. Also the settings dialog over the real grab.

#include "app/quoteshortcut.h"
#include "desktop/x11/x11keygrab.h"
#include "platform/fonts.h"
#include "settings/settingsstore.h"
#include "settingsdialog/frmset.h"
#include "support/fakedialogs.h"

#include <QApplication>
#include <QDir>
#include <QKeySequenceEdit>
#include <QLabel>
#include <QProcess>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

using namespace pelko;
using namespace Qt::StringLiterals;

namespace {

xcb_connection_t *qtConnection()
{
    auto *x11 = qApp->nativeInterface<QNativeInterface::QX11Application>();
    return x11 ? x11->connection() : nullptr;
}

// Presses keys with xdotool (its key names, "ctrl+alt+q"), one argument a press.
bool press(const QStringList &keys)
{
    QProcess xdotool;
    xdotool.start(u"xdotool"_s, QStringList{u"key"_s} + keys);
    return xdotool.waitForFinished(10000) && xdotool.exitCode() == 0;
}

// Another program that holds the keys until it is ended.
class Holder
{
public:
    bool start(const QString &modifiers, const QString &key)
    {
        m_process.start(qEnvironmentVariable("PELKO_HOLDKEY_HELPER"), {modifiers, key});
        if (!m_process.waitForStarted(5000))
            return false;
        while (!m_process.canReadLine() && m_process.waitForReadyRead(5000)) {
        }
        return m_process.readLine().trimmed() == "held";
    }
    void end()
    {
        m_process.kill();
        m_process.waitForFinished(5000);
    }
    ~Holder() { end(); }

private:
    QProcess m_process;
};

} // namespace

class TestX11KeyGrab : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();

    void keysyms_data();
    void keysyms();
    void heldKeysActivate();
    void releasedKeysDoNot();
    void takenByAnotherProgram();
    void dialogSaysTheKeysAreTaken();
};

void TestX11KeyGrab::initTestCase()
{
    if (!qtConnection())
        QSKIP("not on an X server (runs under xvfb-run with QT_QPA_PLATFORM=xcb)");
    if (QStandardPaths::findExecutable(u"xdotool"_s).isEmpty())
        QSKIP("xdotool is not installed (Debian: xdotool)");
    QVERIFY(QFileInfo(qEnvironmentVariable("PELKO_HOLDKEY_HELPER")).isExecutable());
    // The fonts the program lays its windows out in.
    installJapaneseFontSubstitutions();
}

void TestX11KeyGrab::keysyms_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("keysym"); // 0: none
    QTest::newRow("letter, lower-case keysym") << int(Qt::Key_Q) << 0x71;
    QTest::newRow("digit") << int(Qt::Key_7) << 0x37;
    QTest::newRow("punctuation") << int(Qt::Key_Slash) << 0x2f;
    QTest::newRow("space") << int(Qt::Key_Space) << 0x20;
    QTest::newRow("F1") << int(Qt::Key_F1) << 0xffbe;
    QTest::newRow("F12") << int(Qt::Key_F12) << 0xffc9;
    QTest::newRow("Print") << int(Qt::Key_Print) << 0xff61;
    QTest::newRow("Delete") << int(Qt::Key_Delete) << 0xffff;
    QTest::newRow("Page Down") << int(Qt::Key_PageDown) << 0xff56;
    QTest::newRow("modifier alone") << int(Qt::Key_Control) << 0;
    QTest::newRow("unknown") << int(Qt::Key_unknown) << 0;
}

void TestX11KeyGrab::keysyms()
{
    QFETCH(int, key);
    QFETCH(int, keysym);
    const std::optional<std::uint32_t> found = keysymForKey(Qt::Key(key));
    QCOMPARE(found.value_or(0), std::uint32_t(keysym));
}

void TestX11KeyGrab::heldKeysActivate()
{
    X11KeyGrab grab(qtConnection());
    QSignalSpy activated(&grab, &GlobalShortcut::activated);
    QCOMPARE(grab.bind(QKeySequence(u"Ctrl+Alt+Q"_s)), GlobalShortcut::State::Held);

    QVERIFY(press({u"ctrl+alt+q"_s}));
    QTRY_COMPARE(activated.size(), 1);
    // X compares the whole modifier state: the lock keys have grabs of their own.
    QVERIFY(press({u"Num_Lock"_s, u"ctrl+alt+q"_s, u"Num_Lock"_s}));
    QTRY_COMPARE(activated.size(), 2);
    QVERIFY(press({u"Caps_Lock"_s, u"ctrl+alt+q"_s, u"Caps_Lock"_s}));
    QTRY_COMPARE(activated.size(), 3);
    QVERIFY(press({u"Num_Lock"_s, u"Caps_Lock"_s, u"ctrl+alt+q"_s, u"Caps_Lock"_s, u"Num_Lock"_s}));
    QTRY_COMPARE(activated.size(), 4);
    // Other modifiers, other keys: not ours.
    QVERIFY(press({u"ctrl+q"_s, u"ctrl+alt+shift+q"_s, u"ctrl+alt+w"_s}));
    QTest::qWait(300);
    QCOMPARE(activated.size(), 4);
}

void TestX11KeyGrab::releasedKeysDoNot()
{
    X11KeyGrab grab(qtConnection());
    QSignalSpy activated(&grab, &GlobalShortcut::activated);
    QCOMPARE(grab.bind(QKeySequence(u"Ctrl+Alt+Q"_s)), GlobalShortcut::State::Held);
    // Rebinding lets the old keys go.
    QCOMPARE(grab.bind(QKeySequence(u"Ctrl+Alt+E"_s)), GlobalShortcut::State::Held);
    QVERIFY(press({u"ctrl+alt+q"_s}));
    QVERIFY(press({u"ctrl+alt+e"_s}));
    QTRY_COMPARE(activated.size(), 1);
    QCOMPARE(grab.bind(QKeySequence()), GlobalShortcut::State::Released);
    QVERIFY(press({u"ctrl+alt+e"_s}));
    QTest::qWait(300);
    QCOMPARE(activated.size(), 1);
    // And another program may take them now.
    Holder holder;
    QVERIFY(holder.start(u"ctrl+alt"_s, u"e"_s));
}

void TestX11KeyGrab::takenByAnotherProgram()
{
    Holder holder;
    QVERIFY(holder.start(u"ctrl+alt"_s, u"w"_s));
    X11KeyGrab grab(qtConnection());
    const QKeySequence keys(u"Ctrl+Alt+W"_s);
    QCOMPARE(grab.probe(keys), GlobalShortcut::Availability::Taken);
    QCOMPARE(grab.bind(keys), GlobalShortcut::State::Taken);
    QCOMPARE(grab.state(), GlobalShortcut::State::Taken);
    // Nothing half-held is left behind.
    QCOMPARE(grab.probe(QKeySequence(u"Ctrl+Alt+Q"_s)), GlobalShortcut::Availability::Free);

    holder.end();
    QTRY_COMPARE(grab.probe(keys), GlobalShortcut::Availability::Free);
    QCOMPARE(grab.bind(keys), GlobalShortcut::State::Held);
    // The keys held count as free for their holder.
    QCOMPARE(grab.probe(keys), GlobalShortcut::Availability::Free);
}

void TestX11KeyGrab::dialogSaysTheKeysAreTaken()
{
    QTemporaryDir dir;
    SettingsStore store(dir.filePath(u"Pelko.ini"_s));
    QuoteShortcut::storeKeys(store, QKeySequence(u"Ctrl+Alt+Q"_s));
    QuoteShortcut shortcut(store, std::make_unique<X11KeyGrab>(qtConnection()));
    QSignalSpy activated(&shortcut, &QuoteShortcut::activated);
    shortcut.bindStored();
    QCOMPARE(shortcut.state(), GlobalShortcut::State::Held);

    Holder holder;
    QVERIFY(holder.start(u"ctrl+alt"_s, u"w"_s));
    QWidget owner;
    FakeDialogs dialogs;
    frmSET dialog(&owner, QStringList{u">"_s}, QStringList{u"-"_s}, store, dialogs, &shortcut);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    auto *field = dialog.findChild<QKeySequenceEdit *>(u"keyShortcut"_s);
    auto *problem = dialog.findChild<QLabel *>(u"labShortcutProblem"_s);
    QVERIFY(field && problem);
    QVERIFY(problem->isHidden());

    field->setKeySequence(QKeySequence(u"Ctrl+Alt+W"_s));
    QVERIFY(!problem->isHidden());
    QCOMPARE(problem->text(), shortcutProblemLine(GlobalShortcut::State::Taken));
    // One line that fits, in the fonts of a real desktop; so does the other problem's line.
    QVERIFY2(problem->sizeHint().width() <= problem->width(),
             qPrintable(u"%1 > %2"_s.arg(problem->sizeHint().width()).arg(problem->width())));
    problem->setText(shortcutProblemLine(GlobalShortcut::State::Unsupported));
    QVERIFY(problem->sizeHint().width() <= problem->width());
    problem->setText(shortcutProblemLine(GlobalShortcut::State::Taken));
    const QDir artefacts(QCoreApplication::applicationDirPath() + u"/artefacts"_s);
    if (artefacts.mkpath(u"."_s))
        dialog.grab().save(artefacts.filePath(u"frmset-shortcut-taken.png"_s));

    // Cancel: the old keys are still held and still quote.
    QTest::mouseClick(dialog.findChild<QWidget *>(u"cmdCAN"_s), Qt::LeftButton);
    QCOMPARE(shortcut.keys(), QKeySequence(u"Ctrl+Alt+Q"_s));
    QVERIFY(press({u"ctrl+alt+q"_s}));
    QTRY_COMPARE(activated.size(), 1);
}

QTEST_MAIN(TestX11KeyGrab)
#include "tst_x11keygrab.moc"
