#pragma once

#include "model/LinkItem.h"

#include <optional>

namespace marbletray {

/// Where a node lies in the tree: copies of the node and of its parent group, its
/// position in the list that holds it and its depth (0 at the top level).
/// (none, none, -1, -1) when the identifier names no node.
struct LinkLocation
{
    std::optional<LinkItem> link;
    std::optional<LinkItem> parent;
    qint64 index = -1;
    qint64 depth = -1;

    bool found() const { return link.has_value(); }
};

/// A group and its depth, as listed by `LinkStore::allGroups`.
struct GroupEntry
{
    LinkItem group;
    qint64 depth = 0;
};

} // namespace marbletray
