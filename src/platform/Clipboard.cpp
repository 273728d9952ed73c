/*
 * Wraps the application's clipboard and counts its changes. Changes arrive through Qt's signal or
 * through `poll`, which compares the offered formats with those last seen; both end in `bump`. The
 * readers ask the clipboard afresh at each call, so no content is held here. A QGuiApplication
 * must exist before the first call of `system`.
 */
#include "platform/Clipboard.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

#include <optional>

namespace marbletray {

QStringList Clipboard::concealedFormats()
{
    return {QStringLiteral("org.nspasteboard.ConcealedType"),
            QStringLiteral("org.nspasteboard.TransientType")};
}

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
    // Sets the starting point, so that the first `poll` does not report what was there already.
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

// nullopt means that no text is offered; an empty string is text that happens to be empty.
std::optional<QString> Clipboard::text() const
{
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    if (!data || !data->hasText())
        return std::nullopt;
    return data->text();
}

// Marker formats count by their presence alone, in any letter case. The hint format counts only
// when its trimmed content is exactly "secret".
bool Clipboard::isConcealed() const
{
    const QStringList offered = formats();
    for (const QString& format : offered) {
        if (concealedFormats().contains(format, Qt::CaseInsensitive))
            return true;
    }
    if (offered.contains(QLatin1String(passwordManagerHintFormat))) {
        const QByteArray hint = data(QLatin1String(passwordManagerHintFormat)).trimmed();
        if (hint == "secret")
            return true;
    }
    return false;
}

// The clipboard takes ownership of `data`; the caller must not delete it.
void Clipboard::setMimeData(QMimeData* data)
{
    QGuiApplication::clipboard()->setMimeData(data);
}

void Clipboard::poll()
{
    const QStringList now = formats();
    if (now != m_lastFormats)
        bump();
}

// The count and the formats are updated before the signal, so observers see the new state and the
// next `poll` does not report the same change again.
void Clipboard::bump()
{
    ++m_changeCount;
    m_lastFormats = formats();
    Q_EMIT changed();
}

} // namespace marbletray
