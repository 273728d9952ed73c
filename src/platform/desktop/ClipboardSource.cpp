/*
 * Judges concealment by format names first, reading data only for the hint, through virtual calls
 * each source implements.
 */
#include "platform/desktop/ClipboardSource.h"

namespace marbletray {

QStringList ClipboardSource::concealedFormats()
{
    return {QStringLiteral("org.nspasteboard.ConcealedType"),
            QStringLiteral("org.nspasteboard.TransientType")};
}

bool ClipboardSource::isConcealed() const
{
    // One list serves both checks, so the formats are asked for once.
    const QStringList offered = formats();
    for (const QString& format : offered) {
        if (concealedFormats().contains(format, Qt::CaseInsensitive))
            return true;
    }
    if (offered.contains(QLatin1String(passwordManagerHintFormat))) {
        // A hint is a word; anything long is no hint worth reading.
        const std::optional<QByteArray> hint = data(QLatin1String(passwordManagerHintFormat), 64);
        // Trimming lets "secret\n" match; the comparison is case-sensitive, so "Secret" does not.
        if (hint && hint->trimmed() == "secret")
            return true;
    }
    return false;
}

} // namespace marbletray
