#include "quoting/testpage.h"

#include "platform/clipboard.h"
#include "platform/dialogs.h"
#include "platform/paths.h"
#include "platform/shell.h"
#include "settings/settingsstore.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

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

} // namespace

QString TestPageText(const QString &quoted, const QString &lineEnd)
{
    return QStringLiteral("<html><head><title>Pelko</title></head><body>") + lineEnd + quoted +
           QStringLiteral("</body></html>") + lineEnd;
}

bool WriteTestPage(const QString &path, const QString &page)
{
    if (!makePrivateFolder(QFileInfo(path).absolutePath()))
        return false;
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    file.setPermissions(PrivateFile);
    const QByteArray bom("\xEF\xBB\xBF");
    if (file.write(bom) != bom.size())
        return false;
    const QByteArray bytes = page.toUtf8();
    if (file.write(bytes) != bytes.size())
        return false;
    if (!file.commit())
        return false;
    return QFile::setPermissions(path, PrivateFile);
}

QString TestPageWriteFailedMessage(const QString &path)
{
    return QStringLiteral("テスト表示のページを書き込めませんでした。\n") + QDir::toNativeSeparators(path);
}

void ShowTestPage(const QuoteChoices &choices, Dialogs &dialogs, const Clipboard &clipboard, Shell &shell,
                  const SettingsStore &store)
{
    const QString text = clipboard.text();
    if (text.isEmpty()) {
        dialogs.messageBox(InvalidClipboardMessage(), Dialogs::Buttons::Ok, Dialogs::Icon::Warning);
        return;
    }

    const QString lineEnd = PlatformLineEnd(QStringLiteral("<br>\r\n"), store);
    const QuoteOptions options = GatherQuoteOptions(choices, store, true, lineEnd);
    const QString page = TestPageText(QuoteText(text, options, PlatformTextRules),
                                      PlatformLineEnd(QStringLiteral("\r\n"), store));

    const QString path = testPageFile(store);
    if (!WriteTestPage(path, page)) {
        dialogs.messageBox(TestPageWriteFailedMessage(path), Dialogs::Buttons::Ok, Dialogs::Icon::Warning);
        return;
    }
    shell.openFile(path);
}

} // namespace pelko
