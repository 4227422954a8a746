#include "commands/testpage.h"

#include "platform/busycursor.h"
#include "platform/clipboard.h"
#include "platform/dialogs.h"
#include "platform/paths.h"
#include "platform/shell.h"
#include "settings/settingsstore.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QStringEncoder>
#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace pelko {

namespace {

constexpr mode_t PrivateFolder = 0700;
constexpr mode_t PrivateFile = 0600;

// A file descriptor that closes itself.
class Descriptor
{
public:
    explicit Descriptor(int fd = -1)
        : m_fd(fd)
    {}
    ~Descriptor() { reset(); }
    Descriptor(const Descriptor &) = delete;
    Descriptor &operator=(const Descriptor &) = delete;

    void take(int fd)
    {
        reset();
        m_fd = fd;
    }
    int get() const { return m_fd; }
    bool isValid() const { return m_fd >= 0; }
    // Closes it now; false when the close reports an error (NFS reports a full disk there).
    bool reset()
    {
        const int fd = std::exchange(m_fd, -1);
        return fd < 0 || ::close(fd) == 0;
    }

private:
    int m_fd;
};

int openFolder(const QByteArray &folder)
{
    return ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
}

// Opens the page's folder, made 0700 when missing. Nothing is followed at the folder's own name,
// and the folder opened is the one checked: it must be the user's and writable by nobody else,
// or another user could put a file or a link in the page's place. The default folder is the
// program's own and is made private when the user's own umask left it readable by others.
TestPageWrite openPageFolder(const QString &folder, Descriptor &descriptor)
{
    const QByteArray name = QFile::encodeName(folder);
    descriptor.take(openFolder(name));
    if (!descriptor.isValid() && errno == ENOENT) {
        const QString parent = QFileInfo(folder).absolutePath();
        if (!QDir().mkpath(parent))
            return TestPageWrite::Failed;
        if (::mkdir(name.constData(), PrivateFolder) != 0 && errno != EEXIST)
            return TestPageWrite::Failed;
        descriptor.take(openFolder(name));
    }
    if (!descriptor.isValid()) {
        struct stat link = {};
        return ::lstat(name.constData(), &link) == 0 && S_ISLNK(link.st_mode) ? TestPageWrite::UnsafeFolder
                                                                              : TestPageWrite::Failed;
    }
    struct stat info = {};
    if (::fstat(descriptor.get(), &info) != 0)
        return TestPageWrite::Failed;
    if (info.st_uid != ::geteuid() || (info.st_mode & (S_IWGRP | S_IWOTH)) != 0)
        return TestPageWrite::UnsafeFolder;
    if (QDir::cleanPath(folder) == QDir::cleanPath(defaultTestPageFolder()) &&
        (info.st_mode & 07777) != PrivateFolder)
        ::fchmod(descriptor.get(), PrivateFolder);
    return TestPageWrite::Written;
}

// The page around the quoted text; lineEnd ends its first and last line. The page shows the
// clipboard's markup, but a copied script or event handler must not run from a local file,
// and nothing is fetched from elsewhere: the policy allows inline styles and nothing more.
QString pageOpening(const QString &lineEnd)
{
    return QStringLiteral("<html><head><meta http-equiv=\"Content-Security-Policy\" content=\"default-src "
                          "'none'; style-src 'unsafe-inline'; base-uri 'none'; form-action 'none'\">"
                          "<title>Pelko</title></head><body>") +
           lineEnd;
}

QString pageClosing(const QString &lineEnd)
{
    return QStringLiteral("</body></html>") + lineEnd;
}

bool writeAll(int fd, const QByteArray &bytes)
{
    const char *data = bytes.constData();
    qsizetype left = bytes.size();
    while (left > 0) {
        const ssize_t written = ::write(fd, data, size_t(left));
        if (written < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        data += written;
        left -= written;
    }
    return true;
}

bool writePage(int fd, std::initializer_list<QStringView> pieces)
{
    if (!writeAll(fd, QByteArray("\xEF\xBB\xBF")))
        return false;
    // Encoded a slice at a time, not as one more copy of the page. The encoder keeps a high
    // surrogate at the end of a slice for the low one at the start of the next.
    constexpr qsizetype Slice = 1 << 20;
    QStringEncoder utf8(QStringEncoder::Utf8);
    QChar last;
    for (const QStringView piece : pieces) {
        for (qsizetype from = 0; from < piece.size(); from += Slice) {
            if (!writeAll(fd, utf8.encode(piece.sliced(from, std::min(Slice, piece.size() - from)))))
                return false;
        }
        if (!piece.isEmpty())
            last = piece.back();
    }
    // A high surrogate at the very end still waits for its pair in the encoder.
    if (last.isHighSurrogate() && !writeAll(fd, QByteArray("\xEF\xBF\xBD")))
        return false;
    // A full disk may show only here, on some file systems.
    return ::fsync(fd) == 0;
}

// A new file of a name nobody can have guessed, made by this call alone: never an existing
// file, never through a link.
int createTemporary(int folder, QByteArray &name)
{
    for (int attempt = 0; attempt < 100; ++attempt) {
        name = ".pelkotest-" + QByteArray::number(QRandomGenerator::system()->generate64(), 36) + ".tmp";
        const int fd = ::openat(folder, name.constData(),
                                O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, PrivateFile);
        if (fd >= 0 || errno != EEXIST)
            return fd;
    }
    return -1;
}

} // namespace

TestPageWrite writeTestPage(const QString &path, std::initializer_list<QStringView> pieces)
{
    const QFileInfo page(path);
    Descriptor folder;
    if (const TestPageWrite opened = openPageFolder(page.absolutePath(), folder);
        opened != TestPageWrite::Written)
        return opened;
    QByteArray temporary;
    Descriptor file(createTemporary(folder.get(), temporary));
    if (!file.isValid())
        return TestPageWrite::Failed;
    // Exactly 0600, whatever the umask.
    const bool written = ::fchmod(file.get(), PrivateFile) == 0 && writePage(file.get(), pieces);
    // The rename takes the page's name itself: a link standing there is replaced, not followed.
    if (!file.reset() || !written ||
        ::renameat(folder.get(), temporary.constData(), folder.get(), QFile::encodeName(page.fileName())) !=
            0) {
        ::unlinkat(folder.get(), temporary.constData(), 0);
        return TestPageWrite::Failed;
    }
    return TestPageWrite::Written;
}

QString testPageWriteFailedMessage(const QString &path)
{
    return QCoreApplication::translate("TestPage", "テスト表示のページを書き込めませんでした。\n") +
           QDir::toNativeSeparators(path);
}

QString testPageUnsafeFolderMessage(const QString &path)
{
    return QCoreApplication::translate(
               "TestPage", "テスト表示のページを書き込めませんでした。フォルダーが自分のものでないか、"
                           "ほかのユーザーも書き込めるか、リンクです。\n") +
           QDir::toNativeSeparators(path);
}

QString testPageOpenFailedMessage(const QString &path)
{
    return QCoreApplication::translate(
               "TestPage",
               "テスト表示のページを開けませんでした。ブラウザーで次のファイルを開いてください。\n") +
           QDir::toNativeSeparators(path);
}

void ShowTestPage(const QuoteChoices &choices, Dialogs &dialogs, const Clipboard &clipboard, Shell &shell,
                  const SettingsStore &store)
{
    BusyCursor busy;
    std::optional<QString> quoted;
    {
        const ClipboardText read = clipboard.readText();
        if (read.text.isEmpty()) {
            busy.release();
            // A program that did not hand its text over is named as such, not as invalid data.
            if (const QString message = readFailureMessage(read.problem); !message.isEmpty())
                dialogs.messageBox(message, Dialogs::Buttons::Ok, Dialogs::Icon::Warning, nullptr);
            return;
        }
        const QString &text = read.text;
        // The page is a file for a browser, not text to paste: its lines end as they always
        // have, whatever line end the clipboard gets.
        quoted = quoteIfItFits(text, gatherQuoteOptions(choices, store, true, QStringLiteral("<br>\r\n")));
    }
    if (!quoted) {
        busy.release();
        dialogs.messageBox(tooLargeMessage(), Dialogs::Buttons::Ok, Dialogs::Icon::Warning, nullptr);
        return;
    }

    const QString lineEnd = QStringLiteral("\r\n");
    const QString path = testPageFile(store);
    const TestPageWrite written = writeTestPage(path, {pageOpening(lineEnd), *quoted, pageClosing(lineEnd)});
    quoted.reset();
    busy.release();
    if (written != TestPageWrite::Written) {
        dialogs.messageBox(written == TestPageWrite::UnsafeFolder ? testPageUnsafeFolderMessage(path)
                                                                  : testPageWriteFailedMessage(path),
                           Dialogs::Buttons::Ok, Dialogs::Icon::Warning, nullptr);
        return;
    }
    // The dialogs outlive the shell, whose opener may report long after this returns.
    shell.openFile(path, [&dialogs, path] {
        dialogs.messageBox(testPageOpenFailedMessage(path), Dialogs::Buttons::Ok, Dialogs::Icon::Warning,
                           nullptr);
    });
}

} // namespace pelko
