/*
 * Drives QuoteClipboard against a fake clipboard, fake dialogs and a settings store kept in a
 * temporary directory, then checks the quoted text, the outcome and the boxes shown. A test fills
 * the store and the fakes first, because the call reads its settings and text from them, and
 * afterwards looks at what the fakes recorded. Fixed tables cover settings, read failures and line
 * forms. Random texts then compare two ways to one result: UTF-8 bytes against decoded text, and a
 * text in pieces against the same text whole. The fixture is rebuilt before each data row, so
 * nothing carries over.
 */
#include "commands/quotecommand.h"
#include "settings/settingsstore.h"
#include "support/fakeclipboard.h"
#include "support/fakedialogs.h"
#include "support/storeentries.h"

#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

using namespace pelko;
using namespace Qt::StringLiterals;

// Lets the two types be columns of QTest data tables. The macro specialises a template of Qt's, so
// it stands outside every namespace and takes the qualified names.
Q_DECLARE_METATYPE(pelko::ClipboardProblem)
Q_DECLARE_METATYPE(pelko::QuoteOutcome)

namespace {

// A text of `length` characters drawn from ones that meet the line rules: line ends of every
// kind, blanks that the line forms pack or keep, a byte order mark, characters of two to four
// bytes in UTF-8.
QString randomText(QRandomGenerator &random, int length)
{
    static const QStringList pieces{u"a"_s,  u"あ"_s,     u"\r"_s,     u"\n"_s, u"\r\n"_s, u" "_s,
                                    u"\t"_s, u"\u3000"_s, u"\ufeff"_s, u"😀"_s,  u"é"_s,    u"<br>"_s};
    QString text;
    // Each step appends one entry, not one UTF-16 unit, so the result can be longer than length:
    // with length 2, the CR LF entry followed by the br tag gives six units. A lone CR and a lone
    // LF drawn one after the other also form a CR LF.
    for (int i = 0; i < length; ++i)
        text += pieces[random.bounded(int(pieces.size()))];
    return text;
}

// Builds the choices that the tests pass to QuoteClipboard. A negative style leaves Style at its
// default, which is how a row asks for "no line form selected"; any other number is cast
// unchecked, so it has to be a LineStyle value.
QuoteChoices choices(const QString &mark, const QString &line, int style)
{
    QuoteChoices c;
    c.Mark = mark;
    c.Line = line;
    if (style >= 0)
        c.Style = static_cast<LineStyle>(style);
    return c;
}

// The text cut into pieces that each end where a character ends, of 1 to maxCharacters
// characters; a CR LF may be cut between its CR and its LF.
QList<QByteArray> cutIntoPieces(QRandomGenerator &random, const QByteArray &utf8, int maxCharacters)
{
    QList<QByteArray> pieces;
    qsizetype start = 0;
    while (start < utf8.size()) {
        qsizetype end = start;
        // bounded() excludes its limit, so the draw is 1 to maxCharacters. Taking at least one
        // character moves start forward on each pass, which ends the outer loop; the last piece
        // may hold fewer characters than were drawn.
        for (int characters = 1 + random.bounded(maxCharacters); characters > 0 && end < utf8.size();
             --characters) {
            ++end;
            // Bytes of the form 10xxxxxx continue a UTF-8 character, so they stay with the byte
            // that leads it. With maxCharacters 1, the bytes 61 E3 81 82 0D are cut into 61, E3 81
            // 82 and 0D.
            while (end < utf8.size() && (static_cast<unsigned char>(utf8[end]) & 0xC0) == 0x80)
                ++end;
        }
        pieces.append(utf8.mid(start, end - start));
        start = end;
    }
    return pieces;
}

} // namespace

// QTest runs the private slots as tests, takes the rows of a test from the slot with the same name
// plus _data, and calls init and cleanup around every row. Renaming a test without its _data slot
// would cut it off from its rows.
class TestQuoteCommand : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void nothingToQuote_data();
    void nothingToQuote();
    void readFailures_data();
    void readFailures();
    void quotes_data();
    void quotes();
    void decoratedLineEnds_data();
    void decoratedLineEnds();
    void confirmation_data();
    void confirmation();
    void replacesEveryFormat();
    void utf8RouteMatchesUtf16Route_data();
    void utf8RouteMatchesUtf16Route();
    void piecesQuoteLikeTheWhole_data();
    void piecesQuoteLikeTheWhole();
    void lateReadFailureSetsNothing_data();
    void lateReadFailureSetsNothing();
    void tooLargeStopsAtTheFirstPiece();

private:
    // Declared before the store, so that even without cleanup the store is destroyed first and the
    // directory that holds its file last.
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<SettingsStore> m_store;
    FakeDialogs m_dialogs;
    FakeClipboard m_clipboard;
};

void TestQuoteCommand::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    // A failed check in init makes QTest skip the test function, so no test runs against a store
    // whose directory could not be made.
    QVERIFY(m_dir->isValid());
    m_store = std::make_unique<SettingsStore>(m_dir->filePath(u"Pelko.ini"_s));
    // Assigning new fakes drops the messages, calls, pieces and read problems left by the row
    // before; the tests compare whole call lists and message counts, which would otherwise add up.
    m_dialogs = FakeDialogs();
    m_clipboard = FakeClipboard();
}

void TestQuoteCommand::cleanup()
{
    // The store goes before the directory, since its file lies there and QTemporaryDir deletes the
    // directory when it is destroyed.
    m_store.reset();
    m_dir.reset();
}

void TestQuoteCommand::nothingToQuote_data()
{
    QTest::addColumn<bool>("picture");
    QTest::addColumn<bool>("emptyText");
    QTest::newRow("picture only") << true << false;
    QTest::newRow("no content at all") << false << false;
    QTest::newRow("empty text") << false << true;
}

void TestQuoteCommand::nothingToQuote()
{
    QFETCH(bool, picture);
    QFETCH(bool, emptyText);
    if (picture)
        m_clipboard.holdPictureOnly();
    // The row "no content at all" sets neither flag and relies on the fresh fake from init holding
    // nothing.
    if (emptyText)
        m_clipboard.holdText(QString());

    QuoteClipboard(choices(u">"_s, noneEntry(), 0), m_dialogs, m_clipboard, *m_store);

    // QCOMPARE leaves the test when it fails, so messages[0] below is not reached with an empty
    // list.
    QCOMPARE(m_dialogs.messages.size(), 1);
    QCOMPARE(m_dialogs.messages[0].prompt, u"クリップボードに格納されているデータが無効です。"_s);
    QCOMPARE(m_dialogs.messages[0].icon, Dialogs::Icon::Warning);
    QCOMPARE(m_dialogs.messages[0].buttons, Dialogs::Buttons::Ok);
    // A single read and no clear or setText: a clipboard with nothing to quote is left as it was,
    // including a picture on it.
    QCOMPARE(m_clipboard.calls, QStringList{u"text"_s});
    QCOMPARE(m_clipboard.hasPicture, picture);
}

void TestQuoteCommand::readFailures_data()
{
    QTest::addColumn<ClipboardProblem>("problem");
    QTest::addColumn<QuoteOutcome>("outcome");
    QTest::addColumn<QString>("message"); // empty: no box
    QTest::newRow("no text") << ClipboardProblem::NoText << QuoteOutcome::EmptyClipboard
                             << u"クリップボードに格納されているデータが無効です。"_s;
    QTest::newRow("text that is not UTF-8") << ClipboardProblem::InvalidText << QuoteOutcome::InvalidText
                                            << u"クリップボードに格納されているデータが無効です。"_s;
    QTest::newRow("the owner did not answer")
        << ClipboardProblem::NoAnswer << QuoteOutcome::NoAnswer << noAnswerMessage();
    QTest::newRow("the owner ended in the middle")
        << ClipboardProblem::OwnerGone << QuoteOutcome::OwnerGone << ownerGoneMessage();
    QTest::newRow("too large to be quoted")
        << ClipboardProblem::TooLarge << QuoteOutcome::TooLarge << tooLargeMessage();
    // Shares its outcome with an empty clipboard but not its message, so a caller that sees only
    // the outcome cannot tell the two apart.
    QTest::newRow("needs the focus") << ClipboardProblem::NeedsFocus << QuoteOutcome::EmptyClipboard
                                     << needsFocusMessage();
    // A second click while the first run waits for the clipboard: no second box.
    QTest::newRow("another read under way") << ClipboardProblem::Busy << QuoteOutcome::Busy << QString();
    // Reported as Busy like a second read under way, and likewise without a box.
    QTest::newRow("the program is ending")
        << ClipboardProblem::Interrupted << QuoteOutcome::Busy << QString();
}

void TestQuoteCommand::readFailures()
{
    QFETCH(ClipboardProblem, problem);
    QFETCH(QuoteOutcome, outcome);
    QFETCH(QString, message);
    // What the clipboard holds stays there, whatever kept it from being read.
    m_clipboard.holdText(u"持ち主の文"_s);
    m_clipboard.readProblem = problem;

    std::optional<QuoteOutcome> decided;
    const QuoteOutcome result = QuoteClipboard(choices(u">"_s, noneEntry(), 0), m_dialogs, m_clipboard,
                                               *m_store, [&](QuoteOutcome told) {
                                                   // The callback has to come before any box opens.
                                                   // QVERIFY returns from the lambda only, so on a
                                                   // failure decided stays empty and the comparison
                                                   // below fails too.
                                                   QVERIFY(m_dialogs.messages.isEmpty());
                                                   decided = told;
                                               });

    QCOMPARE(result, outcome);
    // Checks both that the callback ran and that it was told the same outcome as the one returned.
    QCOMPARE(decided, std::optional<QuoteOutcome>(outcome));
    QCOMPARE(m_clipboard.calls, QStringList{u"text"_s});
    QCOMPARE(m_clipboard.content, u"持ち主の文"_s);
    if (message.isEmpty()) {
        QVERIFY(m_dialogs.messages.isEmpty());
    } else {
        QCOMPARE(m_dialogs.messages.size(), 1);
        QCOMPARE(m_dialogs.messages[0].prompt, message);
        QCOMPARE(m_dialogs.messages[0].icon, Dialogs::Icon::Warning);
        QCOMPARE(m_dialogs.messages[0].buttons, Dialogs::Buttons::Ok);
    }
    // A failed read is not called an empty clipboard, nor the other way round.
    QCOMPARE(message == invalidClipboardMessage(),
             problem == ClipboardProblem::NoText || problem == ClipboardProblem::InvalidText);
}

void TestQuoteCommand::quotes_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("mark");
    QTest::addColumn<QString>("line");
    QTest::addColumn<int>("style");
    QTest::addColumn<QStringList>("settings");
    QTest::addColumn<QString>("expected");

    const QString none = noneEntry();
    // Expected texts show the general rule: line breaks separate lines, and every line of the
    // quotation is ended. So "abc" with a trailing LF is two lines, the second one empty, and
    // gives two marks.
    QTest::newRow("one blank is text") << u" "_s << u">"_s << none << 0 << QStringList() << u"> \n"_s;
    QTest::newRow("LF separates lines")
        << u"abc\ndef"_s << u">"_s << none << 0 << QStringList() << u">abc\n>def\n"_s;
    QTest::newRow("trailing LF gives an empty last line")
        << u"abc\n"_s << u">"_s << none << 0 << QStringList() << u">abc\n>\n"_s;
    QTest::newRow("trailing CR LF gives an empty last line")
        << u"abc\r\n"_s << u">"_s << none << 0 << QStringList() << u">abc\n>\n"_s;
    // The text itself has only an LF, so the CR LFs in the result come from the setting. The next
    // row shows that the setting is compared with regard to case.
    QTest::newRow("CR LF kept on request")
        << u"abc\ndef"_s << u">"_s << none << 0 << QStringList{u"System/LineBreak=CRLF"_s}
        << u">abc\r\n>def\r\n"_s;
    QTest::newRow("other LineBreak texts mean LF")
        << u"abc"_s << u">"_s << none << 0 << QStringList{u"System/LineBreak=crlf"_s} << u">abc\n"_s;
    QTest::newRow("characters outside Shift_JIS survive")
        << u"①😀\u00e9\u3000x"_s << u"》"_s << none << 0 << QStringList() << u"》①😀\u00e9\u3000x\n"_s;
    // The width counts repeats of the rule text, not characters: "-=" with width 3 gives six
    // characters. The rule is placed both above and below the quotation.
    QTest::newRow("stored rule width") << u"a"_s << u">"_s << u"-="_s << 0
                                       << QStringList{u"System/LineWidth=3"_s} << u"-=-=-=\n>a\n-=-=-=\n"_s;
    QTest::newRow("rule width not a number falls back to 40")
        << u"a"_s << u">"_s << u"-"_s << 0 << QStringList{u"System/LineWidth=wide"_s}
        << QString(u"-"_s.repeated(40) + u"\n>a\n"_s + u"-"_s.repeated(40) + u"\n"_s);
    // The limit is that of a signed 16-bit number, 32767; 40000 would still fit an unsigned one.
    QTest::newRow("rule width beyond 16 bits falls back to 40")
        << u"a"_s << u">"_s << u"-"_s << 0 << QStringList{u"System/LineWidth=40000"_s}
        << QString(u"-"_s.repeated(40) + u"\n>a\n"_s + u"-"_s.repeated(40) + u"\n"_s);
    // The indent is one ideographic space less than the width: width 3 gives two, and the fallback
    // of 5 in the next row gives four.
    QTest::newRow("stored space width")
        << u"a"_s << u">"_s << none << 4 << QStringList{u"System/SpaceWidth=3"_s} << u"\u3000\u3000>a\n"_s;
    QTest::newRow("space width not a number falls back to 5")
        << u"a"_s << u">"_s << none << 5 << QStringList{u"System/SpaceWidth=1.5"_s}
        << u"\u3000\u3000\u3000\u3000>a\n"_s;
    QTest::newRow("no line form selected quotes plainly")
        << u" a\n b"_s << u">"_s << none << -1 << QStringList() << u"> a\n> b\n"_s;
    // Packing removes blanks and ideographic spaces at the start of a line but keeps a tab there,
    // so the second line has one tab before the mark and its own tab after it.
    QTest::newRow("packed tab form") << u" \u3000a\n\tb"_s << u">"_s << none << 3 << QStringList()
                                     << u"\t>a\n\t>\tb\n"_s;
}

void TestQuoteCommand::quotes()
{
    QFETCH(QString, text);
    QFETCH(QString, mark);
    QFETCH(QString, line);
    QFETCH(int, style);
    QFETCH(QStringList, settings);
    QFETCH(QString, expected);
    // Written before the call, as all settings are. The confirmation is then switched off, so that
    // any message left at the end is an unexpected one.
    test::writeStoreEntries(*m_store, settings);
    m_store->WriteSetting(u"System"_s, u"AddCheck"_s, u"0"_s);
    m_clipboard.holdText(text);

    QuoteClipboard(choices(mark, line, style), m_dialogs, m_clipboard, *m_store);

    QCOMPARE(m_clipboard.content, expected);
    QVERIFY(m_dialogs.messages.isEmpty());
}

void TestQuoteCommand::decoratedLineEnds_data()
{
    QTest::addColumn<bool>("decorate");
    QTest::addColumn<bool>("tagBR");
    QTest::addColumn<QString>("expected");
    QTest::newRow("plain") << false << false << u"-\n>a\n>b\n-\n"_s;
    QTest::newRow("BR without decoration has no effect") << false << true << u"-\n>a\n>b\n-\n"_s;
    QTest::newRow("decorated") << true << false << u"<font>-</font>\n>a\n>b\n<font>-</font>\n"_s;
    // Here the br tag replaces the line end rather than joining it, so the result holds no LF at
    // all.
    QTest::newRow("decorated with BR is one line")
        << true << true << u"<font>-</font><br>>a<br>>b<br><font>-</font><br>"_s;
}

void TestQuoteCommand::decoratedLineEnds()
{
    QFETCH(bool, decorate);
    QFETCH(bool, tagBR);
    QFETCH(QString, expected);
    // One repeat keeps each rule line to a single "-", which makes the expected texts short enough
    // to read.
    m_store->WriteSetting(u"System"_s, u"LineWidth"_s, u"1"_s);
    m_store->WriteSetting(u"System"_s, u"AddCheck"_s, u"0"_s);
    m_clipboard.holdText(u"a\nb"_s);
    QuoteChoices c = choices(u">"_s, u"-"_s, 0);
    c.Decorate = decorate;
    c.Tags.TagBR = tagBR;

    QuoteClipboard(c, m_dialogs, m_clipboard, *m_store);

    QCOMPARE(m_clipboard.content, expected);
}

void TestQuoteCommand::confirmation_data()
{
    QTest::addColumn<QString>("addCheck"); // a null text: the key is missing
    QTest::addColumn<bool>("confirmed");
    // The box opens for the value 1 alone, and 1 is also the fallback for a missing or unusable
    // value. Other numbers that can be read, such as 2 and -1, turn it off.
    QTest::newRow("missing") << QString() << true;
    QTest::newRow("1") << u"1"_s << true;
    QTest::newRow("0") << u"0"_s << false;
    QTest::newRow("2") << u"2"_s << false;
    QTest::newRow("-1") << u"-1"_s << false;
    QTest::newRow("not a number falls back to 1") << u"yes"_s << true;
    QTest::newRow("beyond 16 bits falls back to 1") << u"65537"_s << true;
}

void TestQuoteCommand::confirmation()
{
    QFETCH(QString, addCheck);
    QFETCH(bool, confirmed);
    // Tests for null, not for empty: only a null text leaves the key out of the store.
    if (!addCheck.isNull())
        m_store->WriteSetting(u"System"_s, u"AddCheck"_s, addCheck);
    m_clipboard.holdText(u"abc"_s);

    QuoteClipboard(choices(u">"_s, noneEntry(), 0), m_dialogs, m_clipboard, *m_store);

    // The quotation is set in every row; the setting decides only about the box that follows.
    QCOMPARE(m_clipboard.content, u">abc\n"_s);
    QCOMPARE(m_dialogs.messages.size(), confirmed ? 1 : 0);
    if (confirmed) {
        QCOMPARE(m_dialogs.messages[0].prompt, u"引用符をつけましたよ～"_s);
        QCOMPARE(m_dialogs.messages[0].icon, Dialogs::Icon::Information);
        QCOMPARE(m_dialogs.messages[0].buttons, Dialogs::Buttons::Ok);
    }
}

void TestQuoteCommand::replacesEveryFormat()
{
    m_clipboard.holdText(u"abc"_s);
    m_clipboard.hasPicture = true;

    QuoteClipboard(choices(noneEntry(), noneEntry(), 0), m_dialogs, m_clipboard, *m_store);

    // The clear between read and setText is what drops the picture; without it the old picture
    // could stay beside the new text. With no mark and no rule chosen, the quotation differs from
    // the text only by its line end.
    QCOMPARE(m_clipboard.calls, (QStringList{u"text"_s, u"clear"_s, u"setText"_s}));
    QVERIFY(!m_clipboard.hasPicture);
    QCOMPARE(m_clipboard.content, u"abc\n"_s);
}

void TestQuoteCommand::utf8RouteMatchesUtf16Route_data()
{
    QTest::addColumn<int>("style");
    QTest::addColumn<bool>("decorate");
    QTest::addColumn<bool>("tagBR");
    QTest::addColumn<QString>("lineBreak");

    const int styles[] = {int(LineStyle::Plain), int(LineStyle::Packed), int(LineStyle::TabPacked),
                          int(LineStyle::SpacePacked)};
    // Decoration without BR and with BR are separate rows, while BR without decoration is left
    // out, as decoratedLineEnds shows it to have no effect.
    for (const int style : styles) {
        for (const QString &lineBreak : {u"LF"_s, u"CRLF"_s}) {
            QTest::addRow("form %d, %s", style, qPrintable(lineBreak))
                << style << false << false << lineBreak;
            QTest::addRow("form %d, decorated, %s", style, qPrintable(lineBreak))
                << style << true << false << lineBreak;
            QTest::addRow("form %d, decorated with BR, %s", style, qPrintable(lineBreak))
                << style << true << true << lineBreak;
        }
    }
}

void TestQuoteCommand::utf8RouteMatchesUtf16Route()
{
    // The bytes the clipboard hands over are quoted without being decoded; the quotation must
    // be, byte for byte, the one made from the decoded text.
    QFETCH(int, style);
    QFETCH(bool, decorate);
    QFETCH(bool, tagBR);
    QFETCH(QString, lineBreak);
    m_store->WriteSetting(u"System"_s, u"AddCheck"_s, u"0"_s);
    m_store->WriteSetting(u"System"_s, u"LineWidth"_s, u"3"_s);
    m_store->WriteSetting(u"System"_s, u"LineBreak"_s, lineBreak);
    QuoteChoices c = choices(u"》"_s, u"－="_s, style);
    c.Decorate = decorate;
    c.Tags.TagData = {u"red"_s, u"blue"_s, u"green"_s, u"IPAGothic"_s};
    c.Tags.TagB = {true, false, true};
    c.Tags.TagBR = tagBR;
    // Gathered after the settings are written, because the width and the line end are read from
    // the store. These options must match what QuoteClipboard works out for itself from the same
    // choices, or the comparison below would fail for a reason other than the route.
    const QuoteOptions options =
        gatherQuoteOptions(c, *m_store, decorate, platformLineEnd(ChooseLineEnd(decorate, c.Tags), *m_store));

    // A fixed seed for each combination makes a failing round come back on the next run: style 2
    // with decoration and BR gives 8 + 2 + 1 = 11. The LF and CRLF rows share a seed and so quote
    // the same texts.
    QRandomGenerator random(quint32(style * 4 + decorate * 2 + tagBR));
    for (int round = 0; round < 60; ++round) {
        const QString text = randomText(random, 1 + random.bounded(40));
        m_clipboard.holdUtf8(text.toUtf8());
        // The list grows with each call, and the check at the end of the round expects the calls
        // of one quotation only.
        m_clipboard.calls.clear();

        QCOMPARE(QuoteClipboard(c, m_dialogs, m_clipboard, *m_store), QuoteOutcome::Quoted);

        const QByteArray expected = QuoteText(text, options, PlatformTextRules).toUtf8();
        QCOMPARE(m_clipboard.utf8Content, expected);
        // The estimate may be larger than the quotation but must not be smaller, whatever mix of
        // line ends and blanks the text has.
        QVERIFY(utf8QuotationSizeBound(text.toUtf8(), options) >= expected.size());
        QCOMPARE(m_clipboard.calls, (QStringList{u"text"_s, u"clear"_s, u"setText"_s}));
    }
    QVERIFY(m_dialogs.messages.isEmpty());
}

void TestQuoteCommand::piecesQuoteLikeTheWhole_data()
{
    QTest::addColumn<int>("style");
    QTest::addColumn<bool>("decorate");
    QTest::addColumn<int>("maxCharacters");
    const int styles[] = {int(LineStyle::Plain), int(LineStyle::Packed), int(LineStyle::TabPacked),
                          int(LineStyle::SpacePacked)};
    for (const int style : styles) {
        QTest::addRow("form %d, a character a piece", style) << style << false << 1;
        QTest::addRow("form %d, pieces of up to 7 characters", style) << style << false << 7;
        QTest::addRow("form %d, decorated, a character a piece", style) << style << true << 1;
    }
}

void TestQuoteCommand::piecesQuoteLikeTheWhole()
{
    // A text that comes in pieces is quoted as they come; lines, CR LFs and the blanks that
    // packing removes run across pieces, and the quotation must be the one of the whole.
    QFETCH(int, style);
    QFETCH(bool, decorate);
    QFETCH(int, maxCharacters);
    m_store->WriteSetting(u"System"_s, u"AddCheck"_s, u"0"_s);
    m_store->WriteSetting(u"System"_s, u"LineWidth"_s, u"3"_s);
    QuoteChoices c = choices(u"》"_s, u"－="_s, style);
    c.Decorate = decorate;
    c.Tags.TagData = {u"red"_s, u"blue"_s, u"green"_s, u"IPAGothic"_s};
    c.Tags.TagB = {true, false, true};

    // maxCharacters is at most 7 here, so it stays below the 8 added for decoration and no two
    // rows share a seed: style 1 gives 16 + 7 = 23 plain with pieces of up to 7, and 16 + 8 + 1 =
    // 25 decorated.
    QRandomGenerator random(quint32(style * 16 + decorate * 8 + maxCharacters));
    for (int round = 0; round < 40; ++round) {
        const QByteArray text = randomText(random, 1 + random.bounded(60)).toUtf8();
        // The reference is quoted on a clipboard of its own, without pieces, so the result of the
        // run in pieces cannot overwrite it.
        FakeClipboard whole;
        whole.holdUtf8(text);
        QCOMPARE(QuoteClipboard(c, m_dialogs, whole, *m_store), QuoteOutcome::Quoted);

        // Differs from the text in pieces, so that a run which quoted the held content instead of
        // the pieces would show in the comparison.
        m_clipboard.holdUtf8("held before");
        m_clipboard.pieces = cutIntoPieces(random, text, maxCharacters);
        m_clipboard.piecesTaken = 0;
        QCOMPARE(QuoteClipboard(c, m_dialogs, m_clipboard, *m_store), QuoteOutcome::Quoted);
        // Every piece must have been taken; a read that stopped early could otherwise pass when
        // the rest happened not to matter.
        QCOMPARE(m_clipboard.piecesTaken, int(m_clipboard.pieces.size()));
        QCOMPARE(m_clipboard.utf8Content, whole.utf8Content);
    }
    QVERIFY(m_dialogs.messages.isEmpty());
}

void TestQuoteCommand::lateReadFailureSetsNothing_data()
{
    QTest::addColumn<ClipboardProblem>("problem");
    QTest::addColumn<QuoteOutcome>("outcome");
    QTest::addColumn<QString>("message"); // empty: no box
    QTest::newRow("an invalid byte in the last piece")
        << ClipboardProblem::InvalidText << QuoteOutcome::InvalidText << invalidClipboardMessage();
    QTest::newRow("the owner went silent")
        << ClipboardProblem::NoAnswer << QuoteOutcome::NoAnswer << noAnswerMessage();
    QTest::newRow("the owner ended") << ClipboardProblem::OwnerGone << QuoteOutcome::OwnerGone
                                     << ownerGoneMessage();
    QTest::newRow("the program is ending")
        << ClipboardProblem::Interrupted << QuoteOutcome::Busy << QString();
}

void TestQuoteCommand::lateReadFailureSetsNothing()
{
    // Most of the text was quoted when the read failed: none of it reaches the clipboard.
    QFETCH(ClipboardProblem, problem);
    QFETCH(QuoteOutcome, outcome);
    QFETCH(QString, message);
    m_clipboard.holdUtf8("持ち主の文");
    // The CR LF is split between the second and the third piece, so the failure arrives after a
    // line end that runs across pieces.
    m_clipboard.pieces = {"first line\n", "二行目\r", "\nthird"};
    m_clipboard.problemAfterPieces = problem;

    QCOMPARE(QuoteClipboard(choices(u">"_s, noneEntry(), 0), m_dialogs, m_clipboard, *m_store), outcome);

    QCOMPARE(m_clipboard.piecesTaken, 3);
    // Neither clear nor setText was called, so the old content was not even emptied for a moment.
    // This holds only as long as the clipboard is not touched before the read has ended well.
    QCOMPARE(m_clipboard.calls, QStringList{u"text"_s});
    QCOMPARE(m_clipboard.utf8Content, QByteArray("持ち主の文"));
    QCOMPARE(m_dialogs.messages.size(), message.isEmpty() ? 0 : 1);
    if (!message.isEmpty())
        QCOMPARE(m_dialogs.messages[0].prompt, message);
}

void TestQuoteCommand::tooLargeStopsAtTheFirstPiece()
{
    // Rule lines far beyond what a quotation may hold: the read stops at once instead of
    // quoting a text whose quotation is refused in the end.
    m_store->WriteSetting(u"System"_s, u"LineWidth"_s, u"30000"_s);
    // Held text and pieces differ, so the check that "held" is still there proves that nothing was
    // set.
    m_clipboard.holdUtf8("held");
    m_clipboard.pieces = {"a\n", "b\n", "c"};

    // 30000 is within the 16-bit range, so it is used as it stands. One rule line is then 30000
    // times 100000, or 3,000,000,000 characters of three UTF-8 bytes each, which is more than a
    // 32-bit count can hold; the size has to be worked out in a wider type and without building
    // the line.
    QCOMPARE(QuoteClipboard(choices(u">"_s, u"－"_s.repeated(100000), 0), m_dialogs, m_clipboard, *m_store),
             QuoteOutcome::TooLarge);

    // No piece is counted as taken: the rule lines alone pass the limit, whatever the text would
    // add.
    QCOMPARE(m_clipboard.piecesTaken, 0);
    QCOMPARE(m_clipboard.utf8Content, QByteArray("held"));
    QCOMPARE(m_dialogs.messages.size(), 1);
    QCOMPARE(m_dialogs.messages[0].prompt, tooLargeMessage());
}

// Runs the tests with a QCoreApplication, so no display is needed. The moc file is included after
// it because the Q_OBJECT class is defined in a source file, and its generated code needs the full
// class definition above.
QTEST_GUILESS_MAIN(TestQuoteCommand)
#include "tst_quotecommand.moc"
