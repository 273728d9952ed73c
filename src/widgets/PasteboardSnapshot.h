#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <optional>

namespace marbletray {

class Clipboard;
class ClipboardSource;

/// Everything the clipboard detection needs, read from the clipboard once, so that
/// detection never touches the clipboard and may run on a worker. No format is read past
/// the cap it is read with.
struct PasteboardSnapshot
{
    qint64 changeCount = 0;
    /// The formats offered, in the owner's order.
    QStringList types;
    /// Flat RTFD has no counterpart on this desktop: always none here.
    std::optional<QByteArray> rtfd;
    std::optional<QByteArray> rtf;
    std::optional<QByteArray> png;
    /// Read only when there is no PNG.
    std::optional<QByteArray> tiff;
    std::optional<QString> string;
    /// A web or other address (a non-file URL of the offer).
    std::optional<QString> urlString;
    /// Whether file URLs are offered (even when none could be read).
    bool fileUrlsListed = false;
    std::optional<QList<QUrl>> fileURLs;
    std::optional<QByteArray> pdf;
    /// Formats passed over for their size, with the size known when they were.
    QHash<QString, qint64> oversized;

    /// Byte counts of the data and UTF-8 bytes of the text (addresses and files not counted).
    qint64 estimatedBytes() const;
    /// At least `threshold` estimated bytes, decided without converting a large text.
    bool isAtLeast(qint64 threshold) const;

    /// Reads a snapshot of `source`, each format up to `maxBytes`.
    static PasteboardSnapshot read(const ClipboardSource& source, qint64 changeCount, qint64 maxBytes);
    /// Reads a snapshot of `clipboard` with its change count, up to the detection's cap.
    static PasteboardSnapshot read(const Clipboard& clipboard);
};

} // namespace marbletray
