/*
 * Turns a snapshot of the clipboard into one history entry, or none. detectClipboardContent tries
 * the formats in a fixed order, from rich text through images, plain text, links and files to PDF,
 * and the first usable one decides. Formats over the size cap are mostly passed over in favour of
 * a later one. Ids are built from the content where there is some to use, so copying the same
 * thing again gives the same id; detectImage uses this to return an entry already in the history.
 */
#include "widgets/ClipboardDetection.h"

#include "formats/rtf/RtfReader.h"
#include "platform/Log.h"
#include "platform/Sha256.h"
#include "platform/Strings.h"
#include "platform/look/Sentence.h"
#include "widgets/ClipboardImageCache.h"

#include <QBuffer>
#include <QImageReader>
#include <QPainter>

namespace marbletray::ClipboardDetection {
namespace {

/// The preview shows the start of a rich text: its first million characters are plenty.
constexpr qsizetype maxPreviewChars = 1 << 20;

const Log clipboardDetectionLog("Clipboard");

bool withinCap(const std::optional<QByteArray>& bytes)
{
    // Missing and oversized data give the same answer, so the caller moves on to the next format
    // in both cases.
    return bytes && bytes->size() <= maxClipboardPayloadBytes;
}

// Entries made without a payload, such as links, files and PDFs, carry just their id, text and
// icon.
ClipboardEntry entry(QString id, QString text, const char* icon, ClipboardPayload payload = {},
                     QImage thumb = {})
{
    return ClipboardEntry{std::move(id), std::move(text), QString::fromLatin1(icon), std::move(payload),
                          std::move(thumb)};
}

} // namespace

QString sha256(QByteArrayView bytes)
{
    return sha256Hex(bytes);
}

std::optional<QString> extractPlainPreview(QByteArrayView rtf)
{
    // The preview needs only the start of the text; the payload has its own size cap.
    RtfReader::Limits limits;
    limits.maxBytes = maxClipboardPayloadBytes;
    std::optional<QString> text = RtfReader::plainText(rtf, maxPreviewChars, limits);
    // None means the reader could not produce text, while an empty string means there was nothing
    // but white space. The caller treats both as an empty preview and shows the fallback.
    if (!text)
        return std::nullopt;
    return text->trimmed();
}

QString displayText(const QString& preview, const QString& fallback)
{
    return preview.isEmpty() ? fallback : preview;
}

QImage makeThumbnail(const QImage& image)
{
    if (image.isNull())
        return {};
    QImage thumb(thumbnailSide, thumbnailSide, QImage::Format_ARGB32_Premultiplied);
    thumb.fill(Qt::transparent);
    QPainter painter(&thumb);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    // Source mode copies the image's pixels, alpha included, instead of blending them with the
    // transparent background.
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.drawImage(QRectF(0, 0, thumbnailSide, thumbnailSide), image);
    return thumb;
}

std::optional<ClipboardEntry> detectImage(const PasteboardSnapshot& snapshot,
                                          const std::vector<ClipboardEntry>& history,
                                          const ClipboardImageCache& cache)
{
    const QByteArray* data = nullptr;
    QString extension;
    // PNG wins when both are there. TIFF is not tried after it, even if the PNG turns out to be
    // over the cap below.
    if (snapshot.png) {
        data = &*snapshot.png;
        extension = QStringLiteral("png");
    } else if (snapshot.tiff) {
        data = &*snapshot.tiff;
        extension = QStringLiteral("tiff");
    } else {
        // Passed over while reading, for its size.
        for (const char* format : {"image/png", "image/tiff"}) {
            if (const auto it = snapshot.oversized.constFind(QLatin1String(format));
                it != snapshot.oversized.cend()) {
                clipboardDetectionLog.info("Skipping clipboard image: %ld bytes exceeds limit", it.value());
                break;
            }
        }
        return std::nullopt;
    }
    if (data->size() > maxClipboardPayloadBytes) {
        clipboardDetectionLog.info("Skipping clipboard image: %ld bytes exceeds limit", qint64(data->size()));
        return std::nullopt;
    }
    const QString id = QStringLiteral("image:") + sha256(*data);
    // A known image returns its stored entry, which spares writing the cache file and decoding
    // again.
    for (const ClipboardEntry& existing : history) {
        if (existing.id == id)
            return existing;
    }
    const std::optional<QString> file = cache.write(*data, extension);
    // Without a cached file the payload would have nothing to point to, so no image entry is made
    // and the caller goes on to the next formats.
    if (!file)
        return std::nullopt;

    // The size comes from the header; only an image of sane size is decoded (for the thumbnail).
    QBuffer buffer;
    buffer.setData(*data);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, extension.toLatin1());
    QSize size = reader.size();
    QImage thumbnail;
    // The product is taken in 64 bits, because 100000 × 100000 is 10,000,000,000 and would
    // overflow an int. If the header gives no size, nothing is decoded.
    if (size.isValid() && qint64(size.width()) * size.height() <= maxDecodedPixels) {
        const QImage decoded = reader.read();
        // A header that reads well does not prove that the pixels do. After a failed decode the
        // size is dropped as well, but the entry is kept.
        if (decoded.isNull())
            size = QSize();
        else
            thumbnail = makeThumbnail(decoded);
    } else if (size.isValid()) {
        // Too many pixels to decode: the entry stays, without thumbnail or dimensions.
        size = QSize();
    }

    QString text = Strings::text(QStringLiteral("clipboard.typeImage"));
    // A default QSize is -1×-1, so an unknown size adds nothing here and is stored as 0×0 in the
    // payload. A known one adds, for instance, " · 640×480".
    if (size.width() > 0 && size.height() > 0)
        text += QStringLiteral(" · %1×%2").arg(QString::number(size.width()), QString::number(size.height()));
    ClipboardPayload payload{ClipboardPayload::Image{*file, extension, size.isValid() ? size : QSize(0, 0)}};
    return entry(id, text, "photo", std::move(payload), thumbnail);
}

std::optional<ClipboardEntry> detectClipboardContent(const PasteboardSnapshot& snapshot,
                                                     const std::vector<ClipboardEntry>& history,
                                                     const ClipboardImageCache& cache)
{
    const QString richFallback = Strings::text(QStringLiteral("clipboard.typeRTF"));
    if (withinCap(snapshot.rtfd)) {
        // No RTFD reader on this desktop: its preview is empty and the fallback text shows.
        return entry(QStringLiteral("rtfd:") + sha256(*snapshot.rtfd), richFallback, "doc.richtext",
                     {ClipboardPayload::Rich{*snapshot.rtfd, QStringLiteral("text/rtfd"), QString()}});
    }
    if (withinCap(snapshot.rtf)) {
        const QString preview = extractPlainPreview(*snapshot.rtf).value_or(QString());
        // Keeps the type name under which the data was offered, with "text/richtext" when neither
        // of the other two is listed.
        const QString format = snapshot.types.contains(QLatin1String("text/rtf")) ? QStringLiteral("text/rtf")
                               : snapshot.types.contains(QLatin1String("application/rtf"))
                                   ? QStringLiteral("application/rtf")
                                   : QStringLiteral("text/richtext");
        return entry(QStringLiteral("rtf:") + sha256(*snapshot.rtf), displayText(preview, richFallback),
                     "doc.richtext", {ClipboardPayload::Rich{*snapshot.rtf, format, preview}});
    }
    if (std::optional<ClipboardEntry> image = detectImage(snapshot, history, cache))
        return image;
    // The string's size counts 16-bit units of two bytes each, hence half the cap. Too long a text
    // falls through to the formats below.
    if (snapshot.string && !snapshot.string->isEmpty() &&
        qint64(snapshot.string->size()) <= maxClipboardPayloadBytes / 2) {
        const QString trimmed = snapshot.string->trimmed();
        // Text of nothing but white space ends the search here; links and files are not tried.
        if (trimmed.isEmpty())
            return std::nullopt;
        // The id and the shown text are trimmed, but the payload keeps the original: "  hi" and
        // "hi" share the id "plain:hi", yet the first keeps its spaces.
        return entry(QStringLiteral("plain:") + trimmed, trimmed, "doc.plaintext",
                     {ClipboardPayload::Plain{*snapshot.string}});
    }
    if (snapshot.urlString)
        return entry(QStringLiteral("url:") + *snapshot.urlString, *snapshot.urlString, "link");
    if (snapshot.fileUrlsListed) {
        const QList<QUrl> files = snapshot.fileURLs.value_or(QList<QUrl>());
        if (files.size() == 1)
            return entry(QStringLiteral("file:") + files.first().path(), files.first().fileName(), "doc");
        if (files.size() > 1) {
            QStringList paths;
            for (const QUrl& url : files)
                paths.append(url.path());
            // The paths are joined in list order, so the same files listed in another order get
            // another id.
            return entry(QStringLiteral("files:") + paths.join(QLatin1Char('|')),
                         Sentence::text("clipboard.typeFiles %lld", files.size()), "doc.on.doc");
        }
        // Files were announced but no URL could be had, so there is no content to name the entry
        // by. The change counter stands in, and a later copy with another count gets its own id.
        return entry(QStringLiteral("file:unknown:") + QString::number(snapshot.changeCount),
                     Strings::text(QStringLiteral("clipboard.typeFile")), "doc");
    }
    if (withinCap(snapshot.pdf))
        return entry(QStringLiteral("pdf:") + sha256(*snapshot.pdf), QStringLiteral("PDF"), "doc.text");
    // Reached also when a known format was over its cap, such as a large PDF. An empty type list
    // gives no entry.
    if (!snapshot.types.isEmpty())
        return entry(QStringLiteral("other:") + QString::number(snapshot.changeCount),
                     Strings::text(QStringLiteral("clipboard.typeOther")), "square.on.square");
    return std::nullopt;
}

} // namespace marbletray::ClipboardDetection
