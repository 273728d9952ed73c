#pragma once

#include "model/LinkCoding.h"
#include "model/LinkItem.h"
#include "model/LinkStore.h"
#include "platform/settings/Defaults.h"

#include <QUuid>

#include <algorithm>
#include <initializer_list>
#include <optional>
#include <vector>

namespace marbletray::test {

/// A web link record made without touching the file system.
inline LinkItem webLink(const QString& name, const QString& url = QStringLiteral("https://example.org/"))
{
    return LinkItem::make(name, url, LinkType::Url);
}

/// A group holding `members`.
inline LinkItem group(const QString& name, std::vector<LinkItem> members = {})
{
    LinkItem g = LinkItem::makeGroup(name);
    g.children = std::move(members);
    return g;
}

/// `leaf` at the bottom of a chain of groups "level 0", "level 1"…: it lies at `depth`.
inline LinkItem chainTo(qint64 depth, LinkItem leaf)
{
    for (qint64 level = depth - 1; level >= 0; --level) {
        leaf = group(QStringLiteral("level %1").arg(level), {leaf});
    }
    return leaf;
}

/// The depth of the deepest node of `items` (top level = 0); -1 for no node.
inline qint64 deepestDepth(const std::vector<LinkItem>& items)
{
    qint64 deepest = -1;
    for (const LinkItem& item : items) {
        deepest = std::max(deepest, item.subtreeHeight());
    }
    return deepest;
}

/// Names of a list, in order.
inline QStringList names(const std::vector<LinkItem>& items)
{
    QStringList out;
    for (const LinkItem& item : items) {
        out << item.name;
    }
    return out;
}

/// The node named `name` anywhere in `items` (first in pre-order).
inline const LinkItem* byName(const std::vector<LinkItem>& items, const QString& name)
{
    for (const LinkItem& item : items) {
        if (item.name == name) {
            return &item;
        }
        if (item.children) {
            if (const LinkItem* found = byName(*item.children, name)) {
                return found;
            }
        }
    }
    return nullptr;
}

/// The tree stored under the store's links key, decoded; none when absent or unreadable.
inline std::optional<std::vector<LinkItem>> storedTree(const Defaults& defaults, const LinkStore& store)
{
    const std::optional<QByteArray> bytes = defaults.dataValue(store.linksKey());
    if (!bytes) {
        return std::nullopt;
    }
    return LinkCoding::decodeLinks(*bytes, LinkCoding::userDefaultsDecoder()).links;
}

/// Stores `links` as the saved tree under the plain links key, as an earlier run would have.
inline void seedTree(Defaults& defaults, const std::vector<LinkItem>& links,
                     const QString& key = QString::fromLatin1(LinkStore::baseLinksKey))
{
    defaults.setValue(key, LinkCoding::encodeLinks(links, LinkCoding::userDefaultsEncoder()));
}

} // namespace marbletray::test
