// The command line of pelko: its actions, Qt's own options passed over, the mistakes that end
// it with status 2, the help in both languages, the real program's answers to them, the outcome
// answers of pelko --quote and the display check before Qt.

#include "app/commandline.h"
#include "version.h"

#include <QProcess>
#include <QTest>

using namespace pelko;
using namespace Qt::StringLiterals;

Q_DECLARE_METATYPE(pelko::HelpLanguage)

class TestCommandLine : public QObject
{
    Q_OBJECT

private slots:
    void actions_data();
    void actions();
    void mistakes_data();
    void mistakes();
    void qtDisplayOptions_data();
    void qtDisplayOptions();
    void helpFitsATerminal_data();
    void helpFitsATerminal();
    void program_data();
    void program();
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
    QTest::newRow("-V") << QStringList{u"-V"_s} << CommandLineAction::Version;
    QTest::newRow("-v") << QStringList{u"-v"_s} << CommandLineAction::Version;
    QTest::newRow("abbreviated") << QStringList{u"--quo"_s} << CommandLineAction::Quote;
    // The first of --help and --version is done, whatever follows it.
    QTest::newRow("help before version")
        << QStringList{u"--help"_s, u"--version"_s} << CommandLineAction::Help;
    QTest::newRow("version before help") << QStringList{u"-V"_s, u"-h"_s} << CommandLineAction::Version;
    QTest::newRow("help after an action")
        << QStringList{u"--quote"_s, u"--help"_s} << CommandLineAction::Help;
    QTest::newRow("help before a mistake")
        << QStringList{u"--help"_s, u"--frobnicate"_s} << CommandLineAction::Help;
    QTest::newRow("help with a file name") << QStringList{u"notes.txt"_s, u"-h"_s} << CommandLineAction::Help;
    QTest::newRow("qt option with two dashes")
        << QStringList{u"--platform=offscreen"_s, u"--tray"_s} << CommandLineAction::StartInTray;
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
    QTest::addColumn<QString>("message");
    QTest::newRow("unknown option") << QStringList{u"--quote"_s, u"--frobnicate"_s}
                                    << u"unrecognized option '--frobnicate'"_s;
    QTest::newRow("unknown short option") << QStringList{u"-q"_s} << u"invalid option -- 'q'"_s;
    QTest::newRow("unknown letter among known ones") << QStringList{u"-xh"_s} << u"invalid option -- 'x'"_s;
    QTest::newRow("file name") << QStringList{u"notes.txt"_s} << u"extra operand 'notes.txt'"_s;
    QTest::newRow("file name after --") << QStringList{u"--"_s, u"--show"_s} << u"extra operand '--show'"_s;
    QTest::newRow("two actions") << QStringList{u"--quote"_s, u"--show"_s}
                                 << u"option '--show' cannot be combined with '--quote'"_s;
    QTest::newRow("ambiguous abbreviation")
        << QStringList{u"--qu"_s} << u"option '--qu' is ambiguous; possibilities: '--quote' '--quit'"_s;
    QTest::newRow("quit and another action")
        << QStringList{u"--quit"_s, u"--tray"_s} << u"option '--tray' cannot be combined with '--quit'"_s;
    QTest::newRow("qt option without its value")
        << QStringList{u"-platform"_s} << u"option '-platform' requires an argument"_s;
    QTest::newRow("value for a flag")
        << QStringList{u"-reverse=1"_s} << u"option '-reverse' doesn't allow an argument"_s;
    QTest::newRow("value for our option")
        << QStringList{u"--quote=now"_s} << u"option '--quote' doesn't allow an argument"_s;
    // Qt's options are written out whole, never shortened.
    QTest::newRow("qt option shortened")
        << QStringList{u"--plat=xcb"_s} << u"unrecognized option '--plat=xcb'"_s;
    QTest::newRow("one dash for our option") << QStringList{u"-quote"_s} << u"invalid option -- 'q'"_s;
}

void TestCommandLine::mistakes()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, message);
    const CommandLine parsed = parseCommandLine(arguments);
    QCOMPARE(parsed.error, message);
}

void TestCommandLine::qtDisplayOptions_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QByteArray>("platform");
    QTest::addColumn<QByteArray>("display");
    QTest::newRow("none") << QStringList{u"--show"_s} << QByteArray() << QByteArray();
    QTest::newRow("separate values") << QStringList{u"-platform"_s, u"xcb"_s, u"-display"_s, u":3"_s}
                                     << QByteArray("xcb") << QByteArray(":3");
    QTest::newRow("after =") << QStringList{u"--platform=offscreen"_s} << QByteArray("offscreen")
                             << QByteArray();
    QTest::newRow("the last one counts")
        << QStringList{u"-display=:1"_s, u"-display=:2"_s} << QByteArray() << QByteArray(":2");
}

void TestCommandLine::qtDisplayOptions()
{
    QFETCH(QStringList, arguments);
    QFETCH(QByteArray, platform);
    QFETCH(QByteArray, display);
    const CommandLine parsed = parseCommandLine(arguments);
    QCOMPARE(parsed.error, QString());
    QCOMPARE(parsed.qtPlatform, platform);
    QCOMPARE(parsed.qtDisplay, display);
}

void TestCommandLine::helpFitsATerminal_data()
{
    QTest::addColumn<HelpLanguage>("language");
    QTest::newRow("English") << HelpLanguage::English;
    QTest::newRow("Japanese") << HelpLanguage::Japanese;
}

void TestCommandLine::helpFitsATerminal()
{
    QFETCH(HelpLanguage, language);
    const QString help = commandLineHelp(language);
    QVERIFY(help.endsWith(u'\n'));
    for (const QString &line : help.split(u'\n'))
        QVERIFY2(terminalColumns(line) <= 79, qPrintable(line));
    // Every option of the program is in it.
    for (const QString &option :
         {u"--quote"_s, u"--show"_s, u"--tray"_s, u"-h, --help"_s, u"-V, -v, --version"_s})
        QVERIFY2(help.contains(option), qPrintable(option));
}

void TestCommandLine::program_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QString>("languageList"); // LANGUAGE, unset when null
    QTest::addColumn<bool>("toFullDisk");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QByteArray>("out"); // what standard output starts with
    QTest::addColumn<QByteArray>("err");
    const QByteArray usage = "Usage: pelko ";
    const QByteArray version = "pelko " PELKO_VERSION "\n";
    QTest::newRow("help") << QStringList{u"--help"_s} << u"C"_s << QString() << false << 0 << usage
                          << QByteArray();
    QTest::newRow("help in Japanese") << QStringList{u"-h"_s} << u"ja_JP.UTF-8"_s << QString() << false << 0
                                      << QByteArray("使い方: pelko ") << QByteArray();
    QTest::newRow("help in English elsewhere")
        << QStringList{u"-h"_s} << u"de_DE.UTF-8"_s << QString() << false << 0 << usage << QByteArray();
    // The window takes its language from LANGUAGE first, and the help speaks the window's
    // language, except that the C locale means English as in every GNU program.
    QTest::newRow("help after LANGUAGE") << QStringList{u"-h"_s} << u"en_US.UTF-8"_s << u"ja:en"_s << false
                                         << 0 << QByteArray("使い方: pelko ") << QByteArray();
    QTest::newRow("help in the C locale whatever LANGUAGE says")
        << QStringList{u"-h"_s} << u"C"_s << u"ja"_s << false << 0 << usage << QByteArray();
    QTest::newRow("help after LANGUAGE in English")
        << QStringList{u"-h"_s} << u"ja_JP.UTF-8"_s << u"en_US"_s << false << 0 << usage << QByteArray();
    QTest::newRow("help before version") << QStringList{u"--help"_s, u"--version"_s} << u"C"_s << QString()
                                         << false << 0 << usage << QByteArray();
    QTest::newRow("version") << QStringList{u"-V"_s} << u"C"_s << QString() << false << 0 << version
                             << QByteArray();
    QTest::newRow("help on a full disk")
        << QStringList{u"--help"_s} << u"C"_s << QString() << true << 1 << QByteArray()
        << QByteArray("pelko: write error: No space left on device\n");
    QTest::newRow("version on a full disk")
        << QStringList{u"-v"_s} << u"C"_s << QString() << true << 1 << QByteArray()
        << QByteArray("pelko: write error: No space left on device\n");
    QTest::newRow("unknown option")
        << QStringList{u"--x"_s} << u"C"_s << QString() << false << 2 << QByteArray()
        << QByteArray("pelko: unrecognized option '--x'\nTry 'pelko --help' for more information.\n");
    QTest::newRow("extra operand")
        << QStringList{u"notes.txt"_s} << u"ja_JP.UTF-8"_s << QString() << false << 2 << QByteArray()
        << QByteArray("pelko: extra operand 'notes.txt'\nTry 'pelko --help' for more information.\n");
}

void TestCommandLine::program()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, locale);
    QFETCH(QString, languageList);
    QFETCH(bool, toFullDisk);
    QFETCH(int, exitCode);
    QFETCH(QByteArray, out);
    QFETCH(QByteArray, err);

    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.remove(u"LC_ALL"_s);
    environment.remove(u"LC_MESSAGES"_s);
    environment.remove(u"LANGUAGE"_s);
    if (!languageList.isNull())
        environment.insert(u"LANGUAGE"_s, languageList);
    environment.insert(u"LANG"_s, locale);
    process.setProcessEnvironment(environment);
    if (toFullDisk)
        process.setStandardOutputFile(u"/dev/full"_s);
    process.start(QStringLiteral(PELKO_PROGRAM), arguments);
    QVERIFY(process.waitForFinished());
    QCOMPARE(process.exitStatus(), QProcess::NormalExit);
    QCOMPARE(process.readAllStandardError(), err);
    QCOMPARE(process.exitCode(), exitCode);
    const QByteArray written = process.readAllStandardOutput();
    QVERIFY2(written.startsWith(out), written.constData());
    if (out.isEmpty())
        QCOMPARE(written, QByteArray());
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
