/*
 * Runs the test-page command against a fake clipboard, shell and dialogs but a real file system,
 * then checks the page's bytes, its permissions, the URL opened and the warning shown. Qt Test
 * calls init and cleanup around each test function and each data row, so a row starts with no
 * default page folder, a fresh settings file and empty fakes. A test fills the clipboard and
 * settings first, then calls run, then reads the results from the fakes and the disk. The test of
 * folders others can write to goes through a real window instead, with that fixture's own fakes,
 * and takes only the temporary directory from here.
 */
#include "commands/testpage.h"
#include "platform/paths.h"
#include "settings/settingsstore.h"
#include "support/fakeclipboard.h"
#include "support/fakedialogs.h"
#include "support/fakeshell.h"
#include "support/windowfixture.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

using namespace pelko;
using namespace Qt::StringLiterals;

namespace {

// QFileInfo also reports permission bits for the current user, which on Unix come on top of the
// owner's. Masking them off lets a result be compared with plain owner, group and other flags.
constexpr QFileDevice::Permissions ModeMask =
    QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner | QFileDevice::ReadGroup |
    QFileDevice::WriteGroup | QFileDevice::ExeGroup | QFileDevice::ReadOther | QFileDevice::WriteOther |
    QFileDevice::ExeOther;

// Follows links, so for a link this is the mode of the file it points to; posixMode looks at the
// link itself.
QFileDevice::Permissions mode(const QString &path)
{
    return QFileInfo(path).permissions() & ModeMask;
}

// A file that cannot be opened gives the same empty result as an empty file. The comparisons here
// expect non-empty bytes, so a missing page still fails them.
QByteArray readAll(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray();
    return file.readAll();
}

// Builds the whole expected file around the quoted lines: UTF-8 byte order mark, fixed head, line
// end, body, closing tags, line end. For example, page(">a<br>\r\n") ends in <body>, CRLF, >a<br>,
// CRLF, </body></html>, CRLF. The body must bring its own line ends, as none is added after it.
QByteArray page(const QByteArray &body, const QByteArray &lineEnd = "\r\n")
{
    return "\xEF\xBB\xBF<html><head><meta http-equiv=\"Content-Security-Policy\" content=\"default-src "
           "'none'; style-src 'unsafe-inline'; base-uri 'none'; form-action 'none'\"><title>Pelko</title>"
           "</head><body>" +
           lineEnd + body + "</body></html>" + lineEnd;
}

// Opening with WriteOnly empties a file that already exists. A short write counts as failure, as
// does a failed open.
bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

constexpr uid_t Nobody = 65534;

// Root hands what the test made to a second user, as if that user had made it; anyone else
// keeps it, which changes nothing for the checks that follow: they are about the folder.
bool giveToOtherUser(const QString &path)
{
    // lchown changes the link itself. Plain chown would follow it and hand over the file behind
    // it, which the test needs to keep as its own.
    return ::geteuid() != 0 || ::lchown(QFile::encodeName(path).constData(), Nobody, Nobody) == 0;
}

// Keeps the sticky, set-user and set-group bits that mode() leaves out, and drops the file type: a
// sticky open folder gives 01777. A failed lstat gives -1, which no masked mode can equal.
mode_t posixMode(const QString &path)
{
    struct stat info = {};
    return ::lstat(QFile::encodeName(path).constData(), &info) == 0 ? info.st_mode & 07777 : mode_t(-1);
}

// Asks about the link, not its target, so a link put at the page's name can be told from one that
// has been replaced.
uid_t ownerOf(const QString &path)
{
    struct stat info = {};
    return ::lstat(QFile::encodeName(path).constData(), &info) == 0 ? info.st_uid : uid_t(-1);
}

// Hidden brings in dot files and System brings in broken links, so leftovers of either kind show
// up. QDir sorts by name by default, so two listings of an unchanged folder compare equal.
QStringList entries(const QString &folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
}

} // namespace

class TestTestPage : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void pageBytes_data();
    void pageBytes();
    void privateFolderAndFile();
    void replacesPageOfLastRun();
    void chosenFolder();
    void emptyClipboard();
    void failedRead_data();
    void failedRead();
    void unwritablePage();
    void pageThatCannotBeOpened();
    void linkAtPageName();
    void folderOthersCanWrite_data();
    void folderOthersCanWrite();

private:
    void run(const QuoteChoices &choices);

    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<SettingsStore> m_store;
    FakeDialogs m_dialogs;
    FakeClipboard m_clipboard;
    FakeShell m_shell;
};

void TestTestPage::init()
{
    // A failed QVERIFY returns from init at once, before the removal below is reached.
    QVERIFY(qEnvironmentVariableIsSet("XDG_CACHE_HOME"));
    // The folder can be a link after the "link" row of folderOthersCanWrite. Removing it as a file
    // takes away only the link; removeRecursively would go through it and empty the folder it
    // points to. When nothing is left at that path, the next call does nothing.
    if (QFileInfo(defaultTestPageFolder()).isSymLink())
        QFile::remove(defaultTestPageFolder());
    QDir(defaultTestPageFolder()).removeRecursively();
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    m_store = std::make_unique<SettingsStore>(m_dir->filePath(u"Pelko.ini"_s));
    // New fakes drop the messages, calls and opened URLs recorded by the row before, which the
    // exact comparisons would otherwise count.
    m_dialogs = FakeDialogs();
    m_clipboard = FakeClipboard();
    m_shell = FakeShell();
}

void TestTestPage::cleanup()
{
    // The store goes before the directory that holds its file.
    m_store.reset();
    m_dir.reset();
    // By now the link's target may have gone with m_dir. isSymLink still recognises a dangling
    // link, where exists() would say there is nothing to remove.
    if (QFileInfo(defaultTestPageFolder()).isSymLink())
        QFile::remove(defaultTestPageFolder());
    QDir(defaultTestPageFolder()).removeRecursively();
}

void TestTestPage::run(const QuoteChoices &choices)
{
    ShowTestPage(choices, m_dialogs, m_clipboard, m_shell, *m_store);
}

void TestTestPage::pageBytes_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("decorate");
    QTest::addColumn<bool>("bold");
    QTest::addColumn<bool>("tagBR");
    QTest::addColumn<QString>("lineBreak");
    QTest::addColumn<QByteArray>("expected");

    // Two lines come in and two come out, each with the mark outside the bold tags and a break
    // behind it, even the last, which had no line end of its own.
    QTest::newRow("undecorated choice still decorates")
        << u"abc\ndef"_s << false << true << false << QString()
        << page("><b>abc</b><br>\r\n><b>def</b><br>\r\n");
    QTest::newRow("BR off still breaks with <br>")
        << u"a\r\nb"_s << true << false << false << QString() << page(">a<br>\r\n>b<br>\r\n");
    QTest::newRow("BR on changes nothing")
        << u"a\nb"_s << true << false << true << QString() << page(">a<br>\r\n>b<br>\r\n");
    QTest::newRow("the clipboard's line-end setting changes nothing")
        << u"a\nb"_s << false << false << false << u"CRLF"_s << page(">a<br>\r\n>b<br>\r\n");
    QTest::newRow("markup in the text is not escaped")
        << u"<b>x</b> & y"_s << false << false << false << QString() << page("><b>x</b> & y<br>\r\n");
    // The emoji is a surrogate pair in UTF-16 and four bytes in UTF-8, so converting the halves
    // separately would not give these bytes.
    QTest::newRow("Japanese and other characters in UTF-8")
        << u"引用①😀"_s << false << false << false << QString()
        << page(QByteArray(">") + u"引用①😀"_s.toUtf8() + "<br>\r\n");
}

void TestTestPage::pageBytes()
{
    QFETCH(QString, text);
    QFETCH(bool, decorate);
    QFETCH(bool, bold);
    QFETCH(bool, tagBR);
    QFETCH(QString, lineBreak);
    QFETCH(QByteArray, expected);
    // Rows with a null string leave the setting unwritten, so they run on the store's default.
    if (!lineBreak.isEmpty())
        m_store->WriteSetting(u"System"_s, u"LineBreak"_s, lineBreak);
    m_clipboard.holdText(text);
    // A picture lies next to the text so that the last check can show the command left it there.
    m_clipboard.hasPicture = true;
    QuoteChoices choices;
    choices.Mark = u">"_s;
    choices.Line = noneEntry();
    choices.Style = LineStyle::Plain;
    choices.Decorate = decorate;
    choices.Tags.TagB[2] = bold;
    choices.Tags.TagBR = tagBR;

    run(choices);

    const QString path = defaultTestPageFolder() + u"/pelkotest.html"_s;
    QCOMPARE(readAll(path), expected);
    // Comparing the whole list also proves that the page was opened exactly once.
    QCOMPARE(m_shell.opened, QList<QUrl>{QUrl::fromLocalFile(path)});
    QVERIFY(m_dialogs.messages.isEmpty());
    // The clipboard is only read.
    QCOMPARE(m_clipboard.calls, QStringList{u"text"_s});
    QCOMPARE(m_clipboard.content, text);
    QVERIFY(m_clipboard.hasPicture);
}

// init has removed the default folder, so the command has to create it here: 0700 for the folder
// and 0600 for the page, whatever the umask would have given.
void TestTestPage::privateFolderAndFile()
{
    m_clipboard.holdText(u"abc"_s);
    run(QuoteChoices{u">"_s, noneEntry(), LineStyle::Plain, false, {}});

    const QString folder = defaultTestPageFolder();
    QCOMPARE(mode(folder), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    QCOMPARE(mode(folder + u"/pelkotest.html"_s), QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    // Nothing else is left behind: no temporary file of the save or of the quotation.
    QCOMPARE(QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
             QStringList{u"pelkotest.html"_s});
}

void TestTestPage::replacesPageOfLastRun()
{
    const QString folder = defaultTestPageFolder();
    QVERIFY(QDir().mkpath(folder));
    // Qt's flags use one hex digit each for owner, current user, group and others, so 0x7755 is
    // 0755 on disk. Others may read but not write here, so the folder is accepted and narrowed to
    // 0700, unlike those in folderOthersCanWrite.
    QFile::setPermissions(folder, QFileDevice::Permissions(0x7755));
    const QString path = folder + u"/pelkotest.html"_s;
    {
        // The inner block closes the file, so the old page is on disk before the command runs.
        QFile old(path);
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write("a much longer page from the previous run, which must not survive in part");
    }
    // Read the same way, 0x6644 is 0644; the page must end up as 0600 and not inherit this.
    QFile::setPermissions(path, QFileDevice::Permissions(0x6644));
    m_clipboard.holdText(u"new"_s);

    // With no mark and no line chosen, the text "new" becomes just new<br> and a line end.
    run(QuoteChoices{noneEntry(), noneEntry(), LineStyle::Plain, false, {}});

    QCOMPARE(readAll(path), page("new<br>\r\n"));
    QCOMPARE(mode(path), QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    QCOMPARE(mode(folder), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}

void TestTestPage::chosenFolder()
{
    // Neither "visible" nor "pages" exists yet, so the command must create both levels.
    const QString folder = m_dir->filePath(u"visible/pages"_s);
    m_store->WriteSetting(u"System"_s, u"TestPageFolder"_s, folder);
    m_clipboard.holdText(u"abc"_s);

    run(QuoteChoices{u">"_s, noneEntry(), LineStyle::Plain, false, {}});

    QCOMPARE(readAll(folder + u"/pelkotest.html"_s), page(">abc<br>\r\n"));
    QCOMPARE(m_shell.opened, QList<QUrl>{QUrl::fromLocalFile(folder + u"/pelkotest.html"_s)});
    QVERIFY(!QFileInfo::exists(defaultTestPageFolder()));
}

void TestTestPage::emptyClipboard()
{
    m_clipboard.holdPictureOnly();

    run(QuoteChoices{u">"_s, noneEntry(), LineStyle::Plain, false, {}});

    QCOMPARE(m_dialogs.messages.size(), 1);
    QCOMPARE(m_dialogs.messages[0].prompt, u"クリップボードに格納されているデータが無効です。"_s);
    QCOMPARE(m_dialogs.messages[0].icon, Dialogs::Icon::Warning);
    QVERIFY(m_shell.opened.isEmpty());
    // The missing folder shows that the clipboard is read before anything is created on disk.
    QVERIFY(!QFileInfo::exists(defaultTestPageFolder()));
    QVERIFY(m_clipboard.hasPicture);
}

void TestTestPage::failedRead_data()
{
    QTest::addColumn<ClipboardProblem>("problem");
    QTest::addColumn<QString>("message"); // empty: no box

    QTest::newRow("no text") << ClipboardProblem::NoText
                             << u"クリップボードに格納されているデータが無効です。"_s;
    QTest::newRow("invalid text") << ClipboardProblem::InvalidText << invalidClipboardMessage();
    QTest::newRow("no answer") << ClipboardProblem::NoAnswer << noAnswerMessage();
    QTest::newRow("owner gone") << ClipboardProblem::OwnerGone << ownerGoneMessage();
    QTest::newRow("too large") << ClipboardProblem::TooLarge << tooLargeMessage();
    QTest::newRow("read under way") << ClipboardProblem::Busy << QString();
    QTest::newRow("program ending") << ClipboardProblem::Interrupted << QString();
}

// A read that brings no text writes no page, and says why in the quote command's words.
void TestTestPage::failedRead()
{
    QFETCH(ClipboardProblem, problem);
    QFETCH(QString, message);
    // Text is present, so the failure can come only from the problem set on the next line.
    m_clipboard.holdText(u"text the read never gets"_s);
    m_clipboard.readProblem = problem;

    run(QuoteChoices{u">"_s, noneEntry(), LineStyle::Plain, false, {}});

    // A read already under way or cut short by the program ending is no news to the user, so no
    // box may appear; the other problems give exactly one warning.
    if (message.isEmpty()) {
        QVERIFY(m_dialogs.messages.isEmpty());
    } else {
        QCOMPARE(m_dialogs.messages.size(), 1);
        QCOMPARE(m_dialogs.messages[0].prompt, message);
        QCOMPARE(m_dialogs.messages[0].icon, Dialogs::Icon::Warning);
    }
    QVERIFY(m_shell.opened.isEmpty());
    QVERIFY(!QFileInfo::exists(defaultTestPageFolder()));
}

void TestTestPage::unwritablePage()
{
    // A folder inside a plain file cannot be made, not even by root.
    const QString blocker = m_dir->filePath(u"plain-file"_s);
    {
        QFile file(blocker);
        QVERIFY(file.open(QIODevice::WriteOnly));
    }
    m_store->WriteSetting(u"System"_s, u"TestPageFolder"_s, blocker + u"/pages"_s);
    m_clipboard.holdText(u"abc"_s);

    run(QuoteChoices{u">"_s, noneEntry(), LineStyle::Plain, false, {}});

    QCOMPARE(m_dialogs.messages.size(), 1);
    // Only the path is pinned down; the wording around it is left open.
    QVERIFY(m_dialogs.messages[0].prompt.contains(blocker + u"/pages/pelkotest.html"_s));
    QCOMPARE(m_dialogs.messages[0].icon, Dialogs::Icon::Warning);
    QCOMPARE(m_dialogs.messages[0].buttons, Dialogs::Buttons::Ok);
    QVERIFY(m_shell.opened.isEmpty());
}

void TestTestPage::pageThatCannotBeOpened()
{
    // Written, but no browser starts for it: the user is told where the page is.
    m_shell.succeeds = false;
    m_clipboard.holdText(u"abc"_s);

    run(QuoteChoices{u">"_s, noneEntry(), LineStyle::Plain, false, {}});

    const QString path = defaultTestPageFolder() + u"/pelkotest.html"_s;
    // The fake records the attempt even though it reports failure, so the URL is still in the
    // list.
    QCOMPARE(m_shell.opened, QList<QUrl>{QUrl::fromLocalFile(path)});
    QVERIFY(QFileInfo(path).isFile());
    QCOMPARE(m_dialogs.messages.size(), 1);
    QCOMPARE(m_dialogs.messages[0].prompt,
             u"テスト表示のページを開けませんでした。ブラウザーで次のファイルを開いてください。\n"_s + path);
    QCOMPARE(m_dialogs.messages[0].icon, Dialogs::Icon::Warning);
    QCOMPARE(m_dialogs.messages[0].buttons, Dialogs::Buttons::Ok);
}

void TestTestPage::linkAtPageName()
{
    // The page's name in the page's folder is a link to a file of the user's: the link is
    // replaced by the page, and the file it pointed to stays as it was.
    const QString folder = defaultTestPageFolder();
    QVERIFY(QDir().mkpath(folder));
    const QString precious = m_dir->filePath(u"precious.txt"_s);
    QVERIFY(writeFile(precious, "the user's own file"));
    // A fixed mode makes the later check independent of the umask. Had the command written through
    // the link, this file would hold the page and could have become 0600.
    QCOMPARE(::chmod(QFile::encodeName(precious).constData(), 0644), 0);
    const QString path = folder + u"/pelkotest.html"_s;
    QVERIFY(QFile::link(precious, path));
    m_clipboard.holdText(u"abc"_s);

    run(QuoteChoices{u">"_s, noneEntry(), LineStyle::Plain, false, {}});

    QVERIFY(m_dialogs.messages.isEmpty());
    QCOMPARE(readAll(precious), QByteArray("the user's own file"));
    QCOMPARE(posixMode(precious), mode_t(0644));
    // readAll and mode both follow links, so the checks below would also pass for a page written
    // through the link; this one rules that out.
    QVERIFY(!QFileInfo(path).isSymLink());
    QCOMPARE(readAll(path), page(">abc<br>\r\n"));
    QCOMPARE(mode(path), QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    QCOMPARE(entries(folder), QStringList{u"pelkotest.html"_s});
}

void TestTestPage::folderOthersCanWrite_data()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("shared sticky folder, another user's link at the page's name") << u"sticky"_s;
    QTest::newRow("chosen folder the group may write to") << u"group"_s;
    QTest::newRow("default folder is another user's open folder") << u"foreign"_s;
    QTest::newRow("default folder is a link to another user's open folder") << u"link"_s;
}

void TestTestPage::folderOthersCanWrite()
{
    // Clicked in the main window: a folder that others may write to, or that is a link, is not
    // written to (another user could have put a link in the page's place, or could read or
    // change the page), and the warning names the page.
    QFETCH(QString, kind);
    WindowFixture f;
    const QString precious = m_dir->filePath(u"precious.txt"_s);
    QVERIFY(writeFile(precious, "the user's own file"));
    // The first two kinds name their folder in the settings; the other two leave the setting alone
    // and prepare the default folder.
    const bool chosen = kind == u"sticky" || kind == u"group";
    const QString folder = chosen ? m_dir->filePath(u"shared"_s) : defaultTestPageFolder();
    // Where the page would have gone: the folder itself, or the one its link points to.
    const QString target = kind == u"link" ? m_dir->filePath(u"other"_s) : folder;
    QVERIFY(QDir().mkpath(target));
    // chmod sets the bits exactly, since the umask narrows what mkpath gives. Under 01777 anyone
    // may add entries, but only an entry's owner, the folder's owner or root may remove or rename
    // them. 0770 opens the folder to the group alone.
    QCOMPARE(::chmod(QFile::encodeName(target).constData(), kind == u"sticky"  ? 01777
                                                            : kind == u"group" ? 0770
                                                                               : 0777),
             0);
    if (chosen)
        f.write({u"System/TestPageFolder="_s + folder});
    else
        QVERIFY(giveToOtherUser(target));
    if (kind == u"sticky") {
        QVERIFY(QFile::link(precious, folder + u"/pelkotest.html"_s));
        QVERIFY(giveToOtherUser(folder + u"/pelkotest.html"_s));
    }
    // Only the link sits at the default path and it belongs to the user running the test; the open
    // folder behind it is what was handed over.
    if (kind == u"link")
        QVERIFY(QFile::link(target, folder));
    // Taken after all the preparation, so a later difference can come only from starting the
    // window and the click. The sticky row already lists the link here; the others list nothing.
    const mode_t targetMode = posixMode(target);
    const QStringList before = entries(target);
    const QString path = folder + u"/pelkotest.html"_s;
    f.start();
    f.clipboard.holdText(u"<b>abc</b>"_s);

    // The click is delivered before mouseClick returns, so the checks can follow without waiting.
    QTest::mouseClick(f.child<QWidget>(u"cmdTest"_s), Qt::LeftButton);

    QCOMPARE(f.dialogs.messages.size(), 1);
    QCOMPARE(f.dialogs.messages[0].prompt, testPageUnsafeFolderMessage(path));
    // Comparing with the message function alone would still pass if that function dropped the
    // path, so the ending is checked separately. For the "link" row it is the path through the
    // link, not the target's.
    QVERIFY(f.dialogs.messages[0].prompt.endsWith(u"\n"_s + path));
    QCOMPARE(f.dialogs.messages[0].icon, Dialogs::Icon::Warning);
    QVERIFY(f.shell.opened.isEmpty());
    QCOMPARE(readAll(precious), QByteArray("the user's own file"));
    QCOMPARE(posixMode(precious), mode_t(0644));
    // Catches a page as well as a temporary file left in the folder.
    QCOMPARE(entries(target), before);
    // Nobody's folder is made private behind their back.
    QCOMPARE(posixMode(target), targetMode);
    // Only root could really give the link away. An unchanged owner shows that the other user's
    // link was not replaced by a new file.
    if (kind == u"sticky" && ::geteuid() == 0)
        QCOMPARE(ownerOf(folder + u"/pelkotest.html"_s), Nobody);
}

QTEST_MAIN(TestTestPage)
#include "tst_testpage.moc"
