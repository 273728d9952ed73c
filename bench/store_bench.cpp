// Speed and memory of the link store on a large tree: 10,000 links in 250 groups over
// three levels, 100 notes with 4 KB of RTF each (and the same shape at 50,000 links, where an
// edit must cost no more). Every figure is printed beside a baseline measured in the same run.

#include "model/LinkCoding.h"
#include "model/LinkStore.h"
#include "platform/settings/Defaults.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QSaveFile>
#include <QTemporaryDir>

#include "StoreBenchTree.h"
#include "TimingReporter.h"

#include <benchmark/benchmark.h>
#include <nlohmann/json.hpp>

#include <sys/resource.h>

#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

using namespace marbletray;

namespace {

struct Workspace
{
    QTemporaryDir dir;
    QString defaultsPath() const { return dir.filePath(QStringLiteral("marbletray/defaults.json")); }
    QString treeJsonPath() const { return dir.filePath(QStringLiteral("tree.json")); }

    Workspace()
    {
        qputenv("XDG_CONFIG_HOME", dir.path().toUtf8());
        QDir().mkpath(dir.filePath(QStringLiteral("marbletray")));
        Defaults defaults(defaultsPath());
        LinkStore store(defaults);
        store.setLinks(bench::makeTree());
        store.saveLinks(false);
        defaults.flush();
        QFile tree(treeJsonPath());
        if (tree.open(QIODevice::WriteOnly)) {
            tree.write(*defaults.dataValue(QString::fromLatin1(LinkStore::baseLinksKey)));
        }
    }
};

Workspace& workspace()
{
    static Workspace w;
    return w;
}

// A copy of the saved settings for a benchmark that edits the tree, so every benchmark
// starts from the same tree.
QString editableCopy()
{
    static int n = 0;
    const QString path = workspace().dir.filePath(QStringLiteral("edit-%1.json").arg(++n));
    QFile::copy(workspace().defaultsPath(), path);
    return path;
}

QByteArray readAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void setPeakMemory(benchmark::State& state)
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    state.counters["peak_MiB"] = static_cast<double>(usage.ru_maxrss) / 1024.0;
}

// ---- Save ---------------------------------------------------------------------------

void BM_FullSave(benchmark::State& state)
{
    Defaults defaults(editableCopy());
    LinkStore store(defaults);
    for (auto _ : state) {
        state.PauseTiming();
        defaults.remove(store.linksKey()); // so the save is a real change
        state.ResumeTiming();
        store.saveLinks(false);
        defaults.flush();
    }
    setPeakMemory(state);
}
BENCHMARK(BM_FullSave)->Unit(benchmark::kMillisecond);

void BM_Baseline_WriteSameBytes(benchmark::State& state)
{
    const QByteArray bytes = readAll(workspace().defaultsPath());
    const QString path = workspace().dir.filePath(QStringLiteral("baseline.json"));
    for (auto _ : state) {
        QSaveFile file(path);
        file.setDirectWriteFallback(false);
        file.open(QIODevice::WriteOnly);
        file.write(bytes);
        benchmark::DoNotOptimize(file.commit());
    }
    state.counters["bytes"] = static_cast<double>(bytes.size());
}
BENCHMARK(BM_Baseline_WriteSameBytes)->Unit(benchmark::kMillisecond);

// ---- Load ---------------------------------------------------------------------------

void BM_FullLoad(benchmark::State& state)
{
    for (auto _ : state) {
        Defaults defaults(workspace().defaultsPath());
        LinkStore store(defaults);
        benchmark::DoNotOptimize(store.links().size());
    }
    setPeakMemory(state);
}
BENCHMARK(BM_FullLoad)->Unit(benchmark::kMillisecond);

void BM_Baseline_ReadAndParsePlainJson(benchmark::State& state)
{
    for (auto _ : state) {
        const QByteArray bytes = readAll(workspace().treeJsonPath());
        auto json = nlohmann::json::parse(bytes.constData(), bytes.constData() + bytes.size());
        benchmark::DoNotOptimize(json.size());
    }
}
BENCHMARK(BM_Baseline_ReadAndParsePlainJson)->Unit(benchmark::kMillisecond);

// ---- Single edits, save included --------------------------------------------------------

void BM_MoveLink(benchmark::State& state)
{
    Defaults defaults(editableCopy());
    LinkStore store(defaults);
    const LinkItem& firstGroup = store.links().front();
    // Between two groups at depth 1, so the link lands at depth 2 and the move is allowed.
    const QUuid from = firstGroup.children->front().id;
    const QUuid to = firstGroup.children->back().id;
    const QUuid moved = firstGroup.children->front().children->front().children->front().id;
    bool forth = true;
    for (auto _ : state) {
        store.moveLink(moved, forth ? to : from, 0);
        if (state.range(0) != 0) {
            defaults.flush();
        }
        forth = !forth;
    }
    setPeakMemory(state);
}
BENCHMARK(BM_MoveLink)->Arg(0)->Arg(1)->ArgName("flush")->Unit(benchmark::kMillisecond);

void BM_RemoveLink(benchmark::State& state)
{
    Defaults defaults(editableCopy());
    LinkStore store(defaults);
    for (auto _ : state) {
        state.PauseTiming();
        const LinkItem victim = store.links().back().children->back().children->back().children->back();
        const QUuid parent = store.links().back().children->back().children->back().id;
        state.ResumeTiming();
        store.removeLink(victim);
        if (state.range(0) != 0) {
            defaults.flush();
        }
        state.PauseTiming();
        store.addLinkToGroup(victim, parent); // keep the tree's size
        state.ResumeTiming();
    }
    setPeakMemory(state);
}
BENCHMARK(BM_RemoveLink)->Arg(0)->Arg(1)->ArgName("flush")->Unit(benchmark::kMillisecond);

// ---- A replaced tree, and the first edit after it ----------------------------------------

// The store benchmark's tree at 10,000 and at 50,000 links, made once per size.
const std::vector<LinkItem>& treeOf(int links)
{
    static std::map<int, std::vector<LinkItem>> trees;
    auto found = trees.find(links);
    if (found == trees.end()) {
        found = trees.emplace(links, bench::makeTree(links)).first;
    }
    return found->second;
}

// A whole tree replaced, as a load, an import or a merge of the sync file replaces it: the
// store takes it in (and indexes it), before any listener sees it.
void BM_ReplaceTree(benchmark::State& state)
{
    Defaults defaults(editableCopy());
    LinkStore store(defaults);
    const std::vector<LinkItem>& tree = treeOf(int(state.range(0)));
    for (auto _ : state) {
        state.PauseTiming();
        std::vector<LinkItem> copy = tree; // the members are shared, not copied
        state.ResumeTiming();
        store.setLinks(std::move(copy));
    }
}
BENCHMARK(BM_ReplaceTree)->Arg(10'000)->Arg(50'000)->ArgName("links")->Unit(benchmark::kMillisecond);

// The first edit after a replaced tree: Alt+Down on a link of the first leaf group. It
// finds its node and the group's by id, so it pays for whatever finding by id still owes the
// replaced tree.
void BM_FirstMoveAfterReplace(benchmark::State& state)
{
    Defaults defaults(editableCopy());
    LinkStore store(defaults);
    const std::vector<LinkItem>& tree = treeOf(int(state.range(0)));
    const LinkItem& leaf = tree.front().children->front().children->front();
    const QUuid leafId = leaf.id;
    const QUuid moved = leaf.children->at(1).id;
    for (auto _ : state) {
        state.PauseTiming();
        store.setLinks(tree);
        state.ResumeTiming();
        store.moveLink(moved, leafId, 3);
    }
}
BENCHMARK(BM_FirstMoveAfterReplace)
    ->Arg(10'000)
    ->Arg(50'000)
    ->ArgName("links")
    ->Unit(benchmark::kMillisecond);

// Prints the goals beside the figures once the runs are done.
class SummaryReporter final : public marbletray::bench::TimingReporter
{
public:
    void Finalize() override
    {
        ConsoleReporter::Finalize();
        constexpr double frameMs = 1000.0 / 60.0;
        std::printf("\nGoals (one 60 Hz frame = %.1f ms):\n", frameMs);
        for (const char* name : {"BM_FullSave", "BM_MoveLink/flush:0", "BM_MoveLink/flush:1",
                                 "BM_RemoveLink/flush:0", "BM_RemoveLink/flush:1"}) {
            if (m_ms.contains(name)) {
                std::printf("  %-24s %8.2f ms  %s\n", name, m_ms[name],
                            m_ms[name] <= frameMs ? "within a frame" : "OVER a frame");
            }
        }
        // The first edit after a replaced tree costs what any edit costs: the replace made
        // the index, so no walk of the tree (1 ms at 10,000 links, 5 at 50,000) is left to it.
        constexpr double firstEditGoalMs = 0.25;
        const char* small = "BM_FirstMoveAfterReplace/links:10000";
        const char* large = "BM_FirstMoveAfterReplace/links:50000";
        if (m_ms.contains(small) && m_ms.contains(large)) {
            const bool met = m_ms[small] <= firstEditGoalMs && m_ms[large] <= firstEditGoalMs;
            std::printf(
                "  first move after a replaced tree: 10k %.3f ms, 50k %.3f ms (goal: each <= %.2f ms) %s\n",
                m_ms[small], m_ms[large], firstEditGoalMs, met ? "met" : "MISSED");
        }
        if (m_ms.contains("BM_FullLoad") && m_ms.contains("BM_Baseline_ReadAndParsePlainJson")) {
            const double ratio = m_ms["BM_FullLoad"] / m_ms["BM_Baseline_ReadAndParsePlainJson"];
            std::printf("  full load / plain JSON parse = %.2fx (goal: 3x or less) %s\n", ratio,
                        ratio <= 3.0 ? "met" : "MISSED");
        }
        if (m_ms.contains("BM_FullSave") && m_ms.contains("BM_Baseline_WriteSameBytes")) {
            std::printf("  full save / writing the same bytes = %.2fx\n",
                        m_ms["BM_FullSave"] / m_ms["BM_Baseline_WriteSameBytes"]);
        }
    }
};

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    SummaryReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
