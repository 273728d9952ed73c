#include "model/LinkItem.h"
#include "model/LinkItemTables.h"
#include "platform/Log.h"
#include "platform/files/MountTable.h"
#include "platform/look/Palette.h"
#include "platform/look/Symbols.h"

#include <QHash>
#include <QImage>
#include <QMimeDatabase>
#include <QMutex>
#include <QMutexLocker>
#include <QPainter>
#include <QPixmap>

#include <algorithm>
#include <cmath>

namespace marbletray {

namespace {

const Log linkItemIconsLog("LinkItem");

// Images are drawn at twice the requested size so they stay sharp on high-density screens.
constexpr qreal imageRatio = 2.0;

// File and folder icons per "path|whole size", kept for the whole process.
struct FileIconCache
{
    QMutex mutex;
    QHash<QString, QIcon> icons;
};

FileIconCache& fileIconCache()
{
    static FileIconCache cache;
    return cache;
}

// The whole part of a point size, as written into cache keys. Sizes that have none (NaN,
// infinities, beyond 64 bits) count as the default size rather than overflowing.
qint64 wholeSize(qreal size)
{
    if (!std::isfinite(size) || std::fabs(size) >= 9.2e18)
        return 16;
    return static_cast<qint64>(std::trunc(size));
}

// The side in pixels of an image for a point size (at least one, at most a large icon).
int sidePixels(qreal size)
{
    if (!std::isfinite(size))
        size = 16;
    return static_cast<int>(std::clamp<qreal>(std::ceil(size), 1, 1024));
}

QIcon iconFromImage(const QImage& image)
{
    return QIcon(QPixmap::fromImage(image));
}

// A theme icon rendered at one size (plain and doubled), or the tinted symbol when the
// desktop has no icon for it.
QIcon workspaceIcon(const QString& path, bool folder, int side)
{
    QString iconName;
    QString genericName;
    if (folder) {
        iconName = QStringLiteral("folder");
        genericName = QStringLiteral("inode-directory");
    } else {
        // By name only: the path is not read (it may be on an unreachable share).
        const QMimeType mime = QMimeDatabase().mimeTypeForFile(path, QMimeDatabase::MatchExtension);
        iconName = mime.iconName();
        genericName = mime.genericIconName();
    }
    const QColor tint = Palette::system(folder ? Palette::SystemColor::Orange : Palette::SystemColor::Blue);
    const QString symbol = folder ? QStringLiteral("folder") : QStringLiteral("doc");
    QIcon fallback;
    fallback.addPixmap(QPixmap::fromImage(Symbols::image(symbol, side, tint, 1.0)));
    fallback.addPixmap(QPixmap::fromImage(Symbols::image(symbol, side, tint, imageRatio)));
    const QIcon themed = QIcon::fromTheme(iconName, QIcon::fromTheme(genericName, fallback));

    QIcon sized;
    for (const qreal ratio : {1.0, imageRatio}) {
        const QPixmap pixmap = themed.pixmap(QSize(side, side), ratio);
        if (!pixmap.isNull())
            sized.addPixmap(pixmap);
    }
    return sized.isNull() ? fallback : sized;
}

// Whether an image shows anything at all: an SVG can decode to a canvas left wholly clear.
bool hasVisiblePixel(const QImage& image)
{
    if (!image.hasAlphaChannel())
        return true;
    const QImage argb = image.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < argb.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(argb.constScanLine(y));
        for (int x = 0; x < argb.width(); ++x) {
            if (qAlpha(line[x]) != 0)
                return true;
        }
    }
    return false;
}

QIcon faviconIcon(const QImage& favicon, qreal size)
{
    const int side = sidePixels(size);
    QImage canvas(qRound(side * imageRatio), qRound(side * imageRatio), QImage::Format_ARGB32_Premultiplied);
    canvas.fill(Qt::transparent);
    canvas.setDevicePixelRatio(imageRatio);
    QPainter painter(&canvas);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.setRenderHint(QPainter::Antialiasing);
    // The whole favicon, stretched to the square, half a point in from each edge.
    painter.drawImage(QRectF(0.5, 0.5, side - 1.0, side - 1.0), favicon);
    painter.end();
    return iconFromImage(canvas);
}

// The coloured symbol, or the kind's fallback symbol in the neutral colour when the name
// is no symbol we know; the neutral fallback glyph when neither is.
QIcon symbolIcon(const QString& symbol, const QColor& color, const QString& fallbackSymbol, qreal size)
{
    const int side = sidePixels(size);
    if (Symbols::contains(symbol))
        return iconFromImage(Symbols::image(symbol, side, color, imageRatio));
    const QString shown = Symbols::contains(fallbackSymbol) ? fallbackSymbol : Symbols::fallbackName();
    return iconFromImage(Symbols::image(shown, side, Palette::secondaryLabel(), imageRatio));
}

} // namespace

QString LinkItem::sfSymbolName() const
{
    switch (type) {
    case LinkType::File:
        return QStringLiteral("doc");
    case LinkType::Folder:
        return QStringLiteral("folder");
    case LinkType::Url:
        if (isNetworkLink())
            return customIconName.value_or(QString::fromLatin1(defaultNetworkIcon));
        return QStringLiteral("globe");
    case LinkType::Group:
        return customIconName.value_or(QString::fromLatin1(defaultGroupIcon));
    case LinkType::Note:
        return customIconName.value_or(QString::fromLatin1(defaultNoteIcon));
    }
    return QStringLiteral("doc");
}

QColor LinkItem::displayColor() const
{
    using S = Palette::SystemColor;
    S fallback = S::Blue;
    switch (type) {
    case LinkType::File:
        return Palette::system(S::Blue);
    case LinkType::Folder:
        return Palette::system(S::Orange);
    case LinkType::Url:
        fallback = isNetworkLink() ? S::Blue : S::Green;
        break;
    case LinkType::Group:
        fallback = S::Purple;
        break;
    case LinkType::Note:
        fallback = S::Yellow;
        break;
    }
    return colorForKey(customIconColor).value_or(Palette::system(fallback));
}

std::optional<QColor> LinkItem::colorForKey(const std::optional<QString>& key)
{
    if (!key)
        return std::nullopt;
    for (const ColorEntry& entry : allColors()) {
        if (entry.key == *key)
            return entry.color();
    }
    return std::nullopt;
}

QIcon LinkItem::icon(qreal size) const
{
    switch (type) {
    case LinkType::File:
    case LinkType::Folder: {
        const QString key = path + QLatin1Char('|') + QString::number(wholeSize(size));
        FileIconCache& cache = fileIconCache();
        QMutexLocker locker(&cache.mutex);
        const auto found = cache.icons.constFind(key);
        if (found != cache.icons.constEnd())
            return *found;
        // Drawn at the whole size of the key, so every size sharing the entry gets the same image.
        const QIcon made = workspaceIcon(path, type == LinkType::Folder, sidePixels(qreal(wholeSize(size))));
        cache.icons.insert(key, made);
        return made;
    }
    case LinkType::Url: {
        if (faviconData && !faviconData->isEmpty()) {
            const QImage favicon = QImage::fromData(*faviconData);
            if (!favicon.isNull() && hasVisiblePixel(favicon))
                return faviconIcon(favicon, size);
        }
        const QString symbol = sfSymbolName();
        return symbolIcon(symbol, displayColor(), symbol, size);
    }
    case LinkType::Group:
        return symbolIcon(sfSymbolName(), displayColor(), QString::fromLatin1(defaultGroupIcon), size);
    case LinkType::Note:
        return symbolIcon(sfSymbolName(), displayColor(), QString::fromLatin1(defaultNoteIcon), size);
    }
    return symbolIcon(Symbols::fallbackName(), Palette::secondaryLabel(), Symbols::fallbackName(), size);
}

std::optional<QUrl> LinkItem::networkURL(const QString& path)
{
    const std::optional<MountTable::Volume> volume = MountTable::current().volumeFor(path);
    // A local volume, or one whose share has no address, has no network address.
    if (!volume || volume->isLocal || volume->remountUrl.isEmpty() || !volume->remountUrl.isValid())
        return std::nullopt;
    return joinRemountUrl(volume->remountUrl, volume->mountPoint, path);
}

std::optional<QUrl> LinkItem::joinRemountUrl(const QUrl& remountUrl, const QString& mountPoint,
                                             const QString& path)
{
    if (mountPoint.isEmpty())
        return remountUrl;
    // Whole path components only: "/mnt/share2" does not lie inside "/mnt/share".
    QString base = mountPoint;
    while (base.size() > 1 && base.endsWith(QLatin1Char('/')))
        base.chop(1);
    if (path == base)
        return remountUrl;
    const bool rootMount = base == QLatin1String("/");
    if (!path.startsWith(rootMount ? base : base + QLatin1Char('/')))
        return remountUrl;
    QString rest = path.mid(rootMount ? 0 : base.size());
    if (rest.isEmpty() || rest == QLatin1String("/"))
        return remountUrl;

    QString address = remountUrl.toString(QUrl::FullyEncoded);
    // One separator between the share's address and the rest, whatever the address ends with.
    if (address.endsWith(QLatin1Char('/')))
        address.chop(1);
    const QByteArray encoded = QUrl::toPercentEncoding(rest, "/");
    const QUrl joined(address + QString::fromLatin1(encoded), QUrl::StrictMode);
    if (!joined.isValid()) {
        linkItemIconsLog.error("Could not make a network address for a path on %{public}s",
                               remountUrl.scheme());
        return std::nullopt;
    }
    return joined;
}

} // namespace marbletray
