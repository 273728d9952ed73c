#include "menu/MenuIconCache.h"

#include <QGuiApplication>
#include <QPalette>
#include <QPixmap>
#include <QSet>

#include <cmath>

namespace marbletray {

namespace {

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

void collectIds(const std::vector<LinkItem>& links, QSet<QUuid>& ids)
{
    for (const LinkItem& link : links) {
        ids.insert(link.id);
        if (link.children)
            collectIds(*link.children, ids);
    }
}

} // namespace

bool MenuIconCache::Entry::drawsLike(const LinkItem& link) const
{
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
    const Key key{link.id, side, qRound(ratio * 100)};
    auto found = m_entries.find(key);
    if (found != m_entries.end() && found->drawsLike(link))
        return found->icon;

    QPixmap pixmap = link.icon(side).pixmap(QSize(side, side), ratio);
    const QSize devicePixels(qRound(side * ratio), qRound(side * ratio));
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

void MenuIconCache::retainOnly(const std::vector<LinkItem>& tree)
{
    if (m_entries.isEmpty())
        return;
    QSet<QUuid> ids;
    collectIds(tree, ids);
    m_entries.removeIf([&ids](const QHash<Key, Entry>::iterator& it) { return !ids.contains(it.key().id); });
}

} // namespace marbletray
