#include "model/DebugModeManager.h"
#include "model/LinkStore.h"
#include "platform/Timings.h"
#include "platform/files/FileCoordinator.h"
#include "platform/settings/Defaults.h"
#include "support/PortableTree.h"
#include "support/TempEnvironment.h"

#include <QDir>
#include <QElapsedTimer>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <map>
#include <memory>
#include <random>

namespace marbletray {
namespace {

// MARBLETRAY_CONVERGENCE_OPERATIONS sets another count by hand.
const int operations = [] {
    const char* given = std::getenv("MARBLETRAY_CONVERGENCE_OPERATIONS");
    return given ? std::atoi(given) : 1000;
}();
// A cap only: the wait ends as soon as both stores are quiet.
constexpr int quietTimeoutMs = 120000;

quint32 seed()
{
    if (const char* given = std::getenv("MARBLETRAY_CONVERGENCE_SEED")) {
        return static_cast<quint32>(std::strtoul(given, nullptr, 10));
    }
    return std::random_device{}();
}

qint64 secondsNow()
{
    return QDateTime::currentSecsSinceEpoch();
}

/// What happened to each stableId on either machine, in the order it happened. A link whose
/// last event is an edit must survive: its edit is never older than its last removal (the
/// file's whole seconds run with that order). An edit followed by a removal in the same
/// second is a removal, whatever the seconds say.
struct History
{
    std::map<QString, quint64> lastEdit;
    std::map<QString, quint64> lastRemoval;
    /// What happened to each stableId (whole seconds, machine), for the report of a loss.
    std::map<QString, std::string> trail;
    /// The machine whose edit is being recorded.
    char machine = '?';

    void edited(const LinkItem& node, qint64 at, bool withMembers, const char* kind = "edit")
    {
        trail[node.stableId] += std::string(kind) + '@' + std::to_string(at) + machine + ' ';
        lastEdit[node.stableId] = ++m_sequence;
        if (withMembers && node.children) {
            for (const LinkItem& child : *node.children) {
                edited(child, at, true, kind);
            }
        }
    }
    void removed(const LinkItem& node, qint64 at)
    {
        trail[node.stableId] += "remove@" + std::to_string(at) + machine + ' ';
        lastRemoval[node.stableId] = ++m_sequence;
        if (node.children) {
            for (const LinkItem& child : *node.children) {
                removed(child, at);
            }
        }
    }
    /// The stableIds the sync must not lose.
    std::vector<QString> mustSurvive() const
    {
        std::vector<QString> out;
        for (const auto& [stableId, edit] : lastEdit) {
            const auto removal = lastRemoval.find(stableId);
            if (removal == lastRemoval.end() || edit > removal->second) {
                out.push_back(stableId);
            }
        }
        return out;
    }

private:
    quint64 m_sequence = 0;
};

/// One random user edit on one store.
class Operator
{
public:
    Operator(std::mt19937& random, History& history, bool moves)
        : m_random(random)
        , m_history(history)
        , m_moves(moves)
    {}

    std::string step(LinkStore& store)
    {
        const std::vector<LinkItem> nodes = LinkStore::flattenLinks(store.links());
        const int roll = below(nodes.size() > 80 ? 130 : 100);
        if (nodes.empty() || roll < 25) {
            return add(store);
        }
        if (roll < 50) {
            return rename(store, any(nodes));
        }
        if (roll < 70 && m_moves) {
            return move(store, nodes);
        }
        if (roll < 70) {
            return rename(store, any(nodes));
        }
        if (roll < 85 || roll >= 100) {
            return remove(store, any(nodes));
        }
        return editNote(store, nodes);
    }

private:
    int below(size_t n)
    {
        return static_cast<int>(std::uniform_int_distribution<size_t>(0, n - 1)(m_random));
    }
    const LinkItem& any(const std::vector<LinkItem>& items)
    {
        return items[static_cast<size_t>(below(items.size()))];
    }
    QString name() { return QStringLiteral("n%1").arg(++m_counter); }

    std::string add(LinkStore& store)
    {
        LinkItem node;
        switch (below(4)) {
        case 0:
            node = LinkItem::makeNote(name());
            node.noteContent = QStringLiteral("text of ") + node.name;
            break;
        case 1: {
            node = LinkItem::makeGroup(name());
            node.children.emplace();
            for (int i = below(3); i > 0; --i) {
                node.children->push_back(
                    LinkItem::make(name(), QStringLiteral("http://127.0.0.1:9/") + name(), LinkType::Url));
            }
            break;
        }
        default:
            node = LinkItem::make(name(), QStringLiteral("http://127.0.0.1:9/") + name(), LinkType::Url);
        }
        const std::vector<GroupEntry> groups = store.allGroups();
        const qint64 at = secondsNow();
        if (!groups.empty() && below(2) == 0) {
            const GroupEntry& target = groups[static_cast<size_t>(below(groups.size()))];
            if (store.addLinkToGroup(node, target.group.id)) {
                m_history.edited(node, at, true, "add");
            }
            return "add into a group";
        }
        store.addLink(node);
        m_history.edited(node, at, true, "add");
        return "add";
    }

    std::string rename(LinkStore& store, const LinkItem& node)
    {
        LinkItem copy = node;
        copy.name = name();
        m_history.edited(node, secondsNow(), false, "rename");
        store.updateLink(copy);
        return "rename";
    }

    std::string move(LinkStore& store, const std::vector<LinkItem>& nodes)
    {
        const LinkItem& node = any(nodes);
        std::optional<QUuid> target;
        const std::vector<GroupEntry> groups = store.allGroups();
        if (!groups.empty() && below(3) != 0) {
            target = groups[static_cast<size_t>(below(groups.size()))].group.id;
        }
        if (!store.canMove(node.id, target)) {
            return "move refused";
        }
        // A move to where the node already stands is no edit: it dates nothing, and a
        // deletion on the other machine in the same second rightly wins over it.
        const qint64 at = secondsNow();
        int changes = 0;
        const auto counting =
            QObject::connect(&store, &LinkStore::linksChanged, &store, [&changes] { ++changes; });
        store.moveLink(node.id, target, below(6));
        QObject::disconnect(counting);
        if (changes == 0) {
            return "move in place";
        }
        m_history.edited(node, at, false, "move");
        return "move";
    }

    std::string remove(LinkStore& store, const LinkItem& node)
    {
        store.removeLink(node);
        m_history.removed(node, secondsNow());
        return "remove";
    }

    std::string editNote(LinkStore& store, const std::vector<LinkItem>& nodes)
    {
        std::vector<LinkItem> notes;
        std::copy_if(nodes.begin(), nodes.end(), std::back_inserter(notes),
                     [](const LinkItem& node) { return node.type == LinkType::Note; });
        if (notes.empty()) {
            return add(store);
        }
        LinkItem copy = any(notes);
        copy.noteContent = QStringLiteral("edited %1").arg(++m_counter);
        copy.contentModifiedAt = QDateTime::currentDateTimeUtc();
        m_history.edited(copy, secondsNow(), false, "note");
        store.updateLink(copy);
        return "note edit";
    }

    std::mt19937& m_random;
    History& m_history;
    bool m_moves;
    int m_counter = 0;
};

class LinkStoreConvergenceTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        DebugModeManager::shared().disableDebugMode();
        m_saved = Timings::current();
        Timings& timings = Timings::current();
        timings.autoSyncDelayMs = 10;
        timings.syncWatchDebounceMs = 5;
        timings.syncPollIntervalMs = 200;
        timings.syncDownloadPollMs = 20;
        timings.syncInitialWaitMissingMs = 200;
        timings.syncMenuCheckSpacingMs = 0;
        m_folder = env.filesDir() + QStringLiteral("/share");
        ASSERT_TRUE(QDir().mkpath(m_folder));
        m_file = m_folder + QStringLiteral("/marbletray-sync.mtexport");
        for (const char* name : {"a", "b"}) {
            const QString config = env.root() + QStringLiteral("/machine-") + QLatin1String(name);
            ASSERT_TRUE(QDir().mkpath(config));
            auto defaults = std::make_unique<Defaults>(config + QStringLiteral("/defaults.json"));
            // The settings services are one per process, shared by both stores: with the same
            // settings date neither store takes the other's (equal) settings as newer, which
            // would announce them as a local change of the other store.
            defaults->setValue(QString::fromLatin1(LinkStore::baseSettingsModifiedAtKey),
                               QDateTime(QDate(2026, 1, 1), QTime(0, 0), Qt::UTC));
            defaults->setValue(QString::fromLatin1(LinkStore::baseAutoSyncEnabledKey), true);
            defaults->setValue(QString::fromLatin1(SyncFolder::pathKey), m_folder);
            m_defaults.push_back(std::move(defaults));
        }
        for (auto& defaults : m_defaults) {
            m_stores.push_back(std::make_unique<LinkStore>(*defaults));
        }
    }
    void TearDown() override
    {
        m_stores.clear();
        FileCoordinator::worker().waitForDone(30000);
        m_defaults.clear();
        Timings::current() = m_saved;
    }

    static bool idle(const LinkStore& store) { return store.isInitialSyncComplete() && !store.isSyncBusy(); }
    /// Random edits on both stores, then: equal trees, nothing lost, no echo.
    void randomEditsConverge(bool moves);

    bool quiet() const
    {
        return idle(*m_stores[0]) && idle(*m_stores[1]) &&
               test::portableTreeText(m_stores[0]->links()) == test::portableTreeText(m_stores[1]->links());
    }

    test::TempEnvironment env;
    Timings m_saved;
    QString m_folder;
    QString m_file;
    std::vector<std::unique_ptr<Defaults>> m_defaults;
    std::vector<std::unique_ptr<LinkStore>> m_stores;
};

void LinkStoreConvergenceTest::randomEditsConverge(bool moves)
{
    const quint32 given = seed();
    std::printf("seed %u (rerun with MARBLETRAY_CONVERGENCE_SEED=%u)\n", given, given);
    SCOPED_TRACE("seed " + std::to_string(given));
    std::mt19937 random(given);
    History history;
    Operator edits(random, history, moves);
    ASSERT_TRUE(QTest::qWaitFor([&] { return idle(*m_stores[0]) && idle(*m_stores[1]); }, quietTimeoutMs));

    QElapsedTimer took;
    took.start();
    for (int i = 0; i < operations; ++i) {
        const size_t machine = static_cast<size_t>(random() % 2);
        history.machine = machine == 0 ? 'A' : 'B';
        edits.step(*m_stores[machine]);
        // Mostly no pause; now and then one long enough for a write and the other's merge.
        if (random() % 10 == 0) {
            QTest::qWait(static_cast<int>(random() % 30));
        }
    }
    std::printf("%d edits in %lld ms\n", operations, static_cast<long long>(took.elapsed()));

    ASSERT_TRUE(QTest::qWaitFor([&] { return quiet(); }, quietTimeoutMs))
        << "machine A:\n"
        << test::portableTreeText(m_stores[0]->links()).toStdString() << "machine B:\n"
        << test::portableTreeText(m_stores[1]->links()).toStdString();
    std::printf("quiet after %lld ms\n", static_cast<long long>(took.elapsed()));
    EXPECT_FALSE(m_stores[0]->lastSyncError());
    EXPECT_FALSE(m_stores[1]->lastSyncError());

    const QSet<QString> present = LinkStore::collectAllStableIds(m_stores[0]->links());
    for (const QString& stableId : history.mustSurvive()) {
        EXPECT_TRUE(present.contains(stableId))
            << "lost " << stableId.toStdString() << ": " << history.trail[stableId];
    }

    // No echo: five more looks at the file by both, each let run to its end (a merge, a
    // write it arms), write nothing.
    const FileStamp settled = FileStamp::ofPath(m_file);
    ASSERT_TRUE(settled.exists);
    for (int poll = 0; poll < 5; ++poll) {
        for (auto& store : m_stores) {
            store->checkSyncIfNeeded();
        }
        ASSERT_TRUE(QTest::qWaitFor([&] { return quiet(); }, quietTimeoutMs));
        EXPECT_EQ(FileStamp::ofPath(m_file), settled) << "rewritten after look " << poll;
    }
}

TEST_F(LinkStoreConvergenceTest, RandomEditsOnTwoMachinesConvergeWithoutLossOrEcho)
{
    randomEditsConverge(false);
}

TEST_F(LinkStoreConvergenceTest, RandomEditsAndMovesOnTwoMachinesConverge)
{
    randomEditsConverge(true);
}

} // namespace
} // namespace marbletray
