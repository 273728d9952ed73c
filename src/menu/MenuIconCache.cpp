/*
 * Turns links and slots into pixmaps ready to paint, held in two hashes keyed by id, side and
 * density in percent. A lookup is a hit when the stored look or signature also matches; otherwise
 * the picture is made again and overwrites the old one under the same key. Link images depend on
 * the palette too, so `icon` checks it before looking anything up.
 */
#include "menu/MenuIconCache.h"

#include <QGuiApplication>
#include <QPalette>
#include <QPixmap>

#include <cmath>

namespace marbletray {

namespace {

constexpr qsizetype maxSlotImages = 40;

bool sameBytes(const std::optional<QByteArray>& a, const std::optional<QByteArray>& b)
{
    if (a.has_value() != b.has_value())
        return false;
    if (!a)
        return true;
    // Copies of a link share their favicon bytes: equal buffers need no comparison.
    if (a->constData() == b->constData() && a->size() == b->size())
        return true;
    return *a == *b;
}

} // namespace

bool MenuIconCache::Entry::drawsLike(const LinkItem& link) const
{
    // Fields are compared with the cheap ones first; favicon bytes come last, as they may be long.
    return type == link.type && path == link.path && iconName == link.customIconName &&
           iconColor == link.customIconColor && sameBytes(favicon, link.faviconData);
}

QIcon MenuIconCache::icon(const LinkItem& link, int side, qreal devicePixelRatio)
{
    const qreal ratio = std::isfinite(devicePixelRatio) && devicePixelRatio > 0 ? devicePixelRatio : 1.0;
    // Symbol colours follow the palette (light or dark): a new palette starts afresh.
    const qint64 paletteKey = QGuiApplication::palette().cacheKey();
    if (paletteKey != m_paletteKey) {
        m_entries.clear();
        m_paletteKey = paletteKey;
    }
    // The density is keyed in whole percent, so 1.25 becomes 125 and float noise makes no second
    // entry.
    const Key key{link.id, side, qRound(ratio * 100)};
    auto found = m_entries.find(key);
    if (found != m_entries.end() && found->drawsLike(link))
        return found->icon;

    QPixmap pixmap = link.icon(side).pixmap(QSize(side, side), ratio);
    const QSize devicePixels(qRound(side * ratio), qRound(side * ratio));
    // `QIcon::pixmap` may return less than was asked for. With side 24 at ratio 1.25 the image
    // must be 30 device pixels, so a 16 pixel one is scaled up here.
    if (pixmap.size() != devicePixels)
        pixmap = pixmap.scaled(devicePixels, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    pixmap.setDevicePixelRatio(ratio);
    Entry entry{link.type,        link.path,    link.customIconName, link.customIconColor,
                link.faviconData, QIcon(pixmap)};
    if (found != m_entries.end())
        *found = std::move(entry);
    else
        found = m_entries.insert(key, std::move(entry));
    return found->icon;
}

QPixmap MenuIconCache::slotImage(const QUuid& slotId, const QByteArray& signature, int side,
                                 qreal devicePixelRatio, const std::function<QPixmap()>& make)
{
    const qreal ratio = std::isfinite(devicePixelRatio) && devicePixelRatio > 0 ? devicePixelRatio : 1.0;
    const Key key{slotId, side, qRound(ratio * 100)};
    auto found = m_slotImages.find(key);
    if (found != m_slotImages.end() && found->signature == signature)
        return found->pixmap;
    // Five slots at one or two sizes: edited slots leave few stale pictures behind.
    if (found == m_slotImages.end() && m_slotImages.size() >= maxSlotImages)
        m_slotImages.clear();
    // `found` is held across this call, so `make` must not add to or clear this cache.
    SlotImage image{signature, make()};
    if (found != m_slotImages.end())
        *found = std::move(image);
    else
        found = m_slotImages.insert(key, std::move(image));
    return found->pixmap;
}

void MenuIconCache::retainOnly(const std::function<bool(const QUuid&)>& inTree)
{
    // Slot pictures are left alone: their ids are not asked about here.
    m_entries.removeIf([&inTree](const QHash<Key, Entry>::iterator& it) { return !inTree(it.key().id); });
}

} // namespace marbletray
