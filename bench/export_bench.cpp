// The export file on the store benchmark's tree (10,000 links in 250 groups, 100 notes with
// 4 KB of RTF, favicons on the web links): writing it (as the sync writes it, with its
// content hash, and as Export in the preferences writes it) and merging two such trees, each
// beside a baseline measured in the same run (importing it: import_bench). What Export in the
// preferences costs the user, from the save dialog's button to the confirmation on screen, is
// measured on a real X server by x_edit_bench. Everything lives in a temporary folder.

#include "model/LinkCoding.h"
#include "model/LinkStore.h"
#include "platform/Strings.h"
#include "platform/settings/Defaults.h"
#include "sync/ExportData.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QSaveFile>
#include <QTemporaryDir>

#include "StoreBenchTree.h"
#include "TimingReporter.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <random>
#include <string>

using namespace marbletray;

namespace {

struct Workspace
{
    QTemporaryDir dir;
    QString exportPath() const { return dir.filePath(QStringLiteral("export.mtexport")); }

    Workspace()
    {
        // The services, the settings and the import's backups all stay in here.
        for (const char* name : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_STATE_HOME"}) {
            const QString path = dir.filePath(QString::fromLatin1(name));
            QDir().mkpath(path);
            qputenv(name, path.toUtf8());
        }
    }
};

Workspace& workspace()
{
    static Workspace w;
    return w;
}

LinkStore& storeWithTree()
{
    static LinkStore* store = [] {
        auto* s = new LinkStore(Defaults::instance());
        s->setLinks(bench::makeTree());
        s->saveLinks(false);
        return s;
    }();
    return *store;
}

QByteArray exportedBytes()
{
    static const QByteArray bytes = storeWithTree().exportJSON().data;
    return bytes;
}

void writeAtomically(const QString& path, const QByteArray& bytes)
{
    QSaveFile file(path);
    file.setDirectWriteFallback(false);
    file.open(QIODevice::WriteOnly);
    file.write(bytes);
    benchmark::DoNotOptimize(file.commit());
}

// ---- Export ---------------------------------------------------------------------------

void BM_ExportAndWrite(benchmark::State& state)
{
    LinkStore& store = storeWithTree();
    for (auto _ : state) {
        const LinkStore::ExportResult result = store.exportJSON();
        writeAtomically(workspace().exportPath(), result.data);
    }
    state.counters["bytes"] = static_cast<double>(exportedBytes().size());
}
BENCHMARK(BM_ExportAndWrite)->Unit(benchmark::kMillisecond);

// What Export in the preferences does: the state taken on the main thread, then encoded
// (without the sync's content hash) and written on a worker.
void BM_FileExportAndWrite(benchmark::State& state)
{
    LinkStore& store = storeWithTree();
    for (auto _ : state) {
        LinkStore::ExportData document = store.unencodedExport();
        writeAtomically(workspace().exportPath(), LinkStore::encodeExport(std::move(document), false).data);
    }
}
BENCHMARK(BM_FileExportAndWrite)->Unit(benchmark::kMillisecond);

// The main thread's share of that export: taking the state.
void BM_FileExportMainThread(benchmark::State& state)
{
    LinkStore& store = storeWithTree();
    for (auto _ : state) {
        benchmark::DoNotOptimize(store.unencodedExport());
    }
}
BENCHMARK(BM_FileExportMainThread)->Unit(benchmark::kMillisecond);

void BM_Baseline_WriteSameBytes(benchmark::State& state)
{
    const QByteArray bytes = exportedBytes();
    const QString path = workspace().dir.filePath(QStringLiteral("baseline.mtexport"));
    for (auto _ : state) {
        writeAtomically(path, bytes);
    }
}
BENCHMARK(BM_Baseline_WriteSameBytes)->Unit(benchmark::kMillisecond);

// ---- Merge ----------------------------------------------------------------------------

void BM_MergeTwoTrees(benchmark::State& state)
{
    LinkStore& store = storeWithTree();
    const std::vector<LinkItem> tree = bench::makeTree();
    const std::vector<LinkItem> local = bench::editedCopy(tree, 1);
    const std::vector<LinkItem> remote = bench::editedCopy(tree, 2);
    LinkStore::Tombstones tombstones;
    const std::vector<LinkItem> all = LinkStore::flattenLinks(tree);
    for (size_t i = 0; i < 200; ++i) {
        const LinkItem& victim = all[(i * 37 + 11) % all.size()];
        tombstones[victim.stableId] = victim.modifiedAt->addSecs(30);
    }
    for (auto _ : state) {
        benchmark::DoNotOptimize(store.autoMergeLinks(local, remote, tombstones, true));
    }
}
BENCHMARK(BM_MergeTwoTrees)->Unit(benchmark::kMillisecond);

class SummaryReporter final : public bench::TimingReporter
{
public:
    void Finalize() override
    {
        ConsoleReporter::Finalize();
        constexpr double frameMs = 1000.0 / 60.0;
        std::printf("\nGoals:\n");
        if (m_ms.contains("BM_MergeTwoTrees")) {
            std::printf("  merge of two trees            %8.2f ms  (goal: 50 ms or less) %s\n",
                        m_ms["BM_MergeTwoTrees"], m_ms["BM_MergeTwoTrees"] <= 50.0 ? "met" : "MISSED");
        }
        for (const char* name : {"BM_ExportAndWrite", "BM_FileExportAndWrite"}) {
            if (m_ms.contains(name) && m_ms.contains("BM_Baseline_WriteSameBytes")) {
                const double beyond = m_ms[name] - m_ms["BM_Baseline_WriteSameBytes"];
                std::printf(
                    "  %-22s beyond the raw write (%.2f ms) %8.2f ms  (goal: one 60 Hz frame, %.1f ms) "
                    "%s\n",
                    name, m_ms["BM_Baseline_WriteSameBytes"], beyond, frameMs,
                    beyond <= frameMs ? "met" : "MISSED");
            }
        }
        if (m_ms.contains("BM_FileExportMainThread")) {
            std::printf("  file export, main thread's share %8.2f ms  (goal: one 60 Hz frame) %s\n",
                        m_ms["BM_FileExportMainThread"],
                        m_ms["BM_FileExportMainThread"] <= frameMs ? "met" : "MISSED");
        }
    }
};

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    workspace();
    QApplication app(argc, argv);
    Strings::install(app, QLocale(QLocale::English));
    benchmark::Initialize(&argc, argv);
    SummaryReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
