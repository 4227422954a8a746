// A second process for the settings tests: it reads or writes one entry of a store, so that
// the tests see what really reaches the file rather than what one process keeps in memory.
//
//   settingsstore_helper write <file> <section> <key> <value>   exit status 0 when synced
//   settingsstore_helper read <file> <section> <key> <default>  prints the text read
//   settingsstore_helper read-only <file> <section> <key> <default>
//                                    the same through a read-only store
//
// Sections, keys and texts travel as hexadecimal UTF-16, so that any text passes unchanged.

#include "settings/settingsstore.h"

#include <QCoreApplication>
#include <QTextStream>

namespace {

QString fromHex(const QString &hex)
{
    const QByteArray bytes = QByteArray::fromHex(hex.toLatin1());
    return QString(reinterpret_cast<const QChar *>(bytes.constData()), bytes.size() / 2);
}

QByteArray toHex(const QString &text)
{
    return QByteArray(reinterpret_cast<const char *>(text.utf16()), text.size() * 2).toHex();
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 6)
        return 2;
    const QString &command = args[1];
    const QString section = fromHex(args[3]);
    const QString key = fromHex(args[4]);
    if (command == u"read-only") {
        const auto store = pelko::SettingsStore::openReadOnly(args[2]);
        QTextStream(stdout) << toHex(store->ReadSetting(section, key, fromHex(args[5])));
        return 0;
    }
    pelko::SettingsStore store(args[2]);
    if (command == u"write") {
        store.WriteSetting(section, key, fromHex(args[5]));
        return store.sync() ? 0 : 1;
    }
    if (command == u"read") {
        QTextStream(stdout) << toHex(store.ReadSetting(section, key, fromHex(args[5])));
        return 0;
    }
    return 2;
}
