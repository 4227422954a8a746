// Runs the real pelko-quote program: options, defaults from a settings store, line ends,
// characters, refused input and failing output.

#include "commandline/helplanguage.h"
#include "settings/settingsstore.h"
#include "support/filebytes.h"
#include "support/storeentries.h"
#include "version.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <functional>
#include <grp.h>
#include <pwd.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

using namespace pelko;
using namespace Qt::StringLiterals;

namespace {

// With Pipe, run() writes the input through QProcess and closes the channel; with File, it stores
// the input in a file that becomes standard input. Several tests go through both, since the result
// may not depend on where the text comes from.
enum class Feed { Pipe, File };
// Where standard output goes: a pipe, a file that is appended to, a file written in its middle
// (where nothing can be taken back), /dev/null.
enum class Sink { Pipe, AppendedFile, FileMiddle, Null };

// The initial values are what run() returns for a filter that had to be killed after the time
// limit: no test expects exit code -1, so such a run fails. After an end by a signal, exitCode
// holds the signal's number, which closedPipe() relies on.
struct FilterRun
{
    QByteArray out;
    QByteArray err;
    int exitCode = -1;
    bool normalExit = false;
};

const QByteArray ZS = "\xE3\x80\x80"; // U+3000, the full-width space

// What "--mark '>'" with LF line ends makes of text read as a POSIX text file.
QByteArray quotedByLines(const QByteArray &text)
{
    // Splitting "a\nb\n" gives "a", "b" and an empty piece after the last LF, which is dropped
    // below; "a\nb" gives only the two lines. Both become ">a\n>b\n". Only LF ends a line here, so
    // callers with CR LF or CR in their text convert it first.
    QByteArrayList lines = text.split('\n');
    if (text.endsWith('\n'))
        lines.removeLast();
    QByteArray result;
    for (const QByteArray &line : std::as_const(lines))
        result += '>' + line + '\n';
    return result;
}

// Mixed Japanese and ASCII lines of about size bytes, some empty, some long.
QByteArray mixedText(qsizetype size)
{
    // The words are 1 to 12 bytes long, with characters of one, three and four bytes, so
    // characters fall at irregular offsets. Blanks, tabs and the full-width space are among them
    // and may also begin a line.
    const QByteArrayList words{"日本語", "text", "　", " ", "😀", "引用符", "<b>", "\t", "1.5", "（なし）"};
    QByteArray text;
    // The fixed seed makes each call with the same size return the same text, so expected values
    // can be computed by a second call and a failing offset comes back in the next run.
    quint32 state = 12345;
    // The size is checked only between lines, so the text ends with LF and may exceed the
    // requested size by less than one line. Tests that append a bad sequence therefore know that
    // it starts a line, at offset text.size().
    while (text.size() < size) {
        // Unsigned arithmetic wraps at 32 bits, as this kind of generator requires. The results
        // are taken from bit 16 upwards, because its lowest bits repeat after very few steps.
        state = state * 1103515245u + 12345u;
        // A line gets 0 to 29 words; 0 leaves an empty line.
        const int count = (state >> 16) % 30;
        for (int i = 0; i < count; ++i) {
            state = state * 1103515245u + 12345u;
            text += words[(state >> 16) % words.size()];
        }
        text += '\n';
    }
    return text;
}

} // namespace

// The two enums are columns of data tables, and Qt Test stores such values through the meta type
// system.
Q_DECLARE_METATYPE(Feed)
Q_DECLARE_METATYPE(Sink)

class TestPelkoQuote : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test calls init() before each test function and again before each row of its table, so no
    // row sees files that another one left.
    void init();

    void options_data();
    void options();
    void storeDefaults_data();
    void storeDefaults();
    void unreadableFlags_data();
    void unreadableFlags();
    void storeIsOnlyRead_data();
    void storeIsOnlyRead();
    void missingStoreIsNotCreated();
    void settingsNeedNoTemporaryFolder();
    void unusableSettingsFile_data();
    void unusableSettingsFile();
    void lineEnds_data();
    void lineEnds();
    void charactersPassUnchanged_data();
    void charactersPassUnchanged();
    void largeInput_data();
    void largeInput();
    void largeFileOnEveryOutput_data();
    void largeFileOnEveryOutput();
    void inputBeyondWhatIsHeld_data();
    void inputBeyondWhatIsHeld();
    void appendsBeyondWhatIsHeld();
    void outputFileOfALongPipe_data();
    void outputFileOfALongPipe();
    void outputFileGrowsWhileInputComes();
    void terminalEndsAtItsFirstEnd();
    void temporaryFileFails_data();
    void temporaryFileFails();
    void fileFromItsCurrentOffset_data();
    void fileFromItsCurrentOffset();
    void fileWithoutSize();
    void invalidUtf8_data();
    void invalidUtf8();
    void writeErrors_data();
    void writeErrors();
    void closedPipe_data();
    void closedPipe();
    void endsLikeAFilterBeforeHead();
    void readError();
    void outOfMemory();
    void usageErrors_data();
    void usageErrors();
    void fileOperands_data();
    void fileOperands();
    void unreadableFiles_data();
    void unreadableFiles();
    void invalidUtf8InFiles_data();
    void invalidUtf8InFiles();
    void argumentNotUtf8();
    void help_data();
    void help();
    void version();

private:
    // The defaults suit the common case: input through a pipe and nothing else to set up.
    FilterRun run(const QStringList &arguments, const QByteArray &input, Feed feed = Feed::Pipe,
                  const std::function<void(QProcess &)> &setUp = {});
    QString configHome() const { return m_home->path() + u"/config"_s; }
    // This is where the filter looks for its settings when XDG_CONFIG_HOME is configHome(); help()
    // also expects this path in the help text.
    QString storeFile() const { return configHome() + u"/Pelko/Pelko.ini"_s; }

    // Assigning a new folder in init() destroys the earlier QTemporaryDir, which removes its
    // folder with everything in it.
    std::unique_ptr<QTemporaryDir> m_home;
};

void TestPelkoQuote::init()
{
    // Every test starts from an empty store of its own.
    m_home = std::make_unique<QTemporaryDir>();
    QVERIFY(m_home->isValid());
    // Only the configuration folder is made, not the Pelko folder in it;
    // missingStoreIsNotCreated() depends on finding it empty.
    QVERIFY(QDir().mkpath(configHome()));
}

// Runs the program once and collects what it wrote and how it ended. Trouble in the test's own
// preparation stops everything with qFatal(), because QVERIFY returns without a value and so
// cannot be used in a function that returns a FilterRun.
FilterRun TestPelkoQuote::run(const QStringList &arguments, const QByteArray &input, Feed feed,
                              const std::function<void(QProcess &)> &setUp)
{
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // Without this the filter would read the settings of the user who runs the tests, and the
    // expected marks and widths would depend on them.
    environment.insert(u"XDG_CONFIG_HOME"_s, configHome());
    process.setProcessEnvironment(environment);
    if (feed == Feed::File) {
        const QString inputFile = m_home->filePath(u"input"_s);
        QFile file(inputFile);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(input) != input.size())
            qFatal("cannot write the input file");
        // Closing writes out what QFile still buffers; the filter would otherwise find a shorter
        // file.
        file.close();
        process.setStandardInputFile(inputFile);
    }
    // The hook comes after the environment and the input file are set and before the start. It can
    // therefore replace either of them, as readError() replaces standard input, or extend the
    // environment already stored in the process.
    if (setUp)
        setUp(process);
    process.start(QStringLiteral(PELKO_QUOTE_PATH), arguments);
    if (!process.waitForStarted())
        qFatal("pelko-quote did not start: %s", qPrintable(process.errorString()));
    // write() only queues the data. It is sent while waitForFinished() runs, which also collects
    // the output, so a large input and a large output cannot block each other. The channel closes
    // only when the queue is empty, and that is the end of input for the filter.
    if (feed == Feed::Pipe) {
        process.write(input);
        process.closeWriteChannel();
    }
    FilterRun result;
    // After two minutes the filter is killed and the untouched result is returned, which fails the
    // caller's check of the exit code.
    if (!process.waitForFinished(120000)) {
        process.kill();
        process.waitForFinished();
        return result;
    }
    result.out = process.readAllStandardOutput();
    result.err = process.readAllStandardError();
    result.exitCode = process.exitCode();
    // An end by a signal counts as a crash exit, so normalExit tells an exit code from a signal
    // number.
    result.normalExit = process.exitStatus() == QProcess::NormalExit;
    return result;
}

// Each row gives arguments, input and the exact output for an empty store, so whatever the
// arguments do not set is the built-in default: mark ">", no rule lines, rule width 40, space
// width 5 and LF line ends.
void TestPelkoQuote::options_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<QByteArray>("expected");

    // The second line starts with a space, which shows whether a form keeps leading blanks.
    const QByteArray text = "abc\n def\n";
    // Line one starts with spaces around a full-width space, line two with a tab. The packed forms
    // remove the first group and leave the tab, so ">abc" and ">\tdef" are expected together.
    const QByteArray blanks = "  " + ZS + " abc\n\tdef\n";

    QTest::newRow("empty store: mark >, no rule lines")
        << QStringList{} << text << QByteArray(">abc\n> def\n");
    QTest::newRow("--mark") << QStringList{u"--mark"_s, u"》"_s} << text << QByteArray("》abc\n》 def\n");
    QTest::newRow("--mark=") << QStringList{u"--mark=>>"_s} << text << QByteArray(">>abc\n>> def\n");
    QTest::newRow("--mark of several characters")
        << QStringList{u"--mark"_s, u"> "_s} << text << QByteArray("> abc\n>  def\n");
    QTest::newRow("--no-mark") << QStringList{u"--no-mark"_s} << text << QByteArray("abc\n def\n");
    // The value （なし） stands for no mark, with the same result as --no-mark; it is not used as
    // text.
    QTest::newRow("--mark （なし）") << QStringList{u"--mark=（なし）"_s} << text
                                     << QByteArray("abc\n def\n");
    QTest::newRow("--rule --rule-width") << QStringList{u"--rule"_s, u"-"_s, u"--rule-width"_s, u"3"_s}
                                         << text << QByteArray("---\n>abc\n> def\n---\n");
    // The width counts copies of the rule text, not columns: "-=" with width 3 is six characters
    // long.
    QTest::newRow("rule text repeated whole") << QStringList{u"--rule=-="_s, u"--rule-width=3"_s} << text
                                              << QByteArray("-=-=-=\n>abc\n> def\n-=-=-=\n");
    QTest::newRow("rule width 0 gives one copy")
        << QStringList{u"--rule=*"_s, u"--rule-width=0"_s} << text << QByteArray("*\n>abc\n> def\n*\n");
    // The lowest number accepted is still valid and gives one copy, like 0; only numbers outside
    // the 16-bit range are refused, as usageErrors_data() shows.
    QTest::newRow("rule width -32768 gives one copy")
        << QStringList{u"--rule=*"_s, u"--rule-width=-32768"_s} << text << QByteArray("*\n>abc\n> def\n*\n");
    QTest::newRow("rule width from the store default")
        << QStringList{u"--rule=_"_s} << QByteArray("a\n")
        << QByteArray(QByteArray(40, '_') + "\n>a\n" + QByteArray(40, '_') + "\n");
    QTest::newRow("later --no-rule wins")
        << QStringList{u"--rule=-"_s, u"--no-rule"_s} << text << QByteArray(">abc\n> def\n");
    QTest::newRow("--style 0") << QStringList{u"--style=0"_s} << blanks
                               << QByteArray(">  " + ZS + " abc\n>\tdef\n");
    QTest::newRow("--style 1 removes leading blanks")
        << QStringList{u"--style"_s, u"1"_s} << blanks << QByteArray(">abc\n>\tdef\n");
    QTest::newRow("--style 前詰め") << QStringList{u"--style=前詰め"_s} << blanks
                                    << QByteArray(">abc\n>\tdef\n");
    // The indentation goes in front of the rule lines too, not only the quoted lines.
    QTest::newRow("--style タブ with rule lines")
        << QStringList{u"--style=タブ"_s, u"--rule=-"_s, u"--rule-width=3"_s} << text
        << QByteArray("\t---\n\t>abc\n\t> def\n\t---\n");
    QTest::newRow("--style 3") << QStringList{u"--style=3"_s} << blanks << QByteArray("\t>abc\n\t>\tdef\n");
    QTest::newRow("--style タブ／前詰め")
        << QStringList{u"--style=タブ／前詰め"_s} << blanks << QByteArray("\t>abc\n\t>\tdef\n");
    // The indentation is one full-width space fewer than the space width: the default of 5 gives
    // four, width 3 gives two, and width 1 gives none.
    QTest::newRow("--style 4 indents by four full-width spaces")
        << QStringList{u"--style=4"_s} << text
        << QByteArray(ZS + ZS + ZS + ZS + ">abc\n" + ZS + ZS + ZS + ZS + "> def\n");
    QTest::newRow("--style 空白 --space-width 3")
        << QStringList{u"--style=空白"_s, u"--space-width=3"_s} << text
        << QByteArray(ZS + ZS + ">abc\n" + ZS + ZS + "> def\n");
    QTest::newRow("--space-width 1 gives no indentation")
        << QStringList{u"--style=4"_s, u"--space-width=1"_s} << text << QByteArray(">abc\n> def\n");
    QTest::newRow("--style 5") << QStringList{u"--style=5"_s, u"--space-width=2"_s} << blanks
                               << QByteArray(ZS + ">abc\n" + ZS + ">\tdef\n");
    QTest::newRow("--style 空白／前詰め") << QStringList{u"--style=空白／前詰め"_s, u"--space-width=2"_s}
                                          << blanks << QByteArray(ZS + ">abc\n" + ZS + ">\tdef\n");
    // The ASCII names stand for the same forms as the main window's names.
    QTest::newRow("--style plain") << QStringList{u"--style=plain"_s} << blanks
                                   << QByteArray(">  " + ZS + " abc\n>\tdef\n");
    QTest::newRow("--style packed") << QStringList{u"--style=packed"_s} << blanks
                                    << QByteArray(">abc\n>\tdef\n");
    QTest::newRow("--style tab") << QStringList{u"--style"_s, u"tab"_s} << text
                                 << QByteArray("\t>abc\n\t> def\n");
    QTest::newRow("--style tab-packed")
        << QStringList{u"--style=tab-packed"_s} << blanks << QByteArray("\t>abc\n\t>\tdef\n");
    QTest::newRow("--style space") << QStringList{u"--style=space"_s, u"--space-width=3"_s} << text
                                   << QByteArray(ZS + ZS + ">abc\n" + ZS + ZS + "> def\n");
    QTest::newRow("--style space-packed") << QStringList{u"--style=space-packed"_s, u"--space-width=2"_s}
                                          << blanks << QByteArray(ZS + ">abc\n" + ZS + ">\tdef\n");
    // A rule line gets a <font> element even without attributes, while mark and text stay bare as
    // long as nothing is set for them.
    QTest::newRow("--html without attributes decorates the rule line only")
        << QStringList{u"--html"_s, u"--rule=-"_s, u"--rule-width=3"_s} << text
        << QByteArray("<font>---</font>\n>abc\n> def\n<font>---</font>\n");
    // <br> takes the place of the line end, so the whole output is one line without a final LF.
    QTest::newRow("--html --br ends lines with <br> alone")
        << QStringList{u"--html"_s, u"--br"_s, u"--rule=-"_s, u"--rule-width=3"_s} << text
        << QByteArray("<font>---</font><br>>abc<br>> def<br><font>---</font><br>");
    QTest::newRow("--br without --html changes nothing")
        << QStringList{u"--br"_s} << text << QByteArray(">abc\n> def\n");
    // Switches are applied in the order given and the last one counts; --br then has nothing left
    // to act on.
    QTest::newRow("--no-html wins over an earlier --html")
        << QStringList{u"--html"_s, u"--br"_s, u"--no-html"_s} << text << QByteArray(">abc\n> def\n");
    QTest::newRow("--no-br") << QStringList{u"--html"_s, u"--br"_s, u"--no-br"_s} << text
                             << QByteArray(">abc\n> def\n");
    QTest::newRow("--crlf") << QStringList{u"--crlf"_s, u"--rule=-"_s, u"--rule-width=1"_s} << text
                            << QByteArray("-\r\n>abc\r\n> def\r\n-\r\n");
    // CR LF replaces only real line ends, and this form of output has none.
    QTest::newRow("--crlf leaves <br> alone")
        << QStringList{u"--crlf"_s, u"--html"_s, u"--br"_s} << text << QByteArray(">abc<br>> def<br>");
    QTest::newRow("--lf after --crlf")
        << QStringList{u"--crlf"_s, u"--lf"_s} << text << QByteArray(">abc\n> def\n");
    // The value of --mark is taken before "--" could be read as the end of the options.
    QTest::newRow("option values may start with a dash")
        << QStringList{u"--mark"_s, u"--"_s} << text << QByteArray("--abc\n-- def\n");
    QTest::newRow("-- alone ends the options") << QStringList{u"--"_s} << text << QByteArray(">abc\n> def\n");
    QTest::newRow("-- after options")
        << QStringList{u"--mark=|"_s, u"--"_s} << text << QByteArray("|abc\n| def\n");
    // A byte-order mark at the start of an argument is a character of the value like any other.
    const QByteArray bom = "\xEF\xBB\xBF";
    QTest::newRow("a mark that starts with U+FEFF")
        << QStringList{u"--mark"_s, u"\uFEFF>"_s} << text << QByteArray(bom + ">abc\n" + bom + "> def\n");
    QTest::newRow("a mark that is U+FEFF alone")
        << QStringList{u"--mark"_s, u"\uFEFF"_s} << text << QByteArray(bom + "abc\n" + bom + " def\n");
    QTest::newRow("a rule text that starts with U+FEFF")
        << QStringList{u"--no-mark"_s, u"--rule"_s, u"\uFEFF-"_s, u"--rule-width=2"_s} << QByteArray("a\n")
        << QByteArray(bom + "-" + bom + "-\na\n" + bom + "-" + bom + "-\n");
}

void TestPelkoQuote::options()
{
    QFETCH(QStringList, arguments);
    QFETCH(QByteArray, input);
    QFETCH(QByteArray, expected);

    // Standard error is compared first, so that a refused option shows its message in the test log
    // and not just a different exit code.
    const FilterRun result = run(arguments, input);
    QCOMPARE(result.err, QByteArray());
    QCOMPARE(result.exitCode, 0);
    QCOMPARE(result.out, expected);
}

// An entry is written "Section/Key=value", with the value starting after the first "=":
// "Window/Line==" stores a single "=". The rows show the order of precedence: the command line,
// then the window's entry, then the list's entry, then the built-in default.
void TestPelkoQuote::storeDefaults_data()
{
    QTest::addColumn<QStringList>("entries");
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QByteArray>("expected");

    // The input is always "abc\n def\n".
    const QStringList decorated{u"Window/Mark=>"_s, u"Window/Line=-"_s,        u"System/LineWidth=3"_s,
                                u"Window/Tag=1"_s,  u"Window/TagData_0=red"_s, u"Window/TagB_2=1"_s};

    QTest::newRow("mark from the first list item")
        << QStringList{u"Marks/1=＞"_s} << QStringList{} << QByteArray("＞abc\n＞ def\n");
    QTest::newRow("the window's mark wins over the list")
        << QStringList{u"Marks/1=＞"_s, u"Window/Mark=|"_s} << QStringList{} << QByteArray("|abc\n| def\n");
    // A stored empty mark is a choice and is kept; only a missing entry leads to the default ">".
    QTest::newRow("an empty stored mark")
        << QStringList{u"Window/Mark="_s} << QStringList{} << QByteArray("abc\n def\n");
    QTest::newRow("--mark wins over the store")
        << QStringList{u"Window/Mark=|"_s} << QStringList{u"--mark=>"_s} << QByteArray(">abc\n> def\n");
    QTest::newRow("rule line and width") << QStringList{u"Window/Line=*"_s, u"System/LineWidth=5"_s}
                                         << QStringList{} << QByteArray("*****\n>abc\n> def\n*****\n");
    QTest::newRow("rule line from the list's none entry")
        << QStringList{u"Lines/0=~"_s, u"System/LineWidth=2"_s} << QStringList{}
        << QByteArray("~~\n>abc\n> def\n~~\n");
    QTest::newRow("--no-rule wins over the store")
        << QStringList{u"Window/Line=*"_s} << QStringList{u"--no-rule"_s} << QByteArray(">abc\n> def\n");
    QTest::newRow("--rule-width wins over the store")
        << QStringList{u"Window/Line=*"_s, u"System/LineWidth=5"_s} << QStringList{u"--rule-width=2"_s}
        << QByteArray("**\n>abc\n> def\n**\n");
    // A bad number in the store is replaced without a word, since storeDefaults() expects nothing
    // on standard error. The same number on the command line is a usage error.
    QTest::newRow("a width that is no number falls back to 40")
        << QStringList{u"Window/Line=="_s, u"System/LineWidth=abc"_s} << QStringList{}
        << QByteArray(QByteArray(40, '=') + "\n>abc\n> def\n" + QByteArray(40, '=') + "\n");
    // 32767 is the largest width that fits, so 32768 is the first one to fall back.
    QTest::newRow("a width beyond 16 bits falls back to 40")
        << QStringList{u"Window/Line=="_s, u"System/LineWidth=32768"_s} << QStringList{}
        << QByteArray(QByteArray(40, '=') + "\n>abc\n> def\n" + QByteArray(40, '=') + "\n");
    QTest::newRow("line form by its name")
        << QStringList{u"Window/Style=タブ"_s} << QStringList{} << QByteArray("\t>abc\n\t> def\n");
    // The store knows the line forms by name only: "2" means nothing here, although --style
    // accepts numbers from 0 to 5.
    QTest::newRow("a name that is no line form quotes plainly")
        << QStringList{u"Window/Style=2"_s} << QStringList{} << QByteArray(">abc\n> def\n");
    QTest::newRow("an empty line form quotes plainly")
        << QStringList{u"Window/Style="_s} << QStringList{} << QByteArray(">abc\n> def\n");
    QTest::newRow("--style wins over the store")
        << QStringList{u"Window/Style=タブ"_s} << QStringList{u"--style=0"_s} << QByteArray(">abc\n> def\n");
    QTest::newRow("space width") << QStringList{u"Window/Style=空白"_s, u"System/SpaceWidth=3"_s}
                                 << QStringList{} << QByteArray(ZS + ZS + ">abc\n" + ZS + ZS + "> def\n");
    // The fallback of 5 gives four full-width spaces, as in an empty store.
    QTest::newRow("a space width that is no number falls back to 5")
        << QStringList{u"Window/Style=空白"_s, u"System/SpaceWidth=x"_s} << QStringList{}
        << QByteArray(ZS + ZS + ZS + ZS + ">abc\n" + ZS + ZS + ZS + ZS + "> def\n");
    QTest::newRow("--space-width wins over the store")
        << QStringList{u"Window/Style=空白"_s, u"System/SpaceWidth=3"_s} << QStringList{u"--space-width=2"_s}
        << QByteArray(ZS + ">abc\n" + ZS + "> def\n");
    // Mark and text are decorated separately, each inside its own elements, and the leading space
    // of " def" ends up inside <b>.
    QTest::newRow("decoration") << decorated << QStringList{}
                                << QByteArray("<font>---</font>\n"
                                              "<font color=\"red\">></font><b>abc</b>\n"
                                              "<font color=\"red\">></font><b> def</b>\n"
                                              "<font>---</font>\n");
    QTest::newRow("decoration with <br>")
        << (decorated + QStringList{u"Window/TagBR=1"_s}) << QStringList{}
        << QByteArray("<font>---</font><br><font color=\"red\">></font><b>abc</b><br>"
                      "<font color=\"red\">></font><b> def</b><br><font>---</font><br>");
    QTest::newRow("--no-br wins over the store")
        << (decorated + QStringList{u"Window/TagBR=1"_s}) << QStringList{u"--no-br"_s}
        << QByteArray("<font>---</font>\n<font color=\"red\">></font><b>abc</b>\n"
                      "<font color=\"red\">></font><b> def</b>\n<font>---</font>\n");
    QTest::newRow("--no-html wins over the store")
        << decorated << QStringList{u"--no-html"_s} << QByteArray("---\n>abc\n> def\n---\n");
    // The store has attributes but no Window/Tag, so they stay unused until --html switches the
    // decoration on.
    QTest::newRow("--html takes the stored decoration")
        << QStringList{u"Window/TagData_0=red"_s, u"Window/TagB_2=1"_s} << QStringList{u"--html"_s}
        << QByteArray("<font color=\"red\">></font><b>abc</b>\n<font color=\"red\">></font><b> def</b>\n");
    // The nesting is fixed, from the outside in: <s>, <u>, <i>, <b>, <font>. The free attribute is
    // copied as it stands, without quotes added around its value.
    QTest::newRow("every style and attribute of the rule line")
        << QStringList{u"Window/Line=-"_s,
                       u"System/LineWidth=1"_s,
                       u"Window/Tag=1"_s,
                       u"Window/TagData_4=MS UI Gothic"_s,
                       u"Window/TagData_10=class=q"_s,
                       u"Window/TagB_1=1"_s,
                       u"Window/TagI_1=1"_s,
                       u"Window/TagU_1=1"_s,
                       u"Window/TagS_1=1"_s}
        << QStringList{}
        << QByteArray(
               "<s><u><i><b><font face=\"MS UI Gothic\" class=q>-</font></b></i></u></s>\n>abc\n> def\n"
               "<s><u><i><b><font face=\"MS UI Gothic\" class=q>-</font></b></i></u></s>\n");
    // Nothing is set for the mark here, so it comes out without any element around it.
    QTest::newRow("text attributes and styles")
        << QStringList{u"Window/Tag=1"_s, u"Window/TagData_2=#FF0000"_s, u"Window/TagData_8=2"_s,
                       u"Window/TagB_2=1"_s, u"Window/TagS_2=1"_s}
        << QStringList{}
        << QByteArray("><s><b><font color=\"#FF0000\" size=\"2\">abc</font></b></s>\n"
                      "><s><b><font color=\"#FF0000\" size=\"2\"> def</font></b></s>\n");
    QTest::newRow("any non-zero flag is on") << QStringList{u"Window/Tag=2"_s, u"Window/TagI_0=-1"_s}
                                             << QStringList{} << QByteArray("<i>></i>abc\n<i>></i> def\n");
    QTest::newRow("stored CRLF line ends")
        << QStringList{u"System/LineBreak=CRLF"_s} << QStringList{} << QByteArray(">abc\r\n> def\r\n");
    QTest::newRow("--lf wins over stored CRLF")
        << QStringList{u"System/LineBreak=CRLF"_s} << QStringList{u"--lf"_s} << QByteArray(">abc\n> def\n");
    QTest::newRow("stored CRLF leaves <br> alone")
        << QStringList{u"System/LineBreak=CRLF"_s, u"Window/Tag=1"_s, u"Window/TagBR=1"_s} << QStringList{}
        << QByteArray(">abc<br>> def<br>");
}

void TestPelkoQuote::storeDefaults()
{
    QFETCH(QStringList, entries);
    QFETCH(QStringList, arguments);
    QFETCH(QByteArray, expected);

    {
        // The store lives in a block of its own: it is written by sync() and gone before the
        // filter opens the file.
        SettingsStore store(storeFile());
        test::writeStoreEntries(store, entries);
        QVERIFY(store.sync());
    }
    const FilterRun result = run(arguments, "abc\n def\n");
    QCOMPARE(result.err, QByteArray());
    QCOMPARE(result.exitCode, 0);
    QCOMPARE(result.out, expected);
}

// Flags that cannot be read are reported, unlike bad widths. Each gives one warning, the default
// is used in its place, the other entries still apply and the exit code stays 0.
void TestPelkoQuote::unreadableFlags_data()
{
    QTest::addColumn<QStringList>("entries");
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QByteArray>("expected");
    QTest::addColumn<QStringList>("warnings");

    // The input is always "abc\n def\n".
    auto warning = [](const QString &key, const QString &text) {
        // The text has no line end because unreadableFlags() compares line by line.
        return u"pelko-quote: Window/%1: \"%2\" is not a flag; using the default"_s.arg(key, text);
    };
    QTest::newRow("a flag that does not convert")
        << QStringList{u"Window/Tag=yes"_s, u"Window/TagData_0=red"_s} << QStringList{}
        << QByteArray(">abc\n> def\n") << QStringList{warning(u"Tag"_s, u"yes"_s)};
    QTest::newRow("an empty flag") << QStringList{u"Window/Tag=1"_s, u"Window/TagBR="_s} << QStringList{}
                                   << QByteArray(">abc\n> def\n")
                                   << QStringList{warning(u"TagBR"_s, QString())};
    // 65536 needs more than 16 bits, so the mark's italic flag is refused, while the valid flag
    // beside it still makes the text italic.
    QTest::newRow("a flag beyond 16 bits")
        << QStringList{u"Window/Tag=1"_s, u"Window/TagI_0=65536"_s, u"Window/TagI_2=1"_s} << QStringList{}
        << QByteArray("><i>abc</i>\n><i> def</i>\n") << QStringList{warning(u"TagI_0"_s, u"65536"_s)};
    // The warnings follow the order in which the filter reads the flags and not that of the
    // entries: TagS_0 is stored first here but reported last.
    QTest::newRow("one line for each, in the order they are read")
        << QStringList{u"Window/TagS_0=on"_s, u"Window/Tag=1"_s, u"Window/TagB_1=x"_s,
                       u"Window/TagData_0=red"_s}
        << QStringList{} << QByteArray("<font color=\"red\">></font>abc\n<font color=\"red\">></font> def\n")
        << QStringList{warning(u"TagB_1"_s, u"x"_s), warning(u"TagS_0"_s, u"on"_s)};
    // An option that replaces a flag also silences its warning, as the stored value then has no
    // effect.
    QTest::newRow("flags that the command line replaces")
        << QStringList{u"Window/Tag=yes"_s, u"Window/TagBR=x"_s} << QStringList{u"--html"_s, u"--no-br"_s}
        << QByteArray(">abc\n> def\n") << QStringList{};
}

void TestPelkoQuote::unreadableFlags()
{
    QFETCH(QStringList, entries);
    QFETCH(QStringList, arguments);
    QFETCH(QByteArray, expected);
    QFETCH(QStringList, warnings);

    {
        SettingsStore store(storeFile());
        test::writeStoreEntries(store, entries);
        QVERIFY(store.sync());
    }
    const FilterRun result = run(arguments, "abc\n def\n");
    QCOMPARE(result.exitCode, 0);
    QCOMPARE(result.out, expected);
    QStringList lines = QString::fromUtf8(result.err).split(u'\n');
    // Splitting at LF leaves an empty last piece when the output ends with a line end, and also
    // when there is no output at all. Taking it off checks that the last warning is a complete
    // line, and it leaves an empty list for a silent run.
    QCOMPARE(lines.takeLast(), QString());
    QCOMPARE(lines, warnings);
}

void TestPelkoQuote::storeIsOnlyRead_data()
{
    // The second row's content holds a NUL byte, so its length of 44 is given explicitly; a plain
    // literal would end at the NUL. It counts all the bytes, and has to change with the text.
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QByteArray>("expected"); // empty: not checked

    // The pattern's two dashes are each replaced by forty, the width used because "bad" is no
    // number.
    QTest::newRow("a store as the window writes it")
        << QByteArray("[Window]\nMark=＞\nStyle=前詰め\n\n[System]\nLineWidth=bad\n")
        << QByteArray("-\n＞abc\n-\n").replace("-", QByteArray(40, '-'));
    // An unclosed section name makes the file unreadable as a whole; what the filter takes
    // from it is not the point, the file must stay as it is.
    QTest::newRow("a store that does not parse")
        << QByteArray("[Window\nMark=|\n\xFF\xFE\0junk\n[System]\nLineWidth=3\n", 44) << QByteArray();
}

void TestPelkoQuote::storeIsOnlyRead()
{
    QFETCH(QByteArray, content);
    QFETCH(QByteArray, expected);

    const QString folder = configHome() + u"/Pelko"_s;
    QVERIFY(QDir().mkpath(folder));
    QFile file(storeFile());
    // The bytes are written directly and not through SettingsStore, since one row is not a valid
    // store and both have to be compared byte for byte afterwards.
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write(content), content.size());
    file.close();
    // Hidden entries are listed too, so that a lock file or a temporary copy left beside the store
    // would be noticed.
    const QStringList filesBefore = QDir(folder).entryList(QDir::AllEntries | QDir::Hidden);

    const FilterRun result = run({u"--rule=-"_s}, "abc\n");
    QCOMPARE(result.exitCode, 0);
    if (!expected.isEmpty())
        QCOMPARE(result.out, expected);

    // The same QFile is opened again, now for reading, to see what the filter left behind.
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), content);
    QCOMPARE(QDir(folder).entryList(QDir::AllEntries | QDir::Hidden), filesBefore);
}

void TestPelkoQuote::missingStoreIsNotCreated()
{
    const FilterRun result = run({}, "abc\n");
    QCOMPARE(result.exitCode, 0);
    QCOMPARE(result.out, QByteArray(">abc\n"));
    // The folder has to be empty altogether: even the Pelko folder that would hold the store may
    // not appear.
    QVERIFY(QDir(configHome()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden).isEmpty());
}

// The settings are read where they are, through no copy: the filter needs no folder of its own.
void TestPelkoQuote::settingsNeedNoTemporaryFolder()
{
    {
        SettingsStore store(storeFile());
        test::writeStoreEntries(store, {u"Window/Mark=|"_s});
        QVERIFY(store.sync());
    }
    // The folder is never made. A filter that tried to put a copy of the settings there would
    // fail, and one that created the folder is caught by the last check.
    const QString missing = m_home->filePath(u"no such folder"_s);
    const FilterRun result = run({}, "abc\n", Feed::Pipe, [&](QProcess &process) {
        // Starting from the process's own environment keeps the XDG_CONFIG_HOME that run() has
        // set.
        QProcessEnvironment environment = process.processEnvironment();
        environment.insert(u"TMPDIR"_s, missing);
        environment.insert(u"XDG_RUNTIME_DIR"_s, missing + u"/runtime"_s);
        process.setProcessEnvironment(environment);
    });
    QVERIFY(result.normalExit);
    QCOMPARE(result.err, QByteArray());
    QCOMPARE(result.exitCode, 0);
    QCOMPARE(result.out, "|abc\n"_ba);
    QVERIFY(!QFileInfo::exists(missing));
}

void TestPelkoQuote::unusableSettingsFile_data()
{
    QTest::addColumn<QString>("kind"); // "file", "FIFO", "folder" or "missing"
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<bool>("unreadable");

    // The window's ＞ must not quietly become the default >.
    const QByteArray mark = "[Window]\nMark=＞\n"_ba;
    QTest::newRow("a line that is not a setting") << u"file"_s << mark + "[System\n" << false;
    // The bytes \x81\x84 are not UTF-8, since 0x81 can only continue a character and never start
    // one.
    QTest::newRow("Shift_JIS") << u"file"_s << "[Window]\nMark=\x81\x84\n"_ba << false;
    QTest::newRow("NUL bytes") << u"file"_s << mark + QByteArray(16, '\0') << false;
    QTest::newRow("no permission to read") << u"file"_s << mark << true;
    // Opening a FIFO for reading normally waits for a writer, and none ever comes here; a filter
    // that waited would run into the time limit of run().
    QTest::newRow("FIFO") << u"FIFO"_s << QByteArray() << false;
    QTest::newRow("folder") << u"folder"_s << QByteArray() << false;
    // A missing file is a first start: nothing to say.
    QTest::newRow("missing") << u"missing"_s << QByteArray() << false;
}

// A settings file that cannot be read is not read, never waited for, and left as it is; the
// filter says so in one line and quotes with the defaults, as it would on a first start.
void TestPelkoQuote::unusableSettingsFile()
{
    QFETCH(QString, kind);
    QFETCH(QByteArray, content);
    QFETCH(bool, unreadable);

    const QString folder = configHome() + u"/Pelko"_s;
    QVERIFY(QDir().mkpath(folder));
    const QByteArray path = QFile::encodeName(storeFile());
    // For "missing" no branch applies: the folder is there and the file is not.
    if (kind == u"file") {
        QFile file(storeFile());
        QVERIFY(file.open(QIODevice::WriteOnly));
        QCOMPARE(file.write(content), content.size());
    } else if (kind == u"FIFO") {
        QCOMPARE(::mkfifo(path.constData(), 0600), 0);
    } else if (kind == u"folder") {
        QVERIFY(QDir().mkdir(storeFile()));
    }
    // Root reads any file: the filter then runs as an ordinary user, who may enter the folders
    // but not read the file.
    const bool asNobody = unreadable && ::geteuid() == 0;
    // The pointer stays null unless the test runs as root and needs another user. The skip, the
    // change of user in the child and the wider folder permissions all depend on that.
    const passwd *nobody = asNobody ? ::getpwnam("nobody") : nullptr;
    if (unreadable) {
        QCOMPARE(::chmod(path.constData(), 0), 0);
        if (asNobody && !nobody)
            QSKIP("no unprivileged user to run as");
        // QTemporaryDir makes its folder accessible to its owner alone. Without the wider
        // permissions the other user could not even reach the settings file, and the test would
        // meet a different error.
        if (asNobody)
            QCOMPARE(::chmod(QFile::encodeName(m_home->path()).constData(), 0755), 0);
    }
    const QStringList filesBefore = QDir(folder).entryList(QDir::AllEntries | QDir::Hidden);

    const FilterRun result = run({}, "abc\n", Feed::Pipe, [&](QProcess &process) {
        if (!nobody)
            return;
        // The ids are copied out because getpwnam() returns a pointer to storage it may reuse, and
        // the lambda that uses them runs later, in the child.
        const uid_t uid = nobody->pw_uid;
        const gid_t gid = nobody->pw_gid;
        process.setChildProcessModifier([uid, gid] {
            // The order matters: once setuid() has given up root, the groups can no longer be
            // changed. On failure _exit() leaves at once, without running the test program's exit
            // handlers in the forked child, and 127 then fails the check for exit code 0.
            if (::setgroups(0, nullptr) != 0 || ::setgid(gid) != 0 || ::setuid(uid) != 0)
                ::_exit(127);
        });
    });
    QVERIFY(result.normalExit);
    QCOMPARE(result.exitCode, 0);
    QCOMPARE(result.out, ">abc\n"_ba);
    // A missing file is the ordinary first start and has to stay silent; all the other kinds have
    // to be reported.
    if (kind == u"missing") {
        QCOMPARE(result.err, QByteArray());
        return;
    }
    // Exactly one line is allowed, and it has to name the file and say that default settings are
    // used. The rest of the wording is left open.
    QVERIFY2(result.err.startsWith("pelko-quote: ") && result.err.endsWith('\n') &&
                 result.err.count('\n') == 1 && result.err.contains(path) &&
                 result.err.contains("default settings"),
             result.err.constData());

    QCOMPARE(QDir(folder).entryList(QDir::AllEntries | QDir::Hidden), filesBefore);
    QFileInfo left(storeFile());
    if (kind == u"file") {
        // The permission is given back first, because an ordinary user running the test could not
        // read the file otherwise.
        QVERIFY(::chmod(path.constData(), 0600) == 0);
        QFile file(storeFile());
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), content);
    }
    // For the FIFO both comparisons expect false, so replacing it by a file or a folder would be
    // noticed.
    QCOMPARE(left.isFile(), kind == u"file");
    QCOMPARE(left.isDir(), kind == u"folder");
}

// CR LF, LF and CR each end a line in the input, while the output uses one kind throughout. The
// last line is complete in the output even when the input lacks its line end.
void TestPelkoQuote::lineEnds_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<QByteArray>("expected");

    const QStringList rule{u"--rule=-"_s, u"--rule-width=1"_s};
    QTest::newRow("LF") << QStringList{} << QByteArray("a\nb\n") << QByteArray(">a\n>b\n");
    QTest::newRow("CR LF") << QStringList{} << QByteArray("a\r\nb\r\n") << QByteArray(">a\n>b\n");
    QTest::newRow("CR") << QStringList{} << QByteArray("a\rb\r") << QByteArray(">a\n>b\n");
    QTest::newRow("mixed") << QStringList{} << QByteArray("a\nb\r\nc\rd\n") << QByteArray(">a\n>b\n>c\n>d\n");
    QTest::newRow("no final line end") << QStringList{} << QByteArray("a\nb") << QByteArray(">a\n>b\n");
    QTest::newRow("final CR LF adds no empty line")
        << QStringList{} << QByteArray("a\r\n") << QByteArray(">a\n");
    // The ends after "a" are LF, LF, CR LF and CR, so three empty lines stand between "a" and "b".
    QTest::newRow("empty lines stay")
        << QStringList{} << QByteArray("a\n\n\r\n\rb\n") << QByteArray(">a\n>\n>\n>\n>b\n");
    // Only CR followed by LF is a single end; the other way round there is an empty line between
    // them.
    QTest::newRow("LF CR is two line ends")
        << QStringList{} << QByteArray("a\n\rb") << QByteArray(">a\n>\n>b\n");
    QTest::newRow("one line end alone") << QStringList{} << QByteArray("\n") << QByteArray(">\n");
    QTest::newRow("blank line without line end") << QStringList{} << QByteArray(" ") << QByteArray("> \n");
    QTest::newRow("empty input") << QStringList{} << QByteArray() << QByteArray();
    // The rule lines come even when there is no text to frame.
    QTest::newRow("empty input between rule lines") << rule << QByteArray() << QByteArray("-\n-\n");
    QTest::newRow("--crlf") << QStringList{u"--crlf"_s} << QByteArray("a\nb\rc\r\n")
                            << QByteArray(">a\r\n>b\r\n>c\r\n");
    QTest::newRow("--crlf without final line end")
        << (rule + QStringList{u"--crlf"_s}) << QByteArray("a") << QByteArray("-\r\n>a\r\n-\r\n");
    QTest::newRow("<br> mode") << QStringList{u"--html"_s, u"--br"_s} << QByteArray("a\r\nb\nc")
                               << QByteArray(">a<br>>b<br>>c<br>");
    QTest::newRow("<br> mode, empty lines")
        << QStringList{u"--html"_s, u"--br"_s} << QByteArray("\n\n") << QByteArray("><br>><br>");
}

void TestPelkoQuote::lineEnds()
{
    QFETCH(QStringList, arguments);
    QFETCH(QByteArray, input);
    QFETCH(QByteArray, expected);

    // A pair such as CR LF has to be recognised however the bytes arrive, so each row runs through
    // a pipe and from a file.
    for (const Feed feed : {Feed::Pipe, Feed::File}) {
        const FilterRun result = run(arguments, input, feed);
        QCOMPARE(result.exitCode, 0);
        QCOMPARE(result.out, expected);
    }
}

// The lines are given without a line end; the test adds LF to both the input and the expected
// output.
void TestPelkoQuote::charactersPassUnchanged_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<QByteArray>("expected");

    QTest::newRow("Japanese") << QStringList{} << QByteArray("日本語のテキスト、「引用」。")
                              << QByteArray(">日本語のテキスト、「引用」。");
    QTest::newRow("outside the BMP") << QStringList{} << QByteArray("😀👍🏽𠮷野家")
                                     << QByteArray(">😀👍🏽𠮷野家");
    // These are U+FFFF and U+10FFFF, the last code points of the three-byte and the four-byte
    // form. One is a noncharacter, yet both are valid UTF-8.
    QTest::newRow("highest code points") << QStringList{} << QByteArray("\xEF\xBF\xBF\xF4\x8F\xBF\xBF")
                                         << QByteArray(">\xEF\xBF\xBF\xF4\x8F\xBF\xBF");
    // The lengths are needed because the literals contain NUL: four bytes go in, five come out
    // with the mark.
    QTest::newRow("NUL bytes") << QStringList{} << QByteArray("a\0b\0", 4) << QByteArray(">a\0b\0", 5);
    // The literal is split because "abc" would otherwise be read as more digits of the hex escape.
    // The byte order mark is treated as text, so the quotation mark goes in front of it.
    QTest::newRow("byte order mark") << QStringList{}
                                     << QByteArray("\xEF\xBB\xBF"
                                                   "abc")
                                     << QByteArray(">\xEF\xBB\xBF"
                                                   "abc");
    QTest::newRow("combining marks") << QStringList{} << QByteArray("e\xCC\x81") << QByteArray(">e\xCC\x81");
    // Packing removes blanks at the start of the line only; the full-width spaces after "a" and
    // after "b" stay.
    QTest::newRow("full-width space inside a packed line")
        << QStringList{u"--style=1"_s} << QByteArray(ZS + "a" + ZS + "b" + ZS)
        << QByteArray(">a" + ZS + "b" + ZS);
    // U+3001 at the start shares its first two bytes with the full-width space, so removing blanks
    // has to compare whole characters. The em space at the end stays as well.
    QTest::newRow("other wide spaces are not removed")
        << QStringList{u"--style=1"_s} << QByteArray("\xE3\x80\x81x\xE2\x80\x83")
        << QByteArray(">\xE3\x80\x81x\xE2\x80\x83");
    QTest::newRow("Japanese mark and rule")
        << QStringList{u"--mark=＞"_s, u"--rule=＝"_s, u"--rule-width=2"_s} << QByteArray("「あ」")
        << QByteArray("＝＝\n＞「あ」\n＝＝");
}

void TestPelkoQuote::charactersPassUnchanged()
{
    QFETCH(QStringList, arguments);
    QFETCH(QByteArray, line);
    QFETCH(QByteArray, expected);

    const FilterRun result = run(arguments, line + '\n');
    QCOMPARE(result.exitCode, 0);
    QCOMPARE(result.out, expected + '\n');
}

void TestPelkoQuote::largeInput_data()
{
    QTest::addColumn<QByteArray>("input");

    // Larger than the first read buffer and than the pieces in which the output is written.
    QTest::newRow("5 MB of mixed lines") << mixedText(5 * 1000 * 1000);
    // There is no line end in the whole input, so the filter cannot divide it at lines; the output
    // still gets one at its end.
    QTest::newRow("one line of 3 MB") << QByteArray(3 * 1000 * 1000, 'x');
    QTest::newRow("many short lines") << QByteArray("a\n").repeated(400 * 1000);
}

void TestPelkoQuote::largeInput()
{
    QFETCH(QByteArray, input);

    const QByteArray expected = quotedByLines(input);
    for (const Feed feed : {Feed::Pipe, Feed::File}) {
        const FilterRun result =
            run({u"--mark=>"_s, u"--no-rule"_s, u"--style=0"_s, u"--no-html"_s}, input, feed);
        QCOMPARE(result.exitCode, 0);
        // The sizes are compared first: a lost or doubled piece then shows by how many bytes the
        // output is off, before the contents are compared.
        QCOMPARE(result.out.size(), expected.size());
        QVERIFY(result.out == expected);
    }
}

void TestPelkoQuote::largeFileOnEveryOutput_data()
{
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<qsizetype>("badAt"); // -1: valid input
    QTest::addColumn<Sink>("sink");

    // A file of several megabytes is checked and quoted in pieces cut just after LFs, on
    // several threads where the machine has them. A bad byte in a late piece must be reported
    // at its exact offset, with nothing written where nothing can be taken back and the output
    // file cut back where it can.
    const QByteArray mixed = mixedText(12 * 1000 * 1000);
    // Inserts a three-byte character whose last byte is wrong, right after the first line end at
    // or beyond near. The offset returned is that of its lead byte \xE3, which is the byte the
    // message has to name. The shared text is copied first and stays valid.
    auto withBadByteAfterLine = [&mixed](qsizetype near) {
        const qsizetype at = mixed.indexOf('\n', near) + 1;
        return std::pair{QByteArray(mixed).insert(at, "\xE3\x81\x28"), at};
    };
    QByteArray crLf = mixed;
    crLf.replace("\n", "\r\n");
    // Lone CRs just before LFs, so that the piece borders meet CR LF, CR CR LF and empty lines.
    QByteArray crs;
    // Each round adds 0 to 16 letters, the first 1 to 5 bytes of the pattern, and LF. One byte
    // gives CR LF, two give CR CR LF, and longer cuts add empty lines. As 17 and 5 have no common
    // factor, all 85 combinations occur.
    for (int i = 0; i < 600 * 1000; ++i)
        crs += QByteArray(i % 17, 'c') + QByteArray("\r\r\n\n\r", 1 + i % 5) + '\n';
    const QByteArray oneLine(9 * 1000 * 1000, 'x');
    // A character cut short at the very end, after a line of many megabytes.
    const QByteArray lineCutShort = QByteArray("a\n") + QByteArray(9 * 1000 * 1000, 'y') + "\xF0\x9F\x98";

    // badAt is -1 for valid text, otherwise the offset that the error message has to give.
    struct Case
    {
        const char *name;
        QByteArray input;
        qsizetype badAt;
    };
    // This puts the bad bytes about 200 KB before the end, by which time a filter that wrote as it
    // read would have produced most of its output.
    const auto late = withBadByteAfterLine(mixed.size() - 200 * 1000);
    const auto middle = withBadByteAfterLine(mixed.size() / 2);
    const auto twoBad = [&] {
        auto [text, at] = withBadByteAfterLine(mixed.size() / 3);
        // The second bad byte goes in behind the first, so the first one's offset stays right; it
        // is the only one to be reported.
        text.insert(text.indexOf('\n', 2 * mixed.size() / 3) + 1, "\xFF");
        return std::pair{text, at};
    }();
    // Lines longer than the windows the text is looked at in, so that many windows hold no line
    // end of their own and the pieces lie several windows apart; lines of a few tens of
    // kilobytes go out from the file itself, between short ones that are copied.
    QByteArray longLines;
    // Replacing the LFs by spaces turns each block of mixed text into one line. The lengths run
    // from about 300 KB up in steps of 7919 bytes, so line ends do not fall at regular distances.
    for (int i = 0; longLines.size() < 12 * 1000 * 1000; ++i)
        longLines += mixedText(300 * 1000 + 7919 * (i % 5)).replace('\n', ' ') + '\n';
    QByteArray longAndShort;
    // Every third line, starting with the first, is a long one of 20,000 to 20,976 bytes.
    for (int i = 0; longAndShort.size() < 10 * 1000 * 1000; ++i)
        longAndShort += i % 3 ? QByteArray("short 日本語\n") : QByteArray(20 * 1000 + i % 977, 'w') + '\n';
    const auto inLateLongLine = [&longLines] {
        // The last line has at least 300 KB, so 150 KB before the end is well inside it. Going on
        // to a space finds a place between two characters, and \xC0 is a byte that valid UTF-8
        // never contains.
        const qsizetype at = longLines.indexOf(' ', longLines.size() - 150 * 1000) + 1;
        return std::pair{QByteArray(longLines).insert(at, "\xC0\x80"), at};
    }();
    const Case cases[] = {
        {"mixed", mixed, -1},
        {"lines of 300 KB", longLines, -1},
        {"lines of 20 KB between short ones", longAndShort, -1},
        {"a bad byte in a late line of 300 KB", inLateLongLine.first, inLateLongLine.second},
        {"CR LF", crLf, -1},
        {"lone CRs and empty lines", crs, -1},
        {"one line of 9 MB", oneLine, -1},
        {"a bad byte in a late piece", late.first, late.second},
        {"a bad byte in the middle", middle.first, middle.second},
        {"two bad bytes, the first counts", twoBad.first, twoBad.second},
        {"a character cut short after a line of 9 MB", lineCutShort, lineCutShort.size() - 3},
    };
    const std::pair<const char *, Sink> sinks[] = {{"pipe", Sink::Pipe},
                                                   {"appended file", Sink::AppendedFile},
                                                   {"file written in its middle", Sink::FileMiddle},
                                                   {"/dev/null", Sink::Null}};
    // Eleven inputs and four outputs give 44 rows, each with a name made of both.
    for (const Case &c : cases) {
        for (const auto &[sinkName, sink] : sinks)
            QTest::addRow("%s, to a %s", c.name, sinkName) << c.input << c.badAt << sink;
    }
}

void TestPelkoQuote::largeFileOnEveryOutput()
{
    QFETCH(QByteArray, input);
    QFETCH(qsizetype, badAt);
    QFETCH(Sink, sink);

    const QByteArray earlier = "earlier\n";
    const QString path = m_home->filePath(u"out"_s);
    QVERIFY(test::writeBytes(path, earlier));
    int fd = -1;
    if (sink == Sink::AppendedFile || sink == Sink::FileMiddle) {
        // The descriptor is opened here and not by QProcess, because the test sets its offset
        // before the run and reads it afterwards.
        fd = ::open(QFile::encodeName(path).constData(),
                    (sink == Sink::AppendedFile ? O_WRONLY | O_APPEND : O_WRONLY) | O_CLOEXEC);
        QVERIFY(fd >= 0);
        // Four of the eight bytes of "earlier\n" lie before the offset and have to survive; the
        // rest is overwritten.
        if (sink == Sink::FileMiddle)
            QCOMPARE(::lseek(fd, 4, SEEK_SET), off_t(4));
    }
    const off_t startOffset = fd >= 0 ? ::lseek(fd, 0, SEEK_CUR) : 0;
    const FilterRun result = run({u"--mark=>"_s, u"--no-rule"_s, u"--style=0"_s, u"--no-html"_s}, input,
                                 Feed::File, [fd, sink](QProcess &process) {
                                     // For the pipe neither branch applies and QProcess collects
                                     // the output. Otherwise dup2() makes the child's standard
                                     // output share this descriptor's open file, and with it the
                                     // offset that is read after the run. The copy does not
                                     // inherit O_CLOEXEC, so it outlives the start of the filter.
                                     if (sink == Sink::Null)
                                         process.setStandardOutputFile(QProcess::nullDevice());
                                     else if (fd >= 0)
                                         process.setChildProcessModifier([fd] { ::dup2(fd, STDOUT_FILENO); });
                                 });
    const off_t endOffset = fd >= 0 ? ::lseek(fd, 0, SEEK_CUR) : 0;
    if (fd >= 0)
        ::close(fd);
    const QByteArray after = test::fileBytes(path);

    QVERIFY(result.normalExit);
    // After bad input the file has to be as before in both content and offset. The offset counts
    // because a later command writing through the same descriptor would continue from there.
    if (badAt >= 0) {
        QCOMPARE(result.err, "pelko-quote: standard input is not valid UTF-8 at byte " +
                                 QByteArray::number(badAt) + '\n');
        QCOMPARE(result.exitCode, 2);
        QCOMPARE(result.out, QByteArray());
        QCOMPARE(after, earlier);
        QCOMPARE(endOffset, startOffset);
        return;
    }
    QCOMPARE(result.err, QByteArray());
    QCOMPARE(result.exitCode, 0);
    // CR LF has to be converted before the lone CRs; in the other order each CR LF would turn into
    // two line ends and the expected text would gain empty lines.
    const QByteArray expected = quotedByLines(QByteArray(input).replace("\r\n", "\n").replace('\r', '\n'));
    switch (sink) {
    case Sink::Pipe: {
        QCOMPARE(result.out.size(), expected.size());
        QVERIFY(result.out == expected);
        // The frame comes once, around the whole text, whichever pieces it was cut into.
        const FilterRun framed =
            run({u"--mark=>"_s, u"--rule=-"_s, u"--rule-width=3"_s, u"--style=0"_s, u"--no-html"_s}, input,
                Feed::File);
        QCOMPARE(framed.exitCode, 0);
        QVERIFY(framed.out == "---\n" + expected + "---\n");
        break;
    }
    case Sink::AppendedFile:
        QCOMPARE(after.size(), earlier.size() + expected.size());
        QVERIFY(after == earlier + expected);
        break;
    case Sink::FileMiddle:
        // The quotation is far longer than the four bytes it overwrites, so nothing of the old end
        // is left.
        QCOMPARE(after.size(), 4 + expected.size());
        QVERIFY(after == earlier.left(4) + expected);
        break;
    case Sink::Null:
        QCOMPARE(result.out, QByteArray());
        break;
    }
}

void TestPelkoQuote::inputBeyondWhatIsHeld_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QByteArray>("input");

    // A pipe's input beyond 16 MiB is checked and quoted in pieces of 1 MiB: characters, CR LF
    // and packed blanks placed across those borders must come out as from a file.
    constexpr qsizetype Held = 16 * 1024 * 1024;
    constexpr qsizetype Piece = 1024 * 1024;
    const QByteArray text = mixedText(24 * 1000 * 1000);
    // All four settings are spelt out, and --mark=> comes first: inputBeyondWhatIsHeld()
    // recognises these rows by it.
    const QStringList plain{u"--mark=>"_s, u"--no-rule"_s, u"--style=0"_s, u"--no-html"_s};
    QTest::newRow("24 MB of mixed lines") << plain << text;
    QTest::newRow("24 MB, rule lines, packed, CR LF out")
        << QStringList{u"--rule=-="_s, u"--rule-width=3"_s, u"--style=5"_s, u"--crlf"_s} << text;
    // The borders tested are the end of what is held, the one after the first further piece and
    // the one after the third.
    for (const qsizetype border : {Held, Held + Piece, Held + 3 * Piece}) {
        // The emoji has four bytes, so the border falls just before it or after its first, second
        // or third byte.
        for (int before = 0; before <= 3; ++before) {
            const QByteArray shifted(border - before, 'x');
            QTest::addRow("a character %d bytes before the border at %lld", before, border)
                << plain << QByteArray(shifted + "😀日\n" + QByteArray(Piece + 5, 'b') + "\n");
        }
        // The letters fill all but one byte before the border: CR is the last byte on one side and
        // LF the first on the other. The text ends with a lone CR, which has to end a line
        // although nothing follows it.
        QByteArray crLf(border - 1, 'c');
        crLf += "\r\n\r\r\n" + QByteArray(Piece, 'd') + "\r";
        QTest::addRow("CR LF across the border at %lld", border) << plain << crLf;
        // Seven bytes before the border come LF, a space, a whole full-width space and two bytes
        // of the next one; its third byte lies beyond. The packed form has to remove the whole run
        // of blanks up to "f".
        QByteArray blanks(border - 7, 'e');
        blanks += "\n " + ZS + ZS + "  f\n";
        QTest::addRow("packed blanks across the border at %lld", border)
            << QStringList{u"--style=1"_s} << QByteArray(blanks + QByteArray(Piece, 'g'));
        // The first LF is the last byte before the border and ends the line of "h"; the two after
        // it are empty lines that belong to the next piece.
        QTest::addRow("an empty line at the border at %lld", border)
            << plain << QByteArray(QByteArray(border - 1, 'h') + "\n\n\n");
    }
    QTest::newRow("one line of 24 MB") << plain << QByteArray(24 * 1000 * 1000, 'x');
}

void TestPelkoQuote::inputBeyondWhatIsHeld()
{
    QFETCH(QStringList, arguments);
    QFETCH(QByteArray, input);

    // The run from a file is the reference, and the run from a pipe has to match it byte for byte.
    const FilterRun fromFile = run(arguments, input, Feed::File);
    const FilterRun fromPipe = run(arguments, input, Feed::Pipe);
    QCOMPARE(fromFile.exitCode, 0);
    QCOMPARE(fromPipe.err, QByteArray());
    QCOMPARE(fromPipe.exitCode, 0);
    QCOMPARE(fromPipe.out.size(), fromFile.out.size());
    QVERIFY(fromPipe.out == fromFile.out);
    // Where the options are the plain ones, the reference is checked against a separate
    // calculation too, as two equal outputs could still both be wrong.
    if (arguments.startsWith(u"--mark=>"_s))
        QVERIFY(fromFile.out == quotedByLines(QByteArray(input).replace("\r\n", "\n").replace('\r', '\n')));
}

void TestPelkoQuote::appendsBeyondWhatIsHeld()
{
    // "pelko-quote < big >> notes": the quotation of a long pipe's input is copied out of the
    // temporary file onto an output opened for appending, after what the file held.
    const QByteArray input = mixedText(20 * 1000 * 1000);
    const QString output = m_home->filePath(u"notes"_s);
    QFile notes(output);
    QVERIFY(notes.open(QIODevice::WriteOnly));
    QCOMPARE(notes.write("earlier\n"), qint64(8));
    notes.close();
    // Append mode opens the file without emptying it, like >> in a shell, and every write goes to
    // its end.
    const FilterRun result = run({}, input, Feed::Pipe, [&output](QProcess &process) {
        process.setStandardOutputFile(output, QIODevice::Append);
    });
    QCOMPARE(result.err, QByteArray());
    QCOMPARE(result.exitCode, 0);
    QVERIFY(notes.open(QIODevice::ReadOnly));
    const QByteArray written = notes.readAll();
    // The eight bytes are those of "earlier\n", which stand before the quotation.
    QCOMPARE(written.size(), 8 + quotedByLines(input).size());
    QVERIFY(written == "earlier\n" + quotedByLines(input));
}

void TestPelkoQuote::outputFileOfALongPipe_data()
{
    QTest::addColumn<int>("flags");    // how the output file is opened
    QTest::addColumn<int>("seekTo");   // where its offset is put, -1 to leave it
    QTest::addColumn<int>("writesAt"); // where the quotation goes in it
    QTest::addColumn<bool>("valid");

    // The file holds "earlier\n" before the run. A quotation written into it while the input is
    // still being checked must leave it exactly as it was, content and offset, when a bad byte
    // comes late; one that would overwrite what it holds must wait for the whole input.
    struct Opening
    {
        const char *name;
        // seekTo is where the test moves the offset, or -1 to leave it as open() sets it. writesAt
        // is the position at which the output has to appear; for appending it is 8, the old end,
        // whatever the offset says.
        int flags, seekTo, writesAt;
    };
    const Opening openings[] = {
        {"emptied, as by >", O_WRONLY | O_TRUNC, -1, 0},
        {"appended to, as by >>", O_WRONLY | O_APPEND, -1, 8},
        {"open at its end", O_WRONLY, 8, 8},
        {"open beyond its end", O_WRONLY, 108, 108},
        {"open for reading and writing at its start, as by <>", O_RDWR, -1, 0},
        {"open in its middle", O_WRONLY, 4, 4},
    };
    // Six openings, each with valid and invalid input, give 12 rows.
    for (const Opening &opening : openings) {
        for (const bool valid : {true, false}) {
            QTest::addRow("%s, %s input", opening.name, valid ? "valid" : "invalid")
                << opening.flags << opening.seekTo << opening.writesAt << valid;
        }
    }
}

void TestPelkoQuote::outputFileOfALongPipe()
{
    QFETCH(int, flags);
    QFETCH(int, seekTo);
    QFETCH(int, writesAt);
    QFETCH(bool, valid);

    const QByteArray earlier = "earlier\n";
    const QString path = m_home->filePath(u"out"_s);
    QVERIFY(test::writeBytes(path, earlier));
    // Opening with O_TRUNC already empties the file here, before the filter starts.
    const int fd = ::open(QFile::encodeName(path).constData(), flags | O_CLOEXEC);
    QVERIFY(fd >= 0);
    if (seekTo >= 0)
        QCOMPARE(::lseek(fd, seekTo, SEEK_SET), off_t(seekTo));
    const off_t startOffset = ::lseek(fd, 0, SEEK_CUR);
    // Read after the file is opened, so that an emptied file counts as empty: the filter has to
    // restore that state, not the text written earlier.
    const QByteArray before = test::fileBytes(path);

    const QByteArray text = mixedText(20 * 1000 * 1000);
    // \xC3 starts a two-byte character and "(" cannot continue it, so the error lies at
    // text.size(). Another megabyte of valid text follows, so the bad byte is not at the end of
    // the input either.
    const QByteArray input = valid ? text : text + "\xC3\x28" + mixedText(1000 * 1000);
    const FilterRun result = run({}, input, Feed::Pipe, [fd](QProcess &process) {
        process.setChildProcessModifier([fd] { ::dup2(fd, STDOUT_FILENO); });
    });
    const off_t endOffset = ::lseek(fd, 0, SEEK_CUR);
    ::close(fd);
    const QByteArray after = test::fileBytes(path);

    QVERIFY(result.normalExit);
    if (!valid) {
        QCOMPARE(result.err, "pelko-quote: standard input is not valid UTF-8 at byte " +
                                 QByteArray::number(text.size()) + '\n');
        QCOMPARE(result.exitCode, 2);
        // Whatever was written during the run has to be gone again, with the offset back where it
        // was.
        QCOMPARE(after, before);
        QCOMPARE(endOffset, startOffset);
        return;
    }
    QCOMPARE(result.err, QByteArray());
    QCOMPARE(result.exitCode, 0);
    const QByteArray quoted = quotedByLines(text);
    // leftJustified() cuts or fills what the file held to the position of the quotation: to "earl"
    // for 4, to nothing for 0, and for 108 to "earlier\n" with 100 zero bytes, which is how a gap
    // in a file reads.
    QByteArray expected = before.leftJustified(writesAt, '\0', true) + quoted;
    QCOMPARE(after.size(), expected.size());
    QVERIFY(after == expected);
    QCOMPARE(endOffset, off_t(expected.size()));
}

void TestPelkoQuote::outputFileGrowsWhileInputComes()
{
    // Written to a file that only grows, the quotation of a long pipe's input does not wait for
    // the end of the input (a reader of the file sees it come); to a pipe it would.
    const QString path = m_home->filePath(u"out"_s);
    // run() cannot be used here because it closes the input at once, and this test has to look at
    // the file while the input is still open.
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(u"XDG_CONFIG_HOME"_s, configHome());
    process.setProcessEnvironment(environment);
    process.setStandardOutputFile(path);
    process.start(QStringLiteral(PELKO_QUOTE_PATH), QStringList());
    QVERIFY(process.waitForStarted());
    const QByteArray first = mixedText(6 * 1000 * 1000);
    process.write(first);
    QFile out(path);
    // The macro keeps running the event loop while it waits, and that is what sends the queued
    // input to the filter.
    QTRY_VERIFY_WITH_TIMEOUT(out.size() > 0, 60000);
    // The input channel is still open, so anything in the file was written before the filter could
    // know where its input ends.
    QCOMPARE(process.state(), QProcess::Running);
    const QByteArray rest = mixedText(1000);
    process.write(rest);
    process.closeWriteChannel();
    QVERIFY(process.waitForFinished(60000));
    QCOMPARE(process.readAllStandardError(), QByteArray());
    QCOMPARE(process.exitCode(), 0);
    const QByteArray written = test::fileBytes(path);
    QCOMPARE(written.size(), quotedByLines(first + rest).size());
    // The part written early and the part written after the end have to join without a gap or a
    // repetition.
    QVERIFY(written == quotedByLines(first + rest));
}

void TestPelkoQuote::terminalEndsAtItsFirstEnd()
{
    // Text pasted into a terminal beyond what is held whole: one end-of-input key (^D at the
    // start of a line) ends it. A terminal, unlike a pipe, goes on after an end, so the filter
    // must not read again once it has seen one.
    const int master = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    QVERIFY(master >= 0);
    // The other side of the pseudo-terminal can be opened only after both calls.
    QVERIFY(::grantpt(master) == 0 && ::unlockpt(master) == 0);
    const int slave = ::open(::ptsname(master), O_RDWR | O_NOCTTY | O_CLOEXEC);
    QVERIFY(slave >= 0);
    termios mode;
    QCOMPARE(::tcgetattr(slave, &mode), 0);
    // In canonical mode the terminal hands over whole lines and treats ^D as the end of input.
    // Echo is switched off, as the typed text would otherwise come back to the master side, where
    // nothing reads it.
    mode.c_lflag |= ICANON;
    mode.c_lflag &= ~tcflag_t(ECHO | ECHONL);
    QCOMPARE(::tcsetattr(slave, TCSANOW, &mode), 0);

    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(u"XDG_CONFIG_HOME"_s, configHome());
    process.setProcessEnvironment(environment);
    // The filter gets the terminal as its standard input, while its output and errors still go
    // through pipes to the test.
    process.setChildProcessModifier([slave] { ::dup2(slave, STDIN_FILENO); });
    process.start(QStringLiteral(PELKO_QUOTE_PATH), QStringList());
    ::close(slave);
    QVERIFY(process.waitForStarted());

    // A terminal in canonical mode takes lines of limited length, so the text consists of short
    // ones.
    const QByteArray line = QByteArray(1000, 'x') + '\n';
    QByteArray input;
    // 17 MiB is more than the 16 MiB the filter holds of such input.
    while (input.size() < 17 * 1024 * 1024)
        input += line;
    // The terminal is written without blocking, so that a filter that ends early (or crashes)
    // fails the test instead of leaving it waiting for a reader.
    QVERIFY(::fcntl(master, F_SETFL, ::fcntl(master, F_GETFL) | O_NONBLOCK) == 0);
    bool typed = true;
    for (qsizetype done = 0; typed && done < input.size();) {
        const ssize_t count = ::write(master, input.constData() + done,
                                      size_t(std::min<qsizetype>(input.size() - done, 64 * 1024)));
        // The terminal's buffer is full. Waiting a millisecond gives the filter time to read and
        // lets QProcess collect its output; if the filter has ended instead, the loop stops.
        if (count < 0 && errno == EAGAIN) {
            typed = !process.waitForFinished(1);
            continue;
        }
        // An interrupted write is tried again, and any other failure ends the loop.
        typed = count > 0 || (count < 0 && errno == EINTR);
        done += std::max<ssize_t>(count, 0);
    }
    // Blocking mode is restored so that the single byte to come waits for room instead of being
    // refused.
    QVERIFY(::fcntl(master, F_SETFL, ::fcntl(master, F_GETFL) & ~O_NONBLOCK) == 0);
    // The text ends with a line end, so ^D stands at the start of a line, where the terminal
    // reports it as an end of input.
    typed = typed && ::write(master, "\x04", 1) == 1;
    // The master side is still open, so a filter that read once more would wait for more typing
    // and miss this limit.
    const bool finished = process.waitForFinished(20000);
    if (!finished) {
        process.kill();
        process.waitForFinished();
    }
    ::close(master);
    // The checks come after the clean-up, since a failing QVERIFY returns at once and would leave
    // the process and the descriptor behind.
    QVERIFY2(typed, process.readAllStandardError().constData());
    QVERIFY2(finished, "still reading after the end of input");
    QCOMPARE(process.exitCode(), 0);
    QCOMPARE(process.readAllStandardError(), QByteArray());
    const QByteArray out = process.readAllStandardOutput();
    QCOMPARE(out.size(), quotedByLines(input).size());
    QVERIFY(out == quotedByLines(input));
}

void TestPelkoQuote::temporaryFileFails_data()
{
    // The name passes through printf in the shell because a QString argument cannot carry a byte
    // that is not UTF-8: "\\351" becomes the single byte \xE9.
    QTest::addColumn<QByteArray>("folderFormat"); // for printf(1)
    QTest::addColumn<QByteArray>("folderShown");

    QTest::newRow("a folder named in UTF-8") << "spool-日本"_ba
                                             << "spool-日本"_ba;
    // The folder is still the one $TMPDIR names; only the message shows it decoded.
    QTest::newRow("a folder whose name is not UTF-8") << "spool-\\351"_ba
                                                      << "spool-\xEF\xBF\xBD"_ba;
}

void TestPelkoQuote::temporaryFileFails()
{
    QFETCH(QByteArray, folderFormat);
    QFETCH(QByteArray, folderShown);

    // The quotation of a long pipe's input outgrows what the temporary file in $TMPDIR may
    // hold: the filter names that folder, writes nothing and fails.
    QProcess shell;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(u"XDG_CONFIG_HOME"_s, configHome());
    shell.setProcessEnvironment(environment);
    // Both settings survive the start of bash and then of the filter. With SIGXFSZ ignored, a
    // write beyond 1 MiB fails with "File too large" instead of ending the process. Standard
    // output is a pipe, which the limit on file sizes does not touch.
    shell.setChildProcessModifier([] {
        std::signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{1024 * 1024, 1024 * 1024};
        ::setrlimit(RLIMIT_FSIZE, &limit);
    });
    // In the script $0 is the filter, $1 the test's folder and $2 the format of the name. The
    // filter's status is kept before rmdir replaces it. rmdir succeeds only on an empty folder, so
    // a temporary file left behind would add its complaint to standard error and fail the
    // comparison.
    shell.start(u"bash"_s,
                {u"-c"_s,
                 u"export TMPDIR=\"$1/$(printf \"$2\")\" && mkdir \"$TMPDIR\" || exit 9; \"$0\"; "
                 u"status=$?; rmdir \"$TMPDIR\"; exit $status"_s,
                 QStringLiteral(PELKO_QUOTE_PATH), m_home->path(), QString::fromUtf8(folderFormat)});
    QVERIFY(shell.waitForStarted());
    shell.write(mixedText(20 * 1000 * 1000));
    shell.closeWriteChannel();
    QVERIFY(shell.waitForFinished(60000));
    QCOMPARE(shell.readAllStandardError(), "pelko-quote: cannot keep the quotation in a temporary file in " +
                                               QFile::encodeName(m_home->path()) + '/' + folderShown +
                                               ": File too large\n");
    QCOMPARE(shell.readAllStandardOutput(), QByteArray());
    // A failure of the system gives exit code 1; a mistake in the arguments or in the text gives
    // 2, as usageErrors() and invalidUtf8() expect.
    QCOMPARE(shell.exitCode(), 1);
}

void TestPelkoQuote::fileFromItsCurrentOffset_data()
{
    QTest::addColumn<int>("offset");

    // All lines are six bytes long, so 6 is the start of the second line. The other two offsets
    // lie inside a line: 4096 is byte 4 of "00682", so the quotation starts with ">2", and 5006 is
    // byte 2 of "00834", so it starts with ">834".
    QTest::newRow("inside the first page") << 6;
    QTest::newRow("at a page boundary") << 4096;
    QTest::newRow("beyond a page, not at a boundary") << 5006;
}

void TestPelkoQuote::fileFromItsCurrentOffset()
{
    QFETCH(int, offset);

    // Standard input is a file that an earlier command has read in part, as in
    // "{ head -n 1; pelko-quote; } < file": quoting starts where that command stopped, and the
    // shared offset ends at the end of the file, as if the rest had been read.
    QByteArray text;
    // The numbered lines are all different, so a start at the wrong place cannot give the same
    // output. The loop stops at 1667 lines, or 10,002 bytes.
    for (int i = 0; text.size() < 10000; ++i)
        text += QByteArray::number(i).rightJustified(5, '0') + '\n';
    const QString path = m_home->filePath(u"text"_s);
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write(text), text.size());
    file.close();

    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY);
    QVERIFY(fd >= 0);
    QCOMPARE(::lseek(fd, offset, SEEK_SET), off_t(offset));
    // run() still prepares an empty input file; dup2() then puts the test's descriptor, with its
    // offset, in its place.
    const FilterRun result = run({}, {}, Feed::File, [fd](QProcess &process) {
        process.setChildProcessModifier([fd] { ::dup2(fd, STDIN_FILENO); });
    });
    // The descriptor shares its offset with the filter's standard input, so this shows where the
    // filter left it.
    const off_t endOffset = ::lseek(fd, 0, SEEK_CUR);
    ::close(fd);

    QCOMPARE(result.exitCode, 0);
    QVERIFY(result.out == quotedByLines(text.mid(offset)));
    QCOMPARE(endOffset, off_t(text.size()));
}

void TestPelkoQuote::fileWithoutSize()
{
    // Files in /proc report a size of 0 and still have content.
    if (!QFile::exists(u"/proc/version"_s))
        QSKIP("no /proc");
    // The hook replaces the empty input file that run() has set.
    const FilterRun result =
        run({}, {}, Feed::File, [](QProcess &process) { process.setStandardInputFile(u"/proc/version"_s); });
    QFile version(u"/proc/version"_s);
    QVERIFY(version.open(QIODevice::ReadOnly));
    const QByteArray text = version.readAll();
    // Without this check, an empty text would leave nothing of the file's content to compare.
    QVERIFY(!text.isEmpty());
    QCOMPARE(result.exitCode, 0);
    QCOMPARE(result.out, quotedByLines(text));
}

// The offset in each row is that of the first byte of the faulty sequence and not of the byte at
// which the fault shows.
void TestPelkoQuote::invalidUtf8_data()
{
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<int>("offset");

    QTest::newRow("byte FF") << QByteArray("abc\xFF\n") << 3;
    QTest::newRow("byte FE at the start") << QByteArray("\xFE") << 0;
    // The literal is split because "c" and "d" would otherwise be read as part of the hex escape.
    QTest::newRow("stray continuation byte") << QByteArray("ab\x80"
                                                           "cd")
                                             << 2;
    // The first two bytes form a complete "é"; the third has nothing to continue.
    QTest::newRow("continuation after a complete character") << QByteArray("\xC3\xA9\xA9") << 2;
    QTest::newRow("overlong two bytes") << QByteArray("x\xC0\xAF") << 1;
    QTest::newRow("overlong two bytes C1") << QByteArray("x\xC1\xBF") << 1;
    QTest::newRow("overlong three bytes") << QByteArray("xy\xE0\x80\xAF") << 2;
    // These bytes would stand for U+07FF, which fits in two bytes, so the longer form is not
    // allowed.
    QTest::newRow("overlong three bytes, highest") << QByteArray("\xE0\x9F\xBF") << 0;
    // "日" takes three bytes, so the fault begins at 3. The sequence would stand for U+FFFF, which
    // has a three-byte form.
    QTest::newRow("overlong four bytes") << QByteArray("日\xF0\x8F\xBF\xBF") << 3;
    QTest::newRow("surrogate D800") << QByteArray("a\xED\xA0\x80") << 1;
    QTest::newRow("surrogate DFFF") << QByteArray("a\xED\xBF\xBF") << 1;
    // A character beyond the BMP has to be written as one four-byte sequence, not as two encoded
    // surrogates; the first of them is already the fault.
    QTest::newRow("surrogate pair") << QByteArray("\xED\xA0\xBD\xED\xB8\x80") << 0;
    // This would be U+110000, the first value above the Unicode range.
    QTest::newRow("above U+10FFFF") << QByteArray("ab\xF4\x90\x80\x80") << 2;
    QTest::newRow("lead byte F5") << QByteArray("\xF5\x80\x80\x80") << 0;
    QTest::newRow("five-byte form") << QByteArray("\xF8\x88\x80\x80\x80") << 0;
    // Two characters of three bytes are complete, so the unfinished one begins at 6.
    QTest::newRow("truncated at the end") << QByteArray("日本\xE8\xAA") << 6;
    QTest::newRow("truncated four bytes at the end") << QByteArray("x\xF0\x9F\x98") << 1;
    QTest::newRow("truncated before ASCII") << QByteArray("\xE3\x81"
                                                          "a\n")
                                            << 0;
    // The LF is not swallowed as a continuation byte, and the fault is reported at the lead byte
    // before it.
    QTest::newRow("truncated before a line end") << QByteArray("a\xC3\nb\n") << 1;
    QTest::newRow("lead byte alone at the end") << QByteArray("abc\xE3") << 3;
    const QByteArray valid = mixedText(1000 * 1000);
    QTest::newRow("after a megabyte of valid text")
        << QByteArray(valid + "\xC3\x28" + valid) << int(valid.size());
    QTest::newRow("truncated at the end of a megabyte")
        << QByteArray(valid + "\xF0\x9F\x98") << int(valid.size());
    // Input from a pipe beyond 16 MiB is checked a piece at a time, and still nothing is written.
    constexpr int Held = 16 * 1024 * 1024;
    const QByteArray beyond = mixedText(Held + 3 * 1024 * 1024);
    QTest::newRow("beyond what a pipe's input holds")
        << QByteArray(beyond + "\xC3\x28" + valid) << int(beyond.size());
    QTest::newRow("truncated at the end of a long input")
        << QByteArray(beyond + "\xF0\x9F\x98") << int(beyond.size());
    // The sequence starts one, two or three bytes before the border, so the last two of its bytes,
    // the last one or none of them lie beyond it. The offset has to be that of the lead byte, even
    // when the wrong byte comes in the next piece.
    for (int before = 1; before <= 3; ++before) {
        QTest::addRow("a bad character %d bytes before the border", before)
            << QByteArray(QByteArray(Held - before, 'a') + "\xF0\x9F\x41" + valid) << Held - before;
    }
}

void TestPelkoQuote::invalidUtf8()
{
    QFETCH(QByteArray, input);
    QFETCH(int, offset);

    for (const Feed feed : {Feed::Pipe, Feed::File}) {
        const FilterRun result = run({}, input, feed);
        QVERIFY(result.normalExit);
        QCOMPARE(result.exitCode, 2);
        // Nothing may be written for faulty input, not even the quotation of the valid text before
        // the fault.
        QCOMPARE(result.out, QByteArray());
        QCOMPARE(result.err, "pelko-quote: standard input is not valid UTF-8 at byte " +
                                 QByteArray::number(offset) + '\n');
    }
}

// Whatever the program writes, be it a quotation, bare rule lines, the help or the version, a
// failed write has to be noticed and reported in the same words.
void TestPelkoQuote::writeErrors_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<Feed>("feed");

    QTest::newRow("one line") << QStringList{} << QByteArray("a\n") << Feed::File;
    // The rule lines are written even without input, so there is something to fail.
    QTest::newRow("rule lines around empty input")
        << QStringList{u"--rule=-"_s} << QByteArray() << Feed::File;
    QTest::newRow("several megabytes") << QStringList{} << mixedText(4 * 1000 * 1000) << Feed::File;
    // Copied out of the temporary file that holds the quotation of a long pipe's input.
    QTest::newRow("more of a pipe than is held")
        << QStringList{} << mixedText(20 * 1000 * 1000) << Feed::Pipe;
    QTest::newRow("--help") << QStringList{u"--help"_s} << QByteArray() << Feed::File;
    QTest::newRow("--version") << QStringList{u"--version"_s} << QByteArray() << Feed::File;
}

void TestPelkoQuote::writeErrors()
{
    QFETCH(QStringList, arguments);
    QFETCH(QByteArray, input);
    QFETCH(Feed, feed);

    // /dev/full fails every write with ENOSPC, as a full disk does.
    const FilterRun result =
        run(arguments, input, feed, [](QProcess &process) { process.setStandardOutputFile(u"/dev/full"_s); });
    QVERIFY(result.normalExit);
    QCOMPARE(result.exitCode, 1);
    QCOMPARE(result.err, QByteArray("pelko-quote: cannot write standard output: No space left on device\n"));
}

void TestPelkoQuote::closedPipe_data()
{
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<Feed>("feed");
    QTest::addColumn<bool>("sigpipeIgnored");

    // Three inputs, each with both treatments of SIGPIPE, give six rows. One line fits in a pipe
    // at once, while two megabytes would need a reader.
    for (const bool ignored : {false, true}) {
        const char *how = ignored ? ", SIGPIPE ignored" : "";
        QTest::addRow("one line%s", how) << QByteArray("a\n") << Feed::File << ignored;
        QTest::addRow("more than a pipe holds%s", how) << mixedText(2 * 1000 * 1000) << Feed::File << ignored;
        QTest::addRow("more of a pipe's input than is held%s", how)
            << mixedText(20 * 1000 * 1000) << Feed::Pipe << ignored;
    }
}

void TestPelkoQuote::closedPipe()
{
    QFETCH(QByteArray, input);
    QFETCH(Feed, feed);
    QFETCH(bool, sigpipeIgnored);

    // Standard output is a pipe whose reader has gone. With SIGPIPE at its default action
    // (QProcess restores it in the child) the filter ends by that signal and says nothing, as
    // every filter does; a program that ignores SIGPIPE and starts the filter sees the failed
    // write reported instead.
    int ends[2];
    // The reading end is closed before the filter starts, so its very first write already fails.
    QCOMPARE(::pipe2(ends, O_CLOEXEC), 0);
    ::close(ends[0]);
    const int writeEnd = ends[1];
    const FilterRun result = run({}, input, feed, [writeEnd, sigpipeIgnored](QProcess &process) {
        process.setChildProcessModifier([writeEnd, sigpipeIgnored] {
            ::dup2(writeEnd, STDOUT_FILENO);
            // An ignored signal stays ignored when the child starts the filter. The call runs only
            // in the child and does not change the test program.
            if (sigpipeIgnored)
                std::signal(SIGPIPE, SIG_IGN);
        });
    });
    ::close(writeEnd);

    if (sigpipeIgnored) {
        QVERIFY(result.normalExit);
        QCOMPARE(result.exitCode, 1);
        QCOMPARE(result.err, QByteArray("pelko-quote: cannot write standard output: Broken pipe\n"));
        return;
    }
    QVERIFY(!result.normalExit);
    // After a crash exit QProcess gives the signal's number as the exit code.
    QCOMPARE(result.exitCode, SIGPIPE);
    QCOMPARE(result.err, QByteArray());
}

void TestPelkoQuote::endsLikeAFilterBeforeHead()
{
    // What a user types: the shell reports a filter that SIGPIPE ended as 128 + 13.
    const QString input = m_home->filePath(u"big"_s);
    QFile file(input);
    QVERIFY(file.open(QIODevice::WriteOnly));
    QVERIFY(file.write(mixedText(4 * 1000 * 1000)) > 0);
    file.close();
    QProcess shell;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(u"XDG_CONFIG_HOME"_s, configHome());
    shell.setProcessEnvironment(environment);
    // PIPESTATUS[0] is the status of the filter, the first command of the pipeline; $? would give
    // that of head. PIPESTATUS is a feature of bash, so plain sh will not do.
    shell.start(u"bash"_s, {u"-c"_s, u"\"$0\" < \"$1\" | head -n 2; echo \"status ${PIPESTATUS[0]}\""_s,
                            QStringLiteral(PELKO_QUOTE_PATH), input});
    QVERIFY(shell.waitForFinished(60000));
    QCOMPARE(shell.exitCode(), 0);
    QCOMPARE(shell.readAllStandardError(), QByteArray());
    const QByteArrayList lines = shell.readAllStandardOutput().split('\n');
    // Two quoted lines, the status line and the empty piece after the last LF make four.
    QCOMPARE(lines.size(), 4);
    QVERIFY(lines[0].startsWith('>'));
    QCOMPARE(lines[2], "status 141"_ba);
}

void TestPelkoQuote::readError()
{
    // A directory opens for reading, but read(2) on it fails with EISDIR.
    const FilterRun result =
        run({}, {}, Feed::File, [this](QProcess &process) { process.setStandardInputFile(m_home->path()); });
    // The filter has to end by itself with a message; a folder as standard input may not pass for
    // empty input.
    QVERIFY(result.normalExit);
    QCOMPARE(result.exitCode, 1);
    QCOMPARE(result.out, QByteArray());
    QCOMPARE(result.err, QByteArray("pelko-quote: cannot read standard input: Is a directory\n"));
}

void TestPelkoQuote::outOfMemory()
{
#if defined(__SANITIZE_ADDRESS__)
    QSKIP("AddressSanitizer reserves more address space than the limit allows");
#endif
    // A 100,000-character rule repeated 32767 times needs gigabytes: with the address
    // space limited, the filter must say so, not abort.
    const QString rule(100000, u'=');
    // The repeated rule alone would take 3,276,700,000 bytes, about three times the 1 GiB allowed
    // below. 32767 is the largest width accepted, so the arguments themselves are valid.
    const FilterRun result =
        run({u"--rule"_s, rule, u"--rule-width"_s, u"32767"_s}, "a\n", Feed::Pipe, [](QProcess &process) {
            process.setChildProcessModifier([] {
                const rlimit limit{1024L * 1024 * 1024, 1024L * 1024 * 1024};
                ::setrlimit(RLIMIT_AS, &limit);
            });
        });
    QVERIFY(result.normalExit);
    QCOMPARE(result.exitCode, 1);
    QCOMPARE(result.out, QByteArray());
    QCOMPARE(result.err, QByteArray("pelko-quote: not enough memory for the quotation\n"));
}

// A row may give only the beginning of the message, as usageErrors() compares with startsWith().
void TestPelkoQuote::usageErrors_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("message");

    const QString number = u"needs a whole number from -32768 to 32767, not "_s;
    QTest::newRow("width not a number")
        << QStringList{u"--rule-width"_s, u"abc"_s} << u"--rule-width "_s + number + u"\"abc\""_s;
    // 32767 and -32768 are the last numbers accepted; this row and the next one go one step
    // beyond.
    QTest::newRow("width above 16 bits")
        << QStringList{u"--rule-width=32768"_s} << u"--rule-width "_s + number + u"\"32768\""_s;
    QTest::newRow("width below 16 bits")
        << QStringList{u"--space-width=-32769"_s} << u"--space-width "_s + number + u"\"-32769\""_s;
    QTest::newRow("width with a fraction")
        << QStringList{u"--space-width"_s, u"1.5"_s} << u"--space-width "_s + number + u"\"1.5\""_s;
    QTest::newRow("empty width") << QStringList{u"--rule-width="_s}
                                 << u"--rule-width "_s + number + u"\"\""_s;
    QTest::newRow("style 6")
        << QStringList{u"--style=6"_s}
        << u"--style needs 0 to 5 or one of plain, packed, tab, tab-packed, space, "
           u"space-packed, 普通, 前詰め, タブ, タブ／前詰め, 空白, 空白／前詰め, not \"6\""_s;
    QTest::newRow("style -1") << QStringList{u"--style"_s, u"-1"_s} << u"--style needs 0 to 5"_s;
    // The slash here is the ASCII one, while the real name has the full-width ／, so it does not
    // match.
    QTest::newRow("unknown style name") << QStringList{u"--style=タブ/前詰め"_s} << u"--style needs 0 to 5"_s;
    // The ASCII names have to be written in small letters.
    QTest::newRow("ASCII name in capitals") << QStringList{u"--style=Tab"_s} << u"--style needs 0 to 5"_s;
    QTest::newRow("unknown option") << QStringList{u"--colour"_s} << u"unrecognized option '--colour'"_s;
    QTest::newRow("unknown short option") << QStringList{u"-x"_s} << u"invalid option -- 'x'"_s;
    // The letters are read from left to right, so the unknown x is reported before h could ask for
    // the help.
    QTest::newRow("unknown letter before a known one") << QStringList{u"-xh"_s} << u"invalid option -- 'x'"_s;
    QTest::newRow("missing value") << QStringList{u"--no-rule"_s, u"--mark"_s}
                                   << u"option '--mark' requires an argument"_s;
    QTest::newRow("value for a switch")
        << QStringList{u"--html=1"_s} << u"option '--html' doesn't allow an argument"_s;
    QTest::newRow("ambiguous abbreviation")
        << QStringList{u"--no"_s}
        << u"option '--no' is ambiguous; possibilities: '--no-mark' '--no-rule' "
           u"'--no-html' '--no-br'"_s;
    // The first mistake is reported, even with --help after it.
    QTest::newRow("mistake before --help")
        << QStringList{u"--colour"_s, u"--help"_s} << u"unrecognized option '--colour'"_s;
}

void TestPelkoQuote::usageErrors()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, message);

    const FilterRun result = run(arguments, "abc\n");
    QVERIFY(result.normalExit);
    QCOMPARE(result.exitCode, 2);
    QCOMPARE(result.out, QByteArray());
    const QStringList lines = QString::fromUtf8(result.err).split(u'\n');
    // Message, hint and the empty piece after the last line end: the message itself has to fit on
    // one line.
    QCOMPARE(lines.size(), 3);
    QVERIFY2(lines[0].startsWith(u"pelko-quote: "_s + message), qPrintable(lines[0]));
    QCOMPARE(lines[1], u"Try 'pelko-quote --help' for more information."_s);
}

void TestPelkoQuote::fileOperands_data()
{
    // Files a.txt "a\nb\n", no-end.txt "c" (no line end), empty.txt, 日本.txt "日本\n", "-x.txt"
    // "x\n"; standard input "in\n". "@" stands for the folder that holds them.
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QByteArray>("output");
    QTest::newRow("one file") << QStringList{u"@/a.txt"_s} << QByteArray(">a\n>b\n");
    QTest::newRow("a lone dash is standard input") << QStringList{u"-"_s} << QByteArray(">in\n");
    QTest::newRow("two files") << QStringList{u"@/a.txt"_s, u"@/日本.txt"_s} << QByteArray(">a\n>b\n>日本\n");
    QTest::newRow("standard input between files")
        << QStringList{u"@/日本.txt"_s, u"-"_s, u"@/a.txt"_s} << QByteArray(">日本\n>in\n>a\n>b\n");
    // The quotation of the concatenation, as cat would hand it on: a file without a line end
    // at its end runs on into the next one.
    QTest::newRow("a file without a final line end")
        << QStringList{u"@/no-end.txt"_s, u"@/a.txt"_s} << QByteArray(">ca\n>b\n");
    QTest::newRow("empty files") << QStringList{u"@/empty.txt"_s, u"@/empty.txt"_s} << QByteArray();
    // A named file is opened afresh each time, so it is quoted twice.
    QTest::newRow("the same file twice")
        << QStringList{u"@/a.txt"_s, u"@/a.txt"_s} << QByteArray(">a\n>b\n>a\n>b\n");
    // Standard input can be read only once; the second dash finds it at its end and adds nothing.
    QTest::newRow("standard input twice") << QStringList{u"-"_s, u"-"_s} << QByteArray(">in\n");
    QTest::newRow("options after files")
        << QStringList{u"@/a.txt"_s, u"--mark"_s, u"# "_s} << QByteArray("# a\n# b\n");
    // The inputs are framed as one text, with no rule line between two files.
    QTest::newRow("rule lines frame the whole")
        << QStringList{u"--rule=-"_s, u"--rule-width=2"_s, u"@/a.txt"_s, u"@/no-end.txt"_s}
        << QByteArray("--\n>a\n>b\n>c\n--\n");
    // After "--" the name is not taken for options, while "-" still means standard input.
    QTest::newRow("a name like an option after --")
        << QStringList{u"--"_s, u"-x.txt"_s, u"-"_s} << QByteArray(">x\n>in\n");
}

void TestPelkoQuote::fileOperands()
{
    QFETCH(QStringList, arguments);
    QFETCH(QByteArray, output);

    const QString folder = m_home->path();
    const QList<std::pair<QString, QByteArray>> files{{u"a.txt"_s, "a\nb\n"},
                                                      {u"no-end.txt"_s, "c"},
                                                      {u"empty.txt"_s, ""},
                                                      {u"日本.txt"_s, "日本\n"},
                                                      {u"-x.txt"_s, "x\n"}};
    // Each QFile goes out of scope at the end of its round, which closes it, so the contents are
    // on disk before the filter runs.
    for (const auto &[name, bytes] : files) {
        QFile file(folder + u'/' + name);
        QVERIFY(file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size());
    }
    // The rows cannot know the temporary folder's path, so it is put in here; names without "@"
    // are found through the working directory set below.
    for (QString &argument : arguments)
        argument.replace(u'@', folder);
    // A fresh store quotes with ">".
    const FilterRun result = run(arguments, "in\n", Feed::Pipe,
                                 [&folder](QProcess &process) { process.setWorkingDirectory(folder); });
    QCOMPARE(result.err, QByteArray());
    QCOMPARE(result.exitCode, 0);
    QCOMPARE(result.out, output);
}

void TestPelkoQuote::unreadableFiles_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QByteArray>("message");
    QTest::newRow("missing") << QStringList{u"missing.txt"_s}
                             << QByteArray("pelko-quote: missing.txt: No such file or directory\n");
    // The good file and standard input come first, yet unreadableFiles() expects no output: a
    // later file that cannot be opened has to stop the run before anything is written.
    QTest::newRow("missing after a good one")
        << QStringList{u"good.txt"_s, u"-"_s, u"missing.txt"_s}
        << QByteArray("pelko-quote: missing.txt: No such file or directory\n");
    QTest::newRow("a folder") << QStringList{u"folder"_s}
                              << QByteArray("pelko-quote: folder: Is a directory\n");
    QTest::newRow("a folder among files")
        << QStringList{u"good.txt"_s, u"folder"_s} << QByteArray("pelko-quote: folder: Is a directory\n");
    QTest::newRow("no permission") << QStringList{u"good.txt"_s, u"secret.txt"_s}
                                   << QByteArray("pelko-quote: secret.txt: Permission denied\n");
    // "--" as a file name after the end of options.
    QTest::newRow("a second end of options")
        << QStringList{u"--"_s, u"--"_s} << QByteArray("pelko-quote: --: No such file or directory\n");
}

void TestPelkoQuote::unreadableFiles()
{
    QFETCH(QStringList, arguments);
    QFETCH(QByteArray, message);

    const QString folder = m_home->path();
    QFile good(folder + u"/good.txt"_s);
    QVERIFY(good.open(QIODevice::WriteOnly) && good.write("good\n") == 5);
    good.close();
    QVERIFY(QDir(folder).mkdir(u"folder"_s));
    QFile secret(folder + u"/secret.txt"_s);
    QVERIFY(secret.open(QIODevice::WriteOnly) && secret.write("secret\n") == 7);
    secret.close();
    QVERIFY(secret.setPermissions({}));
    // Only the rows that count on a refused permission are skipped for root; the others run for
    // any user.
    if (message.contains("Permission denied") && ::geteuid() == 0)
        QSKIP("root reads every file");

    const FilterRun result = run(arguments, "in\n", Feed::Pipe,
                                 [&folder](QProcess &process) { process.setWorkingDirectory(folder); });
    QVERIFY(result.normalExit);
    QCOMPARE(result.exitCode, 1);
    QCOMPARE(result.out, QByteArray());
    QCOMPARE(result.err, message);
}

void TestPelkoQuote::invalidUtf8InFiles_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QByteArray>("message");
    // good.txt "good\n", bad.txt "ab\xFF\n", half.txt the first two bytes of "日", rest.txt its
    // last byte and a line end; standard input "x\xFEy".
    QTest::newRow("one file") << QStringList{u"bad.txt"_s}
                              << QByteArray("pelko-quote: bad.txt is not valid UTF-8 at byte 2\n");
    // The offset counts within the file that is named: 2, not 7 with the five bytes of good.txt
    // before it.
    QTest::newRow("the offset within the second file")
        << QStringList{u"good.txt"_s, u"bad.txt"_s}
        << QByteArray("pelko-quote: bad.txt is not valid UTF-8 at byte 2\n");
    // Both standard input and bad.txt are faulty, and the first in the order of the arguments is
    // reported.
    QTest::newRow("standard input among files")
        << QStringList{u"good.txt"_s, u"-"_s, u"bad.txt"_s}
        << QByteArray("pelko-quote: standard input is not valid UTF-8 at byte 1\n");
    // Both bytes of half.txt belong to the unfinished character, so the fault begins at byte 0 of
    // that file.
    QTest::newRow("a character cut off at the end of the last file")
        << QStringList{u"good.txt"_s, u"half.txt"_s}
        << QByteArray("pelko-quote: half.txt is not valid UTF-8 at byte 0\n");
}

void TestPelkoQuote::invalidUtf8InFiles()
{
    QFETCH(QStringList, arguments);
    QFETCH(QByteArray, message);

    const QString folder = m_home->path();
    const QList<std::pair<QString, QByteArray>> files{{u"good.txt"_s, "good\n"},
                                                      {u"bad.txt"_s, "ab\xFF\n"},
                                                      {u"half.txt"_s, "\xE6\x97"},
                                                      {u"rest.txt"_s, "\xA5\n"}};
    for (const auto &[name, bytes] : files) {
        QFile file(folder + u'/' + name);
        QVERIFY(file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size());
    }
    // Only the row that names "-" reads this input; the others show that its bad byte is not
    // looked at when it is not asked for.
    const FilterRun result = run(arguments, "x\xFEy", Feed::Pipe,
                                 [&folder](QProcess &process) { process.setWorkingDirectory(folder); });
    QVERIFY(result.normalExit);
    QCOMPARE(result.exitCode, 2);
    QCOMPARE(result.out, QByteArray());
    QCOMPARE(result.err, message);

    // A character split between two files is whole in their concatenation.
    const FilterRun joined = run({u"half.txt"_s, u"rest.txt"_s}, {}, Feed::Pipe,
                                 [&folder](QProcess &process) { process.setWorkingDirectory(folder); });
    // The two bytes of half.txt and the first byte of rest.txt form one "日", so the check may not
    // stop at the end of a file.
    QCOMPARE(joined.err, QByteArray());
    QCOMPARE(joined.out, QByteArray(">日\n"));
}

void TestPelkoQuote::argumentNotUtf8()
{
    // QProcess passes QString arguments, so the bad byte comes from a shell.
    QProcess shell;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(u"XDG_CONFIG_HOME"_s, configHome());
    shell.setProcessEnvironment(environment);
    // printf turns \377 into the byte 0xFF after the "a", which gives "byte 1"; --mark is argument
    // 1 and its value argument 2. With exec the exit code is the filter's own, and /dev/null keeps
    // it from waiting for input.
    shell.start(u"/bin/sh"_s, {u"-c"_s, u"exec \"$0\" --mark \"$(printf 'a\\377')\" < /dev/null"_s,
                               QStringLiteral(PELKO_QUOTE_PATH)});
    QVERIFY(shell.waitForFinished());
    QCOMPARE(shell.exitCode(), 2);
    QCOMPARE(shell.readAllStandardOutput(), QByteArray());
    QVERIFY(
        shell.readAllStandardError().startsWith("pelko-quote: argument 2 is not valid UTF-8 at byte 1\n"));
}

// All rows expect exit code 0 and the whole help, whatever stands after the option.
void TestPelkoQuote::help_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QString>("usage");
    const QString english = u"Usage: pelko-quote [OPTION]... [FILE]..."_s;
    const QString japanese = u"使い方: pelko-quote [オプション]... [ファイル]..."_s;
    QTest::newRow("--help") << QStringList{u"--help"_s} << u"C"_s << english;
    QTest::newRow("-h") << QStringList{u"-h"_s} << u"en_US.UTF-8"_s << english;
    QTest::newRow("after other options") << QStringList{u"--mark=|"_s, u"--help"_s} << u"C"_s << english;
    // As in other GNU programs, what follows --help is not looked at.
    QTest::newRow("before a mistake") << QStringList{u"--help"_s, u"--colour"_s} << u"C"_s << english;
    QTest::newRow("before --version") << QStringList{u"--help"_s, u"--version"_s} << u"C"_s << english;
    QTest::newRow("before a missing file")
        << QStringList{u"--help"_s, u"/nonexistent/notes.txt"_s} << u"C"_s << english;
    // "--he" can only be --help, as --html differs in the second letter.
    QTest::newRow("abbreviated") << QStringList{u"--he"_s} << u"C"_s << english;
    QTest::newRow("Japanese") << QStringList{u"--help"_s} << u"ja_JP.UTF-8"_s << japanese;
    QTest::newRow("Japanese without a territory") << QStringList{u"-h"_s} << u"ja"_s << japanese;
}

void TestPelkoQuote::help()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, locale);
    QFETCH(QString, usage);

    const FilterRun result = run(arguments, "abc\n", Feed::Pipe, [&locale](QProcess &process) {
        QProcessEnvironment environment = process.processEnvironment();
        // LC_ALL and LC_MESSAGES outrank LANG, and LANGUAGE would put a list before it. They are
        // removed so that the row's locale decides and not the settings of the machine.
        environment.remove(u"LC_ALL"_s);
        environment.remove(u"LC_MESSAGES"_s);
        environment.remove(u"LANGUAGE"_s);
        environment.insert(u"LANG"_s, locale);
        process.setProcessEnvironment(environment);
    });
    QCOMPARE(result.exitCode, 0);
    QCOMPARE(result.err, QByteArray());
    const QString text = QString::fromUtf8(result.out);
    QVERIFY2(text.startsWith(usage + u'\n'), qPrintable(text));
    // Where the defaults come from, and every option with what it defaults to.
    QVERIFY2(text.contains(storeFile()), qPrintable(text));
    // These names have to be in the help in either language, as they are what a user types or what
    // the settings file contains.
    for (const QString &name : {u"--mark TEXT"_s,
                                u"--no-mark"_s,
                                u"--rule TEXT"_s,
                                u"--no-rule"_s,
                                u"--rule-width N"_s,
                                u"--style N|NAME"_s,
                                u"--space-width N"_s,
                                u"--html"_s,
                                u"--no-html"_s,
                                u"--br"_s,
                                u"--no-br"_s,
                                u"--crlf"_s,
                                u"--lf"_s,
                                u"-h, --help"_s,
                                u"-V, --version"_s,
                                u"\"Window\"/\"Mark\""_s,
                                u"\"Window\"/\"Line\""_s,
                                u"\"System\"/\"LineWidth\""_s,
                                u"\"Window\"/\"Style\""_s,
                                u"\"System\"/\"SpaceWidth\""_s,
                                u"\"Window\"/\"Tag\""_s,
                                u"\"Window\"/\"TagBR\""_s,
                                u"\"System\"/\"LineBreak\""_s,
                                u"空白／前詰め"_s,
                                u"space-packed"_s})
        QVERIFY2(text.contains(name), qPrintable(name));
    // Lines fit a terminal of 80 columns, a Japanese character taking two; the settings file's
    // path is the only line that can be longer.
    for (const QString &line : text.split(u'\n')) {
        // The limit is 79 so that the last column of the terminal stays free.
        if (!line.contains(storeFile()))
            QVERIFY2(terminalColumns(line) <= 79, qPrintable(line));
    }
}

void TestPelkoQuote::version()
{
    const FilterRun result = run({u"--version"_s}, {});
    QCOMPARE(result.exitCode, 0);
    QCOMPARE(result.out, QByteArray("pelko-quote " PELKO_VERSION "\n"));
    // The short form has to print exactly the same line as the long one.
    QCOMPARE(run({u"-V"_s}, {}).out, QByteArray("pelko-quote " PELKO_VERSION "\n"));
    // The first of --version and --help is done.
    QCOMPARE(run({u"--version"_s, u"--help"_s}, {}).out, QByteArray("pelko-quote " PELKO_VERSION "\n"));
}

// The tests need no display: the filter runs as a separate process, and a QCoreApplication is
// enough for QProcess.
QTEST_GUILESS_MAIN(TestPelkoQuote)
#include "tst_pelkoquote.moc"
