/*
 * Two recursive checks of a link tree from outside, both counting depth from 0 and stopping at the
 * limit, which also bounds their recursion.
 */
#include "sync/ImportValidation.h"

namespace marbletray::ImportValidation {

bool isValidLink(const LinkItem& link, qint64 depth)
{
    if (depth >= maxImportDepth || link.name.isEmpty()) {
        return false;
    }
    // Members are checked whatever the link's type, and one bad descendant fails every link above
    // it.
    if (link.children) {
        for (const LinkItem& child : *link.children) {
            if (!isValidLink(child, depth + 1)) {
                return false;
            }
        }
    }
    switch (link.type) {
    case LinkType::File:
    case LinkType::Folder:
    case LinkType::Url:
        return !link.path.isEmpty();
    case LinkType::Group:
    case LinkType::Note:
        return true;
    }
    return false;
}

bool nestsTooDeep(const std::vector<LinkItem>& links, qint64 depth)
{
    for (const LinkItem& link : links) {
        if (depth >= maxImportDepth) {
            return true;
        }
        // An empty member list at depth 9 passes, since no link lies at depth 10.
        if (link.children && nestsTooDeep(*link.children, depth + 1)) {
            return true;
        }
    }
    return false;
}

} // namespace marbletray::ImportValidation
