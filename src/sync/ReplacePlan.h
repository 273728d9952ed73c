#pragma once

#include "model/LinkItem.h"
#include "model/LinkTreeIndex.h"

#include <QSet>
#include <QString>
#include <QStringList>

#include <vector>

namespace marbletray {

/// What a replace import does to the tree it replaces, apart from dating the links it
/// brings: they keep the favicons the tree had for them, every `stableId` they hold outlives
/// its tombstone, and the tree's links they lack are tombstoned. It reads the tree it was
/// made against and nothing else, so it can be worked out on a worker while the user is
/// asked, and used as long as the store still holds that tree.
struct ReplacePlan
{
    /// The links brought, holding the favicons kept. Their member lists are their own, shared
    /// with nothing the plan was made from.
    std::vector<LinkItem> links;
    /// Every `stableId` of `links`, at any depth.
    QSet<QString> importedIds;
    /// The `stableId`s of the tree's links that `links` lacks, in the tree's order.
    QStringList dropped;
    /// The index of `links`, for the store to take with them.
    LinkTreeIndex index;

    /// The plan of replacing `tree` by `imported`. Any thread, when nobody changes either
    /// meanwhile (member lists shared with another thread are only read).
    static ReplacePlan make(std::vector<LinkItem> imported, const std::vector<LinkItem>& tree);
};

} // namespace marbletray
