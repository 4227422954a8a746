// Reading the X11 clipboard from other programs on a real X server (the test runs under
// xvfb-run on the xcb platform): clipboardowner_helper plays the program holding the
// clipboard, handing its text over well, slowly, never, or ending in the middle.

#include "desktop/desktopclipboard.h"
#include "desktop/x11/x11selectionreader.h"
#include "quoting/utf8.h"

#include <QApplication>
#include <QClipboard>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <memory>

using namespace pelko;
using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

// QTest carries table columns as QVariant, so the enum must be a known metatype to serve as the
// "problem" column of read_data() and piecesAsTheyCome_data().
Q_DECLARE_METATYPE(pelko::ClipboardProblem)

namespace {

// Short enough for the test, long enough that a busy machine does not hit them by chance.
ReadLimits testLimits()
{
    ReadLimits limits;
    // The millisecond bounds in read_data() lean on these two values: "never answers" has to take
    // about 2500 ms and "trickles a byte a second" about 6000 ms. Change them together.
    limits.silence = 2500ms;
    limits.overall = 6000ms;
    return limits;
}

// A clipboard owner that runs as long as this object lives.
class Owner
{
public:
    // True only once the helper has printed the line "owning", so a test does not read the
    // clipboard before the helper holds it. An unset variable, a failed start or ten seconds
    // without a full line give false.
    bool start(const QStringList &arguments)
    {
        const QString program = qEnvironmentVariable("PELKO_CLIPBOARD_OWNER");
        if (program.isEmpty())
            return false;
        // Only the error output is passed on to the test's log; standard output stays readable
        // here for the "owning" line.
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_process.start(program, arguments);
        if (!m_process.waitForStarted(5000))
            return false;
        QElapsedTimer timer;
        timer.start();
        while (!m_process.canReadLine() && timer.elapsed() < 10000)
            m_process.waitForReadyRead(100);
        return m_process.readLine().trimmed() == "owning";
    }
    ~Owner()
    {
        // The wait after the kill has the helper gone before the object is, which noOwner() needs
        // when its inner block ends.
        if (m_process.state() != QProcess::NotRunning) {
            m_process.kill();
            m_process.waitForFinished(5000);
        }
    }

private:
    QProcess m_process;
};

// Whole lines are added until the size is reached, so the result never ends inside a character but
// may run over by less than a line. A line has 12 characters of three bytes and 26 ASCII bytes, 62
// in all: largeText(300000) gives 4839 lines, 300018 bytes.
QByteArray largeText(qsizetype bytes)
{
    const QByteArray line = u"引用する長い文章の一行、with ASCII too 0123456789\n"_s.toUtf8();
    QByteArray text;
    text.reserve(bytes + line.size());
    while (text.size() < bytes)
        text += line;
    return text;
}

// Keeps the pieces it is given, and those that were not well-formed or ended inside a character.
class CollectingSink : public Utf8TextSink
{
public:
    ClipboardProblem take(QByteArrayView piece) override
    {
        // An empty piece counts as bad too. The last check finds a piece whose bytes are right as
        // far as they go but stop before the character is complete.
        if (piece.isEmpty() || indexOfInvalidUtf8(piece) >= 0 || unfinishedCharacterLength(piece) > 0)
            ++badPieces;
        text.append(piece);
        ++pieces;
        // A bad piece is counted, not refused, so the test sees the count after the whole read.
        return ClipboardProblem::None;
    }
    QByteArray text;
    int pieces = 0;
    int badPieces = 0;
};

} // namespace

// Another program's clipboard is played by an Owner local to the test, which ends with it. The X
// clipboard itself is shared by all tests, so one that needs it empty or its own has to bring that
// about first.
class TestX11Clipboard : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void read_data();
    void read();
    void noOwner();
    void piecesAsTheyCome_data();
    void piecesAsTheyCome();
    void decode_data();
    void decode();
    void eventLoopGoesOnWhileWaiting();
    void ownTextComesFromQt();
    void invalidUtf8ThroughDesktopClipboard();

private:
    QString writeFile(const QByteArray &bytes);
    std::unique_ptr<QTemporaryDir> m_dir;
    // Counts on over the whole run and is not reset with the directory, so two files of one test
    // never share a name.
    int m_files = 0;
};

// QTest calls this before every test function and every data row, so each row gets a new directory
// and the one before is removed with its files. A skip here skips that row.
void TestX11Clipboard::init()
{
    if (qEnvironmentVariableIsEmpty("PELKO_CLIPBOARD_OWNER"))
        QSKIP("PELKO_CLIPBOARD_OWNER does not name the clipboard owner helper");
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
}

// Gives the path, or an empty string if the file could not be opened or written in full. The file
// is closed on return, so the helper started afterwards finds all the bytes.
QString TestX11Clipboard::writeFile(const QByteArray &bytes)
{
    const QString path = m_dir->filePath(u"text-%1"_s.arg(++m_files));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        return QString();
    return path;
}

void TestX11Clipboard::read_data()
{
    // "bytes" goes to the helper only in the modes "serve" and "die"; "silent" and "trickle" get
    // no file. "text" is empty in every row with a problem, since a failed read must not hand out
    // a part.
    QTest::addColumn<QString>("mode");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<qint64>("mostBytes");
    QTest::addColumn<ClipboardProblem>("problem");
    QTest::addColumn<QString>("text");
    // The time the read may take at least and at most, in milliseconds.
    QTest::addColumn<int>("atLeastMs");
    QTest::addColumn<int>("atMostMs");

    const qint64 noLimit = ReadLimits().mostBytes;
    const QByteArray japanese = u"引用する文\n　二行目"_s.toUtf8();
    const QByteArray large = largeText(6 << 20);
    QTest::newRow("UTF-8 text") << u"serve"_s << japanese << QStringList() << noLimit
                                << ClipboardProblem::None << QString::fromUtf8(japanese) << 0 << 2000;
    QTest::newRow("large text in INCR pieces")
        << u"serve"_s << large << QStringList() << noLimit << ClipboardProblem::None
        << QString::fromUtf8(large) << 0 << 6000;
    QTest::newRow("100000 types besides the text")
        << u"serve"_s << japanese << QStringList{u"--targets"_s, u"100000"_s} << noLimit
        << ClipboardProblem::None << QString::fromUtf8(japanese) << 0 << 2000;
    // The byte E9 alone is "é" in Latin-1 but an unfinished character in UTF-8, so this passes
    // only if the type offered decides how the bytes are decoded.
    QTest::newRow("STRING is Latin-1")
        << u"serve"_s << QByteArray("caf\xe9") << QStringList{u"--type"_s, u"STRING"_s} << noLimit
        << ClipboardProblem::None << u"café"_s << 0 << 2000;
    // Two marks, so that dropping just the first would show. The literal is split because "\xbf"
    // directly followed by "a" would be taken as one longer hex escape.
    QTest::newRow("byte order mark kept")
        << u"serve"_s
        << QByteArray("\xef\xbb\xbf\xef\xbb\xbf"
                      "a\r\n")
        << QStringList() << noLimit << ClipboardProblem::None << u"\ufeff\ufeffa\r\n"_s << 0 << 2000;
    QTest::newRow("text/plain;charset=utf-8")
        << u"serve"_s << japanese << QStringList{u"--type"_s, u"text/plain;charset=utf-8"_s} << noLimit
        << ClipboardProblem::None << QString::fromUtf8(japanese) << 0 << 2000;
    QTest::newRow("empty text") << u"serve"_s << QByteArray() << QStringList() << noLimit
                                << ClipboardProblem::NoText << QString() << 0 << 2000;
    QTest::newRow("a picture only") << u"serve"_s << QByteArray("\x89PNG\r\n")
                                    << QStringList{u"--type"_s, u"image/png"_s} << noLimit
                                    << ClipboardProblem::NoText << QString() << 0 << 2000;
    QTest::newRow("bytes that are not UTF-8")
        << u"serve"_s << QByteArray("ok \xff\xfe") << QStringList() << noLimit
        << ClipboardProblem::InvalidText << QString() << 0 << 2000;
    // ED A0 80 has the bit pattern of U+D800, half of a surrogate pair, which UTF-8 does not
    // allow.
    QTest::newRow("a surrogate in UTF-8")
        << u"serve"_s << QByteArray("\xed\xa0\x80") << QStringList() << noLimit
        << ClipboardProblem::InvalidText << QString() << 0 << 2000;
    // C0 80 is an overlong form of NUL. It comes after some 300000 good bytes, and still none of
    // them may be returned.
    QTest::newRow("a bad byte at the end of INCR pieces")
        << u"serve"_s << largeText(300000) + "\xc0\x80" << QStringList() << noLimit
        << ClipboardProblem::InvalidText << QString() << 0 << 3000;
    QTest::newRow("larger than taken") << u"serve"_s << QByteArray(5000, 'a') << QStringList() << qint64(1000)
                                       << ClipboardProblem::TooLarge << QString() << 0 << 2000;
    // No piece of 512 bytes is over the limit of 1000 by itself; the sum has to be checked, and
    // passes it with the second piece at 1024.
    QTest::newRow("larger than taken, in INCR pieces")
        << u"serve"_s << QByteArray(5000, 'a') << QStringList{u"--piece"_s, u"512"_s} << qint64(1000)
        << ClipboardProblem::TooLarge << QString() << 0 << 2000;
    // The lower bound, just under the 2500 ms of silence, shows that the reader did wait and did
    // not give up early.
    QTest::newRow("never answers") << u"silent"_s << QByteArray() << QStringList() << noLimit
                                   << ClipboardProblem::NoAnswer << QString() << 2400 << 4500;
    // A byte a second never leaves the silence long enough: the read as a whole runs out.
    QTest::newRow("trickles a byte a second") << u"trickle"_s << QByteArray() << QStringList() << noLimit
                                              << ClipboardProblem::NoAnswer << QString() << 5900 << 8000;
    // The upper bound of 2000 ms lies below the silence limit, so the reader must notice that the
    // owner has gone; running into the timeout would fail the row.
    QTest::newRow("ends in the middle") << u"die"_s << largeText(300000) << QStringList() << noLimit
                                        << ClipboardProblem::OwnerGone << QString() << 0 << 2000;
}

void TestX11Clipboard::read()
{
    QFETCH(QString, mode);
    QFETCH(QByteArray, bytes);
    QFETCH(QStringList, options);
    QFETCH(qint64, mostBytes);
    QFETCH(ClipboardProblem, problem);
    QFETCH(QString, text);
    QFETCH(int, atLeastMs);
    QFETCH(int, atMostMs);

    QStringList arguments{mode};
    // The file has to follow the mode directly; the options come after it.
    if (mode == u"serve"_s || mode == u"die"_s) {
        const QString file = writeFile(bytes);
        QVERIFY(!file.isEmpty());
        arguments << file;
    }
    Owner owner;
    QVERIFY(owner.start(arguments + options));

    ReadLimits limits = testLimits();
    limits.mostBytes = mostBytes;
    const X11SelectionReader reader(qgetenv("DISPLAY"), limits);
    QElapsedTimer timer;
    timer.start();
    const ClipboardText read = reader.read();
    const qint64 elapsed = timer.elapsed();
    QCOMPARE(read.problem, problem);
    // Sizes are compared first and the contents with QVERIFY, so a failure on the text of 6 MiB
    // does not print it.
    QCOMPARE(read.text.size(), text.size());
    QVERIFY(read.text == text);
    QVERIFY2(elapsed >= atLeastMs && elapsed <= atMostMs, qPrintable(u"took %1 ms"_s.arg(elapsed)));

    // The same text again as the bytes of UTF-8, from an owner that is still there.
    if (mode == u"serve"_s) {
        const ClipboardUtf8Text bytes = reader.readUtf8();
        QCOMPARE(bytes.problem, problem);
        // The expected bytes are those of the decoded text, not the ones served: "café" from the
        // STRING row is 4 bytes at the owner and 5 here.
        QCOMPARE(bytes.utf8.size(), text.toUtf8().size());
        QVERIFY(bytes.utf8 == text.toUtf8());
        QVERIFY(bytes.text.isEmpty());
    }
}

void TestX11Clipboard::piecesAsTheyCome_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("type");
    QTest::addColumn<ClipboardProblem>("problem");
    QTest::addColumn<QByteArray>("text");
    const QByteArray large = largeText(200000);
    QTest::newRow("UTF-8") << large << u"UTF8_STRING"_s << ClipboardProblem::None << large;
    QTest::newRow("an invalid byte in the last piece")
        << large + "\xff" << u"UTF8_STRING"_s << ClipboardProblem::InvalidText << QByteArray();
    // E3 81 are the first two bytes of a three-byte character. Nothing is wrong with them until
    // the text ends, so only the end of the transfer can show the fault.
    QTest::newRow("a character cut short at the end")
        << large + "\xe3\x81" << u"UTF8_STRING"_s << ClipboardProblem::InvalidText << QByteArray();
    // Each byte E9 becomes two in UTF-8, so the sink must end up with 400000 bytes from 200000.
    const QByteArray latin1(200000, '\xe9');
    QTest::newRow("STRING") << latin1 << u"STRING"_s << ClipboardProblem::None
                            << QString::fromLatin1(latin1).toUtf8();
}

void TestX11Clipboard::piecesAsTheyCome()
{
    // INCR pieces of an odd size cut characters in two; the sink gets each piece as it comes,
    // well-formed and ending where a character ends, before the text is all in.
    QFETCH(QByteArray, bytes);
    QFETCH(QString, type);
    QFETCH(ClipboardProblem, problem);
    QFETCH(QByteArray, text);
    Owner owner;
    // Lines are 62 bytes long, so with 1001 bytes a piece the seventh ends at 7007, 113 lines and
    // one byte: inside the first character of a line.
    QVERIFY(owner.start({u"serve"_s, writeFile(bytes), u"--type"_s, type, u"--piece"_s, u"1001"_s}));

    CollectingSink sink;
    QCOMPARE(X11SelectionReader(qgetenv("DISPLAY"), testLimits()).readUtf8Pieces(sink), problem);

    // Some 200000 bytes in pieces of 1001 make about 200; a reader that gathered the text first
    // would hand over far fewer.
    QVERIFY2(sink.pieces > 100, qPrintable(u"%1 pieces"_s.arg(sink.pieces)));
    QCOMPARE(sink.badPieces, 0);
    // Pieces before the bad one have already been handed over and cannot be taken back, so after a
    // failure the sink holds a correct beginning of the text.
    if (problem == ClipboardProblem::None)
        QVERIFY(sink.text == text);
    else
        QVERIFY(bytes.startsWith(sink.text));
}

void TestX11Clipboard::noOwner()
{
    // Whatever a test before left behind is taken over by a window that then goes.
    {
        Owner owner;
        QVERIFY(owner.start({u"serve"_s, writeFile("x")}));
    }
    // Tried again until it holds, as the X server may take a moment to drop the ended helper's
    // ownership. A display that cannot be opened is a different answer from an empty clipboard.
    QTRY_COMPARE(X11SelectionReader(qgetenv("DISPLAY"), testLimits()).read().problem,
                 ClipboardProblem::NoText);
    QCOMPARE(X11SelectionReader(":no-such-display", testLimits()).read().problem,
             ClipboardProblem::Unavailable);
}

void TestX11Clipboard::decode_data()
{
    QTest::addColumn<QByteArray>("type");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<QString>("text");
    QTest::newRow("UTF-8") << QByteArray("UTF8_STRING") << u"全角　と ASCII"_s.toUtf8() << true
                           << u"全角　と ASCII"_s;
    QTest::newRow("byte order mark kept")
        << QByteArray("UTF8_STRING") << QByteArray("\xef\xbb\xbfhi") << true << u"\ufeffhi"_s;
    // The length is given because the constructor would otherwise stop at the NUL.
    QTest::newRow("NUL is a character")
        << QByteArray("UTF8_STRING") << QByteArray("a\0b", 3) << true << QString(u"a\0b"_s);
    QTest::newRow("cut short") << QByteArray("UTF8_STRING") << QByteArray("ab\xe3\x81") << false << QString();
    QTest::newRow("overlong NUL") << QByteArray("UTF8_STRING") << QByteArray("\xc0\x80") << false
                                  << QString();
    // F4 90 80 80 works out to 0x110000, one above the last code point.
    QTest::newRow("above U+10FFFF") << QByteArray("UTF8_STRING") << QByteArray("\xf4\x90\x80\x80") << false
                                    << QString();
    QTest::newRow("Latin-1 takes any byte")
        << QByteArray("STRING") << QByteArray("\xff\xfe") << true << u"\u00ff\u00fe"_s;
}

void TestX11Clipboard::decode()
{
    QFETCH(QByteArray, type);
    QFETCH(QByteArray, bytes);
    QFETCH(bool, valid);
    QFETCH(QString, text);
    // An empty optional means invalid bytes, which keeps them apart from a valid text that is
    // empty.
    const std::optional<QString> decoded = X11SelectionReader::decode(type, bytes);
    QCOMPARE(decoded.has_value(), valid);
    if (valid)
        QCOMPARE(*decoded, text);
}

void TestX11Clipboard::eventLoopGoesOnWhileWaiting()
{
    Owner owner;
    QVERIFY(owner.start({u"silent"_s}));
    DesktopClipboard clipboard;
    clipboard.setReadLimits(testLimits());

    // Timers fire while the read waits, and a read asked for meanwhile is turned down.
    int ticks = 0;
    QTimer ticker;
    QObject::connect(&ticker, &QTimer::timeout, [&ticks] { ++ticks; });
    ticker.start(50);
    std::optional<ClipboardText> nested;
    // Fires 500 ms into the read below, well before its 2500 ms of silence are over, and so runs
    // inside that call. If the read blocked the event loop, "nested" would still be unset
    // afterwards.
    QTimer::singleShot(500, [&] { nested = clipboard.readText(); });
    const ClipboardText read = clipboard.readText();
    QCOMPARE(read.problem, ClipboardProblem::NoAnswer);
    // At most about 50 ticks fit into 2.5 s at 50 ms each; 20 leaves room for a busy machine.
    QVERIFY2(ticks >= 20, qPrintable(u"%1 ticks in 2.5 s"_s.arg(ticks)));
    QVERIFY(nested);
    QCOMPARE(nested->problem, ClipboardProblem::Busy);
    QVERIFY(!clipboard.readNeededFocus());
}

void TestX11Clipboard::ownTextComesFromQt()
{
    DesktopClipboard clipboard;
    clipboard.setReadLimits(testLimits());
    QGuiApplication::clipboard()->setText(u"自分でコピーした文"_s);
    QTRY_VERIFY(QGuiApplication::clipboard()->ownsClipboard());
    ClipboardText read = clipboard.readText();
    QCOMPARE(read.problem, ClipboardProblem::None);
    QCOMPARE(read.text, u"自分でコピーした文"_s);

    // Another program takes the clipboard over: its text is read, not the program's own.
    Owner owner;
    QVERIFY(owner.start({u"serve"_s, writeFile(u"よその文"_s.toUtf8())}));
    // Qt learns of the loss only when its event loop handles the X server's notice, and starting
    // the helper does not run that loop. Without this wait the next read could still be given the
    // program's own text.
    QTRY_VERIFY(!QGuiApplication::clipboard()->ownsClipboard());
    read = clipboard.readText();
    QCOMPARE(read.problem, ClipboardProblem::None);
    QCOMPARE(read.text, u"よその文"_s);
}

void TestX11Clipboard::invalidUtf8ThroughDesktopClipboard()
{
    Owner owner;
    QVERIFY(owner.start({u"serve"_s, writeFile("ok \xff\xfe")}));
    DesktopClipboard clipboard;
    clipboard.setReadLimits(testLimits());
    // Not a text with replacement characters in it: no text.
    QCOMPARE(clipboard.text(), QString());
    // The empty string from text() does not say why there is none; readText() names the reason.
    QCOMPARE(clipboard.readText().problem, ClipboardProblem::InvalidText);
}

QTEST_MAIN(TestX11Clipboard)
#include "tst_x11clipboard.moc"
