#include "model/LocalLinks.h"

#include "platform/ParallelChunks.h"
#include "platform/files/Bookmarks.h"

namespace marbletray::LocalLinks {

qint64 linkCount(const LinkItem& link)
{
    qint64 count = 1;
    if (link.children) {
        for (const LinkItem& child : *link.children) {
            count += linkCount(child);
        }
    }
    return count;
}

std::vector<qint64> linkCounts(const std::vector<LinkItem>& links)
{
    std::vector<qint64> counts;
    counts.reserve(links.size());
    for (const LinkItem& link : links) {
        counts.push_back(linkCount(link));
    }
    return counts;
}

void resolveHomePaths(LinkItem& link, const QString& home)
{
    if (link.path.startsWith(QLatin1String("~/"))) {
        link.path = home + link.path.mid(1);
    } else if (link.path == QLatin1String("~")) {
        link.path = home;
    }
    if (link.children) {
        for (LinkItem& child : link.children->edit()) {
            resolveHomePaths(child, home);
        }
    }
}

void makeBookmarks(LinkItem& link, bool onlyMissing)
{
    if ((link.type == LinkType::File || link.type == LinkType::Folder) &&
        !(onlyMissing && link.bookmarkData)) {
        // Nobody reads why a path has none, so no text of it is made.
        if (QByteArray bookmark = Bookmarks::createData(link.path); !bookmark.isEmpty()) {
            link.bookmarkData = std::move(bookmark);
        }
    }
    if (link.children) {
        for (LinkItem& child : link.children->edit()) {
            makeBookmarks(child, onlyMissing);
        }
    }
}

void makeBookmarks(std::vector<LinkItem>& links, bool onlyMissing)
{
    // Each chunk edits only its own entries, and a member list still shared is copied before
    // it is written. Two entries may share one only while a holder outside keeps it shared
    // (a copy of a tree): then neither thread writes it.
    const std::vector<size_t> bounds = ParallelChunks::split(linkCounts(links), minChunkLinks);
    ParallelChunks::forEach(bounds.empty() ? 0 : bounds.size() - 1, [&](size_t chunk) {
        for (size_t i = bounds[chunk]; i < bounds[chunk + 1]; ++i) {
            makeBookmarks(links[i], onlyMissing);
        }
    });
}

} // namespace marbletray::LocalLinks
