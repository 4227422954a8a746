// Bad input everywhere: odd and huge clipboard texts, stored values that do not convert or
// are out of range, configuration and test-page folders that cannot be written. Each case
// must give a defined result (quoted text, a default or a clear message) without a crash and
// without losing anything.

#include "commands/quotecommand.h"
#include "commands/testpage.h"
#include "mainwindow/settingsnotice.h"
#include "settings/settingsstore.h"
#include "support/fakeclipboard.h"
#include "support/fakedialogs.h"
#include "support/fakeshell.h"
#include "support/storeentries.h"
#include "support/windowfixture.h"

#include <QApplication>
#include <QComboBox>
#include <QCursor>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPlainTextEdit>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>
#include <csignal>
#include <memory>
#include <optional>
#include <sys/fsuid.h>
#include <sys/resource.h>
#include <unistd.h>

using namespace pelko;
using namespace Qt::StringLiterals;

#if defined(__SANITIZE_ADDRESS__)
#define PELKO_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define PELKO_ASAN 1
#endif
#endif

namespace {

// The test page up to the quoted text.
const QByteArray PageOpening =
    "\xEF\xBB\xBF<html><head><meta http-equiv=\"Content-Security-Policy\" content=\"default-src 'none'; "
    "style-src 'unsafe-inline'; base-uri 'none'; form-action 'none'\"><title>Pelko</title></head><body>\r\n";

constexpr char16_t HighSurrogate = 0xD83D; // the first half of 😀
constexpr char16_t LowSurrogate = 0xDE00;  // its second half

QuoteChoices choices(const QString &mark, const QString &line = noneEntry(),
                     LineStyle style = LineStyle::Plain)
{
    QuoteChoices c;
    c.Mark = mark;
    c.Line = line;
    c.Style = style;
    return c;
}

QByteArray readAll(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return "<unreadable>";
    return file.readAll();
}

bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() && file.flush();
}

bool canCreateFileIn(const QString &folder)
{
    QFile probe(folder + u"/probe"_s);
    if (!probe.open(QIODevice::WriteOnly))
        return false;
    probe.remove();
    return true;
}

// The override cursor's shape, or nothing when none is set.
std::optional<Qt::CursorShape> overrideCursorShape()
{
    const QCursor *cursor = QGuiApplication::overrideCursor();
    return cursor ? std::optional(cursor->shape()) : std::nullopt;
}

// Fakes that note the override cursor whenever the command uses them.
class WatchedClipboard : public FakeClipboard
{
public:
    QString text() const override
    {
        cursorAtRead = overrideCursorShape();
        return FakeClipboard::text();
    }
    void setText(const QString &text) override
    {
        cursorAtWrite = overrideCursorShape();
        FakeClipboard::setText(text);
    }
    void setUtf8Text(const QByteArray &utf8) override
    {
        cursorAtWrite = overrideCursorShape();
        FakeClipboard::setUtf8Text(utf8);
    }

    mutable std::optional<Qt::CursorShape> cursorAtRead;
    std::optional<Qt::CursorShape> cursorAtWrite;
};

class WatchedDialogs : public FakeDialogs
{
public:
    Answer messageBox(const QString &prompt, Buttons buttons, Icon icon, QWidget *parent) override
    {
        cursorsAtBoxes.append(overrideCursorShape());
        return FakeDialogs::messageBox(prompt, buttons, icon, parent);
    }

    QList<std::optional<Qt::CursorShape>> cursorsAtBoxes;
};

// Root passes every permission check. For the length of a scope, this thread's file
// access is checked as for an ordinary user instead: the file system user id of a thread
// is its own, and switching it away from 0 drops the capabilities that bypass the checks.
// All file work of the commands and the store runs on this thread.
class AsOrdinaryUser
{
public:
    AsOrdinaryUser()
        : m_switched(geteuid() == 0)
    {
        if (m_switched)
            setfsuid(65534);
    }
    ~AsOrdinaryUser()
    {
        if (m_switched)
            setfsuid(0);
    }
    AsOrdinaryUser(const AsOrdinaryUser &) = delete;
    AsOrdinaryUser &operator=(const AsOrdinaryUser &) = delete;

private:
    bool m_switched;
};

// For the length of a scope, no file of this process may grow beyond `bytes`: a write past
// it fails as on a full disk (with EFBIG instead of ENOSPC). SIGXFSZ, which would end the
// process, is ignored meanwhile.
class FileSizeLimit
{
public:
    explicit FileSizeLimit(rlim_t bytes)
    {
        getrlimit(RLIMIT_FSIZE, &m_old);
        m_oldHandler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limited = m_old;
        limited.rlim_cur = bytes;
        m_active = setrlimit(RLIMIT_FSIZE, &limited) == 0;
    }
    ~FileSizeLimit()
    {
        setrlimit(RLIMIT_FSIZE, &m_old);
        std::signal(SIGXFSZ, m_oldHandler);
    }
    FileSizeLimit(const FileSizeLimit &) = delete;
    FileSizeLimit &operator=(const FileSizeLimit &) = delete;

    bool isActive() const { return m_active; }

private:
    rlimit m_old{};
    void (*m_oldHandler)(int) = SIG_DFL;
    bool m_active = false;
};

// For the length of a scope, the process may map only `extra` bytes more than it has now,
// so that a large allocation fails although the system has memory to spare.
class AddressSpaceLimit
{
public:
    explicit AddressSpaceLimit(rlim_t extra)
    {
        getrlimit(RLIMIT_AS, &m_old);
        const std::optional<rlim_t> now = mappedBytes();
        if (!now)
            return;
        rlimit limited = m_old;
        limited.rlim_cur = *now + extra;
        m_active = limited.rlim_cur < m_old.rlim_max && setrlimit(RLIMIT_AS, &limited) == 0;
    }
    ~AddressSpaceLimit() { setrlimit(RLIMIT_AS, &m_old); }
    AddressSpaceLimit(const AddressSpaceLimit &) = delete;
    AddressSpaceLimit &operator=(const AddressSpaceLimit &) = delete;

    bool isActive() const { return m_active; }

private:
    static std::optional<rlim_t> mappedBytes()
    {
        const QList<QByteArray> lines = readAll(u"/proc/self/status"_s).split('\n');
        for (const QByteArray &line : lines) {
            if (line.startsWith("VmSize:")) {
                bool ok = false;
                const qulonglong kilobytes = line.mid(7).trimmed().chopped(3).trimmed().toULongLong(&ok);
                if (ok)
                    return rlim_t(kilobytes) * 1024;
            }
        }
        return std::nullopt;
    }

    rlimit m_old{};
    bool m_active = false;
};

// A large text of lines of one length, each different: line k is `lead`, a few Japanese
// characters, k in eight digits and some ASCII with markup, then lineEnd. A line takes 64
// bytes of UTF-8 with an LF.
class NumberedLines
{
public:
    NumberedLines(qsizetype count, const QString &lead, const QString &lineEnd)
        : m_count(count)
        , m_lead(lead)
    {
        const QString model = lineText(0);
        m_lineSize = model.size();
        const qsizetype step = m_lineSize + lineEnd.size();
        text.resize(count * step);
        QChar *out = text.data();
        for (qsizetype k = 0; k < count; ++k) {
            QChar *line = out + k * step;
            std::copy(model.cbegin(), model.cend(), line);
            writeDigits(line + m_lead.size() + Japanese.size(), k);
            std::copy(lineEnd.cbegin(), lineEnd.cend(), line + m_lineSize);
        }
    }

    QString lineText(qsizetype k) const
    {
        QString line = m_lead + Japanese + u"00000000"_s + Filler;
        writeDigits(line.data() + m_lead.size() + Japanese.size(), k);
        return line;
    }
    qsizetype count() const { return m_count; }

    QString text;

private:
    static void writeDigits(QChar *at, qsizetype k)
    {
        for (int i = 7; i >= 0; --i, k /= 10)
            at[i] = QChar(u'0' + char16_t(k % 10));
    }

    static inline const QString Japanese = u"引用文字"_s;
    static inline const QString Filler = u" <b>&amp;</b> the quick brown fox jumps off"_s;
    qsizetype m_count;
    QString m_lead;
    qsizetype m_lineSize = 0;
};

// Checks a quotation of NumberedLines that ended with a line end: `head` (the top rule
// line), every line as prefix + text + suffix, then `tail` (the quoted empty last line and
// the bottom rule line). The size is checked exactly, the lines at a few places.
void checkQuotedLines(const QString &result, const NumberedLines &lines, const QString &head,
                      const QString &prefix, const QString &suffix, const QString &tail,
                      qsizetype textOffset = 0)
{
    const qsizetype quotedLine = prefix.size() + lines.lineText(0).size() - textOffset + suffix.size();
    QCOMPARE(result.size(), head.size() + lines.count() * quotedLine + tail.size());
    QCOMPARE(result.first(head.size()), head);
    QCOMPARE(result.last(tail.size()), tail);
    const qsizetype last = lines.count() - 1;
    for (const qsizetype k : {qsizetype(0), qsizetype(1), last / 3, last / 2, last - 1, last}) {
        const QString expected = prefix + lines.lineText(k).mid(textOffset) + suffix;
        QCOMPARE(result.sliced(head.size() + k * quotedLine, quotedLine), expected);
    }
}

} // namespace

class TestBadInput : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void oddClipboardTexts_data();
    void oddClipboardTexts();
    void oddTextsInTestPage_data();
    void oddTextsInTestPage();
    void hugeClipboard_data();
    void hugeClipboard();
    void hugeTestPage();
    void tooLarge_data();
    void tooLarge();
    void sizeBound_data();
    void sizeBound();
    void outOfMemory();
    void busyCursor_data();
    void busyCursor();

    void storedValues_data();
    void storedValues();
    void longestLists();
    void stoppedStartUpKeepsStoredState();
    void brokenSettingsToldOnce_data();
    void brokenSettingsToldOnce();
    void positionFarOffScreen_data();
    void positionFarOffScreen();
    void hugeClipboardThroughWindow();

    void unusableConfigFolder_data();
    void unusableConfigFolder();
    void unwritableTestPage_data();
    void unwritableTestPage();

private:
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<SettingsStore> m_store;
    WatchedDialogs m_dialogs;
    WatchedClipboard m_clipboard;
    FakeShell m_shell;
};

void TestBadInput::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    m_store = std::make_unique<SettingsStore>(m_dir->filePath(u"Pelko.ini"_s));
    m_store->WriteSetting(u"System"_s, u"TestPageFolder"_s, m_dir->filePath(u"pages"_s));
    m_dialogs = WatchedDialogs();
    m_clipboard = WatchedClipboard();
    m_shell = FakeShell();
}

void TestBadInput::cleanup()
{
    m_store.reset();
    m_dir.reset();
}

void TestBadInput::oddClipboardTexts_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("style");
    QTest::addColumn<QString>("expected");

    const QString nul(QChar(u'\0'));
    const int plain = int(LineStyle::Plain), packed = int(LineStyle::Packed);
    QTest::newRow("NUL alone is text") << nul << plain << QString(u">"_s + nul + u"\n"_s);
    QTest::newRow("NUL inside, at the ends and between line ends")
        << QString(nul + u"a"_s + nul + u"b\n"_s + nul + u"\r\n"_s + nul) << plain
        << QString(u">"_s + nul + u"a"_s + nul + u"b\n>"_s + nul + u"\n>"_s + nul + u"\n"_s);

    // Unpaired surrogates pass as the code units they are, wherever they stand, and never
    // pair up with the mark or with a surrogate of another line.
    const QString high(QChar{HighSurrogate}), low(QChar{LowSurrogate});
    QTest::newRow("high surrogate at the start")
        << QString(high + u"ab"_s) << plain << QString(u">"_s + high + u"ab\n"_s);
    QTest::newRow("high surrogate in the middle")
        << QString(u"a"_s + high + u"b"_s) << plain << QString(u">a"_s + high + u"b\n"_s);
    QTest::newRow("high surrogate at the end")
        << QString(u"ab"_s + high) << plain << QString(u">ab"_s + high + u"\n"_s);
    QTest::newRow("low surrogate at the start")
        << QString(low + u"ab"_s) << plain << QString(u">"_s + low + u"ab\n"_s);
    QTest::newRow("low surrogate in the middle")
        << QString(u"a"_s + low + u"b"_s) << plain << QString(u">a"_s + low + u"b\n"_s);
    QTest::newRow("low surrogate at the end")
        << QString(u"ab"_s + low) << plain << QString(u">ab"_s + low + u"\n"_s);
    QTest::newRow("pair split by a line end") << QString(u"a"_s + high + u"\n"_s + low + u"b"_s) << plain
                                              << QString(u">a"_s + high + u"\n>"_s + low + u"b\n"_s);
    QTest::newRow("halves in the wrong order")
        << QString(low + high) << plain << QString(u">"_s + low + high + u"\n"_s);
    QTest::newRow("lone surrogate after blanks, packed")
        << QString(u" \u3000"_s + low + u" x"_s) << packed << QString(u">"_s + low + u" x\n"_s);

    const QString megabyte(1 << 20, u'x');
    QTest::newRow("1 MB single line") << megabyte << plain << QString(u">"_s + megabyte + u"\n"_s);
    QTest::newRow("1 MB of blanks, packed")
        << QString(1 << 20, u'\u3000') + u" "_s.repeated(1 << 19) + u"end"_s << packed << u">end\n"_s;
    QTest::newRow("1 MB single line between short ones")
        << QString(u"a\r\n"_s + megabyte + u"\rb"_s) << plain << QString(u">a\n>"_s + megabyte + u"\n>b\n"_s);
}

void TestBadInput::oddClipboardTexts()
{
    QFETCH(QString, text);
    QFETCH(int, style);
    QFETCH(QString, expected);
    m_store->WriteSetting(u"System"_s, u"AddCheck"_s, u"0"_s);
    m_clipboard.holdText(text);

    QuoteClipboard(choices(u">"_s, noneEntry(), LineStyle(style)), m_dialogs, m_clipboard, *m_store);

    QVERIFY(m_dialogs.messages.isEmpty());
    QCOMPARE(m_clipboard.content.size(), expected.size());
    QVERIFY(m_clipboard.content == expected);
}

void TestBadInput::oddTextsInTestPage_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QByteArray>("body");

    // An unpaired surrogate has no UTF-8 form; the page shows the replacement character.
    const QByteArray replacement = "\xEF\xBF\xBD";
    const QString high(QChar{HighSurrogate}), low(QChar{LowSurrogate});
    QTest::newRow("NUL") << QString(u"a"_s + QChar(u'\0') + u"b"_s) << QByteArray(">a\0b<br>\r\n", 10);
    QTest::newRow("high surrogate at the start") << QString(high + u"a"_s) << ">" + replacement + "a<br>\r\n";
    QTest::newRow("low surrogate in the middle")
        << QString(u"a"_s + low + u"b"_s) << ">a" + replacement + "b<br>\r\n";
    QTest::newRow("high surrogate at the end") << QString(u"ab"_s + high) << ">ab" + replacement + "<br>\r\n";
    QTest::newRow("a pair stays a character") << QString(u"a"_s + high + low) << QByteArray(">a😀<br>\r\n");
    // The page is encoded a megabyte at a time; a pair cut by that is still one character.
    const QString before((1 << 20) - 2, u'x');
    QTest::newRow("a pair across the encoder's slices")
        << QString(before + high + low) << ">" + before.toUtf8() + "😀<br>\r\n";
}

void TestBadInput::oddTextsInTestPage()
{
    QFETCH(QString, text);
    QFETCH(QByteArray, body);
    m_clipboard.holdText(text);

    ShowTestPage(choices(u">"_s), m_dialogs, m_clipboard, m_shell, *m_store);

    QVERIFY(m_dialogs.messages.isEmpty());
    const QByteArray page = readAll(m_dir->filePath(u"pages/pelkotest.html"_s));
    QCOMPARE(page, PageOpening + body + "</body></html>\r\n");
}

void TestBadInput::hugeClipboard_data()
{
    QTest::addColumn<int>("megabytes");
    QTest::addColumn<bool>("decorated");

    QTest::newRow("100 MB, CR LF, decorated, rule lines") << 100 << true;
    QTest::newRow("200 MB, LF, packed") << 200 << false;
}

void TestBadInput::hugeClipboard()
{
    QFETCH(int, megabytes);
    QFETCH(bool, decorated);
    // Lines of 64 bytes of UTF-8 (68 with the blanks of the packed row).
    const qsizetype count = qsizetype(megabytes) << 14;
    QuoteChoices c;
    QString head, prefix, suffix, tail;
    qsizetype packedAway = 0;
    std::unique_ptr<NumberedLines> lines;
    if (decorated) {
        lines = std::make_unique<NumberedLines>(count, QString(), u"\r\n"_s);
        c = choices(u"》"_s, u"="_s, LineStyle::Plain);
        c.Decorate = true;
        c.Tags.TagData[0] = u"red"_s;
        c.Tags.TagB[2] = true;
        m_store->WriteSetting(u"System"_s, u"LineWidth"_s, u"40"_s);
        head = u"<font>"_s + u"="_s.repeated(40) + u"</font>\n"_s;
        prefix = u"<font color=\"red\">》</font><b>"_s;
        suffix = u"</b>\n"_s;
    } else {
        // Every line starts with blanks that the packed form takes away.
        lines = std::make_unique<NumberedLines>(count, u"\u3000 "_s, u"\n"_s);
        c = choices(u">"_s, noneEntry(), LineStyle::Packed);
        prefix = u">"_s;
        suffix = u"\n"_s;
        packedAway = 2;
    }
    tail = prefix + suffix + head;
    m_store->WriteSetting(u"System"_s, u"AddCheck"_s, u"0"_s);
    m_clipboard.holdText(lines->text);

    QuoteClipboard(c, m_dialogs, m_clipboard, *m_store);

    QVERIFY(m_dialogs.messages.isEmpty());
    QCOMPARE(m_clipboard.calls, (QStringList{u"text"_s, u"clear"_s, u"setText"_s}));
    checkQuotedLines(m_clipboard.content, *lines, head, prefix, suffix, tail, packedAway);
}

void TestBadInput::hugeTestPage()
{
    const NumberedLines lines(qsizetype(100) << 14, QString(), u"\n"_s);
    m_clipboard.holdText(lines.text);

    ShowTestPage(choices(u">"_s), m_dialogs, m_clipboard, m_shell, *m_store);

    QVERIFY(m_dialogs.messages.isEmpty());
    const QString path = m_dir->filePath(u"pages/pelkotest.html"_s);
    QCOMPARE(m_shell.opened, QList<QUrl>{QUrl::fromLocalFile(path)});
    const QByteArray opening = PageOpening;
    const QByteArray closing = "><br>\r\n</body></html>\r\n"; // the empty last line, then the end
    const qsizetype quotedLine = 1 + lines.lineText(0).toUtf8().size() + 6;
    QFile page(path);
    QVERIFY(page.open(QIODevice::ReadOnly));
    QCOMPARE(page.size(), opening.size() + lines.count() * quotedLine + closing.size());
    QCOMPARE(page.read(opening.size()), opening);
    const qsizetype last = lines.count() - 1;
    for (const qsizetype k : {qsizetype(0), last / 2, last}) {
        QVERIFY(page.seek(opening.size() + k * quotedLine));
        QCOMPARE(page.read(quotedLine), ">" + lines.lineText(k).toUtf8() + "<br>\r\n");
    }
    QCOMPARE(page.readAll(), closing);
}

void TestBadInput::tooLarge_data()
{
    QTest::addColumn<bool>("testPage");
    QTest::addColumn<QStringList>("settings");
    QTest::addColumn<QString>("line");
    QTest::addColumn<QString>("text");

    // The widest indentation on a short text of many lines: over 2^31 code units.
    const QString manyLines = u"\n"_s.repeated(70000);
    const QStringList widest{u"System/SpaceWidth=32767"_s};
    QTest::newRow("quote, widest indentation") << false << widest << noneEntry() << manyLines;
    QTest::newRow("test page, widest indentation") << true << widest << noneEntry() << manyLines;
    // The widest rule line of a long rule text: two rule lines of 1.15 * 10^9 code units each.
    const QStringList widestRule{u"System/LineWidth=32767"_s};
    const QString longRule(35000, u'=');
    QTest::newRow("quote, widest rule line") << false << widestRule << longRule << u"abc"_s;
    QTest::newRow("test page, widest rule line") << true << widestRule << longRule << u"abc"_s;
    // 3.4 * 10^10 code units: more than any memory, not to be tried at all.
    QTest::newRow("quote, beyond any memory") << false << widest << noneEntry() << u"\n"_s.repeated(1 << 20);
}

void TestBadInput::tooLarge()
{
    QFETCH(bool, testPage);
    QFETCH(QStringList, settings);
    QFETCH(QString, line);
    QFETCH(QString, text);
    test::writeStoreEntries(*m_store, settings);
    m_clipboard.holdText(text);
    m_clipboard.hasPicture = true;
    const QuoteChoices c = choices(u">"_s, line, LineStyle::Space);

    if (testPage)
        ShowTestPage(c, m_dialogs, m_clipboard, m_shell, *m_store);
    else
        QuoteClipboard(c, m_dialogs, m_clipboard, *m_store);

    QCOMPARE(m_dialogs.messages.size(), 1);
    QCOMPARE(m_dialogs.messages[0].prompt, u"引用した結果が大きすぎるため、中止しました。"_s);
    QCOMPARE(m_dialogs.messages[0].icon, Dialogs::Icon::Warning);
    QCOMPARE(m_dialogs.messages[0].buttons, Dialogs::Buttons::Ok);
    // The clipboard was only read, and no page was written or opened.
    QCOMPARE(m_clipboard.calls, QStringList{u"text"_s});
    QCOMPARE(m_clipboard.content, text);
    QVERIFY(m_clipboard.hasPicture);
    QVERIFY(m_shell.opened.isEmpty());
    QVERIFY(!QFileInfo::exists(m_dir->filePath(u"pages/pelkotest.html"_s)));
}

void TestBadInput::sizeBound_data()
{
    // The bound must never be below the real size: the commands build only what it allows.
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("line");
    QTest::addColumn<int>("lineWidth");
    QTest::addColumn<int>("style");
    QTest::addColumn<int>("spaceWidth");
    QTest::addColumn<bool>("decorate");

    const QString mixed = u"a\r\n\r\nb\rc\n\n \u3000d\r"_s;
    const int plain = int(LineStyle::Plain);
    QTest::newRow("one character") << u"x"_s << noneEntry() << 40 << plain << 5 << false;
    QTest::newRow("only line ends") << u"\r\n\r\n\n\r"_s << noneEntry() << 40 << plain << 5 << false;
    QTest::newRow("mixed, rule lines") << mixed << u"-="_s << 3 << plain << 5 << false;
    QTest::newRow("mixed, rule width below 1") << mixed << u"-"_s << -7 << plain << 5 << false;
    QTest::newRow("mixed, widest rule") << mixed << u"~"_s << 32767 << plain << 5 << false;
    QTest::newRow("mixed, space form, decorated")
        << mixed << u"_"_s << 2 << int(LineStyle::SpacePacked) << 9 << true;
    QTest::newRow("wide characters, wide rule text")
        << u"日本語\r\n😀\n\u3000ｱ"_s << u"－＝"_s << 5 << int(LineStyle::TabPacked) << 5 << true;
    QTest::newRow("many lines, longer than a block of counting")
        << QString(mixed.repeated(60) + u"\r"_s) << noneEntry() << 40 << int(LineStyle::Space) << 3 << true;
    QTest::newRow("mixed, widest indentation")
        << mixed << noneEntry() << 40 << int(LineStyle::Space) << 32767 << true;
}

void TestBadInput::sizeBound()
{
    QFETCH(QString, text);
    QFETCH(QString, line);
    QFETCH(int, lineWidth);
    QFETCH(int, style);
    QFETCH(int, spaceWidth);
    QFETCH(bool, decorate);
    QuoteOptions options;
    options.Mark = u"》"_s;
    options.Line = line;
    options.LineWidth = qint16(lineWidth);
    options.Style = LineStyle(style);
    options.SpaceWidth = qint16(spaceWidth);
    options.Decorate = decorate;
    options.Tags.TagData = {u"red"_s, u"blue"_s, u"green"_s, u"IPAGothic"_s};
    options.Tags.TagB = {true, true, true};
    options.LineEnd = u"<br>\n"_s;

    QVERIFY(quotationSizeBound(text, options) >= QuoteText(text, options, PlatformTextRules).size());
    const QByteArray utf8 = text.toUtf8();
    QVERIFY(utf8QuotationSizeBound(utf8, options) >= quoteUtf8Text(utf8, options, PlatformTextRules).size());
}

void TestBadInput::outOfMemory()
{
#ifdef PELKO_ASAN
    QSKIP("AddressSanitizer ends the process on a failed allocation instead of throwing");
#else
    // The quotation fits by the system's memory, but this process may not map it: the
    // allocation fails as when others take the memory between the look and the quoting.
    const NumberedLines lines(qsizetype(64) << 14, QString(), u"\n"_s);
    m_clipboard.holdText(lines.text);
    {
        const AddressSpaceLimit limit(64 << 20);
        if (!limit.isActive())
            QSKIP("the address space cannot be limited here");
        QuoteClipboard(choices(u">"_s), m_dialogs, m_clipboard, *m_store);
    }

    QCOMPARE(m_dialogs.messages.size(), 1);
    QCOMPARE(m_dialogs.messages[0].prompt, u"引用した結果が大きすぎるため、中止しました。"_s);
    QCOMPARE(m_clipboard.calls, QStringList{u"text"_s});
    QVERIFY(m_clipboard.content == lines.text);
#endif
}

void TestBadInput::busyCursor_data()
{
    QTest::addColumn<bool>("testPage");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("settings");
    QTest::addColumn<bool>("written"); // the clipboard or the page
    QTest::addColumn<int>("boxes");

    const QString manyLines = u"\n"_s.repeated(70000);
    const QStringList widest{u"System/SpaceWidth=32767"_s};
    const QStringList confirm{u"System/AddCheck=1"_s};
    QTest::newRow("quote, confirmed") << false << u"abc"_s << confirm << true << 1;
    QTest::newRow("quote, empty clipboard") << false << QString() << confirm << false << 1;
    QTest::newRow("quote, too large") << false << manyLines << widest << false << 1;
    QTest::newRow("test page") << true << u"abc"_s << QStringList() << true << 0;
    QTest::newRow("test page, empty clipboard") << true << QString() << QStringList() << false << 1;
    QTest::newRow("test page, too large") << true << manyLines << widest << false << 1;
    QTest::newRow("test page, folder not writable")
        << true << u"abc"_s << QStringList{u"System/TestPageFolder=/dev/null/pages"_s} << false << 1;
}

void TestBadInput::busyCursor()
{
    QFETCH(bool, testPage);
    QFETCH(QString, text);
    QFETCH(QStringList, settings);
    QFETCH(bool, written);
    QFETCH(int, boxes);
    test::writeStoreEntries(*m_store, settings);
    if (!text.isEmpty())
        m_clipboard.holdText(text);
    QVERIFY(!QGuiApplication::overrideCursor());
    const QuoteChoices c = choices(u">"_s, noneEntry(), LineStyle::Space);

    if (testPage)
        ShowTestPage(c, m_dialogs, m_clipboard, m_shell, *m_store);
    else
        QuoteClipboard(c, m_dialogs, m_clipboard, *m_store);

    // Busy from the start, while a large clipboard is read, to the end of the work; never
    // over a message box, which waits for the user; gone afterwards.
    QCOMPARE(m_clipboard.cursorAtRead, std::optional(Qt::WaitCursor));
    if (written && !testPage)
        QCOMPARE(m_clipboard.cursorAtWrite, std::optional(Qt::WaitCursor));
    QCOMPARE(m_shell.opened.size(), written && testPage ? 1 : 0);
    QCOMPARE(m_dialogs.cursorsAtBoxes.size(), boxes);
    for (const std::optional<Qt::CursorShape> &cursor : m_dialogs.cursorsAtBoxes)
        QCOMPARE(cursor, std::nullopt);
    QCOMPARE(overrideCursorShape(), std::nullopt);
}

void TestBadInput::storedValues_data()
{
    // Entries in the store, the number of quote marks loaded, and what the main button makes
    // of the clipboard text "a", LF, " b".
    QTest::addColumn<QStringList>("entries");
    QTest::addColumn<int>("marks");
    QTest::addColumn<QString>("expected");
    QTest::addColumn<bool>("confirmed");

    const QString dashes40 = u"-"_s.repeated(40) + u"\n"_s;
    const QString quoted = u">a\n> b\n"_s;
    const QString unmarked = u"a\n b\n"_s;
    const QString rule = u"Window/Line=-"_s;
    const QString spaceForm = u"Window/Style=空白"_s;

    // Counts. One that does not convert stops the loading: nothing is selected, and the
    // button quotes with no mark and no rule lines, which is what the empty lists show.
    QTest::newRow("quote-mark count beyond 16 bits")
        << QStringList{u"System/MarksNo=32768"_s, u"Window/Mark=>>"_s} << 0 << unmarked << true;
    QTest::newRow("quote-mark count empty") << QStringList{u"System/MarksNo="_s} << 0 << unmarked << true;
    QTest::newRow("quote-mark count not a number")
        << QStringList{u"System/MarksNo=5 marks"_s} << 0 << unmarked << true;
    QTest::newRow("rule-line count not a number")
        << QStringList{u"System/Version=1.3"_s, u"System/LinesNo=four"_s} << 6 << unmarked << true;
    // A negative count loads the none entry alone; -1 means a first start.
    QTest::newRow("quote-mark count -2") << QStringList{u"System/MarksNo=-2"_s} << 1 << unmarked << true;
    QTest::newRow("quote-mark count -32768")
        << QStringList{u"System/MarksNo=-32768"_s} << 1 << unmarked << true;
    QTest::newRow("quote-mark count -1 seeds the defaults")
        << QStringList{u"System/MarksNo=-1"_s, u"Marks/1=x"_s} << 6 << quoted << true;
    QTest::newRow("rule-line count negative")
        << QStringList{u"System/Version=1.3"_s, u"System/LinesNo=-7"_s, rule} << 6 << quoted << true;

    // The numbers the commands read fall back to their defaults; values in range are used
    // as they are, the extremes included.
    QTest::newRow("rule width not a number") << QStringList{rule, u"System/LineWidth=wide"_s} << 6
                                             << QString(dashes40 + quoted + dashes40) << true;
    QTest::newRow("rule width empty")
        << QStringList{rule, u"System/LineWidth="_s} << 6 << QString(dashes40 + quoted + dashes40) << true;
    QTest::newRow("rule width beyond 16 bits") << QStringList{rule, u"System/LineWidth=99999"_s} << 6
                                               << QString(dashes40 + quoted + dashes40) << true;
    QTest::newRow("rule width negative")
        << QStringList{rule, u"System/LineWidth=-5"_s} << 6 << QString(u"-\n"_s + quoted + u"-\n"_s) << true;
    const QString widest = u"-"_s.repeated(32767) + u"\n"_s;
    QTest::newRow("rule width 32767")
        << QStringList{rule, u"System/LineWidth=32767"_s} << 6 << QString(widest + quoted + widest) << true;
    const QString four(4, u'\u3000');
    QTest::newRow("indentation width empty") << QStringList{spaceForm, u"System/SpaceWidth="_s} << 6
                                             << QString(four + u">a\n"_s + four + u"> b\n"_s) << true;
    QTest::newRow("indentation width negative")
        << QStringList{spaceForm, u"System/SpaceWidth=-3"_s} << 6 << quoted << true;
    const QString widestIndent(32766, u'\u3000');
    QTest::newRow("indentation width 32767")
        << QStringList{spaceForm, u"System/SpaceWidth=32767"_s} << 6
        << QString(widestIndent + u">a\n"_s + widestIndent + u"> b\n"_s) << true;
    QTest::newRow("confirmation flag empty") << QStringList{u"System/AddCheck="_s} << 6 << quoted << true;
    QTest::newRow("confirmation flag not a whole number")
        << QStringList{u"System/AddCheck=1.0"_s} << 6 << quoted << true;
    QTest::newRow("confirmation flag beyond 16 bits")
        << QStringList{u"System/AddCheck=65537"_s} << 6 << quoted << true;
    QTest::newRow("confirmation flag -1") << QStringList{u"System/AddCheck=-1"_s} << 6 << quoted << false;

    // Selections that are no item leave their list without one.
    QTest::newRow("line form empty") << QStringList{u"Window/Style="_s} << 6 << quoted << true;
    QTest::newRow("rule line that is no item") << QStringList{u"Window/Line=~~"_s} << 6 << quoted << true;
    QTest::newRow("quote mark that is no item, decorated")
        << QStringList{u"Window/Mark=??"_s, u"Window/Tag=1"_s, u"Window/TagData_0=red"_s,
                       u"Window/TagData_2=blue"_s}
        << 6 << u"<font color=\"blue\">a</font>\n<font color=\"blue\"> b</font>\n"_s << true;
}

void TestBadInput::storedValues()
{
    QFETCH(QStringList, entries);
    QFETCH(int, marks);
    QFETCH(QString, expected);
    QFETCH(bool, confirmed);
    WindowFixture f;
    f.write(entries);
    frmMAIN &w = f.start();
    QVERIFY(w.isVisible());
    QCOMPARE(f.child<QComboBox>(u"cmbMAIN"_s)->count(), marks);
    f.clipboard.holdText(u"a\n b"_s);

    QTest::mouseClick(f.child<QWidget>(u"cmdDO"_s), Qt::LeftButton);

    QCOMPARE(f.clipboard.content, expected);
    QCOMPARE(f.dialogs.messages.size(), confirmed ? 1 : 0);
    if (confirmed)
        QCOMPARE(f.dialogs.messages[0].prompt, quotedMessage());
}

void TestBadInput::longestLists()
{
    // Both counts at the top of the 16-bit range, every item stored.
    WindowFixture f;
    f.write({u"System/MarksNo=32767"_s, u"System/Version=1.3"_s, u"System/LinesNo=32767"_s,
             u"System/LineWidth=2"_s, u"System/AddCheck=0"_s, u"Window/Mark=m32767"_s,
             u"Window/Line=l32767"_s});
    for (int i = 1; i <= 32767; ++i) {
        f.store->WriteSetting(u"Marks"_s, QString::number(i), u"m"_s + QString::number(i));
        f.store->WriteSetting(u"Lines"_s, QString::number(i), u"l"_s + QString::number(i));
    }
    QVERIFY(f.store->sync());
    f.closeAndReopenStore();

    f.start();
    auto *marks = f.child<QComboBox>(u"cmbMAIN"_s);
    auto *lines = f.child<QComboBox>(u"cmbLINE"_s);
    QCOMPARE(marks->count(), 32768);
    QCOMPARE(marks->currentIndex(), 32767);
    QCOMPARE(lines->count(), 32768);
    QCOMPARE(lines->currentIndex(), 32767);
    f.clipboard.holdText(u"a"_s);
    QTest::mouseClick(f.child<QWidget>(u"cmdDO"_s), Qt::LeftButton);
    QCOMPARE(f.clipboard.content, u"l32767l32767\nm32767a\nl32767l32767\n"_s);

    // Closed and opened again, the lists are all there.
    f.closeAndReopenStore();
    QCOMPARE(f.read(u"System"_s, u"MarksNo"_s), u"32767"_s);
    QCOMPARE(f.read(u"Marks"_s, u"32767"_s), u"m32767"_s);
    QCOMPARE(f.read(u"Lines"_s, u"16384"_s), u"l16384"_s);
    QCOMPARE(f.read(u"Window"_s, u"Mark"_s), u"m32767"_s);
}

void TestBadInput::stoppedStartUpKeepsStoredState()
{
    // A count that does not convert stops the loading before the window state is restored.
    // Closing the window must not then overwrite the user's stored state with the empty
    // controls. The position is saved where the window is, its designed place.
    WindowFixture f;
    f.write({u"System/MarksNo=many"_s, u"Window/Mark=》"_s, u"Window/Tag=1"_s, u"Window/TagData_0=red"_s,
             u"Window/TagB_2=1"_s, u"Window/Top=150"_s});
    f.start();
    f.closeAndReopenStore();

    QCOMPARE(f.read(u"Window"_s, u"TagData_0"_s), u"red"_s);
    QCOMPARE(f.read(u"Window"_s, u"Mark"_s), u"》"_s);
    QCOMPARE(f.read(u"Window"_s, u"Tag"_s), u"1"_s);
    QCOMPARE(f.read(u"Window"_s, u"TagB_2"_s), u"1"_s);
    QCOMPARE(f.read(u"Window"_s, u"Top"_s), u"1770"_s);
    QCOMPARE(f.read(u"Window"_s, u"Left"_s), u"6600"_s);
}

void TestBadInput::brokenSettingsToldOnce_data()
{
    QTest::addColumn<QByteArray>("contents");
    QTest::addColumn<bool>("told");
    QTest::newRow("torn by a crash") << QByteArray("[Window]\nTop=1\0\0\0\0", 18) << true;
    QTest::newRow("Shift_JIS from an editor") << "[Marks]\n1=\x81\x84\n"_ba << true;
    QTest::newRow("a readable file") << "[Marks]\n1=>\n"_ba << false;
    QTest::newRow("no file yet") << QByteArray() << false;
}

void TestBadInput::brokenSettingsToldOnce()
{
    QFETCH(QByteArray, contents);
    QFETCH(bool, told);
    m_store.reset();
    const QString file = m_dir->filePath(u"Pelko.ini"_s);
    QFile::remove(file);
    if (!contents.isEmpty()) {
        QFile out(file);
        QVERIFY(out.open(QIODevice::WriteOnly));
        QCOMPARE(out.write(contents), contents.size());
    }

    {
        const SettingsStore store(file);
        tellOfRecoveredSettings(m_dialogs, store);
    }
    const QString keptAs = file + u".broken"_s;
    if (!told) {
        QVERIFY(m_dialogs.messages.isEmpty());
        QVERIFY(!QFileInfo::exists(keptAs));
        return;
    }
    QCOMPARE(m_dialogs.messages.size(), 1);
    QCOMPARE(m_dialogs.messages[0].prompt, u"設定ファイルを読み込めなかったため、最初の設定で起動しました。\n"
                                           u"元のファイルは次の名前で残してあります：\n"_s +
                                               keptAs);
    QCOMPARE(m_dialogs.messages[0].icon, Dialogs::Icon::Warning);
    QCOMPARE(m_dialogs.messages[0].buttons, Dialogs::Buttons::Ok);

    // The next start finds a readable file and says nothing.
    const SettingsStore again(file);
    tellOfRecoveredSettings(m_dialogs, again);
    QCOMPARE(m_dialogs.messages.size(), 1);
}

void TestBadInput::positionFarOffScreen_data()
{
    QTest::addColumn<QString>("entry");
    QTest::newRow("top 10^9 twips") << u"Window/Top=1e9"_s;
    QTest::newRow("left -10^9 twips") << u"Window/Left=-1e9"_s;
    QTest::newRow("top 10^38 twips") << u"Window/Top=1e38"_s;
}

void TestBadInput::positionFarOffScreen()
{
    // A position is any number; one far off every screen must not leave the window where
    // the user cannot reach it.
    QFETCH(QString, entry);
    WindowFixture f;
    f.write({entry});
    frmMAIN &w = f.start();
    QVERIFY(w.isVisible());
    bool onScreen = false;
    for (const QScreen *screen : QGuiApplication::screens())
        onScreen = onScreen || screen->availableGeometry().intersects(w.frameGeometry());
    QVERIFY2(onScreen, qPrintable(u"window at %1, %2"_s.arg(w.x()).arg(w.y())));
}

void TestBadInput::hugeClipboardThroughWindow()
{
    WindowFixture f;
    f.start();
    const NumberedLines lines(qsizetype(100) << 14, QString(), u"\n"_s);
    f.clipboard.holdText(lines.text);

    QTest::mouseClick(f.child<QWidget>(u"cmdDO"_s), Qt::LeftButton);

    checkQuotedLines(f.clipboard.content, lines, QString(), u">"_s, u"\n"_s, u">\n"_s);
    QCOMPARE(f.dialogs.messages.size(), 1);
    QCOMPARE(f.dialogs.messages[0].prompt, quotedMessage());
    // No widget holds the text afterwards, where it would slow down every later event.
    QVERIFY(f.child<QPlainTextEdit>(u"txtMAIN"_s)->document()->isEmpty());
    QCOMPARE(overrideCursorShape(), std::nullopt);
}

void TestBadInput::unusableConfigFolder_data()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("folder inside a plain file") << u"under a file"_s;
    QTest::newRow("read-only folder with the user's file") << u"read-only"_s;
    QTest::newRow("full disk") << u"full"_s;
}

void TestBadInput::unusableConfigFolder()
{
    // The program runs on what it can read, the user's settings or the defaults, and quotes.
    // The settings file is never damaged, and what could not be saved stays pending.
    QFETCH(QString, kind);
    const QString config = m_dir->filePath(u"config"_s);
    const QString folder = config + u"/Pelko"_s;
    const QString file = folder + u"/Pelko.ini"_s;
    if (kind == u"under a file") {
        QVERIFY(writeFile(config, QByteArray()));
    } else {
        QVERIFY(QDir().mkpath(folder));
        SettingsStore user(file);
        // Long enough that the lock files fit below the size limit of the full disk.
        test::writeStoreEntries(user, {u"System/AddCheck=1"_s, u"Window/Tag=1"_s, u"Window/TagData_0=red"_s,
                                       u"Window/TagData_10=data-note=\""_s + QString(800, u'x') + u"\""_s});
        QVERIFY(user.sync());
    }
    const QByteArray before = kind == u"under a file" ? QByteArray() : readAll(file);
    if (kind == u"read-only") {
        for (const QString &path : {m_dir->path(), config})
            QVERIFY(QFile::setPermissions(path, QFileDevice::Permissions(0x7555)));
        QVERIFY(QFile::setPermissions(folder, QFileDevice::Permissions(0x5555)));
        QVERIFY(QFile::setPermissions(file, QFileDevice::Permissions(0x4444)));
    }

    // Nothing is checked inside the scope: with the size limit, even the test's log could
    // not be written to a file.
    WindowFixture f;
    bool cannotWrite = false, readable = true, saved = true;
    {
        std::optional<AsOrdinaryUser> user;
        std::optional<FileSizeLimit> full;
        if (kind == u"read-only") {
            user.emplace();
            cannotWrite = !canCreateFileIn(folder);
            readable = QFile(file).open(QIODevice::ReadOnly);
        } else if (kind == u"full") {
            full.emplace(rlim_t(before.size()));
            cannotWrite = full->isActive() &&
                          !writeFile(m_dir->filePath(u"larger"_s), QByteArray(before.size() + 1, 'x'));
        } else {
            cannotWrite = !QDir().mkpath(folder);
        }
        f.store = std::make_unique<SettingsStore>(file);
        f.start();
        f.clipboard.holdText(u"a"_s);
        QTest::mouseClick(f.child<QWidget>(u"cmdDO"_s), Qt::LeftButton);
        f.closeWindow();
        saved = f.store->sync();
        if (user)
            f.store.reset(); // its last save, too, while the folder is read-only
    }

    if (!readable)
        QSKIP("the temporary folder is out of an ordinary user's reach here");
    QVERIFY(cannotWrite);
    QCOMPARE(f.clipboard.content, kind == u"under a file" ? u">a\n"_s : u"<font color=\"red\">></font>a\n"_s);
    // The quote, then, at the close, the settings that could not be saved.
    QCOMPARE(f.dialogs.messages.size(), 2);
    QCOMPARE(f.dialogs.messages[0].prompt, quotedMessage());
    QCOMPARE(f.dialogs.messages[1].prompt, u"設定を保存できませんでした。\n%1"_s.arg(file));
    if (kind == u"under a file") {
        QVERIFY(!saved);
        QVERIFY(QFileInfo(config).isFile());
        QCOMPARE(QFileInfo(config).size(), 0);
        return;
    }
    QCOMPARE(readAll(file), before);
    QVERIFY(!saved);
    QCOMPARE(QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
             QStringList{u"Pelko.ini"_s});
    if (kind == u"full") {
        // With room again, the window state that was kept back is saved at the next chance.
        QVERIFY(f.store->sync());
        f.store = std::make_unique<SettingsStore>(file);
        QCOMPARE(f.read(u"Window"_s, u"TagData_0"_s), u"red"_s);
        QCOMPARE(f.read(u"Window"_s, u"Visible"_s), u"True"_s);
        QCOMPARE(f.read(u"Window"_s, u"Style"_s), u"普通"_s);
    }
}

void TestBadInput::unwritableTestPage_data()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("read-only folder") << u"read-only"_s;
    QTest::newRow("full disk") << u"full"_s;
    QTest::newRow("page name taken by a folder") << u"folder"_s;
}

void TestBadInput::unwritableTestPage()
{
    // A warning names the page; the page of the last run, if any, stays as it was.
    QFETCH(QString, kind);
    const QString folder = m_dir->filePath(u"pages"_s);
    const QString path = folder + u"/pelkotest.html"_s;
    QVERIFY(QDir().mkpath(folder));
    const QByteArray oldPage =
        "\xEF\xBB\xBF<html><head><title>Pelko</title></head><body>\n>old<br>\n</body></html>\n";
    if (kind == u"folder")
        QVERIFY(QDir().mkpath(path));
    else
        QVERIFY(writeFile(path, oldPage));
    if (kind == u"read-only") {
        QVERIFY(QFile::setPermissions(m_dir->path(), QFileDevice::Permissions(0x7555)));
        QVERIFY(QFile::setPermissions(folder, QFileDevice::Permissions(0x5555)));
    }
    m_clipboard.holdText(u"a longer text than the old page held"_s);

    bool cannotWrite = kind == u"folder";
    {
        std::optional<AsOrdinaryUser> user;
        std::optional<FileSizeLimit> full;
        if (kind == u"read-only") {
            user.emplace();
            cannotWrite = !canCreateFileIn(folder);
        } else if (kind == u"full") {
            full.emplace(rlim_t(oldPage.size()));
            cannotWrite = full->isActive() &&
                          !writeFile(m_dir->filePath(u"larger"_s), QByteArray(oldPage.size() + 1, 'x'));
        }
        ShowTestPage(choices(u">"_s), m_dialogs, m_clipboard, m_shell, *m_store);
    }

    QVERIFY(cannotWrite);
    QCOMPARE(m_dialogs.messages.size(), 1);
    QCOMPARE(m_dialogs.messages[0].prompt, u"テスト表示のページを書き込めませんでした。\n"_s + path);
    QCOMPARE(m_dialogs.messages[0].icon, Dialogs::Icon::Warning);
    QVERIFY(m_shell.opened.isEmpty());
    if (kind == u"folder")
        QVERIFY(QFileInfo(path).isDir());
    else
        QCOMPARE(readAll(path), oldPage);
    QCOMPARE(QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
             QStringList{u"pelkotest.html"_s});
}

QTEST_MAIN(TestBadInput)
#include "tst_badinput.moc"
