#include "desktop/qt/qtclipboard.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

namespace pelko {

namespace {

// Plain text held once, as UTF-8. Qt's own text holder keeps a QString and encodes it anew
// for every request, which for a large text doubles what the clipboard takes while it serves:
// here every request for the bytes shares the one copy.
class Utf8TextData : public QMimeData
{
public:
    explicit Utf8TextData(const QByteArray &utf8)
        : m_utf8(utf8)
    {}

    QStringList formats() const override { return {PlainText}; }
    bool hasFormat(const QString &mimeType) const override { return mimeType == PlainText; }

protected:
    QVariant retrieveData(const QString &mimeType, QMetaType type) const override
    {
        if (mimeType != PlainText)
            return {};
        if (type.id() == QMetaType::QString)
            return QString::fromUtf8(m_utf8);
        return m_utf8;
    }

private:
    static inline const QString PlainText = QStringLiteral("text/plain");
    const QByteArray m_utf8;
};

} // namespace

QString QtClipboard::text() const
{
    return QGuiApplication::clipboard()->text(QClipboard::Clipboard);
}

void QtClipboard::clear()
{
    QGuiApplication::clipboard()->clear(QClipboard::Clipboard);
}

void QtClipboard::setText(const QString &text)
{
    QGuiApplication::clipboard()->setText(text, QClipboard::Clipboard);
}

void QtClipboard::setUtf8Text(const QByteArray &utf8)
{
    QGuiApplication::clipboard()->setMimeData(new Utf8TextData(utf8), QClipboard::Clipboard);
}

} // namespace pelko
