#include "commands/testpage.h"

#include "platform/busycursor.h"
#include "platform/clipboard.h"
#include "platform/dialogs.h"
#include "platform/paths.h"
#include "platform/shell.h"
#include "settings/settingsstore.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStringEncoder>
#include <algorithm>

namespace pelko {

namespace {

constexpr QFileDevice::Permissions PrivateFolder =
    QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner;
constexpr QFileDevice::Permissions PrivateFile = QFileDevice::ReadOwner | QFileDevice::WriteOwner;

bool makePrivateFolder(const QString &folder)
{
    const QFileInfo info(folder);
    if (info.isDir()) {
        // Our own cache folder is kept private even if something else made it; a folder
        // the user chose keeps the mode the user gave it.
        if (QDir::cleanPath(folder) == QDir::cleanPath(defaultTestPageFolder()))
            QFile::setPermissions(folder, PrivateFolder);
        return true;
    }
    if (!QDir().mkpath(folder))
        return false;
    QFile::setPermissions(folder, PrivateFolder);
    return true;
}

// The page around the quoted text; lineEnd ends its first and last line.
QString pageOpening(const QString &lineEnd)
{
    return QStringLiteral("<html><head><title>Pelko</title></head><body>") + lineEnd;
}

QString pageClosing(const QString &lineEnd)
{
    return QStringLiteral("</body></html>") + lineEnd;
}

bool writeAll(QSaveFile &file, const QByteArray &bytes)
{
    return file.write(bytes) == bytes.size();
}

} // namespace

bool WriteTestPage(const QString &path, std::initializer_list<QStringView> pieces)
{
    if (!makePrivateFolder(QFileInfo(path).absolutePath()))
        return false;
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    file.setPermissions(PrivateFile);
    if (!writeAll(file, QByteArray("\xEF\xBB\xBF")))
        return false;
    // Encoded a slice at a time, not as one more copy of the page. The encoder keeps a high
    // surrogate at the end of a slice for the low one at the start of the next.
    constexpr qsizetype Slice = 1 << 20;
    QStringEncoder utf8(QStringEncoder::Utf8);
    QChar last;
    for (const QStringView piece : pieces) {
        for (qsizetype from = 0; from < piece.size(); from += Slice) {
            if (!writeAll(file, utf8.encode(piece.sliced(from, std::min(Slice, piece.size() - from)))))
                return false;
        }
        if (!piece.isEmpty())
            last = piece.back();
    }
    // A high surrogate at the very end still waits for its pair in the encoder.
    if (last.isHighSurrogate() && !writeAll(file, QByteArray("\xEF\xBF\xBD")))
        return false;
    // QSaveFile::commit() does not notice when the last flush of its buffer fails (a full
    // disk) and would put the cut page in place of the old one.
    if (!file.flush())
        return false;
    if (!file.commit())
        return false;
    return QFile::setPermissions(path, PrivateFile);
}

QString TestPageWriteFailedMessage(const QString &path)
{
    return QStringLiteral("テスト表示のページを書き込めませんでした。\n") + QDir::toNativeSeparators(path);
}

QString TestPageOpenFailedMessage(const QString &path)
{
    return QStringLiteral(
               "テスト表示のページを開けませんでした。ブラウザーで次のファイルを開いてください。\n") +
           QDir::toNativeSeparators(path);
}

void ShowTestPage(const QuoteChoices &choices, Dialogs &dialogs, const Clipboard &clipboard, Shell &shell,
                  const SettingsStore &store)
{
    BusyCursor busy;
    std::optional<QString> quoted;
    {
        const QString text = clipboard.text();
        if (text.isEmpty()) {
            busy.release();
            dialogs.messageBox(InvalidClipboardMessage(), Dialogs::Buttons::Ok, Dialogs::Icon::Warning,
                               nullptr);
            return;
        }
        // The page is a file for a browser, not text to paste: its lines end as they always
        // have, whatever line end the clipboard gets.
        quoted = QuoteIfItFits(text, GatherQuoteOptions(choices, store, true, QStringLiteral("<br>\r\n")));
    }
    if (!quoted) {
        busy.release();
        dialogs.messageBox(TooLargeMessage(), Dialogs::Buttons::Ok, Dialogs::Icon::Warning, nullptr);
        return;
    }

    const QString lineEnd = QStringLiteral("\r\n");
    const QString path = testPageFile(store);
    const bool written = WriteTestPage(path, {pageOpening(lineEnd), *quoted, pageClosing(lineEnd)});
    quoted.reset();
    busy.release();
    if (!written) {
        dialogs.messageBox(TestPageWriteFailedMessage(path), Dialogs::Buttons::Ok, Dialogs::Icon::Warning,
                           nullptr);
        return;
    }
    // The dialogs outlive the shell, whose opener may report long after this returns.
    shell.openFile(path, [&dialogs, path] {
        dialogs.messageBox(TestPageOpenFailedMessage(path), Dialogs::Buttons::Ok, Dialogs::Icon::Warning,
                           nullptr);
    });
}

} // namespace pelko
