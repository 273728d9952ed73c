#pragma once

#include <QUuid>
#include <QtGlobal>

#include <optional>

namespace marbletray {

struct LinkItem;

/// What one edit of the store did to its tree, so that a view takes in exactly that instead
/// of comparing whole trees. Lists are named by the group that holds them (none: the top
/// level); rows are positions in those lists.
struct LinkTreeChange
{
    enum class Kind
    {
        Replaced, ///< the whole tree, or the members of group `id`, were replaced
        Inserted, ///< node `id` (with its members) now lies at `row` of `parent`
        Removed,  ///< node `id` (with its members) left `row` of `parent`
        Moved,    ///< node `id` went from `row` of `parent` to `toRow` of `toParent`
        Changed,  ///< the own fields of node `id` changed; its members did not
    };

    Kind kind = Kind::Replaced;
    /// The node; for `Replaced` the group whose members were replaced, null for the tree.
    QUuid id;
    std::optional<QUuid> parent;
    qint64 row = -1;
    /// `Moved`: where the node is now (the position counts the list without the node).
    std::optional<QUuid> toParent;
    qint64 toRow = -1;
    /// The store's node after the change (none for `Removed` and a whole `Replaced`); valid
    /// while the signal runs only.
    const LinkItem* link = nullptr;
    /// The store's groups named by `parent` and `toParent` after the change (none for the
    /// top level); valid while the signal runs only.
    const LinkItem* parentLink = nullptr;
    const LinkItem* toParentLink = nullptr;

    static LinkTreeChange replaced() { return {}; }
};

} // namespace marbletray
