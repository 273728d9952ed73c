#pragma once

#include "model/LinkItem.h"
#include "views/TypeToFindIndex.h"

#include <QString>

#include <memory>
#include <vector>

class QObject;
class QThreadPool;

namespace marbletray {

/// The names of the links editor's rows for type-to-find (`TypeToFindIndex`), first read from
/// a tree on a worker, so that neither the window's opening nor a key reads them all: the
/// rows' changes that come meanwhile are kept and taken in, in their order, once the worker is
/// done (on the main thread, at its next turn of the event loop). A key that comes before then
/// waits for the worker, or reads the tree itself when the worker has not started yet.
class TypeToFindNames
{
public:
    TypeToFindNames() = default;
    ~TypeToFindNames();
    TypeToFindNames(const TypeToFindNames&) = delete;
    TypeToFindNames& operator=(const TypeToFindNames&) = delete;

    /// Every row again, read on `pool` from `tree` (its nodes in pre-order, each a row, as the
    /// links editor's model shows them): the rows now. Taken in on the thread of `context`
    /// (the main thread), unless `context` is gone by then.
    void build(std::vector<LinkItem> tree, QObject* context, QThreadPool& pool);
    /// Every row again, now: `names` in row order.
    void reset(std::vector<QString> names);

    void insertRows(int first, std::vector<QString> names);
    void removeRows(int first, int count);
    void changeRows(int first, std::vector<QString> names);

    /// Whether the names are in (no worker's reading is awaited).
    bool isReady() const { return !m_build; }
    /// The names as the rows are now: the worker's reading waited for (or done here) and the
    /// changes since taken in.
    const TypeToFindIndex& index();

private:
    struct Build;
    struct Change
    {
        enum class Kind
        {
            Inserted,
            Removed,
            Changed,
        };
        Kind kind;
        int first = 0;
        int count = 0;
        std::vector<QString> names;
    };

    /// Takes in the worker's reading of `build`, if it is the one awaited.
    void takeIn(const std::shared_ptr<Build>& build);
    void apply(Change change);

    TypeToFindIndex m_index;
    /// The reading under way; null once taken in.
    std::shared_ptr<Build> m_build;
    /// The rows' changes since the reading's tree, in their order.
    std::vector<Change> m_changes;
};

} // namespace marbletray
