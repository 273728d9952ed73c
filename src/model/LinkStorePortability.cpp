/*
 * Converts lists of links between the form the store uses and one that can be carried to another
 * home directory, and compares lists with each other. On the way out, bookmarks and icons are
 * dropped and local paths under the home directory are shortened to ~; on the way in, such paths
 * are resolved again. The caller's lists are only read: results are new vectors, a bool or a
 * count.
 */
#include "model/LinkStore.h"
#include "model/LocalLinks.h"
#include "platform/files/HomeDirectory.h"

namespace marbletray {
namespace {

// Builds the portable copy of `links` by reading them only: every member list is a new one,
// so a list shared with the store (or with another thread) is never written through.
std::vector<LinkItem> portableCopy(const std::vector<LinkItem>& links, const QString& home)
{
    std::vector<LinkItem> out;
    out.reserve(links.size());
    for (const LinkItem& source : links) {
        LinkItem& link = out.emplace_back(source);
        link.bookmarkData.reset();
        link.faviconData.reset();
        if (link.type == LinkType::File || link.type == LinkType::Folder) {
            if (link.path == home) {
                link.path = QStringLiteral("~");
            } else if (link.path.startsWith(home + QLatin1Char('/'))) {
                // The slash stays: with home /home/a, /home/a/docs becomes ~/docs, while
                // /home/ab/docs fails the test above and is left alone.
                link.path = QLatin1Char('~') + link.path.mid(home.size());
            }
        }
        if (source.children) {
            link.children = LinkList(portableCopy(*source.children, home));
        }
    }
    return out;
}

} // namespace

std::vector<LinkItem> LinkStore::makePortable(const std::vector<LinkItem>& links)
{
    return portableCopy(links, realHomeDirectory());
}

std::vector<LinkItem> LinkStore::resolveHomePaths(const std::vector<LinkItem>& links)
{
    std::vector<LinkItem> out = links;
    const QString home = realHomeDirectory();
    for (LinkItem& link : out) {
        LocalLinks::resolveHomePaths(link, home);
    }
    return out;
}

std::vector<LinkItem> LinkStore::recreateBookmarks(const std::vector<LinkItem>& links)
{
    return withNewBookmarks(links, true);
}

// Each top-level link is kept or dropped whole, members included; its members are not compared one
// by one.
std::vector<LinkItem> LinkStore::filterNewLinks(const std::vector<LinkItem>& imported,
                                                const std::vector<LinkItem>& existing)
{
    std::vector<LinkItem> kept;
    for (const LinkItem& link : imported) {
        if (!existsInList(link, existing)) {
            kept.push_back(link);
        }
    }
    return kept;
}

// Name, path and type decide, at any depth of `list`; ids play no part.
bool LinkStore::existsInList(const LinkItem& link, const std::vector<LinkItem>& list)
{
    for (const LinkItem& item : list) {
        if (item.name == link.name && item.path == link.path && item.type == link.type) {
            return true;
        }
        if (item.children && existsInList(link, *item.children)) {
            return true;
        }
    }
    return false;
}

// Groups count too: a group holding two plain links gives 3.
qint64 LinkStore::countAllLinks(const std::vector<LinkItem>& links)
{
    qint64 count = 0;
    for (const LinkItem& link : links) {
        count += 1 + (link.children ? countAllLinks(*link.children) : 0);
    }
    return count;
}

} // namespace marbletray
