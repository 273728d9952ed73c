#pragma once

#include "model/LinkItem.h"

#include <QHash>
#include <QUuid>

#include <vector>

namespace marbletray {

/// Each node of a tree by id: the group that holds it (none at the top level) and its row
/// there. Made of a whole tree by any thread, so that a tree prepared on a worker comes
/// to the store indexed.
struct LinkTreeIndex
{
    struct Entry
    {
        QUuid parent;
        qint32 row = 0;
        bool topLevel = true;
    };

    QHash<QUuid, Entry> entries;
    /// Whether the tree held an id twice; of its places the index keeps the one a walk finds
    /// first (the top level, then each group's own members before the groups nested in them).
    bool hasDuplicates = false;

    /// The index of `top`. Members of a record that is not a group are not in it: no
    /// look-up finds them.
    static LinkTreeIndex of(const std::vector<LinkItem>& top);
};

} // namespace marbletray
