#pragma once

#include "widgets/ClipboardEntry.h"
#include "widgets/PasteboardSnapshot.h"

#include <QByteArrayView>
#include <QImage>
#include <QString>

#include <optional>
#include <vector>

namespace marbletray {

class ClipboardImageCache;

/// Turns a clipboard snapshot into a history entry: a fixed order of tests (rich text,
/// image, plain text, address, files, PDF, other) that yields one entry or none. Works
/// only on its arguments and the image cache, so it may run on a worker thread.
namespace ClipboardDetection {

/// The largest data of any kind that becomes an entry (50 MiB).
constexpr qint64 maxClipboardPayloadBytes = 52428800;
/// Side of image thumbnails.
constexpr int thumbnailSide = 32;
/// Images with more pixels are not decoded (their entry keeps no size and no thumbnail).
constexpr qint64 maxDecodedPixels = 128LL * 1024 * 1024;

/// The entry for `snapshot`, or none. `history` is the history as it stood when the check
/// began, newest first; a repeated image comes back as that history entry itself.
std::optional<ClipboardEntry> detectClipboardContent(const PasteboardSnapshot& snapshot,
                                                     const std::vector<ClipboardEntry>& history,
                                                     const ClipboardImageCache& cache);
std::optional<ClipboardEntry> detectImage(const PasteboardSnapshot& snapshot,
                                          const std::vector<ClipboardEntry>& history,
                                          const ClipboardImageCache& cache);
/// 64 lower-case hexadecimal digits.
QString sha256(QByteArrayView bytes);
/// The trimmed plain text of RTF bytes, or none when they are not RTF.
std::optional<QString> extractPlainPreview(QByteArrayView rtf);
/// `preview` unless it is empty, else `fallback`.
QString displayText(const QString& preview, const QString& fallback);
/// A `thumbnailSide` square with the image stretched over it; null for a null image.
QImage makeThumbnail(const QImage& image);

} // namespace ClipboardDetection
} // namespace marbletray
