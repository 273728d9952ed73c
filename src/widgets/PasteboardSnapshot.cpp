/*
 * Copies the offered clipboard formats into a plain value, each read limited by a byte cap, and
 * estimates how large the result is. The Clipboard overload supplies the change count and cap and
 * hands over to the ClipboardSource overload, which does the reading. Order matters there: TIFF is
 * tried only without PNG, and the Mozilla address format only if the URI list gave no address.
 */
#include "widgets/PasteboardSnapshot.h"

#include "platform/desktop/Clipboard.h"
#include "widgets/ClipboardDetection.h"

#include <algorithm>

namespace marbletray {
namespace {

qint64 sizeOf(const std::optional<QByteArray>& bytes)
{
    return bytes ? bytes->size() : 0;
}

// Counts the encoded length without building the encoded text. For example "é€" gives 2 + 3 = 5,
// and a surrogate pair 2 + 2 = 4.
qint64 utf8Size(const QString& text)
{
    qint64 bytes = 0;
    for (QChar c : text) {
        const char16_t u = c.unicode();
        if (u < 0x80)
            bytes += 1;
        else if (u < 0x800)
            bytes += 2;
        else if (c.isHighSurrogate())
            bytes += 2; // with its low surrogate: four bytes
        else if (c.isLowSurrogate())
            bytes += 2;
        else
            bytes += 3;
    }
    return bytes;
}

// In order of preference: the first one offered is the only one read.
const QStringList rtfFormats{QStringLiteral("text/rtf"), QStringLiteral("application/rtf"),
                             QStringLiteral("text/richtext")};

} // namespace

qint64 PasteboardSnapshot::estimatedBytes() const
{
    return sizeOf(rtfd) + sizeOf(rtf) + sizeOf(png) + sizeOf(tiff) + sizeOf(pdf) +
           (string ? utf8Size(*string) : 0);
}

bool PasteboardSnapshot::isAtLeast(qint64 threshold) const
{
    const qint64 data = sizeOf(rtfd) + sizeOf(rtf) + sizeOf(png) + sizeOf(tiff) + sizeOf(pdf);
    if (!string)
        return data >= threshold;
    // Each UTF-16 unit is one to three UTF-8 bytes: only a text between the bounds is counted.
    const qint64 units = string->size();
    // With no other data and a threshold of 1000, 1200 units pass here and 300 fail below, as 900
    // bytes is their most; 500 units could be either and are counted.
    if (data + units >= threshold)
        return true;
    // Strictly less, because a text whose upper bound equals the threshold may still reach it.
    if (data + 3 * units < threshold)
        return false;
    return estimatedBytes() >= threshold;
}

PasteboardSnapshot PasteboardSnapshot::read(const Clipboard& clipboard)
{
    // The count is fetched before any data is read, so if the clipboard changes during the read
    // the snapshot carries the earlier count.
    return read(clipboard, clipboard.changeCount(), ClipboardDetection::maxClipboardPayloadBytes);
}

PasteboardSnapshot PasteboardSnapshot::read(const ClipboardSource& source, qint64 changeCount,
                                            qint64 maxBytes)
{
    PasteboardSnapshot snapshot;
    snapshot.changeCount = changeCount;
    snapshot.types = source.formats();
    const QStringList& types = snapshot.types;
    auto take = [&](const QString& format) {
        // Stays -1 unless the source reports a size, which tells a format that was too large from
        // one that could not be read.
        qint64 size = -1;
        std::optional<QByteArray> bytes = source.data(format, maxBytes, &size);
        if (!bytes && size >= 0)
            snapshot.oversized.insert(format, size);
        return bytes;
    };
    for (const QString& format : rtfFormats) {
        if (types.contains(format)) {
            snapshot.rtf = take(format);
            break;
        }
    }
    if (types.contains(QLatin1String("image/png")))
        snapshot.png = take(QStringLiteral("image/png"));
    else if (types.contains(QLatin1String("image/tiff")))
        snapshot.tiff = take(QStringLiteral("image/tiff"));
    // Text only where text is offered: Qt would otherwise make text of a URL list.
    if (std::any_of(types.begin(), types.end(),
                    [](const QString& type) { return type.startsWith(QLatin1String("text/plain")); })) {
        qint64 size = -1;
        snapshot.string = source.text(maxBytes, &size);
        if (!snapshot.string && size >= 0)
            snapshot.oversized.insert(QStringLiteral("text/plain"), size);
    }

    if (types.contains(QLatin1String("text/uri-list"))) {
        QList<QUrl> files;
        const QList<QByteArray> lines =
            take(QStringLiteral("text/uri-list")).value_or(QByteArray()).split('\n');
        for (QByteArray line : lines) {
            // Lines of a URI list end in CR LF; splitting at LF leaves the CR, which trimming
            // removes. Lines starting with # are comments in this format.
            line = line.trimmed();
            if (line.isEmpty() || line.startsWith('#'))
                continue;
            const QUrl url = QUrl::fromEncoded(line);
            // All local files are collected, but only the first other address is kept.
            if (url.isLocalFile())
                files.append(url);
            else if (!snapshot.urlString)
                snapshot.urlString = QString::fromUtf8(line);
        }
        if (!files.isEmpty()) {
            snapshot.fileUrlsListed = true;
            snapshot.fileURLs = files;
        }
    }
    if (!snapshot.urlString && types.contains(QLatin1String("text/x-moz-url"))) {
        // UTF-16: the address, a newline and the title.
        const QByteArray raw = take(QStringLiteral("text/x-moz-url")).value_or(QByteArray());
        // The length is given in 16-bit units, so the data needs no terminator and an odd last
        // byte is ignored.
        const QString text =
            QString::fromUtf16(reinterpret_cast<const char16_t*>(raw.constData()), raw.size() / 2);
        snapshot.urlString = text.section(QLatin1Char('\n'), 0, 0);
    }
    // Only the presence of this format is noted; its content is not read.
    if (types.contains(QLatin1String("x-special/gnome-copied-files")))
        snapshot.fileUrlsListed = true;
    if (types.contains(QLatin1String("application/pdf")))
        snapshot.pdf = take(QStringLiteral("application/pdf"));
    return snapshot;
}

} // namespace marbletray
