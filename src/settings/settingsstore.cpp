#include "settings/settingsstore.h"

#include <QSettings>
#include <QStandardPaths>
#include <QVariant>

namespace pelko {

using namespace Qt::StringLiterals;

namespace {

QString entryPath(const QString &section, const QString &key)
{
    return section + u'/' + key;
}

// QSettings writes a text as UTF-8 and decodes it in pieces: a U+FEFF at the start of a piece
// is taken for a byte order mark and dropped, and an unpaired surrogate has no UTF-8 form.
bool survivesAsPlainText(const QString &text)
{
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c == QChar::ByteOrderMark || c.isLowSurrogate())
            return false;
        if (c.isHighSurrogate()) {
            if (i + 1 == text.size() || !text[i + 1].isLowSurrogate())
                return false;
            ++i;
        }
    }
    return true;
}

} // namespace

SettingsStore::SettingsStore()
    : SettingsStore(defaultFileName())
{}

SettingsStore::SettingsStore(const QString &iniFile)
    : m_settings(std::make_unique<QSettings>(iniFile, QSettings::IniFormat))
{}

SettingsStore::~SettingsStore()
{
    sync();
}

QString SettingsStore::ReadSetting(const QString &section, const QString &key,
                                   const QString &defaultValue) const
{
    const QVariant value = m_settings->value(entryPath(section, key));
    if (!value.isValid())
        return defaultValue;
    // What WriteSetting stores comes back as a QString, or as the one-item list that carries a
    // rare text. Other types only appear in a file edited by hand: an unquoted comma makes
    // QSettings split the line into a list (as in a font list "MS Gothic, sans-serif"), and
    // "@Variant(...)" holds a typed value.
    switch (value.typeId()) {
    case QMetaType::QString:
        return value.toString();
    case QMetaType::QVariantList: {
        // A text that plain INI cannot carry, as WriteSetting keeps it.
        const QVariantList wrapped = value.toList();
        if (wrapped.size() == 1 && wrapped.front().typeId() == QMetaType::QString)
            return wrapped.front().toString();
        return defaultValue;
    }
    case QMetaType::QStringList:
        return value.toStringList().join(u", "_s);
    default:
        return value.canConvert<QString>() ? value.toString() : defaultValue;
    }
}

void SettingsStore::WriteSetting(const QString &section, const QString &key, const QString &value)
{
    // Rare texts go in a one-item list, which QSettings keeps as "@Variant(...)" with the UTF-16
    // code units as they are; everything else stays readable ("MarksNo=5").
    if (survivesAsPlainText(value))
        m_settings->setValue(entryPath(section, key), value);
    else
        m_settings->setValue(entryPath(section, key), QVariantList{value});
}

void SettingsStore::DeleteSection(const QString &section)
{
    m_settings->remove(section);
}

bool SettingsStore::sync()
{
    m_settings->sync();
    return m_settings->status() == QSettings::NoError;
}

QString SettingsStore::fileName() const
{
    return m_settings->fileName();
}

QString SettingsStore::defaultFileName()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + u"/Pelko/Pelko.ini"_s;
}

} // namespace pelko
