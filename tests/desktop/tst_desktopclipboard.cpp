/*
 * Checks how the program picks a clipboard route, reads text through it and reports a failed read,
 * using fakes and a real pipe in place of a running desktop. The decision functions are fed plain
 * values from data tables, so no environment is needed to cover a session or desktop. Text
 * handling is tested at two levels: whole byte strings decoded at once, and streams cut into
 * pieces that a collecting sink checks and joins again. Two tests involve a second thread, a pipe
 * writer started here and the worker behind the background read; both depend on a strict order of
 * release, wait and check. The data-control tests are built only when PELKO_WAYLAND_DATA_CONTROL
 * is defined.
 */
#include "commands/quotecommand.h"
#include "desktop/backgroundread.h"
#include "desktop/sessionplatform.h"
#include "desktop/utf8pieces.h"
#include "quoting/utf8.h"
#include "settings/settingsstore.h"
#include "support/fakeclipboard.h"
#include "support/fakedialogs.h"
#ifdef PELKO_WAYLAND_DATA_CONTROL
#include "desktop/wayland/waylanddatacontrol.h"
#endif

#include <QElapsedTimer>
#include <QSemaphore>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <atomic>
#include <thread>
#include <unistd.h>

using namespace pelko;
using namespace Qt::StringLiterals;

// Lets a ClipboardProblem be a column of a data table, whose values are stored by meta type. The
// macro has to stand outside every namespace, hence the qualified name.
Q_DECLARE_METATYPE(pelko::ClipboardProblem)

namespace {

// A clipboard on a desktop that refused the read because no window of the program was
// active.
class UnfocusedClipboard : public FakeClipboard
{
public:
    // The command under test asks this after a read that gave no text; the answer decides which of
    // two messages the user sees.
    bool readNeededFocus() const override { return refused; }
    bool refused = true;
};

// Keeps the pieces it is given, and whether each ended where a character ends.
class CollectingSink : public Utf8TextSink
{
public:
    // Accepts whatever comes and returns None, so a problem that a test sees was raised by the
    // code feeding the sink, not by the sink. Bad pieces are recorded instead of refused, which
    // lets one comparison at the end show all of them.
    ClipboardProblem take(QByteArrayView piece) override
    {
        // An empty piece counts as bad too: the code that cuts the text has to hold back a call
        // when it has no complete character to give.
        if (piece.isEmpty() || indexOfInvalidUtf8(piece) >= 0 || unfinishedCharacterLength(piece) > 0)
            badPieces.append(piece.toByteArray());
        text.append(piece);
        ++pieces;
        return ClipboardProblem::None;
    }
    QByteArray text;
    QList<QByteArray> badPieces;
    int pieces = 0;
};

} // namespace

class TestDesktopClipboard : public QObject
{
    Q_OBJECT

private slots:
    void waylandSession_data();
    void waylandSession();
    void emptyReadNeedsFocus_data();
    void emptyReadNeedsFocus();
    void focusMessage_data();
    void focusMessage();
    void utf8Pieces_data();
    void utf8Pieces();
    void handOverLeavesTheEventLoopFree();
#ifdef PELKO_WAYLAND_DATA_CONTROL
    void textType_data();
    void textType();
    void decoding();
    void invalidUtf8_data();
    void invalidUtf8();
    void pipeDeadlines_data();
    void pipeDeadlines();
    void offeredTypes();
    void noCompositor();
#endif
};

void TestDesktopClipboard::waylandSession_data()
{
    QTest::addColumn<QByteArray>("waylandDisplay");
    QTest::addColumn<QByteArray>("sessionType");
    QTest::addColumn<bool>("expected");
    QTest::newRow("X11") << QByteArray() << QByteArray("x11") << false;
    // Either variable alone is enough to make a Wayland session; the next row shows the other one.
    QTest::newRow("display only") << QByteArray("wayland-1") << QByteArray() << true;
    QTest::newRow("session type only") << QByteArray() << QByteArray("wayland") << true;
    QTest::newRow("nothing") << QByteArray() << QByteArray() << false;
}

void TestDesktopClipboard::waylandSession()
{
    QFETCH(QByteArray, waylandDisplay);
    QFETCH(QByteArray, sessionType);
    QFETCH(bool, expected);
    QCOMPARE(isWaylandSession(waylandDisplay, sessionType), expected);
}

void TestDesktopClipboard::emptyReadNeedsFocus_data()
{
    QTest::addColumn<bool>("wayland");
    QTest::addColumn<QByteArray>("desktop");
    QTest::addColumn<bool>("active");
    QTest::addColumn<bool>("expected");
    // Focus is to blame only when three things hold together: a Wayland session, no active window,
    // and a desktop other than GNOME. The rows after the first three each break one of them.
    QTest::newRow("sway, tray click") << true << QByteArray("sway") << false << true;
    QTest::newRow("KDE, tray click") << true << QByteArray("KDE") << false << true;
    QTest::newRow("unknown desktop, tray click") << true << QByteArray() << false << true;
    QTest::newRow("window active: the clipboard is empty") << true << QByteArray("sway") << true << false;
    QTest::newRow("X11 session") << false << QByteArray("XFCE") << false << false;
    // mutter hands the clipboard to XWayland whatever has the focus.
    QTest::newRow("GNOME") << true << QByteArray("GNOME") << false << false;
    // The desktop value is a list separated by colons, so GNOME has to be found as one entry of
    // it. Comparing the whole value would miss this row, and a search for the bare letters would
    // wrongly accept "GNOMEish" below.
    QTest::newRow("Ubuntu's GNOME") << true << QByteArray("ubuntu:GNOME") << false << false;
    QTest::newRow("GNOME Classic") << true << QByteArray("GNOME-Classic:GNOME") << false << false;
    QTest::newRow("not GNOME, only alike") << true << QByteArray("GNOMEish") << false << true;
}

void TestDesktopClipboard::emptyReadNeedsFocus()
{
    QFETCH(bool, wayland);
    QFETCH(QByteArray, desktop);
    QFETCH(bool, active);
    QFETCH(bool, expected);
    QCOMPARE(emptyReadMayNeedFocus(wayland, desktop, active), expected);
}

void TestDesktopClipboard::focusMessage_data()
{
    QTest::addColumn<bool>("refused");
    QTest::addColumn<QString>("expected");
    QTest::newRow("refused read") << true << needsFocusMessage();
    QTest::newRow("empty clipboard") << false << u"クリップボードに格納されているデータが無効です。"_s;
}

void TestDesktopClipboard::focusMessage()
{
    QFETCH(bool, refused);
    QFETCH(QString, expected);
    QTemporaryDir dir;
    // A settings file in a fresh directory does not exist yet, so no setting of the user who runs
    // the test can change the outcome.
    SettingsStore store(dir.filePath(u"Pelko.ini"_s));
    FakeDialogs dialogs;
    UnfocusedClipboard clipboard;
    clipboard.refused = refused;

    QuoteChoices choices;
    choices.Mark = u">"_s;
    // The fake clipboard has been given no text, so the command stops after its read. The call
    // list below therefore holds the read alone.
    QuoteClipboard(choices, dialogs, clipboard, store);

    // A failing check returns from the test at once, which keeps messages[0] below from being read
    // out of an empty list.
    QCOMPARE(dialogs.messages.size(), 1);
    QCOMPARE(dialogs.messages[0].prompt, expected);
    QCOMPARE(dialogs.messages[0].icon, Dialogs::Icon::Warning);
    // Nothing was put on the clipboard.
    QCOMPARE(clipboard.calls, QStringList{u"text"_s});
    // The message says what happened and what to do.
    QVERIFY(needsFocusMessage().contains(u"アクティブ"_s));
    QVERIFY(needsFocusMessage().contains(u"pelko --quote"_s));
}

#ifdef PELKO_WAYLAND_DATA_CONTROL
void TestDesktopClipboard::textType_data()
{
    QTest::addColumn<QList<QByteArray>>("offered");
    QTest::addColumn<QByteArray>("expected");
    // Plain text is offered first and still passed over: the type that names its encoding wins,
    // whatever the order of the offer.
    QTest::newRow("a Wayland program") << QList<QByteArray>{"text/plain", "text/plain;charset=utf-8"}
                                       << QByteArray("text/plain;charset=utf-8");
    QTest::newRow("an X11 program") << QList<QByteArray>{"TARGETS", "STRING", "UTF8_STRING", "TEXT"}
                                    << QByteArray("UTF8_STRING");
    // The answer keeps the spelling of the offer, capitals included, because the data has to be
    // asked for under the name that was offered.
    QTest::newRow("charset in capitals")
        << QList<QByteArray>{"text/plain;charset=UTF-8"} << QByteArray("text/plain;charset=UTF-8");
    QTest::newRow("plain text only") << QList<QByteArray>{"text/plain"} << QByteArray("text/plain");
    QTest::newRow("Latin-1 only") << QList<QByteArray>{"STRING"} << QByteArray("STRING");
    // An empty answer means that nothing offered can be read as text.
    QTest::newRow("a picture") << QList<QByteArray>{"image/png"} << QByteArray();
    QTest::newRow("nothing offered") << QList<QByteArray>{} << QByteArray();
    QTest::newRow("HTML is not read as text") << QList<QByteArray>{"text/html"} << QByteArray();
}

void TestDesktopClipboard::textType()
{
    QFETCH(QList<QByteArray>, offered);
    QFETCH(QByteArray, expected);
    QCOMPARE(WaylandDataControlClipboard::chooseTextType(offered), expected);
}

void TestDesktopClipboard::decoding()
{
    // 𠮷 and 😀 lie outside the Basic Multilingual Plane: four bytes each in UTF-8 and a surrogate
    // pair in a QString.
    const QString japanese = u"引用\n𠮷野家😀"_s;
    QCOMPARE(WaylandDataControlClipboard::decodeText("UTF8_STRING", japanese.toUtf8()), japanese);
    QCOMPARE(WaylandDataControlClipboard::decodeText("text/plain;charset=utf-8", japanese.toUtf8()),
             japanese);
    // STRING is Latin-1, where the byte E9 alone is é. Read as UTF-8 the same bytes would be a
    // character cut short.
    QCOMPARE(WaylandDataControlClipboard::decodeText("STRING", QByteArray("caf\xe9")), u"café"_s);
}

void TestDesktopClipboard::invalidUtf8_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::newRow("bytes that start no character") << QByteArray("ok \xff\xfe");
    // These three bytes would encode U+D800, half of a surrogate pair, which UTF-8 does not allow.
    QTest::newRow("a surrogate") << QByteArray("\xed\xa0\x80");
    // E3 announces three bytes and only two are there.
    QTest::newRow("cut short") << QByteArray("ab\xe3\x81");
}

void TestDesktopClipboard::invalidUtf8()
{
    QFETCH(QByteArray, bytes);
    // Invalid text has to give no value at all. An empty string would look like an empty
    // clipboard.
    QCOMPARE(WaylandDataControlClipboard::decodeText("text/plain;charset=utf-8", bytes), std::nullopt);
    QCOMPARE(WaylandDataControlClipboard::decodeText("UTF8_STRING", bytes), std::nullopt);
}

void TestDesktopClipboard::pipeDeadlines_data()
{
    // What the other program writes: pieces with a pause before each, then the end (or not).
    QTest::addColumn<QByteArrayList>("pieces");
    // The pause comes before every piece, the first included, so "whole text" takes about 2 x 50 =
    // 100 ms.
    QTest::addColumn<int>("pauseMs");
    QTest::addColumn<bool>("closes");
    QTest::addColumn<ClipboardProblem>("problem");
    QTest::addColumn<QByteArray>("data");
    // The time the read takes at least and at most, in milliseconds.
    QTest::addColumn<int>("atLeastMs");
    // The bounds tell the limits of the test apart. With silence at 1000 ms and the whole read at
    // 2500 ms, "silent" must end between 950 and 2400, so the silence limit ended it. The lower
    // bounds leave 50 ms for coarse timers.
    QTest::addColumn<int>("atMostMs");
    QTest::newRow("whole text") << QByteArrayList{"引用", "の文"} << 50 << true << ClipboardProblem::None
                                << QByteArray("引用の文") << 0 << 900;
    // With no pieces and no close the reader sees neither data nor an end of file.
    QTest::newRow("silent") << QByteArrayList{} << 0 << false << ClipboardProblem::NoAnswer << QByteArray()
                            << 950 << 2400;
    // Never silent for long, never done: only the deadline for the whole read ends it.
    QTest::newRow("trickles") << QByteArrayList(40, "x") << 200 << false << ClipboardProblem::NoAnswer
                              << QByteArray() << 2450 << 3400;
    // 3000 bytes against the 2000 set in mostBytes below. Nothing of the text is returned, not
    // even the part that would have fitted.
    QTest::newRow("larger than taken") << QByteArrayList{QByteArray(3000, 'a')} << 0 << true
                                       << ClipboardProblem::TooLarge << QByteArray() << 0 << 900;
}

void TestDesktopClipboard::pipeDeadlines()
{
    QFETCH(QByteArrayList, pieces);
    QFETCH(int, pauseMs);
    QFETCH(bool, closes);
    QFETCH(ClipboardProblem, problem);
    QFETCH(QByteArray, data);
    QFETCH(int, atLeastMs);
    QFETCH(int, atMostMs);

    int ends[2];
    QVERIFY(::pipe(ends) == 0);
    std::atomic<bool> stop = false;
    // The thread uses the locals by reference, so it has to be joined before they go. No check
    // stands between here and the join: a failing one would return and destroy a running
    // std::thread, which ends the process.
    std::thread writer([&] {
        for (const QByteArray &piece : pieces) {
            // Waiting in steps of 10 ms lets the writer notice stop soon after the reader has
            // given up. "trickles" would otherwise go on for 40 x 200 = 8000 ms.
            for (int waited = 0; waited < pauseMs && !stop; waited += 10)
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            if (stop || ::write(ends[1], piece.constData(), size_t(piece.size())) != piece.size())
                break;
        }
        // Holding the write end open is what makes the other program look unfinished. Closing it
        // would give the reader an end of file and turn a timeout row into a complete text.
        while (!closes && !stop)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        ::close(ends[1]);
    });

    ReadLimits limits;
    limits.silence = std::chrono::milliseconds(1000);
    limits.overall = std::chrono::milliseconds(2500);
    limits.mostBytes = 2000;
    QElapsedTimer timer;
    timer.start();
    const WaylandDataControlClipboard::Received received =
        WaylandDataControlClipboard::readPipe(ends[0], limits);
    // Taken before the join, so the time the writer needs to wind down is not counted.
    const qint64 elapsed = timer.elapsed();
    // Must come before the join, as the rows that do not close wait for this flag alone. The read
    // end is closed after the join, because writing to a pipe without a reader raises SIGPIPE.
    stop = true;
    writer.join();
    ::close(ends[0]);

    QCOMPARE(received.problem, problem);
    QCOMPARE(received.data, data);
    QVERIFY2(elapsed >= atLeastMs && elapsed <= atMostMs, qPrintable(u"took %1 ms"_s.arg(elapsed)));
}

void TestDesktopClipboard::offeredTypes()
{
    // The types Qt offers text under on X11, so that every program finds one it reads.
    QCOMPARE(WaylandDataControlClipboard::offeredTypes(),
             (QStringList{u"text/plain;charset=utf-8"_s, u"UTF8_STRING"_s, u"TEXT"_s, u"STRING"_s,
                          u"text/plain"_s}));
}

void TestDesktopClipboard::noCompositor()
{
    // No Wayland display, or one where nothing listens: no data-control route, and no hang.
    qunsetenv("WAYLAND_DISPLAY");
    QVERIFY(!WaylandDataControlClipboard::connectToCompositor());
    QTemporaryDir runtime;
    // A relative display name is looked up in the runtime directory, and this one is empty, so no
    // socket can be there. The environment is not put back; this slot is declared last, so no
    // later test runs with it.
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime.path()));
    qputenv("WAYLAND_DISPLAY", "wayland-nobody-listens");
    QVERIFY(!WaylandDataControlClipboard::connectToCompositor());
}
#endif

void TestDesktopClipboard::utf8Pieces_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("latin1");
    QTest::addColumn<bool>("valid");
    // The line break and the U+FEFF in the middle have to come through unchanged.
    QTest::newRow("characters of one to four bytes") << u"a全角　😀é\r\n\ufeffx"_s.toUtf8() << false << true;
    // The length is given because the constructor would otherwise stop at the NUL and keep only
    // "a".
    QTest::newRow("NUL is a character") << QByteArray("a\0b", 3) << false << true;
    QTest::newRow("an invalid byte late") << QByteArray("引用する文\xff") << false << false;
    QTest::newRow("cut short at the end") << QByteArray("abc\xe3\x81") << false << false;
    // The literal is split since a hex escape takes in every hex digit that follows: A, c and d
    // would become part of it. The surrogate row below is split before its "b" for the same
    // reason.
    QTest::newRow("a lead byte followed by ASCII") << QByteArray("ab\xe3"
                                                                 "Acd")
                                                   << false << false;
    QTest::newRow("a surrogate") << QByteArray("a\xed\xa0\x80"
                                               "b")
                                 << false << false;
    // C0 80 spells U+0000 in two bytes where one is enough, a form UTF-8 forbids.
    QTest::newRow("an overlong NUL") << QByteArray("a\xc0\x80") << false << false;
    // F4 90 80 80 works out to U+110000, one past the last code point.
    QTest::newRow("above U+10FFFF") << QByteArray("\xf4\x90\x80\x80") << false << false;
    // Each byte is a character here. The four ASCII bytes stay single and the other three become
    // two bytes each, so 7 bytes in give 10 out.
    QTest::newRow("Latin-1 takes any byte") << QByteArray("caf\xe9 \xff\xfe") << true << true;
}

void TestDesktopClipboard::utf8Pieces()
{
    // Cut at every place, and byte by byte: the sink gets well-formed pieces that end where a
    // character ends and together are the text, or the read ends as InvalidText.
    QFETCH(QByteArray, bytes);
    QFETCH(bool, latin1);
    QFETCH(bool, valid);
    const QByteArray expected = latin1 ? QString::fromLatin1(bytes).toUtf8() : bytes;
    // The cuts are views into bytes, which has to stay unchanged while they are used. A text of 3
    // bytes gives 4 cuts in two and one byte by byte. The first and last cut have an empty half,
    // which must not reach the sink as a piece.
    QList<QList<QByteArrayView>> cuts;
    for (qsizetype at = 0; at <= bytes.size(); ++at)
        cuts.append({QByteArrayView(bytes).first(at), QByteArrayView(bytes).sliced(at)});
    QList<QByteArrayView> byteByByte;
    for (qsizetype at = 0; at < bytes.size(); ++at)
        byteByByte.append(QByteArrayView(bytes).sliced(at, 1));
    cuts.append(byteByByte);

    for (const QList<QByteArrayView> &cut : std::as_const(cuts)) {
        CollectingSink sink;
        // Made anew for each cut, since it carries the start of an unfinished character from one
        // call to the next.
        Utf8Pieces pieces(sink);
        ClipboardProblem problem = ClipboardProblem::None;
        for (const QByteArrayView piece : cut) {
            problem = latin1 ? pieces.takeLatin1(piece) : pieces.take(piece);
            if (problem != ClipboardProblem::None)
                break;
        }
        // A text that merely stops too early shows no fault until it is known to be over: "abc"
        // with E3 81 fails here and not in take().
        if (problem == ClipboardProblem::None)
            problem = pieces.finish();
        // Checked for invalid texts as well: what reached the sink before the fault was found must
        // still be well formed.
        QCOMPARE(sink.badPieces, QList<QByteArray>());
        if (valid) {
            QCOMPARE(problem, ClipboardProblem::None);
            QCOMPARE(sink.text, expected);
        } else {
            QCOMPARE(problem, ClipboardProblem::InvalidText);
            // The offending bytes at least must have been held back.
            QVERIFY(sink.text.size() < expected.size());
        }
    }
}

void TestDesktopClipboard::handOverLeavesTheEventLoopFree()
{
    // A text at hand is worked on by the worker: a call queued on this thread runs while the
    // sink is still at its first piece, and a read asked for then is turned down as Busy.
    class BlockingSink : public CollectingSink
    {
    public:
        ClipboardProblem take(QByteArrayView piece) override
        {
            // The base class counts the piece after this, so only the first one waits. The time
            // limit turns a blocked event loop into a failed check instead of a test that hangs.
            if (pieces == 0)
                released = release.tryAcquire(1, 60000);
            return CollectingSink::take(piece);
        }
        QSemaphore release;
        bool released = false;
    };

    QByteArray text;
    // More than 10 MiB, enough for the text to arrive in several pieces, which the check on
    // sink.pieces below expects.
    while (text.size() < (10 << 20))
        text += u"大きな文章の一行 with ASCII 😀\n"_s.toUtf8();
    BlockingSink sink;
    // Stays without a value if the queued call never ran, which differs from every answer a read
    // can give.
    std::optional<ClipboardProblem> nested;
    // The timer can fire only while handOver below lets this thread's events run. The nested read
    // is asked for before the release, so the first read is certainly still in its first piece at
    // that moment.
    QTimer::singleShot(0, [&] {
        CollectingSink other;
        nested = BackgroundRead::handOver("x", other);
        sink.release.release();
    });

    QCOMPARE(BackgroundRead::handOver(text, sink), ClipboardProblem::None);

    QVERIFY2(sink.released, "the queued call did not run while the sink worked");
    QCOMPARE(nested, std::optional<ClipboardProblem>(ClipboardProblem::Busy));
    QVERIFY(sink.pieces > 1);
    QCOMPARE(sink.badPieces, QList<QByteArray>());
    QVERIFY(sink.text == text);
    QVERIFY(!BackgroundRead::isRunning());
}

// Needs no display: a core application is enough for the event loop that the queued call depends
// on.
QTEST_GUILESS_MAIN(TestDesktopClipboard)
#include "tst_desktopclipboard.moc"
