#pragma once

#include "model/LinkItem.h"

#include <QString>

#include <vector>

namespace marbletray {

/// Links from elsewhere (an export file, the sync file) made fit for this machine, in place:
/// home paths resolved, bookmarks made. Each top-level entry is done on its own, so a large
/// tree is split by its top-level entries over several threads.
namespace LocalLinks {

/// Below this many links in all, a tree is done on one thread: starting others costs more.
inline constexpr qint64 minChunkLinks = 256;

/// How many links `link` holds, itself included.
qint64 linkCount(const LinkItem& link);
/// The weights of a split by top-level entries: the links each holds.
std::vector<qint64> linkCounts(const std::vector<LinkItem>& links);

/// Paths "~" and "~/…" made paths under `home`, in `link` and all its members.
void resolveHomePaths(LinkItem& link, const QString& home);

/// New bookmarks of the file and folder links in `link` and all its members (`onlyMissing`:
/// only of those without one). A link whose item cannot be reached keeps what it had.
void makeBookmarks(LinkItem& link, bool onlyMissing);
/// The same for every link in `links`; a large tree on several threads.
void makeBookmarks(std::vector<LinkItem>& links, bool onlyMissing);

} // namespace LocalLinks
} // namespace marbletray
