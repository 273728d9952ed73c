/*
 * Builds link records, derives facts about them from their fields and the file system, and hashes
 * them. Groups and notes are made through the general maker, so ids, timestamps and bookmark
 * creation are settled in one place. A file or folder gets its bookmark when made; opening it
 * later resolves that bookmark and falls back to the stored path. Bookmark failures are logged,
 * not returned to the caller.
 */
#include "model/LinkItem.h"

#include "platform/Clock.h"
#include "platform/Log.h"
#include "platform/files/Bookmarks.h"

#include <QFileInfo>
#include <QHashFunctions>

#include <algorithm>

namespace marbletray {
namespace {

const Log linkItemLog("LinkItem");

// Mixes in presence before the value, so an absent text and a present but empty one feed different
// input to the hash.
template <typename T> size_t hashOptional(size_t seed, const std::optional<T>& value)
{
    QtPrivate::QHashCombine combine;
    seed = combine(seed, value.has_value());
    if (value) {
        seed = combine(seed, *value);
    }
    return seed;
}

} // namespace

QString uuidString(const QUuid& id)
{
    return id.toString(QUuid::WithoutBraces).toUpper();
}

QString newUuidString()
{
    return uuidString(QUuid::createUuid());
}

qint64 LinkItem::subtreeHeight() const
{
    // An empty member list gives 0, like no list. A group holding one empty group gives max(0, 1 +
    // 0) = 1.
    qint64 height = 0;
    if (children) {
        for (const LinkItem& child : *children) {
            height = std::max(height, 1 + child.subtreeHeight());
        }
    }
    return height;
}

LinkItem LinkItem::make(const QString& name, const QString& path, LinkType type,
                        std::optional<QByteArray> bookmarkData)
{
    LinkItem item;
    item.id = QUuid::createUuid();
    item.name = name;
    item.path = path;
    item.type = type;
    item.bookmarkData = std::move(bookmarkData);
    item.stableId = newUuidString();
    // The clock is read once, so both dates of a new record are equal.
    const QDateTime created = marbletray::now();
    item.createdAt = created;
    item.modifiedAt = created;

    // Bookmark data passed in is kept as it is; groups, notes and addresses get none made here.
    if (!item.bookmarkData && (type == LinkType::File || type == LinkType::Folder)) {
        Bookmarks::Created made = Bookmarks::create(path);
        if (made.ok()) {
            item.bookmarkData = std::move(made.data);
        } else {
            linkItemLog.error("Erreur création bookmark: %s", made.error);
        }
    }
    return item;
}

LinkItem LinkItem::makeGroup(const QString& name)
{
    LinkItem item = make(name, QString(), LinkType::Group);
    // An empty list differs from an absent one in equality and hash, and the general maker leaves
    // it absent.
    item.children = std::vector<LinkItem>{};
    return item;
}

LinkItem LinkItem::makeNote(const QString& name)
{
    // This UUID is separate from the record's id and stableId, so neither can be derived from a
    // note's path.
    return make(name, QLatin1String(notePathPrefix) + newUuidString(), LinkType::Note);
}

bool LinkItem::isNetworkLink() const
{
    if (type != LinkType::Url) {
        return false;
    }
    for (const char* scheme : {"smb://", "afp://", "nfs://", "vnc://"}) {
        if (path.startsWith(QLatin1String(scheme), Qt::CaseInsensitive)) {
            return true;
        }
    }
    return false;
}

bool LinkItem::isBroken() const
{
    if (type != LinkType::File && type != LinkType::Folder) {
        return false;
    }
    // Only the stored path is checked, so a moved item can count as broken although its bookmark
    // still resolves. A symbolic link whose target is gone also counts as broken.
    return !QFileInfo::exists(path);
}

std::optional<QUrl> LinkItem::getSecureURL() const
{
    if (type != LinkType::File && type != LinkType::Folder) {
        return std::nullopt;
    }
    if (!bookmarkData) {
        return QUrl::fromLocalFile(path);
    }
    // Staleness is the bookmark refresh's business; the resolved place is used as is.
    const Bookmarks::Resolved resolved = Bookmarks::resolve(*bookmarkData);
    if (resolved.ok()) {
        return QUrl::fromLocalFile(resolved.path);
    }
    linkItemLog.error("Erreur résolution bookmark: %s", resolved.error);
    return QUrl::fromLocalFile(path);
}

size_t qHash(const LinkItem& item, size_t seed)
{
    // Equal records must hash alike, so a field may be hashed only while equality compares it. The
    // seed runs through the members in turn, which makes their order count.
    QtPrivate::QHashCombine combine;
    seed = combine(seed, item.id);
    seed = combine(seed, item.name);
    seed = combine(seed, item.path);
    seed = combine(seed, rawValue(item.type));
    seed = combine(seed, item.children.has_value());
    if (item.children) {
        seed = combine(seed, item.children->size());
        for (const LinkItem& child : *item.children) {
            seed = qHash(child, seed);
        }
    }
    seed = hashOptional(seed, item.bookmarkData);
    seed = hashOptional(seed, item.customIconName);
    seed = hashOptional(seed, item.customIconColor);
    seed = hashOptional(seed, item.faviconData);
    seed = combine(seed, item.stableId);
    seed = hashOptional(seed, item.createdAt);
    seed = hashOptional(seed, item.modifiedAt);
    seed = hashOptional(seed, item.noteContent);
    seed = hashOptional(seed, item.noteRTFData);
    seed = hashOptional(seed, item.noteColoredInMenu);
    seed = hashOptional(seed, item.contentModifiedAt);
    return seed;
}

} // namespace marbletray
