/*
 * Keeps bookmarks for file and folder links working, together with a stored list of root folders
 * the user has granted access to. refreshStaleBookmarks walks a copy of the links in the
 * background, collects new bookmark data by link id and merges it into the current tree.
 * repairBookmarks asks for a folder, adds its bookmark to the stored roots, starts access and then
 * makes the link bookmarks again. restoreRootAccess reads that same list back, starts access to
 * each distinct root that resolves and tidies the list.
 */
#include "model/LinkStore.h"
#include "model/LocalLinks.h"
#include "platform/Dispatch.h"
#include "platform/Strings.h"
#include "platform/desktop/FileChooser.h"
#include "platform/files/Bookmarks.h"
#include "platform/settings/Defaults.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>

#include <cerrno>
#include <map>

#include <sys/stat.h>

namespace marbletray {
namespace {

// Keyed by `id`: two links may share a `stableId` (a copied file, an imported duplicate)
// and must not get each other's bookmark.
using RefreshedBookmarks = std::map<QUuid, QByteArray>;

bool isFileOrFolder(const LinkItem& link)
{
    return link.type == LinkType::File || link.type == LinkType::Folder;
}

// Whether the item at `path` is there but cannot be read: what granting access to a folder
// can mend. A missing item is not (the broken-link panel reports it when it is opened).
bool presentButUnreadable(const QString& path)
{
    if (Bookmarks::startAccess(path)) {
        return false;
    }
    struct stat info
    {};
    if (path.isEmpty()) {
        return false;
    }
    if (::stat(QFile::encodeName(path).constData(), &info) == 0) {
        return true;
    }
    // ENOENT and ENOTDIR mean that the item is missing. Other failures, such as EACCES on a parent
    // folder, count as there but unreadable.
    const int error = errno;
    return error != ENOENT && error != ENOTDIR;
}

// Runs off the main thread over a copy of the tree. True when some file or folder link
// is there but cannot be read.
bool walkStaleBookmarks(const std::vector<LinkItem>& links, bool forceRegenerate,
                        RefreshedBookmarks& refreshed)
{
    bool unreachable = false;
    for (const LinkItem& link : links) {
        if (isFileOrFolder(link)) {
            // A link without a bookmark is only checked, not given one, so the map holds only
            // links that had bookmark data already.
            if (!link.bookmarkData) {
                unreachable |= presentButUnreadable(link.path);
            } else if (const Bookmarks::Resolved resolved = Bookmarks::resolve(*link.bookmarkData);
                       !resolved.ok()) {
                unreachable |= presentButUnreadable(link.path);
            } else if (!Bookmarks::startAccess(resolved.path)) {
                // From here on the resolved path counts, since it may differ from the path stored
                // in the link.
                unreachable |= presentButUnreadable(resolved.path);
            } else if (resolved.stale || forceRegenerate) {
                const Bookmarks::Created fresh = Bookmarks::create(resolved.path);
                // If no new bookmark can be made, the link is left out of the map and keeps its
                // old one.
                if (fresh.ok()) {
                    refreshed[link.id] = fresh.data;
                }
            }
        }
        // The recursive call must not depend on `unreachable`: skipping it once the flag is set
        // would leave deeper bookmarks unrefreshed.
        if (link.children && walkStaleBookmarks(*link.children, forceRegenerate, refreshed)) {
            unreachable = true;
        }
    }
    return unreachable;
}

// Matches by id, so links removed since the walk are ignored and links added since then stay as
// they are.
void applyRefreshedBookmarks(const RefreshedBookmarks& refreshed, std::vector<LinkItem>& links)
{
    for (LinkItem& link : links) {
        if (const auto it = refreshed.find(link.id); it != refreshed.end()) {
            link.bookmarkData = it->second;
        }
        if (link.children) {
            applyRefreshedBookmarks(refreshed, link.children->edit());
        }
    }
}

// "Deleting the last path component" of a path string: "/a/b" → "/a", "/a" → "/".
QString parentPath(const QString& path)
{
    if (path == QLatin1String("/")) {
        return path;
    }
    QString trimmed = path;
    // Trailing slashes are not a component: "/a/b//" becomes "/a/b" and gives "/a". The size check
    // keeps "//" from shrinking to nothing.
    while (trimmed.size() > 1 && trimmed.endsWith(QLatin1Char('/'))) {
        trimmed.chop(1);
    }
    const qsizetype slash = trimmed.lastIndexOf(QLatin1Char('/'));
    // A name without a slash has no parent. The empty result makes repairBookmarks skip it and
    // ends the loop in findCommonAncestor.
    if (slash < 0) {
        return QString();
    }
    return slash == 0 ? QStringLiteral("/") : trimmed.left(slash);
}

// One entry that is not a byte array rejects the whole list. An empty stored array is still a
// valid, empty list, distinct from nullopt.
std::optional<std::vector<QByteArray>> readRootList(const Defaults& defaults, const QString& key)
{
    const std::optional<QVariantList> stored = defaults.arrayValue(key);
    if (!stored) {
        return std::nullopt;
    }
    std::vector<QByteArray> list;
    for (const QVariant& entry : *stored) {
        if (entry.typeId() != QMetaType::QByteArray) {
            return std::nullopt;
        }
        list.push_back(entry.toByteArray());
    }
    return list;
}

void writeRootList(Defaults& defaults, const QString& key, const std::vector<QByteArray>& list)
{
    QVariantList stored;
    stored.reserve(static_cast<qsizetype>(list.size()));
    for (const QByteArray& bookmark : list) {
        stored.append(bookmark);
    }
    defaults.setValue(key, stored);
}

} // namespace

void LinkStore::refreshStaleBookmarks(std::function<void(bool)> completion)
{
    // A flag that was never stored counts as false, so the first run remakes every bookmark that
    // resolves and can be accessed, stale or not.
    const bool forceRegenerate =
        !m_defaults.boolValue(QString::fromLatin1(bookmarksUpgradedKey)).value_or(false);
    // Taken before the walk starts, to be compared with the member once the result arrives.
    const quint64 generation = m_dataSetGeneration;
    Dispatch::background(
        this,
        [links = m_links, forceRegenerate] {
            RefreshedBookmarks refreshed;
            const bool unreachable = walkStaleBookmarks(links, forceRegenerate, refreshed);
            return std::make_pair(unreachable, std::move(refreshed));
        },
        [this, forceRegenerate, generation, completion = std::move(completion)](auto result) {
            auto& [unreachable, refreshed] = result;
            // Results of the other data set are not applied to this one.
            if (!refreshed.empty() && generation == m_dataSetGeneration) {
                // Starts from the links as they are now, not from the copy that was walked, so
                // edits made during the walk survive.
                std::vector<LinkItem> links = m_links;
                applyRefreshedBookmarks(refreshed, links);
                setLinks(std::move(links));
                saveLinks(false);
            }
            if (forceRegenerate) {
                m_defaults.setValue(QString::fromLatin1(bookmarksUpgradedKey), true);
            }
            if (completion) {
                completion(unreachable);
            }
        });
}

void LinkStore::repairBookmarks()
{
    if (!m_fileChooser) {
        return;
    }
    QStringList folders;
    for (const QString& path : collectAllPaths(m_links)) {
        // Parents are gathered, not the items themselves: a single link to "/a/b/c.txt" opens the
        // chooser at "/a/b".
        const QString folder = parentPath(path);
        if (!folder.isEmpty() && !folders.contains(folder)) {
            folders << folder;
        }
    }
    const std::optional<QString> chosenPath = m_fileChooser->chooseRootFolder(
        findCommonAncestor(folders), Strings::text(QStringLiteral("repair.message")),
        Strings::text(QStringLiteral("repair.prompt")));
    if (!chosenPath || chosenPath->isEmpty()) {
        return;
    }
    // Made absolute and cleaned of "..", doubled and trailing slashes, because the check below
    // compares plain strings.
    const QString chosen = QDir::cleanPath(QFileInfo(*chosenPath).absoluteFilePath());
    std::vector<QByteArray> roots =
        readRootList(m_defaults, rootBookmarksKey()).value_or(std::vector<QByteArray>{});
    // The added slash keeps the match to whole components: root "/a/b" covers "/a/b/c" but not
    // "/a/bc".
    const bool covered = std::any_of(roots.begin(), roots.end(), [&](const QByteArray& bookmark) {
        const Bookmarks::Resolved resolved = Bookmarks::resolve(bookmark);
        return resolved.ok() &&
               (chosen == resolved.path || chosen.startsWith(resolved.path + QLatin1Char('/')));
    });
    if (!covered) {
        const Bookmarks::Created bookmark = Bookmarks::create(chosen);
        if (bookmark.ok()) {
            roots.push_back(bookmark.data);
            writeRootList(m_defaults, rootBookmarksKey(), roots);
        }
    }
    // Must come before the bookmarks are made again, since links inside the chosen folder may be
    // unreadable until access starts. It also runs when the root was already covered or could not
    // be bookmarked.
    Bookmarks::startAccess(chosen);
    setLinks(regenerateBookmarksRecursive(m_links));
    saveLinks(true);
}

void LinkStore::restoreRootAccess()
{
    const std::optional<std::vector<QByteArray>> stored = readRootList(m_defaults, rootBookmarksKey());
    if (!stored) {
        return;
    }
    std::vector<QByteArray> kept;
    QSet<QString> seen;
    bool changed = false;
    for (const QByteArray& bookmark : *stored) {
        const Bookmarks::Resolved resolved = Bookmarks::resolve(bookmark);
        // Bookmarks that no longer resolve are dropped, and of several that resolve to one path
        // only the first stays.
        if (!resolved.ok() || seen.contains(resolved.path)) {
            changed = true;
            continue;
        }
        seen.insert(resolved.path);
        // startAccess stands first so that it runs for fresh bookmarks too; with the operands
        // swapped, only stale ones would be opened. A root whose access fails keeps its bookmark
        // for a later try.
        if (!Bookmarks::startAccess(resolved.path) || !resolved.stale) {
            kept.push_back(bookmark);
            continue;
        }
        const Bookmarks::Created fresh = Bookmarks::create(resolved.path);
        if (fresh.ok()) {
            kept.push_back(fresh.data);
            changed = true;
        } else {
            // The stale bookmark still resolved, so it is kept when no replacement can be made.
            kept.push_back(bookmark);
        }
    }
    if (changed) {
        writeRootList(m_defaults, rootBookmarksKey(), kept);
    }
}

QStringList LinkStore::collectAllPaths(const std::vector<LinkItem>& links)
{
    QStringList paths;
    for (const LinkItem& link : links) {
        if (isFileOrFolder(link)) {
            paths << link.path;
        }
        if (link.children) {
            paths << collectAllPaths(*link.children);
        }
    }
    return paths;
}

// Shortens the first path until it is a prefix of each other one: "/a/b/c" with "/a/d" goes to
// "/a/b", then "/a". An empty list gives the home folder.
QString LinkStore::findCommonAncestor(const QStringList& paths)
{
    if (paths.isEmpty()) {
        return QDir::homePath();
    }
    QString candidate = paths.first();
    for (qsizetype i = 1; i < paths.size(); ++i) {
        // A text prefix, as the chooser only needs a starting folder near the links.
        while (!paths[i].startsWith(candidate) && candidate != QLatin1String("/") && !candidate.isEmpty()) {
            candidate = parentPath(candidate);
        }
    }
    return candidate.isEmpty() ? QStringLiteral("/") : candidate;
}

std::vector<LinkItem> LinkStore::regenerateBookmarksRecursive(const std::vector<LinkItem>& links)
{
    return withNewBookmarks(links, false);
}

std::vector<LinkItem> LinkStore::withNewBookmarks(const std::vector<LinkItem>& links, bool onlyMissing)
{
    // One copy of the tree, filled in place: copying each level again would copy the
    // deeper levels once per level above them.
    std::vector<LinkItem> out = links;
    LocalLinks::makeBookmarks(out, onlyMissing);
    return out;
}

} // namespace marbletray
