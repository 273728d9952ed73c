#pragma once

#include "model/LinkItem.h"

#include <QHash>
#include <QIcon>
#include <QPixmap>
#include <QUuid>

#include <functional>
#include <vector>

namespace marbletray {

/// The menu images of links, made once per link, size and screen density and kept until
/// the link's look (kind, path, symbol, colour, favicon) or the palette changes. Each image
/// is one pixmap at exactly the size and density it is drawn at, so painting never rescales.
/// Main thread only.
class MenuIconCache final
{
public:
    /// The image of `link`, `side` points square, for a screen of `devicePixelRatio`.
    QIcon icon(const LinkItem& link, int side, qreal devicePixelRatio);
    /// Drops the images of links for which `inTree` says they are no longer in the tree.
    /// Asks only of the links it holds images of (those menus showed), never walks the tree.
    void retainOnly(const std::function<bool(const QUuid&)>& inTree);
    /// The picture of a brisk-launch slot, `side` points square: made by `make` once per
    /// slot, `signature` (what the picture depends on: favicon bytes, application id, glyph
    /// and colour), size and density, so a favicon is decoded once, not on every menu.
    QPixmap slotImage(const QUuid& slotId, const QByteArray& signature, int side, qreal devicePixelRatio,
                      const std::function<QPixmap()>& make);
    void clear()
    {
        m_entries.clear();
        m_slotImages.clear();
    }
    qsizetype size() const { return m_entries.size(); }
    qsizetype slotImageCount() const { return m_slotImages.size(); }

private:
    struct Key
    {
        QUuid id;
        int side = 0;
        int ratioPercent = 0;
        bool operator==(const Key& other) const = default;
        friend size_t qHash(const Key& key, size_t seed = 0)
        {
            return qHashMulti(seed, key.id, key.side, key.ratioPercent);
        }
    };
    struct Entry
    {
        LinkType type = LinkType::File;
        QString path;
        std::optional<QString> iconName;
        std::optional<QString> iconColor;
        std::optional<QByteArray> favicon;
        QIcon icon;
        bool drawsLike(const LinkItem& link) const;
    };

    struct SlotImage
    {
        QByteArray signature;
        QPixmap pixmap;
    };
    QHash<Key, Entry> m_entries;
    QHash<Key, SlotImage> m_slotImages;
    qint64 m_paletteKey = 0;
};

} // namespace marbletray
