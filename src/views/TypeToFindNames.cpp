#include "views/TypeToFindNames.h"

#include "platform/Dispatch.h"

#include <condition_variable>
#include <mutex>
#include <utility>

namespace marbletray {
namespace {

// The names of `items` and their members, in pre-order.
void collectNames(const std::vector<LinkItem>& items, std::vector<QString>& out)
{
    for (const LinkItem& item : items) {
        out.push_back(item.name);
        if (item.children) {
            collectNames(item.children->items(), out);
        }
    }
}

} // namespace

struct TypeToFindNames::Build
{
    std::mutex mutex;
    std::condition_variable finished;
    /// Whoever sets it reads the tree: the worker, or a key that came first.
    bool started = false;
    bool done = false;
    /// Shares its members with the store's tree, which copies a list before it changes it:
    /// read on one thread only.
    std::vector<LinkItem> tree;
    TypeToFindIndex index;

    /// Whether the caller is the one to read the tree (nobody started it yet).
    bool claim()
    {
        const std::lock_guard<std::mutex> lock(mutex);
        return !std::exchange(started, true);
    }

    void run()
    {
        std::vector<QString> names;
        collectNames(tree, names);
        // The tree goes here, with what it alone still holds.
        tree = {};
        TypeToFindIndex made;
        made.reset(std::move(names));
        const std::lock_guard<std::mutex> lock(mutex);
        index = std::move(made);
        done = true;
        finished.notify_all();
    }

    void wait()
    {
        std::unique_lock<std::mutex> lock(mutex);
        finished.wait(lock, [this] { return done; });
    }
};

TypeToFindNames::~TypeToFindNames() = default;

void TypeToFindNames::build(std::vector<LinkItem> tree, QObject* context, QThreadPool& pool)
{
    auto build = std::make_shared<Build>();
    build->tree = std::move(tree);
    m_build = build;
    m_changes.clear();
    Dispatch::onPool(
        pool, context,
        [build] {
            if (build->claim()) {
                build->run();
            }
        },
        [this, build] { takeIn(build); });
}

void TypeToFindNames::reset(std::vector<QString> names)
{
    // A reading still under way is of rows that are gone.
    m_build.reset();
    m_changes.clear();
    m_index.reset(std::move(names));
}

void TypeToFindNames::insertRows(int first, std::vector<QString> names)
{
    apply({Change::Kind::Inserted, first, static_cast<int>(names.size()), std::move(names)});
}

void TypeToFindNames::removeRows(int first, int count)
{
    apply({Change::Kind::Removed, first, count, {}});
}

void TypeToFindNames::changeRows(int first, std::vector<QString> names)
{
    apply({Change::Kind::Changed, first, static_cast<int>(names.size()), std::move(names)});
}

void TypeToFindNames::apply(Change change)
{
    if (m_build) {
        m_changes.push_back(std::move(change));
        return;
    }
    switch (change.kind) {
    case Change::Kind::Inserted:
        m_index.insertRows(change.first, std::move(change.names));
        break;
    case Change::Kind::Removed:
        m_index.removeRows(change.first, change.count);
        break;
    case Change::Kind::Changed:
        m_index.changeRows(change.first, std::move(change.names));
        break;
    }
}

const TypeToFindIndex& TypeToFindNames::index()
{
    if (m_build) {
        takeIn(m_build);
    }
    return m_index;
}

void TypeToFindNames::takeIn(const std::shared_ptr<Build>& build)
{
    if (build != m_build) {
        return;
    }
    if (build->claim()) {
        build->run();
    } else {
        build->wait();
    }
    m_index = std::move(build->index);
    m_build.reset();
    std::vector<Change> changes = std::move(m_changes);
    m_changes.clear();
    for (Change& change : changes) {
        apply(std::move(change));
    }
}

} // namespace marbletray
