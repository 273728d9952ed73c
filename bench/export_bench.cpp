// The export file and the replace import, on the store benchmark's tree at 10,000 and 50,000
// links (nested groups, notes with 4 KB of RTF, favicons on the web links) and on the same
// links with one big folder first (StoreBenchTree.h), the shape whose first top-level item
// outweighs every piece of a split:
//   export          what Export… in the preferences does off the main thread: the state
//                   encoded, written and synced, and read back from the disk to check it
//                   holds the content exported before it takes its name;
//   of it, the read-back check alone (the file's bytes decoded and hashed), and the main
//                   thread's share (the state taken);
//   sync write      the state encoded with its content hash and written, as the sync does;
//   raw write       the same bytes written and synced alone: the baseline;
//   backup ahead    the backup a replace keeps, written and read back on a worker while the
//                   user reads the question;
//   import, read    the worker's share of an import of the export file (read, parse, decode,
//                   validate, bookmarks), beside a plain read and parse of the same file;
//   replace         the main thread's share once Replace All is chosen, the backup written
//                   ahead;
//   content hash after a replace  the state's hash once every link of the tree it replaced
//                   is tombstoned (as many tombstones as links);
// and the merge of two edited 10,000-link trees. Each figure is the median of its rounds,
// beside its goal. What an export and an import cost the user through the dialogs, up to the
// frame on a real X server, is measured by x_edit_bench. Everything lives in a temporary
// folder.
//   export_bench [--benchmark_filter=...]

#include "model/LinkCoding.h"
#include "model/LinkStore.h"
#include "platform/FileWriter.h"
#include "platform/Strings.h"
#include "platform/json/JsonReader.h"
#include "platform/settings/Defaults.h"
#include "settings/preferences/SyncSettingsTab.h"
#include "sync/BackupAhead.h"
#include "sync/ExportData.h"
#include "sync/PreparedImport.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QSaveFile>
#include <QTemporaryDir>

#include "BenchFakes.h"
#include "Samples.h"
#include "StoreBenchTree.h"

#include <benchmark/benchmark.h>
#include <nlohmann/json.hpp>

#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

using namespace marbletray;

namespace {

using bench::TreeShape;

constexpr double frameMs = 1000.0 / 60.0;
// A quick reader's answer to the import's question: the backup written ahead is ready by then.
constexpr double answerPauseMs = 300.0;
// An import's own work, and the check of an export read back, against a plain read and parse.
constexpr double readGoal = 1.5;
constexpr int sizes[] = {10'000, 50'000};
constexpr TreeShape shapes[] = {TreeShape::Groups, TreeShape::BigFirstFolder};

const char* shapeName(TreeShape shape)
{
    return shape == TreeShape::BigFirstFolder ? "big first folder" : "groups";
}

QTemporaryDir& folder()
{
    static QTemporaryDir dir;
    return dir;
}

// Every measured run's wall time in milliseconds, by figure and tree.
using Key = std::pair<std::string, std::string>;
std::map<Key, std::vector<double>>& wallMs()
{
    static std::map<Key, std::vector<double>> runs;
    return runs;
}

std::string treeName(int links, TreeShape shape)
{
    return std::to_string(links / 1000) + "k " + shapeName(shape);
}

// The store holds one tree at a time: building a 50,000-link tree takes seconds.
struct Trees
{
    std::unique_ptr<LinkStore> store;
    int links = 0;
    TreeShape shape = TreeShape::Groups;
    std::vector<LinkItem> tree;
    QString exportPath;

    LinkStore& use(int size, TreeShape kind)
    {
        if (!store) {
            store = std::make_unique<LinkStore>(Defaults::instance());
        }
        if (links != size || shape != kind) {
            tree = bench::makeTree(size, kind);
            store->setLinks(tree);
            links = size;
            shape = kind;
            exportPath = folder().filePath(QStringLiteral("links-%1-%2.mtexport").arg(size).arg(int(kind)));
            QSaveFile file(exportPath);
            file.setDirectWriteFallback(false);
            if (!file.open(QIODevice::WriteOnly) || file.write(store->exportJSON().data) < 0 ||
                !file.commit()) {
                exportPath.clear();
            }
        }
        return *store;
    }

    /// The tree as it was before a replace (which brought the same links, and tombstoned none).
    void restore() { store->setLinks(tree); }
};

Trees& trees()
{
    static Trees shared;
    return shared;
}

void removeBackups()
{
    QDir backups(LinkStore::backupFolder());
    for (const QString& name : backups.entryList(QDir::Files | QDir::Hidden)) {
        backups.remove(name);
    }
}

QByteArray readAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Times `body` once per round under `figure` for the tree of `state`'s arguments; `body`
// returns false when it failed.
template <typename Body> void timed(benchmark::State& state, const char* figure, Body&& body)
{
    const int links = int(state.range(0));
    const auto shape = TreeShape(state.range(1));
    LinkStore& store = trees().use(links, shape);
    state.SetLabel(treeName(links, shape));
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        if (!body(store)) {
            state.SkipWithError("the work failed");
            break;
        }
        const double ms = bench::msSince(timer);
        state.SetIterationTime(ms / 1e3);
        wallMs()[{figure, treeName(links, shape)}].push_back(ms);
    }
}

void BM_Export(benchmark::State& state)
{
    const QString path = folder().filePath(QStringLiteral("export.mtexport"));
    timed(state, "export", [&path](LinkStore& store) {
        const LinkStore::ExportResult exported = LinkStore::encodeExport(store.unencodedExport(), true);
        return SyncSettingsTab::writeExportFile(path, exported).ok();
    });
}

// The main thread's share of Export…: the state taken, to be encoded on a worker.
void BM_ExportMainThread(benchmark::State& state)
{
    timed(state, "export, main thread", [](LinkStore& store) {
        benchmark::DoNotOptimize(store.unencodedExport());
        return true;
    });
}

void BM_ExportReadBackCheck(benchmark::State& state)
{
    LinkStore& store = trees().use(int(state.range(0)), TreeShape(state.range(1)));
    const LinkStore::ExportResult exported = LinkStore::encodeExport(store.unencodedExport(), true);
    const auto check = LinkStore::readsBackAs(exported.contentHash);
    timed(state, "read-back check", [&](LinkStore&) { return check(exported.data).isEmpty(); });
}

void BM_SyncWrite(benchmark::State& state)
{
    const QString path = folder().filePath(QStringLiteral("sync.mtexport"));
    timed(state, "sync write", [&path](LinkStore& store) {
        QSaveFile file(path);
        file.setDirectWriteFallback(false);
        return file.open(QIODevice::WriteOnly) && file.write(store.exportJSON().data) >= 0 && file.commit();
    });
}

void BM_Baseline_RawWrite(benchmark::State& state)
{
    LinkStore& store = trees().use(int(state.range(0)), TreeShape(state.range(1)));
    const QByteArray bytes = store.exportJSON().data;
    const QString path = folder().filePath(QStringLiteral("raw.mtexport"));
    timed(state, "raw write", [&](LinkStore&) { return FileWriter::write(path, bytes).ok(); });
}

void BM_BackupAhead(benchmark::State& state)
{
    timed(state, "backup ahead", [](LinkStore& store) {
        BackupAhead ahead = BackupAhead::take(store);
        ahead.expectWork();
        ahead.write();
        const bool kept = ahead.keepIfCurrent(store).has_value();
        removeBackups();
        return kept;
    });
}

void BM_Baseline_ReadAndParse(benchmark::State& state)
{
    timed(state, "read and parse", [](LinkStore&) {
        const QByteArray bytes = readAll(trees().exportPath);
        nlohmann::ordered_json document;
        QString error;
        return JsonReader::read(bytes, document, error, JsonReader::unlimitedDepth, JsonReader::oneThread);
    });
}

void BM_ImportRead(benchmark::State& state)
{
    timed(state, "import, read",
          [](LinkStore&) { return PreparedImport::readFile(trees().exportPath).ok(); });
}

// Replace All once the file is read and the backup written ahead: the main thread's share.
// The tree comes back between rounds, outside the clock.
void BM_ImportReplace(benchmark::State& state)
{
    const int links = int(state.range(0));
    const auto shape = TreeShape(state.range(1));
    LinkStore& store = trees().use(links, shape);
    state.SetLabel(treeName(links, shape));
    for (auto _ : state) {
        PreparedImport prepared = PreparedImport::readFile(trees().exportPath);
        BackupAhead ahead = BackupAhead::take(store);
        ahead.expectWork();
        ahead.write();
        LinkStore::ImportError error;
        QElapsedTimer timer;
        timer.start();
        const bool replaced =
            store.importPrepared(std::move(prepared), LinkStore::ImportMode::Replace, &error, &ahead)
                .has_value();
        const double ms = bench::msSince(timer);
        if (!replaced) {
            state.SkipWithError(qPrintable(error.message));
            break;
        }
        state.SetIterationTime(ms / 1e3);
        wallMs()[{"replace", treeName(links, shape)}].push_back(ms);
        trees().restore();
        removeBackups();
    }
}

void BM_ContentHashAfterAReplace(benchmark::State& state)
{
    LinkStore& store = trees().use(int(state.range(0)), TreeShape(state.range(1)));
    // Every link of the tree replaced is tombstoned: as many tombstones as links.
    ExportData document = store.unencodedExport();
    LinkStore::Tombstones tombstones;
    const qsizetype count = qsizetype(LinkStore::flattenLinks(trees().tree).size());
    for (qsizetype i = 0; i < count; ++i) {
        tombstones[newUuidString()] = document.exportDate;
    }
    document.deletedTombstones = std::move(tombstones);
    timed(state, "content hash after a replace",
          [&document](LinkStore&) { return !LinkStore::snapshotOf(document).contentHash.isEmpty(); });
}

void BM_MergeTwoTrees(benchmark::State& state)
{
    LinkStore& store = trees().use(10'000, TreeShape::Groups);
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
        QElapsedTimer timer;
        timer.start();
        benchmark::DoNotOptimize(store.autoMergeLinks(local, remote, tombstones, true));
        wallMs()[{"merge", "10k groups"}].push_back(bench::msSince(timer));
    }
}
BENCHMARK(BM_MergeTwoTrees)->Unit(benchmark::kMillisecond);

// Each figure on every tree, one tree after the other (the store holds one at a time).
void registerAll()
{
    const std::pair<const char*, void (*)(benchmark::State&)> figures[] = {
        {"BM_Export", BM_Export},
        {"BM_ExportMainThread", BM_ExportMainThread},
        {"BM_ExportReadBackCheck", BM_ExportReadBackCheck},
        {"BM_SyncWrite", BM_SyncWrite},
        {"BM_Baseline_RawWrite", BM_Baseline_RawWrite},
        {"BM_BackupAhead", BM_BackupAhead},
        {"BM_Baseline_ReadAndParse", BM_Baseline_ReadAndParse},
        {"BM_ImportRead", BM_ImportRead},
        {"BM_ImportReplace", BM_ImportReplace},
        {"BM_ContentHashAfterAReplace", BM_ContentHashAfterAReplace},
    };
    for (const int links : sizes) {
        for (const TreeShape shape : shapes) {
            for (const auto& [name, function] : figures) {
                benchmark::RegisterBenchmark(name, function)
                    ->Args({links, int(shape)})
                    ->ArgNames({"links", "shape"})
                    ->Iterations(links > 10'000 ? 5 : 15)
                    ->Unit(benchmark::kMillisecond)
                    ->UseManualTime();
            }
        }
    }
}

class SummaryReporter final : public benchmark::ConsoleReporter
{
public:
    void Finalize() override
    {
        ConsoleReporter::Finalize();
        const auto figure = [](const std::string& name, const std::string& tree) {
            const auto found = wallMs().find({name, tree});
            return found == wallMs().end() ? 0.0 : bench::median(found->second);
        };
        const auto verdict = [](bool met) { return met ? "met" : "MISSED"; };
        std::printf("\nGoals (medians):\n");
        if (const double merge = figure("merge", "10k groups"); merge > 0) {
            std::printf("  merge of two 10k trees %8.2f ms  (goal: 50 ms or less) %s\n", merge,
                        verdict(merge <= 50));
        }
        for (const TreeShape shape : shapes) {
            std::printf("On %s:\n", shapeName(shape));
            const std::string small = treeName(10'000, shape);
            const std::string large = treeName(50'000, shape);
            // Written on a worker while the indicator turns: what the user waits for is held by
            // x_edit_bench. Here, beyond the raw write of the same bytes, the work must grow no
            // faster than the tree (5 times the links).
            for (const char* name : {"export", "sync write"}) {
                const double raw = figure("raw write", small);
                const double largeRaw = figure("raw write", large);
                if (figure(name, small) <= 0 || raw <= 0 || figure(name, large) <= 0 || largeRaw <= 0) {
                    continue;
                }
                const double beyond = figure(name, small) - raw;
                const double largeBeyond = figure(name, large) - largeRaw;
                std::printf(
                    "  %-10s 10k %8.2f ms (raw write %.2f ms), 50k %8.2f ms (raw write %.2f ms): beyond "
                    "the raw write %.2f ms, then %.2f ms = %.2fx (goal: 5.5x or less) %s\n",
                    name, figure(name, small), raw, figure(name, large), largeRaw, beyond, largeBeyond,
                    largeBeyond / beyond, verdict(largeBeyond / beyond <= 5.5));
            }
            for (const std::string& tree : {small, large}) {
                const double mainThread = figure("export, main thread", tree);
                std::printf("  %s: Export…'s main thread share %.2f ms (goal: a frame, %.1f ms) %s\n",
                            tree.c_str(), mainThread, frameMs, verdict(mainThread <= frameMs));
                const double parse = figure("read and parse", tree);
                if (parse <= 0) {
                    continue;
                }
                const double check = figure("read-back check", tree);
                const double read = figure("import, read", tree);
                std::printf(
                    "  %s: plain read and parse %.2f ms; the export's read-back check %.2f ms = %.2fx (goal: "
                    "%.1fx) %s; an import's read %.2f ms = %.2fx (no goal of its own: x_edit_bench holds the "
                    "import's)\n",
                    tree.c_str(), parse, check, check / parse, readGoal, verdict(check / parse <= readGoal),
                    read, read / parse);
                const double ahead = figure("backup ahead", tree);
                std::printf(
                    "  %s: backup ahead %.2f ms (goal: ready before a quick reader answers, %.0f ms) %s; "
                    "replace on the main thread %.2f ms; content hash with as many tombstones as links "
                    "%.2f ms\n",
                    tree.c_str(), ahead, answerPauseMs, verdict(ahead <= answerPauseMs),
                    figure("replace", tree), figure("content hash after a replace", tree));
            }
        }
    }
};

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    if (!folder().isValid()) {
        std::fprintf(stderr, "export_bench: no temporary folder\n");
        return 1;
    }
    // The settings, the backups and the files all stay in here.
    bench::homeIn(folder());
    QApplication app(argc, argv);
    Strings::install(app, QLocale(QLocale::English));
    benchmark::Initialize(&argc, argv);
    registerAll();
    SummaryReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    trees().store.reset();
    return 0;
}
