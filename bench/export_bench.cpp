// The export file on the store benchmark's tree (10,000 links in 250 groups, 100 notes with
// 4 KB of RTF, favicons on the web links): writing it (as the sync writes it, with its
// content hash, and as Export in the preferences writes it) and merging two such trees, each
// beside a baseline measured in the same run (importing it: import_bench); and what Export in
// the preferences costs the user: the main thread's time from Return in the file dialog (the
// chooser answering) to control back in the event loop, the first export after start and
// later ones (goal: 8 ms of the main thread's processor time, wall time in brackets).
// Everything lives in a temporary folder.

#include "launch/BriskLaunchManager.h"
#include "model/LinkCoding.h"
#include "model/LinkStore.h"
#include "platform/Strings.h"
#include "platform/desktop/FileChooser.h"
#include "platform/settings/Defaults.h"
#include "settings/preferences/PreferencesAlertPresenter.h"
#include "settings/preferences/PreferencesView.h"
#include "settings/preferences/SyncSettingsTab.h"
#include "sync/ExportData.h"
#include "widgets/CalendarManager.h"
#include "widgets/ClipboardManager.h"
#include "widgets/NetworkManager.h"
#include "widgets/SystemInfoManager.h"
#include "widgets/WeatherManager.h"
#include "widgets/WiFiManager.h"
#include "widgets/WidgetOrderManager.h"

#include <QApplication>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QSaveFile>
#include <QTemporaryDir>

#include "BenchFakes.h"

#include "StoreBenchTree.h"
#include "TimingReporter.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <memory>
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

void BM_ExportFromDialog(benchmark::State& state);

void BM_ExportAndWrite(benchmark::State& state)
{
    LinkStore& store = storeWithTree();
    for (auto _ : state) {
        const LinkStore::ExportResult result = store.exportJSON();
        writeAtomically(workspace().exportPath(), result.data);
    }
    state.counters["bytes"] = static_cast<double>(exportedBytes().size());
}
// The first export after start is measured before anything else exports.
BENCHMARK(BM_ExportFromDialog)
    ->ArgName("first")
    ->Arg(1)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(BM_ExportFromDialog)
    ->ArgName("first")
    ->Arg(0)
    ->Iterations(30)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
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

// ---- Export from the preferences, as the user feels it ------------------------------------

constexpr double dialogGoalMs = 8.0;

// The file dialog: answers at once with the export's path, and starts the clock as it answers
// (the user's Return).
class AnsweringChooser final : public FileChooser
{
public:
    std::optional<QString> chooseRelocation(bool, const QString&, const QString&) override
    {
        return std::nullopt;
    }
    std::optional<QString> chooseRootFolder(const QString&, const QString&, const QString&) override
    {
        return std::nullopt;
    }
    std::optional<QString> chooseExportDestination(const QString&, const QString&) override
    {
        if (state) {
            state->ResumeTiming();
        }
        return workspace().dir.filePath(QStringLiteral("dialog.mtexport"));
    }

    benchmark::State* state = nullptr;
};

// No message box: the result is only counted.
class SilentPresenter final : public PreferencesAlertPresenter
{
public:
    void showMessage(QWidget*, const QString&, const QString&, bool warning) override
    {
        failed = failed || warning;
    }
    bool failed = false;
};

// The preferences window on the tree, shown, with the services the program has at start.
struct Preferences
{
    AnsweringChooser chooser;
    SilentPresenter presenter;
    bench::NullWorkspace links;
    std::unique_ptr<PreferencesView> view;

    Preferences()
    {
        // The program made these at start, for the menu's widgets.
        BriskLaunchManager::shared();
        WeatherManager::shared();
        SystemInfoManager::shared();
        NetworkManager::shared();
        WiFiManager::shared();
        ClipboardManager::shared();
        CalendarManager::shared();
        WidgetOrderManager::shared();
        PreferencesView::Services services;
        services.chooser = &chooser;
        services.presenter = &presenter;
        services.keyGrabAvailable = true;
        view = std::make_unique<PreferencesView>(storeWithTree(), links, services);
        view->resize(580, 520);
        view->show();
        QCoreApplication::sendPostedEvents();
    }

    // Export chosen and answered; timed from the answer to the return to the event loop. The
    // write ends (untimed) before the next round.
    bool exportOnce(benchmark::State& state, bool timed)
    {
        SyncSettingsTab& tab = *view->syncTab();
        QEventLoop done;
        QObject::connect(&tab, &SyncSettingsTab::actionFinished, &done, &QEventLoop::quit,
                         Qt::QueuedConnection);
        chooser.state = timed ? &state : nullptr;
        tab.exportFile();
        if (timed) {
            state.PauseTiming();
        }
        chooser.state = nullptr;
        done.exec();
        return !presenter.failed;
    }
};

// Made on first use, gone before the application (see `main`).
std::unique_ptr<Preferences>& preferencesInstance()
{
    static std::unique_ptr<Preferences> instance;
    return instance;
}

Preferences& preferences()
{
    std::unique_ptr<Preferences>& instance = preferencesInstance();
    if (!instance) {
        instance = std::make_unique<Preferences>();
    }
    return *instance;
}

// state.range(0): 1 for the first export after start (one round, measured before any other
// export of this program), 0 for later ones.
void BM_ExportFromDialog(benchmark::State& state)
{
    const bool first = state.range(0) != 0;
    Preferences& p = preferences();
    if (!first && !p.exportOnce(state, false)) {
        state.SkipWithError("the export failed");
        return;
    }
    for (auto _ : state) {
        state.PauseTiming();
        if (!p.exportOnce(state, true)) {
            state.SkipWithError("the export failed");
            break;
        }
        state.ResumeTiming();
    }
}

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
    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& run : runs) {
            if (run.run_type == Run::RT_Iteration && run.time_unit == benchmark::kMillisecond) {
                m_cpu[run.benchmark_name()] = run.GetAdjustedCPUTime();
            }
        }
        TimingReporter::ReportRuns(runs);
    }

    void Finalize() override
    {
        ConsoleReporter::Finalize();
        constexpr double frameMs = 1000.0 / 60.0;
        std::printf("\nGoals:\n");
        for (const auto& [first, iterations] : {std::pair{1, 1}, std::pair{0, 30}}) {
            const std::string name = "BM_ExportFromDialog/first:" + std::to_string(first) +
                                     "/iterations:" + std::to_string(iterations) + "/real_time";
            if (m_cpu.contains(name)) {
                std::printf(
                    "  export from the dialog, %-5s main thread %7.2f ms [%7.2f]  (goal <= %.1f ms) %s\n",
                    first ? "first" : "later", m_cpu[name], m_ms[name], dialogGoalMs,
                    m_cpu[name] <= dialogGoalMs ? "met" : "MISSED");
            }
        }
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

private:
    std::map<std::string, double> m_cpu;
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
    // The preferences window goes while the application still exists.
    preferencesInstance().reset();
    return 0;
}
