// The command line of pelko: its actions, Qt's own options passed over, the mistakes that end
// it with status 2, the outcome answers of pelko --quote and the display check before Qt.

#include "app/commandline.h"

#include <QTest>

using namespace pelko;
using namespace Qt::StringLiterals;

class TestCommandLine : public QObject
{
    Q_OBJECT

private slots:
    void actions_data();
    void actions();
    void mistakes_data();
    void mistakes();
    void outcomeAnswersRoundTrip();
    void unknownAnswers();
    void displayLooksReachable_data();
    void displayLooksReachable();
};

void TestCommandLine::actions_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<CommandLineAction>("action");
    QTest::newRow("none") << QStringList() << CommandLineAction::Start;
    QTest::newRow("quote") << QStringList{u"--quote"_s} << CommandLineAction::Quote;
    QTest::newRow("quit") << QStringList{u"--quit"_s} << CommandLineAction::Quit;
    QTest::newRow("show") << QStringList{u"--show"_s} << CommandLineAction::Show;
    QTest::newRow("tray") << QStringList{u"--tray"_s} << CommandLineAction::StartInTray;
    QTest::newRow("help") << QStringList{u"--help"_s} << CommandLineAction::Help;
    QTest::newRow("-h") << QStringList{u"-h"_s} << CommandLineAction::Help;
    QTest::newRow("version") << QStringList{u"--version"_s} << CommandLineAction::Version;
    QTest::newRow("twice the same") << QStringList{u"--quote"_s, u"--quote"_s} << CommandLineAction::Quote;
    // A session manager restarts the program with Qt's -session; Qt takes it itself.
    QTest::newRow("session restart") << QStringList{u"-session"_s, u"10d3a7c2f1"_s}
                                     << CommandLineAction::Start;
    QTest::newRow("qt options around")
        << QStringList{u"-platform"_s, u"xcb"_s, u"--quote"_s, u"-style=fusion"_s, u"-reverse"_s}
        << CommandLineAction::Quote;
    // The value of a Qt option is not taken for an action of ours.
    QTest::newRow("value looks like ours")
        << QStringList{u"-display"_s, u"--show"_s} << CommandLineAction::Start;
}

void TestCommandLine::actions()
{
    QFETCH(QStringList, arguments);
    QFETCH(CommandLineAction, action);
    const CommandLine parsed = parseCommandLine(arguments);
    QCOMPARE(parsed.error, QString());
    QCOMPARE(parsed.action, action);
}

void TestCommandLine::mistakes_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("named"); // the error names this argument
    QTest::newRow("unknown option") << QStringList{u"--quote"_s, u"--frobnicate"_s} << u"--frobnicate"_s;
    QTest::newRow("unknown short option") << QStringList{u"-q"_s} << u"-q"_s;
    QTest::newRow("file name") << QStringList{u"notes.txt"_s} << u"notes.txt"_s;
    QTest::newRow("two actions") << QStringList{u"--quote"_s, u"--show"_s} << u"--show"_s;
    QTest::newRow("quit and another action") << QStringList{u"--quit"_s, u"--tray"_s} << u"--tray"_s;
    QTest::newRow("qt option without its value") << QStringList{u"-platform"_s} << u"-platform"_s;
    QTest::newRow("value for a flag") << QStringList{u"-reverse=1"_s} << u"-reverse=1"_s;
    QTest::newRow("value for our option") << QStringList{u"--quote=now"_s} << u"--quote=now"_s;
}

void TestCommandLine::mistakes()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, named);
    const CommandLine parsed = parseCommandLine(arguments);
    QVERIFY2(parsed.error.contains(named), qPrintable(parsed.error));
    QVERIFY(!parsed.error.contains(u'\n'));
}

void TestCommandLine::outcomeAnswersRoundTrip()
{
    QSet<QByteArray> answers;
    for (QuoteOutcome outcome :
         {QuoteOutcome::Quoted, QuoteOutcome::EmptyClipboard, QuoteOutcome::TooLarge, QuoteOutcome::Busy,
          QuoteOutcome::NoAnswer, QuoteOutcome::OwnerGone, QuoteOutcome::InvalidText}) {
        const QByteArray answer = outcomeAnswer(outcome);
        // One short line on the socket.
        QVERIFY(!answer.isEmpty() && answer.size() < 32 && !answer.contains('\n'));
        answers.insert(answer);
        QCOMPARE(outcomeFromAnswer(answer), std::optional<QuoteOutcome>(outcome));
        // Every failure has its one line for standard error; success has none.
        QCOMPARE(outcomeProblem(outcome).isEmpty(), outcome == QuoteOutcome::Quoted);
        QVERIFY(!outcomeProblem(outcome).contains(u'\n'));
    }
    QCOMPARE(answers.size(), 7);
}

void TestCommandLine::unknownAnswers()
{
    QCOMPARE(outcomeFromAnswer(QByteArray()), std::nullopt);
    QCOMPARE(outcomeFromAnswer("ok"), std::nullopt); // the answer to "activate"
    QCOMPARE(outcomeFromAnswer("quoted "), std::nullopt);
}

void TestCommandLine::displayLooksReachable_data()
{
    QTest::addColumn<QByteArray>("platform");
    QTest::addColumn<QByteArray>("display");
    QTest::addColumn<QByteArray>("wayland");
    QTest::addColumn<bool>("reachable");
    QTest::newRow("nothing") << QByteArray() << QByteArray() << QByteArray() << false;
    QTest::newRow("x display") << QByteArray() << QByteArray(":0") << QByteArray() << true;
    QTest::newRow("wayland only") << QByteArray() << QByteArray() << QByteArray("wayland-0") << true;
    QTest::newRow("xcb without x") << QByteArray("xcb") << QByteArray() << QByteArray("wayland-0") << false;
    QTest::newRow("xcb then wayland")
        << QByteArray("xcb;wayland") << QByteArray() << QByteArray("wayland-1") << true;
    QTest::newRow("wayland-egl") << QByteArray("wayland-egl") << QByteArray(":1") << QByteArray() << false;
    QTest::newRow("offscreen") << QByteArray("offscreen") << QByteArray() << QByteArray() << true;
    QTest::newRow("xcb with options")
        << QByteArray("xcb:nocheckxkb") << QByteArray(":2") << QByteArray() << true;
}

void TestCommandLine::displayLooksReachable()
{
    QFETCH(QByteArray, platform);
    QFETCH(QByteArray, display);
    QFETCH(QByteArray, wayland);
    QFETCH(bool, reachable);
    QCOMPARE(pelko::displayLooksReachable(platform, display, wayland), reachable);
}

QTEST_GUILESS_MAIN(TestCommandLine)
#include "tst_commandline.moc"
