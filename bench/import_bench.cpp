// Importing an export file as the user does it, on the store benchmark's tree (10,000 links
// in 250 groups, 100 notes with 4 KB of RTF, favicons on the web links): the Import button
// of the Sync tab, the file chosen, the question asked and Replace All answered, up to the
// result message, with the links editor open and the tray menu made once (the store's
// listeners do their share), and the editor's next frame painted. Its figure is what the
// user waits for: the wall time from the button to the question, and from the answer to
// that frame (the file is read and checked on a worker, the rest runs on the main thread),
// with the main thread's processor time beside it. The answer comes after a short pause, as
// a person's does (the question's event loop runs meanwhile, and the backup a replace needs
// is written); an answer given the instant the question is asked, when a replace still
// waits for that backup, is printed beside. The baseline, in the same run: the same file
// read and parsed with our JSON reader on one thread, a plain parse, once between every two
// imports so that both meet the machine as it is then (the same in a run of its own, the
// import's read of a long links list in pieces on several threads, and nlohmann's parse of
// the same bytes are printed beside).
// The first import of a process is measured in child processes of this same run, against
// the first read and parse of a process (children too: both meet memory the process has
// not used yet); the later ones here. Goal: an import at most 1.5 times its baseline, both
// the median of their runs (the slowest import is printed beside).
// Everything lives in a temporary folder.
//   import_bench [--benchmark_filter=...]

#include "app/MenuBarManager.h"
#include "model/LinkStore.h"
#include "platform/Dispatch.h"
#include "platform/desktop/FileChooser.h"
#include "platform/json/JsonReader.h"
#include "platform/settings/Defaults.h"
#include "services/WelcomeSheet.h"
#include "settings/preferences/PreferencesAlertPresenter.h"
#include "settings/preferences/PreferencesController.h"
#include "settings/preferences/SyncSettingsTab.h"
#include "sync/ExportCoding.h"
#include "sync/PreparedImport.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QSaveFile>
#include <QTemporaryDir>
#include <QTimer>
#include <QEventLoop>

#include "BenchFakes.h"
#include "LinksEditorBench.h"
#include "StoreBenchTree.h"
#include "Samples.h"
#include "WidgetBench.h"

#include <benchmark/benchmark.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <functional>
#include <map>
#include <memory>
#include <vector>

using namespace marbletray;

namespace {

using bench::median;
using bench::msSince;
using bench::threadCpuMs;

// Every measured run's wall time, by benchmark: the summary compares medians, which one
// disturbed run (a page fault storm, the machine busy elsewhere) does not move.
std::map<std::string, std::vector<double>>& wallMs()
{
    static std::map<std::string, std::vector<double>> runs;
    return runs;
}

constexpr double ratioGoal = 1.5;
// A quick reader's answer to the import question.
constexpr int answerPauseMs = 300;
constexpr int firstImportProcesses = 5;

// The file the user picks.
class ImportChooser final : public FileChooser
{
public:
    QString path;
    std::optional<QString> chooseRelocation(bool, const QString&, const QString&) override { return {}; }
    std::optional<QString> chooseRootFolder(const QString&, const QString&, const QString&) override
    {
        return {};
    }
    std::optional<QString> chooseImportFile(const QString&, const QString&) override { return path; }
};

// Replace All after `pauseMs` with the question's event loop running, and the result message
// taken note of (a warning is a failed import).
class ReplacingPresenter final : public PreferencesAlertPresenter
{
public:
    bool failed = false;
    int pauseMs = answerPauseMs;
    std::function<void()> asked;
    std::function<void()> answered;
    ImportChoice askImportMode(QWidget*, const QString&, bool) override
    {
        if (asked) {
            asked();
        }
        if (pauseMs > 0) {
            QEventLoop question;
            QTimer::singleShot(pauseMs, &question, &QEventLoop::quit);
            question.exec();
        }
        if (answered) {
            answered();
        }
        return ImportChoice::Replace;
    }
    void showMessage(QWidget*, const QString&, const QString& message, bool warning) override
    {
        if (warning) {
            failed = true;
            std::fprintf(stderr, "import failed: %s\n", qPrintable(message));
        }
    }
};

struct Bench
{
    QTemporaryDir dir;
    std::unique_ptr<LinkStore> store;
    std::unique_ptr<MenuBarManager> manager;
    bench::SilentChecker checker;
    bench::NullWorkspace workspace;
    std::unique_ptr<PreferencesController> controller;
    ImportChooser chooser;
    ReplacingPresenter presenter;
    std::unique_ptr<SyncSettingsTab> tab;
    QWidget* editor = nullptr;

    Bench()
    {
        // The settings, the import's backups and the favicon cache all stay in here.
        bench::homeIn(dir);
        Defaults& defaults = Defaults::instance();
        defaults.setValue(QString::fromLatin1(WelcomeSheet::hasLaunchedBeforeKey), true);
        store = std::make_unique<LinkStore>(defaults);
        store->setLinks(bench::makeTree());
        store->saveLinks(false);
        defaults.flush();

        chooser.path = dir.filePath(QStringLiteral("links.mtexport"));
        QSaveFile file(chooser.path);
        file.open(QIODevice::WriteOnly);
        file.write(store->exportJSON().data);
        file.commit();

        manager = std::make_unique<MenuBarManager>(workspace, nullptr);
        manager->setLinkStore(store.get());
        bench::makeLinksEditors(*manager, workspace, checker);
        // The tray menu as the program has it after start: warmed up, shown once.
        manager->warmUpMenus();
        delete manager->buildMainMenu();
        // The links editor open.
        manager->openSettings();
        editor = manager->settingsWindow();
        if (editor) {
            bench::paintOnce(*editor);
        }
        controller = std::make_unique<PreferencesController>(defaults);
        tab = std::make_unique<SyncSettingsTab>(*store, *controller, chooser, presenter);
    }

    struct Timing
    {
        double wallMs = 0;
        double cpuMs = 0;
    };

    // The Import button to the question, and the answer to the links editor's next frame.
    Timing importOnce(int pauseMs = answerPauseMs)
    {
        // What the last import left to free on workers, and its save, are done before this
        // one: a person does not import twice within a few milliseconds.
        Dispatch::backgroundPool().waitForDone();
        Defaults::instance().flush();
        bool finished = false;
        const QMetaObject::Connection done =
            QObject::connect(tab.get(), &SyncSettingsTab::actionFinished, tab.get(), [&finished] { finished = true; });
        QElapsedTimer timer;
        Timing asked;
        Timing answered;
        presenter.pauseMs = pauseMs;
        presenter.asked = [&] { asked = {msSince(timer), threadCpuMs()}; };
        presenter.answered = [&] { answered = {msSince(timer), threadCpuMs()}; };
        const double cpuStart = threadCpuMs();
        timer.start();
        tab->importFile();
        while (!finished) {
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        }
        if (editor) {
            bench::paintNextFrame(*editor);
        }
        const double wallMs = msSince(timer);
        const double cpuMs = threadCpuMs();
        QObject::disconnect(done);
        return {asked.wallMs + (wallMs - answered.wallMs), (asked.cpuMs - cpuStart) + (cpuMs - answered.cpuMs)};
    }
};

Bench& shared()
{
    static Bench instance;
    return instance;
}

QByteArray readAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The file read and parsed with our reader, the parsed document freed: its wall time in ms.
double readAndParseOnce(const QString& path, qsizetype parallelFrom)
{
    QElapsedTimer timer;
    timer.start();
    const QByteArray bytes = readAll(path);
    nlohmann::ordered_json document;
    QString error;
    benchmark::DoNotOptimize(JsonReader::read(bytes, document, error, JsonReader::unlimitedDepth, parallelFrom));
    benchmark::DoNotOptimize(document.size());
    document = nlohmann::ordered_json();
    return msSince(timer);
}

// ---- Import ---------------------------------------------------------------------------

void BM_ImportThroughImportButton(benchmark::State& state)
{
    Bench& b = shared();
    std::vector<double> cpu;
    for (auto _ : state) {
        // The baseline between imports, untimed here: both meet the machine as it is then.
        state.PauseTiming();
        wallMs()["besideImports"].push_back(readAndParseOnce(b.chooser.path, JsonReader::oneThread));
        state.ResumeTiming();
        const Bench::Timing timing = b.importOnce();
        state.SetIterationTime(timing.wallMs / 1e3);
        wallMs()["later"].push_back(timing.wallMs);
        cpu.push_back(timing.cpuMs);
    }
    state.counters["main_cpu_ms"] = median(cpu);
    if (b.presenter.failed) {
        state.SkipWithError("the import failed");
    }
}
BENCHMARK(BM_ImportThroughImportButton)->Unit(benchmark::kMillisecond)->UseManualTime();

// The same, answered the instant the question is asked: a replace waits for its backup.
void BM_ImportAnsweredAtOnce(benchmark::State& state)
{
    Bench& b = shared();
    for (auto _ : state) {
        const double ms = b.importOnce(0).wallMs;
        state.SetIterationTime(ms / 1e3);
        wallMs()["atOnce"].push_back(ms);
    }
    if (b.presenter.failed) {
        state.SkipWithError("the import failed");
    }
}
BENCHMARK(BM_ImportAnsweredAtOnce)->Unit(benchmark::kMillisecond)->UseManualTime();

// ---- Baselines ------------------------------------------------------------------------

// The file read and parsed with our reader, arrays of `parallelFrom` bytes or more in pieces.
void readAndParse(benchmark::State& state, qsizetype parallelFrom, const char* name)
{
    const QString path = shared().chooser.path;
    for (auto _ : state) {
        wallMs()[name].push_back(readAndParseOnce(path, parallelFrom));
    }
}

void BM_Baseline_ReadAndParseOurReader(benchmark::State& state)
{
    readAndParse(state, JsonReader::oneThread, "ourReader");
}
BENCHMARK(BM_Baseline_ReadAndParseOurReader)->Unit(benchmark::kMillisecond);

// The read as the import has it: the links list in pieces on several threads.
void BM_ReadAndParseInPieces(benchmark::State& state)
{
    readAndParse(state, JsonReader::parallelArrayBytes, "inPieces");
}
BENCHMARK(BM_ReadAndParseInPieces)->Unit(benchmark::kMillisecond);

void BM_Baseline_ReadAndParseNlohmann(benchmark::State& state)
{
    const QString path = shared().chooser.path;
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        const QByteArray bytes = readAll(path);
        auto json = nlohmann::json::parse(bytes.constData(), bytes.constData() + bytes.size());
        benchmark::DoNotOptimize(json.size());
        json = nlohmann::json();
        wallMs()["nlohmann"].push_back(msSince(timer));
    }
}
BENCHMARK(BM_Baseline_ReadAndParseNlohmann)->Unit(benchmark::kMillisecond);

// The worker's share of an import on the same file: read, parse, decode, validate, home
// paths resolved and bookmarks made, as the Import button has it done off the main thread.
void BM_PrepareImportFile(benchmark::State& state)
{
    const QString path = shared().chooser.path;
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        {
            PreparedImport prepared = PreparedImport::readFile(path);
            if (!prepared.ok()) {
                state.SkipWithError("the file did not read");
                break;
            }
            benchmark::DoNotOptimize(prepared.links.size());
        }
        wallMs()["prepare"].push_back(msSince(timer));
    }
}
BENCHMARK(BM_PrepareImportFile)->Unit(benchmark::kMillisecond);

// ---- The first import of a process ------------------------------------------------------

// In a child: the program's state as above, then one import. Prints "<wall> <cpu>".
int childFirstImport()
{
    const Bench::Timing timing = shared().importOnce();
    if (shared().presenter.failed) {
        return 1;
    }
    std::printf("%.3f %.3f\n", timing.wallMs, timing.cpuMs);
    return 0;
}

// In a child: the same state, then the first read and parse of the file in this process,
// the baseline of a first import (both meet memory the process has not used yet).
int childFirstParse()
{
    const QString path = shared().chooser.path;
    QElapsedTimer timer;
    const double cpuStart = threadCpuMs();
    timer.start();
    const QByteArray bytes = readAll(path);
    nlohmann::ordered_json document;
    QString error;
    const bool ok = JsonReader::read(bytes, document, error, JsonReader::unlimitedDepth, JsonReader::oneThread);
    const double wallMs = msSince(timer);
    if (!ok) {
        return 1;
    }
    std::printf("%.3f %.3f\n", wallMs, threadCpuMs() - cpuStart);
    return 0;
}

struct FirstImport
{
    double wallMs = 0;
    double cpuMs = 0;
};

// The medians of `firstImportProcesses` children run with `argument`.
FirstImport firstOfProcesses(const QString& argument)
{
    std::vector<double> wall;
    std::vector<double> cpu;
    for (int i = 0; i < firstImportProcesses; ++i) {
        QProcess child;
        child.start(QCoreApplication::applicationFilePath(), {argument});
        if (!child.waitForFinished(300000) || child.exitCode() != 0) {
            continue;
        }
        const QList<QByteArray> figures = child.readAllStandardOutput().trimmed().split(' ');
        if (figures.size() == 2) {
            wall.push_back(figures[0].toDouble());
            cpu.push_back(figures[1].toDouble());
        }
    }
    return {median(wall), median(cpu)};
}

class SummaryReporter final : public benchmark::ConsoleReporter
{
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& run : runs) {
            if (run.run_type == Run::RT_Iteration && run.counters.contains("main_cpu_ms")) {
                m_mainCpuMs = run.counters.at("main_cpu_ms").value;
            }
        }
        ConsoleReporter::ReportRuns(runs);
    }

    void Finalize() override
    {
        ConsoleReporter::Finalize();
        const auto figure = [](const char* name) { return median(wallMs()[name]); };
        // Read between the imports, the baseline meets the machine as they do.
        const double baseline = figure(figure("besideImports") > 0 ? "besideImports" : "ourReader");
        if (baseline <= 0) {
            return;
        }
        std::printf("\nGoals (import at most %.1f times a plain read and parse of the same file, %.2f ms with "
                    "our JSON reader on one thread, read between the imports; %.2f ms in a run of its own",
                    ratioGoal, baseline, figure("ourReader"));
        if (figure("inPieces") > 0) {
            std::printf(", %.2f ms with its list in pieces", figure("inPieces"));
        }
        if (figure("nlohmann") > 0) {
            std::printf(", %.2f ms with nlohmann::json", figure("nlohmann"));
        }
        std::printf("; each figure the median of its runs):\n");
        const auto line = [baseline](const char* what, double ms, double cpuMs, double slowest) {
            const double ratio = ms / baseline;
            std::printf("  %-22s %8.2f ms (main thread's processor %7.2f ms; slowest run %.2f ms) = %.2fx  %s\n",
                        what, ms, cpuMs, slowest, ratio, ratio <= ratioGoal ? "met" : "MISSED");
        };
        if (figure("later") > 0) {
            line("later imports", figure("later"), m_mainCpuMs, bench::percentile(wallMs()["later"], 1.0));
        }
        if (figure("atOnce") > 0) {
            std::printf("  %-22s %8.2f ms = %.2fx (no goal: no person answers before the backup is written)\n",
                        "answered at once", figure("atOnce"), figure("atOnce") / baseline);
        }
        if (m_first.wallMs > 0 && m_firstParse.wallMs > 0) {
            const double ratio = m_first.wallMs / m_firstParse.wallMs;
            std::printf("  %-22s %8.2f ms (main thread's processor %7.2f ms) = %.2fx the first read and parse of "
                        "a process (%.2f ms)  %s\n",
                        "first of a process", m_first.wallMs, m_first.cpuMs, ratio, m_firstParse.wallMs,
                        ratio <= ratioGoal ? "met" : "MISSED");
        }
        // The worker's share, beside the read and parse it contains (no goal of its own).
        if (figure("prepare") > 0) {
            std::printf("  %-22s %8.2f ms = %.2fx the read and parse\n", "worker's share", figure("prepare"),
                        figure("prepare") / baseline);
        }
    }

    FirstImport m_first;
    FirstImport m_firstParse;

private:
    double m_mainCpuMs = 0;
};

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    if (QCoreApplication::arguments().contains(QStringLiteral("--child-first-import"))) {
        return childFirstImport();
    }
    if (QCoreApplication::arguments().contains(QStringLiteral("--child-first-parse"))) {
        return childFirstParse();
    }
    benchmark::Initialize(&argc, argv);
    SummaryReporter reporter;
    reporter.m_first = firstOfProcesses(QStringLiteral("--child-first-import"));
    reporter.m_firstParse = firstOfProcesses(QStringLiteral("--child-first-parse"));
    shared();
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
