#include "platform/desktop/Clipboard.h"

#include "platform/desktop/X11ClipboardReader.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

#include <optional>

namespace marbletray {

Clipboard& Clipboard::system()
{
    // Lives as long as the application object whose clipboard it wraps.
    static Clipboard* clipboard = new Clipboard(QCoreApplication::instance());
    return *clipboard;
}

Clipboard::Clipboard(QObject* parent)
    : QObject(parent)
{
    QClipboard* clipboard = QGuiApplication::clipboard();
    // The clipboard only: a change of the selection (text merely highlighted) is no copy.
    connect(clipboard, &QClipboard::dataChanged, this, &Clipboard::bump);
    if (!X11ClipboardReader::available())
        m_lastFormats = formats();
    const QString platform = QGuiApplication::platformName();
    m_reportsChanges = platform == QLatin1String("xcb") || platform == QLatin1String("offscreen") ||
                       platform == QLatin1String("minimal");
}

QStringList Clipboard::formats() const
{
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    return data ? data->formats() : QStringList();
}

bool Clipboard::hasFormat(const QString& format) const
{
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    return data && data->hasFormat(format);
}

QByteArray Clipboard::data(const QString& format) const
{
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    return data ? data->data(format) : QByteArray();
}

std::optional<QString> Clipboard::text() const
{
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    if (!data || !data->hasText())
        return std::nullopt;
    return data->text();
}

std::optional<QByteArray> Clipboard::data(const QString& format, qint64 maxBytes, qint64* oversized) const
{
    if (!hasFormat(format))
        return std::nullopt;
    QByteArray bytes = data(format);
    if (bytes.size() > maxBytes) {
        if (oversized)
            *oversized = bytes.size();
        return std::nullopt;
    }
    return bytes;
}

std::optional<QString> Clipboard::text(qint64 maxBytes, qint64* oversized) const
{
    std::optional<QString> plain = text();
    // Each UTF-16 unit is at least one UTF-8 byte.
    if (plain && plain->size() > maxBytes) {
        if (oversized)
            *oversized = plain->size();
        return std::nullopt;
    }
    return plain;
}

void Clipboard::setMimeData(QMimeData* data)
{
    QGuiApplication::clipboard()->setMimeData(data);
}

void Clipboard::poll()
{
    // X11 reports every change; asking the owner for its formats would only wait on it on
    // the main thread.
    if (X11ClipboardReader::available())
        return;
    const QStringList now = formats();
    if (now != m_lastFormats)
        bump();
}

void Clipboard::bump()
{
    ++m_changeCount;
    if (!X11ClipboardReader::available())
        m_lastFormats = formats();
    Q_EMIT changed();
}

} // namespace marbletray
