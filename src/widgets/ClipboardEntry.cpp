/*
 * Turns the payload a history entry holds into MIME data for the clipboard, and deletes the cached
 * file behind an image entry. An image's bytes are in the cache folder, not in the entry, so once
 * `cleanup` has run, `writeToPasteboard` finds no file and returns false for it.
 */
#include "widgets/ClipboardEntry.h"

#include "platform/desktop/Clipboard.h"
#include "widgets/ClipboardImageCache.h"

#include <QMimeData>

namespace marbletray {

bool ClipboardPayload::isPasteable() const
{
    return !std::holds_alternative<NonPasteable>(value);
}

void ClipboardPayload::cleanup(ClipboardImageCache& cache) const
{
    if (const auto* image = std::get_if<Image>(&value))
        cache.remove(image->filePath);
}

bool ClipboardEntry::writeToPasteboard(Clipboard& clipboard, const ClipboardImageCache& cache) const
{
    auto data = std::make_unique<QMimeData>();
    if (const auto* plain = std::get_if<ClipboardPayload::Plain>(&payload.value)) {
        data->setText(plain->text);
    } else if (const auto* rich = std::get_if<ClipboardPayload::Rich>(&payload.value)) {
        data->setData(rich->format, rich->data);
        // The text goes out beside the rich bytes for targets that cannot read their format; an
        // empty preview adds no text.
        if (!rich->plainPreview.isEmpty())
            data->setText(rich->plainPreview);
    } else if (const auto* image = std::get_if<ClipboardPayload::Image>(&payload.value)) {
        const std::optional<QByteArray> bytes = cache.read(image->filePath);
        if (!bytes)
            return false;
        // Any format other than "png" is offered as TIFF.
        data->setData(image->format == QLatin1String("png") ? QStringLiteral("image/png")
                                                            : QStringLiteral("image/tiff"),
                      *bytes);
    } else {
        return false;
    }
    clipboard.setMimeData(data.release());
    return true;
}

} // namespace marbletray
