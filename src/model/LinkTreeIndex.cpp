/*
 * Walks a tree once and records each node's holding group and row; an id met again only raises the
 * duplicate flag, so its first place stands.
 */
#include "model/LinkTreeIndex.h"

#include "model/LinkStore.h"

namespace marbletray {

LinkTreeIndex LinkTreeIndex::of(const std::vector<LinkItem>& top)
{
    LinkTreeIndex index;
    // Sized once: growing it on the way would hash every id again at each step.
    index.entries.reserve(LinkStore::countAllLinks(top));
    const auto add = [&index](const LinkItem& node, const LinkItem* parent, size_t row) {
        const qsizetype before = index.entries.size();
        Entry& entry = index.entries[node.id];
        // No growth means `operator[]` found the id already there, so its entry must stay
        // untouched.
        if (index.entries.size() == before) {
            index.hasDuplicates = true;
            return;
        }
        entry = Entry{parent ? parent->id : QUuid(), static_cast<qint32>(row), parent == nullptr};
    };
    for (size_t i = 0; i < top.size(); ++i) {
        add(top[i], nullptr, i);
    }
    const auto addMembers = [&add](const std::vector<LinkItem>& items, auto& self) -> void {
        for (const LinkItem& node : items) {
            if (!node.isGroup() || !node.children) {
                continue;
            }
            const std::vector<LinkItem>& members = node.children->items();
            // The whole list goes in before any nested group is opened: in A[B[x], x], x is kept
            // at row 1 of A, not row 0 of B.
            for (size_t k = 0; k < members.size(); ++k) {
                add(members[k], &node, k);
            }
            self(members, self);
        }
    };
    addMembers(top, addMembers);
    return index;
}

} // namespace marbletray
