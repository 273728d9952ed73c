#pragma once

#include "model/LinkType.h"
#include "model/SharedList.h"

#include <QByteArray>
#include <QColor>
#include <QDateTime>
#include <QIcon>
#include <QString>
#include <QUrl>
#include <QUuid>

#include <optional>
#include <vector>

class QRandomGenerator;

namespace marbletray {

struct ColorEntry;
struct IconEntry;
struct LinkItem;

/// The members of a group: copies share them until one is changed.
using LinkList = SharedList<LinkItem>;

/// One node of the link tree: a file, a folder, a web or network address, a rich-text
/// note or a group. A value record of sixteen fields; equality covers all of them. A copy
/// shares the members of a group (see `LinkList`), so copying a node costs its own fields.
struct LinkItem
{
    /// The prefix of every note's path.
    static constexpr const char* notePathPrefix = "brisknote://";
    /// The deepest a node may lie in the tree (top level = 0). The store refuses to create
    /// anything deeper, the merge moves deeper members up to it and the decoders leave deeper
    /// branches out (reporting them), so no machine writes a tree another cuts; well above
    /// what import allows.
    static constexpr qint64 maxTreeDepth = 20;

    QUuid id; ///< identity on this machine (stored)
    QString name;
    QString path; ///< absolute path, address, "" for groups, note path
    LinkType type = LinkType::File;
    std::optional<LinkList> children;
    std::optional<QByteArray> bookmarkData;
    std::optional<QString> customIconName;
    std::optional<QString> customIconColor;
    std::optional<QByteArray> faviconData; ///< in memory only, never stored
    QString stableId;                      ///< identity across machines
    std::optional<QDateTime> createdAt;
    std::optional<QDateTime> modifiedAt;
    std::optional<QString> noteContent;
    std::optional<QByteArray> noteRTFData;
    std::optional<bool> noteColoredInMenu;
    std::optional<QDateTime> contentModifiedAt;

    /// A record as read from storage: no field is filled in (no new id, no bookmark).
    LinkItem() = default;

    /// Makes a record: a new `id`, `stableId` a new upper-case UUID text unless given,
    /// `createdAt` and `modifiedAt` now unless given. For a file or folder without
    /// `bookmarkData`, makes its bookmark (a failure is logged and leaves it absent).
    static LinkItem make(const QString& name, const QString& path, LinkType type,
                         std::optional<QByteArray> bookmarkData = std::nullopt);

    /// A new group with an empty member list.
    static LinkItem makeGroup(const QString& name);
    /// A new note with its own note path.
    static LinkItem makeNote(const QString& name);

    bool isGroup() const { return type == LinkType::Group; }
    /// Levels of nodes below this one: 0 without members, 1 with members that hold none.
    qint64 subtreeHeight() const;
    /// An address link whose path, lower-cased, begins with smb://, afp://, nfs:// or vnc://.
    bool isNetworkLink() const;
    /// A file or folder link with nothing at `path` (checks the file system).
    bool isBroken() const;
    /// The file address through which a file or folder link is opened: from its bookmark,
    /// else from its path; absent for other kinds. Starts no access.
    std::optional<QUrl> getSecureURL() const;

    bool operator==(const LinkItem& other) const = default;

    // Presentation (colour and icon tables, icons).

    /// The symbol name that stands for the link.
    QString sfSymbolName() const;
    /// The link's icon colour for views (files blue, folders orange, others custom or default).
    QColor displayColor() const;
    /// The link's image for menus and rows; never null. File and folder icons are cached
    /// per path and whole size.
    QIcon icon(qreal size = 16) const;
    /// The colour of a palette key (exact match); none for an absent or unknown key.
    static std::optional<QColor> colorForKey(const std::optional<QString>& key);
    /// The address of a path on a mounted network share; absent for local paths.
    static std::optional<QUrl> networkURL(const QString& path);
    /// The share address of `path` on a volume mounted at `mountPoint` with address
    /// `remountUrl`: the address itself for the mount point or a path outside it, else the
    /// address followed by the percent-encoded rest of the path; absent if that is no URL.
    static std::optional<QUrl> joinRemountUrl(const QUrl& remountUrl, const QString& mountPoint,
                                              const QString& path);

    // Colour and icon tables.
    static const std::vector<std::vector<ColorEntry>>& availableColors();
    /// A new note's colour: any of the first palette row but its last (grey).
    static QString randomNoteColor(QRandomGenerator& random);
    static std::vector<ColorEntry> allColors();
    static const std::vector<IconEntry>& groupIcons();
    static const std::vector<IconEntry>& networkIcons();
    static const std::vector<IconEntry>& noteIcons();
    static constexpr const char* defaultGroupIcon = "folder.fill";
    static constexpr const char* defaultNetworkIcon = "externaldrive.connected.to.line.below.fill";
    static constexpr const char* defaultNoteIcon = "note.text";
};

size_t qHash(const LinkItem& item, size_t seed = 0);

/// Visits every node of `links` and of their members in pre-order, copying none.
template <typename Visit> void forEachNode(const std::vector<LinkItem>& links, const Visit& visit)
{
    for (const LinkItem& link : links) {
        visit(link);
        if (link.children) {
            forEachNode(link.children->items(), visit);
        }
    }
}

/// Upper-case UUID text without braces (8-4-4-4-12).
QString uuidString(const QUuid& id);
/// A new upper-case UUID text.
QString newUuidString();

} // namespace marbletray
