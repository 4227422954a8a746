// The global shortcuts over D-Bus, against fakes on a private session bus: the test runs
// under dbus-run-session, and this program started again plays the service, with
// --fake-portal the desktop portal (org.freedesktop.portal.Desktop), with --fake-kglobalaccel
// KDE's org.kde.kglobalaccel. A fake writes what it is asked into a log file, and sends the
// service's signal for a pressed shortcut when the test calls its own method for that.

#include "app/quoteshortcut.h"
#include "desktop/dbus/kglobalaccelshortcut.h"
#include "desktop/dbus/portalshortcut.h"
#include "desktop/shortcutbackend.h"
#include "support/windowfixture.h"

#include <QApplication>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusVirtualObject>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>
#include <cstring>

using namespace pelko;
using namespace Qt::StringLiterals;

namespace {

const QString Service = u"org.freedesktop.portal.Desktop"_s;
const QString Path = u"/org/freedesktop/portal/desktop"_s;
const QString Shortcuts = u"org.freedesktop.portal.GlobalShortcuts"_s;
// An interface of the tests' own, answered by both fakes: Activate on the portal, Press on
// kglobalaccel.
const QString Control = u"org.pelko.FakePortal"_s;

// One shortcut as the portal interface passes it: an id and a map of properties, D-Bus signature
// (sa{sv}).
struct Entry
{
    QString id;
    QVariantMap properties;
};

} // namespace

// Has to stand at global scope, which is why the unnamed namespace is closed and opened again
// around it.
Q_DECLARE_METATYPE(Entry)

namespace {

// The order of the fields here is the wire format, and the reading operator below must use the
// same one.
QDBusArgument &operator<<(QDBusArgument &argument, const Entry &entry)
{
    argument.beginStructure();
    argument << entry.id << entry.properties;
    argument.endStructure();
    return argument;
}

const QDBusArgument &operator>>(const QDBusArgument &argument, Entry &entry)
{
    argument.beginStructure();
    argument >> entry.id >> entry.properties;
    argument.endStructure();
    return argument;
}

// What the fakes share: the mode they answer in, and a log of the calls they got, a line each.
class LoggingFake : public QDBusVirtualObject
{
public:
    LoggingFake(QString mode, QString logFile)
        : m_mode(std::move(mode))
        , m_log(std::move(logFile))
    {}

    QString introspect(const QString &) const override { return QString(); }

protected:
    // Opens and closes the file for each line, so a line is on disk before the fake goes on to
    // answer the call. Append mode lets both fakes write to the same file when a test runs them
    // together.
    void log(const QString &line)
    {
        QFile file(m_log);
        if (file.open(QIODevice::Append))
            file.write(line.toUtf8() + '\n');
    }

    QString m_mode;

private:
    QString m_log;
};

// The fake portal. Modes: "grant" binds what it is asked, "empty" binds nothing (as KDE's
// portal does for programs outside a sandbox), "deny" answers with response 2, "slow" grants
// but answers its first question late, "no-shortcuts" has no GlobalShortcuts interface.
class FakePortal : public LoggingFake
{
public:
    using LoggingFake::LoggingFake;

    // Handles each call on the portal's path and on the paths below it, such as those of sessions.
    // The return value says whether the message was dealt with; false leaves it to QtDBus as
    // unhandled. Portal methods are answered in two steps: a reply with the path of a request
    // object, then a Response signal from that path with the result.
    bool handleMessage(const QDBusMessage &message, const QDBusConnection &connection) override
    {
        const QString member = message.member();
        const QList<QVariant> args = message.arguments();
        // Turns the caller's unique bus name into its form inside portal object paths: ":1.42"
        // becomes "1_42".
        const QString sender = message.service().mid(1).replace(u'.', u'_');
        if (message.interface() == u"org.freedesktop.DBus.Properties"_s && member == u"Get"_s) {
            if (m_mode == u"no-shortcuts"_s) {
                connection.send(message.createErrorReply(QDBusError::InvalidArgs, u"No such interface"_s));
                return true;
            }
            // The property asked for is not looked at: any Get is answered with version 1, an
            // unsigned number inside a variant.
            if (m_mode != u"slow"_s) {
                connection.send(message.createReply(QVariant::fromValue(QDBusVariant(1u))));
                return true;
            }
            // A portal that the bus is still starting: the first answer is late.
            log(u"version asked"_s);
            message.setDelayedReply(true);
            // The message and the connection are captured by value because this handler has
            // returned long before the timer fires. The delayed reply set above keeps QtDBus from
            // answering by itself in the meantime.
            QTimer::singleShot(1500, [this, message, connection] {
                log(u"version answered"_s);
                connection.send(message.createReply(QVariant::fromValue(QDBusVariant(1u))));
            });
            return true;
        }
        if (message.interface() == u"org.freedesktop.portal.Session"_s && member == u"Close"_s) {
            // The session is identified by the object path the call was made on, not by an
            // argument.
            log(u"Close "_s + message.path());
            connection.send(message.createReply());
            return true;
        }
        if (message.interface() == Control && member == u"Activate"_s) {
            // The session and the id are passed on unchecked, so a test can also announce an
            // activation for a closed or foreign session. The casts matter: they fix the signal's
            // signature to an object path, a string, a 64-bit number and a map.
            QDBusMessage signal = QDBusMessage::createSignal(Path, Shortcuts, u"Activated"_s);
            signal << QVariant::fromValue(QDBusObjectPath(args.value(0).toString()))
                   << args.value(1).toString() << qulonglong(0) << QVariantMap();
            connection.send(signal);
            connection.send(message.createReply());
            return true;
        }
        if (message.interface() != Shortcuts)
            return false;
        // Both CreateSession and BindShortcuts take their options as the last argument.
        const QVariantMap options = qdbus_cast<QVariantMap>(args.last());
        // The path is built from the caller's name and the token it chose, so the caller can work
        // it out beforehand and listen for the Response before it makes the call.
        const QString request =
            u"%1/request/%2/%3"_s.arg(Path, sender, options.value(u"handle_token"_s).toString());
        connection.send(message.createReply(QVariant::fromValue(QDBusObjectPath(request))));
        // In "deny" mode this applies to CreateSession too, so the refusal comes at the first
        // step. In "empty" mode the response is 0 and only the list of bound shortcuts stays
        // empty.
        uint response = m_mode == u"deny"_s ? 2 : 0;
        const bool grants = m_mode == u"grant"_s || m_mode == u"slow"_s;
        QVariantMap results;
        if (member == u"CreateSession"_s) {
            const QString session =
                u"%1/session/%2/%3"_s.arg(Path, sender, options.value(u"session_handle_token"_s).toString());
            log(u"CreateSession "_s + session);
            results.insert(u"session_handle"_s, session);
        } else if (member == u"BindShortcuts"_s) {
            QList<Entry> asked;
            // A list of structures arrives still marshalled; the operator for Entry above unpacks
            // it.
            args.value(1).value<QDBusArgument>() >> asked;
            QList<Entry> bound;
            for (const Entry &entry : asked) {
                const QString trigger = entry.properties.value(u"preferred_trigger"_s).toString();
                // One line for each shortcut asked for, written whether or not it is then granted.
                log(u"BindShortcuts %1 %2 %3"_s.arg(qvariant_cast<QDBusObjectPath>(args.value(0)).path(),
                                                    entry.id, trigger));
                if (grants)
                    bound.append({entry.id,
                                  {{u"description"_s, entry.properties.value(u"description"_s)},
                                   {u"trigger_description"_s, trigger}}});
            }
            results.insert(u"shortcuts"_s, QVariant::fromValue(bound));
        } else {
            return false;
        }
        // Sent on the same connection after the method's reply, so the caller receives the reply
        // first.
        QDBusMessage answer =
            QDBusMessage::createSignal(request, u"org.freedesktop.portal.Request"_s, u"Response"_s);
        answer << response << results;
        connection.send(answer);
        return true;
    }
};

// The fake kglobalaccel. Modes: "grant" sets the keys it is given, "taken" sets none (another
// component holds them).
class FakeKGlobalAccel : public LoggingFake
{
public:
    using LoggingFake::LoggingFake;

    // Answers the three calls doRegister, getComponent and setShortcut, plus the tests' own Press.
    // Unlike the portal it puts the result straight into the method's reply.
    bool handleMessage(const QDBusMessage &message, const QDBusConnection &connection) override
    {
        const QString member = message.member();
        const QList<QVariant> args = message.arguments();
        if (message.interface() == Control && member == u"Press"_s) {
            // The signal comes from the same component path whatever component name the test
            // passes, so the receiver has to compare the names in the arguments.
            QDBusMessage signal = QDBusMessage::createSignal(
                u"/component/pelko"_s, u"org.kde.kglobalaccel.Component"_s, u"globalShortcutPressed"_s);
            signal << args.value(0).toString() << args.value(1).toString() << qlonglong(0);
            connection.send(signal);
            connection.send(message.createReply());
            return true;
        }
        if (message.interface() != u"org.kde.KGlobalAccel"_s)
            return false;
        if (member == u"doRegister"_s) {
            log(u"doRegister "_s + args.value(0).toStringList().join(u','));
            connection.send(message.createReply());
        } else if (member == u"getComponent"_s) {
            log(u"getComponent "_s + args.value(0).toString());
            connection.send(message.createReply(QVariant::fromValue(QDBusObjectPath(u"/component/pelko"_s))));
        } else if (member == u"setShortcut"_s) {
            // The keys arrive as plain integers, each a Qt key combination. They are logged as
            // portable text, so Ctrl+Alt+Q reads the same in any locale.
            const QList<int> keys = qdbus_cast<QList<int>>(args.value(1));
            QStringList names;
            for (int key : keys)
                names << QKeySequence(key).toString(QKeySequence::PortableText);
            log(u"setShortcut %1 [%2] flags %3"_s.arg(args.value(0).toStringList().value(1), names.join(u','))
                    .arg(args.value(2).toUInt()));
            // The reply lists the keys that were really set. An empty list therefore has two
            // meanings: keys refused in "taken" mode, or no keys asked for.
            const QList<int> set = m_mode == u"grant"_s ? keys : QList<int>();
            connection.send(message.createReply(QVariant::fromValue(set)));
        } else {
            return false;
        }
        return true;
    }
};

int runFakeKGlobalAccel(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    FakeKGlobalAccel service(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]));
    QDBusConnection bus = QDBusConnection::sessionBus();
    // The object is registered before the name, because startFake takes the name's appearance as
    // the sign that calls can be answered. Registered at the root with its sub-paths, the one
    // object receives calls on any path.
    if (!bus.registerVirtualObject(u"/"_s, &service, QDBusConnection::SubPath) ||
        !bus.registerService(u"org.kde.kglobalaccel"_s))
        return 1;
    return app.exec();
}

int runFakePortal(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    // QtDBus needs both types registered before a list of entries can be packed into the results,
    // so this comes before the service goes on the bus.
    qDBusRegisterMetaType<Entry>();
    qDBusRegisterMetaType<QList<Entry>>();
    FakePortal portal(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]));
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.registerVirtualObject(Path, &portal, QDBusConnection::SubPath) || !bus.registerService(Service))
        return 1;
    return app.exec();
}

} // namespace

class TestDBusShortcuts : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void triggers_data();
    void triggers();
    void notOfferedWithoutPortal();
    void bindsTheStoredKeysAndQuotesOnActivated();
    void otherActivationsDoNothing();
    void newKeysGetANewSession();
    void portalThatBindsNothing_data();
    void portalThatBindsNothing();

    void slowPortalDoesNotHoldTheProgram();
    void portalWithoutShortcuts();
    void kglobalaccelBeforeThePortal();
    void kglobalaccelOfferedOnlyWhenRunning();
    void kglobalaccelSetsTheKeysAndPasses();
    void kglobalaccelKeysOfAnotherComponent();
    void kglobalaccelLaterKeysWin();

private:
    bool startPortal(const QString &mode);
    bool startFake(const QString &option, const QString &service, const QString &mode);
    void pressKGlobalAccel(const QString &component, const QString &action);
    QStringList logLines() const;
    void activate(const QString &session, const QString &id);

    std::unique_ptr<QTemporaryDir> m_dir;
    QString m_log;
    // The running fakes of the current test; cleanup kills them and empties the list.
    std::vector<std::unique_ptr<QProcess>> m_fakes;
};

// A skip or failure here keeps all the test functions from running.
void TestDBusShortcuts::initTestCase()
{
    if (!QDBusConnection::sessionBus().isConnected())
        QSKIP("no session bus (runs under dbus-run-session)");
    // The fakes must be the only services: a real portal or kglobalaccel that the bus could
    // start from the machine's service folders would answer in their place.
    const QStringList activatable =
        QDBusConnection::sessionBus().interface()->activatableServiceNames().value();
    for (const QString &name : {Service, u"org.kde.kglobalaccel"_s})
        QVERIFY2(!activatable.contains(name), qPrintable(name + u" can be started on the test bus"_s));
}

// Runs before each test function and each data row. The new directory means that the log starts
// out missing, and the old directory is removed when its pointer is replaced.
void TestDBusShortcuts::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    m_log = m_dir->filePath(u"portal.log"_s);
}

// The bus drops a name a little after its process has died, so the checks keep trying. Without
// them a test that expects no service, or starts its own, could still meet the previous fake.
void TestDBusShortcuts::cleanup()
{
    for (const std::unique_ptr<QProcess> &fake : m_fakes) {
        fake->kill();
        fake->waitForFinished(5000);
    }
    m_fakes.clear();
    QTRY_VERIFY(!QDBusConnection::sessionBus().interface()->isServiceRegistered(Service));
    QTRY_VERIFY(!QDBusConnection::sessionBus().interface()->isServiceRegistered(u"org.kde.kglobalaccel"_s));
}

bool TestDBusShortcuts::startPortal(const QString &mode)
{
    return startFake(u"--fake-portal"_s, Service, mode);
}

// Starts this executable again with the option, the mode and the log file as arguments, which is
// the order the runFake functions read them in.
bool TestDBusShortcuts::startFake(const QString &option, const QString &service, const QString &mode)
{
    auto fake = std::make_unique<QProcess>();
    fake->setProcessChannelMode(QProcess::ForwardedChannels);
    fake->start(QCoreApplication::applicationFilePath(), {option, mode, m_log});
    if (!fake->waitForStarted(5000))
        return false;
    // Kept before the wait for the name, so that cleanup also ends a fake that never gets
    // registered.
    m_fakes.push_back(std::move(fake));
    QDBusConnectionInterface *bus = QDBusConnection::sessionBus().interface();
    // Polls for up to 100 times 50 ms, about five seconds, while the event loop keeps running.
    for (int i = 0; i < 100 && !bus->isServiceRegistered(service); ++i)
        QTest::qWait(50);
    return bus->isServiceRegistered(service);
}

// Sends the call without waiting for an answer. The signal it causes arrives later, so callers
// have to wait for its effect.
void TestDBusShortcuts::pressKGlobalAccel(const QString &component, const QString &action)
{
    QDBusMessage call =
        QDBusMessage::createMethodCall(u"org.kde.kglobalaccel"_s, u"/kglobalaccel"_s, Control, u"Press"_s);
    call << component << action;
    QDBusConnection::sessionBus().send(call);
}

QStringList TestDBusShortcuts::logLines() const
{
    QFile file(m_log);
    // A fake that has logged nothing has not created the file, and that counts as an empty log.
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readAll()).split(u'\n', Qt::SkipEmptyParts);
}

void TestDBusShortcuts::activate(const QString &session, const QString &id)
{
    QDBusMessage call = QDBusMessage::createMethodCall(Service, Path, Control, u"Activate"_s);
    call << session << id;
    QDBusConnection::sessionBus().send(call);
}

// The expected triggers name modifiers in capitals and use lower-case letters and X key names such
// as Page_Down. A key without such a name, and an empty sequence, must give an empty string; of
// several combinations the first one counts.
void TestDBusShortcuts::triggers_data()
{
    QTest::addColumn<QKeySequence>("keys");
    QTest::addColumn<QString>("trigger");
    QTest::newRow("ctrl alt letter") << QKeySequence(u"Ctrl+Alt+Q"_s) << u"CTRL+ALT+q"_s;
    QTest::newRow("meta function key") << QKeySequence(u"Meta+F9"_s) << u"LOGO+F9"_s;
    QTest::newRow("shift digit") << QKeySequence(u"Ctrl+Shift+1"_s) << u"CTRL+SHIFT+1"_s;
    QTest::newRow("page down") << QKeySequence(u"Alt+PgDown"_s) << u"ALT+Page_Down"_s;
    QTest::newRow("first combination only") << QKeySequence(u"Ctrl+Q, Ctrl+W"_s) << u"CTRL+q"_s;
    QTest::newRow("no name") << QKeySequence(Qt::CTRL | Qt::Key_MediaPlay) << QString();
    QTest::newRow("none") << QKeySequence() << QString();
}

void TestDBusShortcuts::triggers()
{
    QFETCH(QKeySequence, keys);
    QFETCH(QString, trigger);
    QCOMPARE(portalTrigger(keys), trigger);
}

void TestDBusShortcuts::notOfferedWithoutPortal()
{
    QVERIFY(!PortalShortcut::isOffered());
    QVERIFY(startPortal(u"grant"_s));
    QVERIFY(PortalShortcut::isOffered());
    // And the program picks it before any other way.
    const std::unique_ptr<GlobalShortcut> chosen = createGlobalShortcut();
    QVERIFY(chosen);
    QCOMPARE(chosen->backendName(), u"portal"_s);
}

// Follows the whole path: stored keys, session, binding, activation signal, quoted clipboard text.
void TestDBusShortcuts::bindsTheStoredKeysAndQuotesOnActivated()
{
    QVERIFY(startPortal(u"grant"_s));
    WindowFixture f;
    f.write({u"Window/Visible=False"_s, u"System/AddCheck=0"_s, u"System/QuoteShortcut=Ctrl+Alt+Q"_s});
    frmMAIN &window = f.start();
    // Drops the calls made while the window started, so that the comparison at the end sees only
    // those of the quoting.
    f.tray.calls.clear();
    auto *portal = new PortalShortcut();
    QuoteShortcut shortcut(*f.store, std::unique_ptr<GlobalShortcut>(portal));
    connect(&shortcut, &QuoteShortcut::activated, &window, [&window] { window.quoteFromTray(); });
    QSignalSpy notices(&shortcut, &QuoteShortcut::notice);

    shortcut.bindStored();
    // The portal answers through the event loop, which has not run since the call, so the state
    // can't be further than Pending.
    QCOMPARE(shortcut.state(), GlobalShortcut::State::Pending);
    QTRY_COMPARE(shortcut.state(), GlobalShortcut::State::Held);
    QCOMPARE(notices.size(), 0);
    const QStringList lines = logLines();
    QCOMPARE(lines.size(), 2);
    QVERIFY2(lines[0].startsWith(u"CreateSession /org/freedesktop/portal/desktop/session/"_s),
             qPrintable(lines[0]));
    // Takes everything after the first space: the session path that the following checks and
    // activate need.
    const QString session = lines[0].section(u' ', 1);
    QCOMPARE(lines[1], u"BindShortcuts %1 quote CTRL+ALT+q"_s.arg(session));

    QSignalSpy activations(&shortcut, &QuoteShortcut::activated);
    f.clipboard.holdText(u"一行"_s);
    activate(session, u"quote"_s);
    QTRY_COMPARE(activations.size(), 1);
    QTRY_COMPARE(f.clipboard.content, u">一行\n"_s);
    // Leaves time for a second write to the clipboard to show up before the calls are counted.
    QTest::qWait(300);
    QCOMPARE(f.clipboard.calls.count(u"setText"_s), 1);
    QCOMPARE(f.tray.calls, (QStringList{u"alternate"_s, u"normal"_s}));
}

void TestDBusShortcuts::otherActivationsDoNothing()
{
    QVERIFY(startPortal(u"grant"_s));
    PortalShortcut portal;
    QSignalSpy activated(&portal, &GlobalShortcut::activated);
    QCOMPARE(portal.bind(QKeySequence(u"Ctrl+Alt+Q"_s)), GlobalShortcut::State::Pending);
    QTRY_COMPARE(portal.state(), GlobalShortcut::State::Held);
    const QString session = logLines().value(0).section(u' ', 1);
    // The wrong id and the wrong session go first. Messages on one connection keep their order, so
    // once the third activation has arrived the first two have already been handled, and a count
    // of 1 shows they were ignored.
    activate(session, u"something-else"_s);
    activate(u"/org/freedesktop/portal/desktop/session/other/one"_s, u"quote"_s);
    activate(session, u"quote"_s);
    QTRY_COMPARE(activated.size(), 1);
    QTest::qWait(200);
    QCOMPARE(activated.size(), 1);
}

void TestDBusShortcuts::newKeysGetANewSession()
{
    QVERIFY(startPortal(u"grant"_s));
    PortalShortcut portal;
    QSignalSpy activated(&portal, &GlobalShortcut::activated);
    portal.bind(QKeySequence(u"Ctrl+Alt+Q"_s));
    QTRY_COMPARE(portal.state(), GlobalShortcut::State::Held);
    const QString first = logLines().value(0).section(u' ', 1);

    portal.bind(QKeySequence(u"Ctrl+Alt+W"_s));
    QTRY_COMPARE(portal.state(), GlobalShortcut::State::Held);
    // The first binding logged two lines. The second adds Close, CreateSession and BindShortcuts,
    // which makes five, with the old session closed before the new one is asked for.
    QTRY_COMPARE(logLines().size(), 5);
    const QStringList lines = logLines();
    QCOMPARE(lines[2], u"Close "_s + first);
    const QString second = lines[3].section(u' ', 1);
    QVERIFY(second != first);
    QCOMPARE(lines[4], u"BindShortcuts %1 quote CTRL+ALT+w"_s.arg(second));
    // The closed session's activation must be ignored, so the two calls give a count of 1.
    activate(first, u"quote"_s);
    activate(second, u"quote"_s);
    QTRY_COMPARE(activated.size(), 1);

    // Emptied, the keys are let go.
    QCOMPARE(portal.bind(QKeySequence()), GlobalShortcut::State::Released);
    QTRY_COMPARE(logLines().size(), 6);
    QCOMPARE(logLines().last(), u"Close "_s + second);
}

// The rows fail at different steps: "empty" creates the session and then returns an empty list of
// shortcuts, while "deny" already refuses the session. Both must end in the same state with the
// same single notice.
void TestDBusShortcuts::portalThatBindsNothing_data()
{
    QTest::addColumn<QString>("mode");
    QTest::newRow("no shortcuts bound") << u"empty"_s;
    QTest::newRow("refused") << u"deny"_s;
}

void TestDBusShortcuts::portalThatBindsNothing()
{
    QFETCH(QString, mode);
    QVERIFY(startPortal(mode));
    SettingsStore store(m_dir->filePath(u"Pelko.ini"_s));
    // The keys go into the store first, because bindStored takes them from there.
    QuoteShortcut::storeKeys(store, QKeySequence(u"Ctrl+Alt+Q"_s));
    QuoteShortcut shortcut(store, std::make_unique<PortalShortcut>());
    QSignalSpy notices(&shortcut, &QuoteShortcut::notice);
    shortcut.bindStored();
    QTRY_COMPARE(shortcut.state(), GlobalShortcut::State::Unsupported);
    QCOMPARE(notices.size(), 1);
    QVERIFY(notices.first().first().toString().contains(u"pelko --quote"_s));
}

void TestDBusShortcuts::slowPortalDoesNotHoldTheProgram()
{
    QVERIFY(startPortal(u"slow"_s));
    const std::unique_ptr<GlobalShortcut> chosen = createGlobalShortcut();
    QVERIFY(chosen);
    // Both choosing the backend and binding must return while the fake is still holding back its
    // answer of 1500 ms.
    QCOMPARE(chosen->bind(QKeySequence(u"Ctrl+Alt+Q"_s)), GlobalShortcut::State::Pending);
    // Nothing waited for the portal's late answer: it has not come yet.
    QVERIFY(!logLines().contains(u"version answered"_s));
    QTRY_COMPARE(chosen->state(), GlobalShortcut::State::Held);
    const QStringList lines = logLines();
    // The order shows that the session is asked for only after the version has come, and that the
    // version was asked for once before that.
    QCOMPARE(lines.value(0), u"version asked"_s);
    QCOMPARE(lines.value(1), u"version answered"_s);
    QVERIFY2(lines.value(2).startsWith(u"CreateSession "_s), qPrintable(lines.value(2)));
}

// Here the version query gets an error reply, which must lead to Unsupported.
void TestDBusShortcuts::portalWithoutShortcuts()
{
    QVERIFY(startPortal(u"no-shortcuts"_s));
    PortalShortcut portal;
    QCOMPARE(portal.bind(QKeySequence(u"Ctrl+Alt+Q"_s)), GlobalShortcut::State::Pending);
    QTRY_COMPARE(portal.state(), GlobalShortcut::State::Unsupported);
    // No session was asked for.
    QCOMPARE(logLines(), QStringList());
}

void TestDBusShortcuts::kglobalaccelBeforeThePortal()
{
    // Plasma has both; its portal would open the system settings' shortcut page.
    QVERIFY(startPortal(u"grant"_s));
    QVERIFY(startFake(u"--fake-kglobalaccel"_s, u"org.kde.kglobalaccel"_s, u"grant"_s));
    const std::unique_ptr<GlobalShortcut> chosen = createGlobalShortcut();
    QVERIFY(chosen);
    chosen->bind(QKeySequence(u"Ctrl+Alt+Q"_s));
    QTRY_COMPARE(chosen->state(), GlobalShortcut::State::Held);
    QCOMPARE(chosen->backendName(), u"kglobalaccel"_s);
    // Gives a stray call to the portal time to reach the log. Both fakes write there, so the check
    // looks for the portal's lines instead of an empty log.
    QTest::qWait(200);
    for (const QString &line : logLines())
        QVERIFY2(!line.startsWith(u"CreateSession"_s) && !line.startsWith(u"BindShortcuts"_s),
                 qPrintable(line));
}

void TestDBusShortcuts::kglobalaccelOfferedOnlyWhenRunning()
{
    QVERIFY(!KGlobalAccelShortcut::isOffered());
    QVERIFY(startFake(u"--fake-kglobalaccel"_s, u"org.kde.kglobalaccel"_s, u"grant"_s));
    QVERIFY(KGlobalAccelShortcut::isOffered());
    // Without the portal it comes first.
    const std::unique_ptr<GlobalShortcut> chosen = createGlobalShortcut();
    QVERIFY(chosen);
    QCOMPARE(chosen->backendName(), u"kglobalaccel"_s);
}

void TestDBusShortcuts::kglobalaccelSetsTheKeysAndPasses()
{
    QVERIFY(startFake(u"--fake-kglobalaccel"_s, u"org.kde.kglobalaccel"_s, u"grant"_s));
    KGlobalAccelShortcut shortcut;
    QSignalSpy activated(&shortcut, &GlobalShortcut::activated);
    QCOMPARE(shortcut.bind(QKeySequence(u"Ctrl+Alt+Q"_s)), GlobalShortcut::State::Pending);
    QTRY_COMPARE(shortcut.state(), GlobalShortcut::State::Held);
    // Three lines, one for each call in the order needed: register the action, get the component's
    // path, set the keys. The later mid(3) skips exactly these.
    QCOMPARE(logLines(), (QStringList{u"doRegister pelko,quote,Pelko,クリップボードの文章に引用符をつける"_s,
                                      u"getComponent pelko"_s, u"setShortcut quote [Ctrl+Alt+Q] flags 6"_s}));
    // Another component, then another action, then the right pair: only the last may count.
    pressKGlobalAccel(u"other"_s, u"quote"_s);
    pressKGlobalAccel(u"pelko"_s, u"other"_s);
    pressKGlobalAccel(u"pelko"_s, u"quote"_s);
    QTRY_COMPARE(activated.size(), 1);
    QTest::qWait(200);
    QCOMPARE(activated.size(), 1);

    // New keys on the same action; emptied, none.
    shortcut.bind(QKeySequence(u"Meta+F9"_s));
    QTRY_COMPARE(shortcut.state(), GlobalShortcut::State::Held);
    shortcut.bind(QKeySequence());
    // The fake's reply is an empty list here as well, but since no keys were asked for it has to
    // mean Released and not Taken.
    QTRY_COMPARE(shortcut.state(), GlobalShortcut::State::Released);
    QCOMPARE(logLines().mid(3),
             (QStringList{u"setShortcut quote [Meta+F9] flags 6"_s, u"setShortcut quote [] flags 6"_s}));
    // After the release a press must no longer be passed on, so the count stays at 1.
    pressKGlobalAccel(u"pelko"_s, u"quote"_s);
    QTest::qWait(200);
    QCOMPARE(activated.size(), 1);
}

// The service answers a request for keys with an empty list, which must be read as Taken and bring
// one notice to the user.
void TestDBusShortcuts::kglobalaccelKeysOfAnotherComponent()
{
    QVERIFY(startFake(u"--fake-kglobalaccel"_s, u"org.kde.kglobalaccel"_s, u"taken"_s));
    SettingsStore store(m_dir->filePath(u"Pelko.ini"_s));
    QuoteShortcut::storeKeys(store, QKeySequence(u"Ctrl+Alt+Q"_s));
    QuoteShortcut shortcut(store, std::make_unique<KGlobalAccelShortcut>());
    QSignalSpy notices(&shortcut, &QuoteShortcut::notice);
    shortcut.bindStored();
    QTRY_COMPARE(shortcut.state(), GlobalShortcut::State::Taken);
    QCOMPARE(notices.size(), 1);
}

void TestDBusShortcuts::kglobalaccelLaterKeysWin()
{
    QVERIFY(startFake(u"--fake-kglobalaccel"_s, u"org.kde.kglobalaccel"_s, u"grant"_s));
    KGlobalAccelShortcut shortcut;
    QSignalSpy states(&shortcut, &GlobalShortcut::stateChanged);
    // Asked again before the service has answered the first keys.
    shortcut.bind(QKeySequence(u"Ctrl+Alt+Q"_s));
    // No event loop runs between the two calls, so no reply to the first can have been handled
    // yet. The first keys must then not reach setShortcut at all.
    shortcut.bind(QKeySequence(u"Meta+F9"_s));
    QTRY_COMPARE(shortcut.state(), GlobalShortcut::State::Held);
    // Lets any late answer to the first request come in; it must not change the state the second
    // one reached.
    QTest::qWait(200);
    QCOMPARE(shortcut.state(), GlobalShortcut::State::Held);
    QCOMPARE(logLines().last(), u"setShortcut quote [Meta+F9] flags 6"_s);
    QVERIFY(!logLines().contains(u"setShortcut quote [Ctrl+Alt+Q] flags 6"_s));
    QCOMPARE(states.last().first().value<GlobalShortcut::State>(), GlobalShortcut::State::Held);
}

// The fakes branch off before QApplication is made, so they run with a QCoreApplication and need
// no display. The check for four arguments covers the mode and the log file, which they read
// without checking again.
int main(int argc, char **argv)
{
    if (argc >= 4 && std::strcmp(argv[1], "--fake-portal") == 0)
        return runFakePortal(argc, argv);
    if (argc >= 4 && std::strcmp(argv[1], "--fake-kglobalaccel") == 0)
        return runFakeKGlobalAccel(argc, argv);
    QApplication app(argc, argv);
    TestDBusShortcuts test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_dbusshortcuts.moc"
