// Reading an export file as the import does it, on the store benchmark's tree (10,000 links
// in 250 groups, 100 notes with 4 KB of RTF, favicons on the web links): the worker's share of
// an import (read, parse, decode, validate, home paths resolved and bookmarks made) beside a
// plain read and parse of the same file with our JSON reader on one thread, with the links
// list read in pieces on several threads and nlohmann's parse of the same bytes printed
// beside. An import as the user makes it, through the Sync tab's Import button and its
// dialogs to the result on a real X server, is held to the same plain parse by x_edit_bench.
// Everything lives in a temporary folder.
//   import_bench [--benchmark_filter=...]

#include "model/LinkStore.h"
#include "platform/json/JsonReader.h"
#include "platform/settings/Defaults.h"
#include "sync/PreparedImport.h"

#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QSaveFile>
#include <QTemporaryDir>

#include "BenchFakes.h"
#include "Samples.h"
#include "StoreBenchTree.h"

#include <benchmark/benchmark.h>
#include <nlohmann/json.hpp>

#include <cstdio>
#include <map>
#include <optional>
#include <string>
#include <vector>

using namespace marbletray;

namespace {

using bench::median;
using bench::msSince;

// Every measured run's wall time, by benchmark: the summary compares medians, which one
// disturbed run (a page fault storm, the machine busy elsewhere) does not move.
std::map<std::string, std::vector<double>>& wallMs()
{
    static std::map<std::string, std::vector<double>> runs;
    return runs;
}

// The export file of the tree, in a temporary folder.
struct Bench
{
    QTemporaryDir dir;
    QString path;

    Bench()
    {
        // The settings the store writes stay in here.
        bench::homeIn(dir);
        LinkStore store(Defaults::instance());
        store.setLinks(bench::makeTree());
        path = dir.filePath(QStringLiteral("links.mtexport"));
        QSaveFile file(path);
        file.setDirectWriteFallback(false);
        if (!file.open(QIODevice::WriteOnly) || file.write(store.exportJSON().data) < 0 || !file.commit()) {
            path.clear();
        }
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

// The file read and parsed with our reader, arrays of `parallelFrom` bytes or more in pieces.
void readAndParse(benchmark::State& state, qsizetype parallelFrom, const char* name)
{
    const QString path = shared().path;
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        const QByteArray bytes = readAll(path);
        nlohmann::ordered_json document;
        QString error;
        if (!JsonReader::read(bytes, document, error, JsonReader::unlimitedDepth, parallelFrom)) {
            state.SkipWithError("the file did not parse");
            break;
        }
        benchmark::DoNotOptimize(document.size());
        document = nlohmann::ordered_json();
        wallMs()[name].push_back(msSince(timer));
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
    const QString path = shared().path;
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

// The file read as an import reads it, each run's wall time under `name`. Whole, the worker's
// share is timed, the import freed inside the clock; for the question, what it waits for
// (ImportAhead): the read and the parse, the parsed document freed after the clock stops (its
// decode runs while the question is read).
void prepareFile(benchmark::State& state, bool whole, const char* name)
{
    const QString path = shared().path;
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        std::optional<nlohmann::ordered_json> parsed;
        std::optional<PreparedImport> prepared =
            whole ? PreparedImport::readFile(path) : PreparedImport::parseFile(path, parsed);
        if (!prepared->ok() || (!whole && !parsed)) {
            state.SkipWithError("the file did not read");
            break;
        }
        benchmark::DoNotOptimize(prepared->links.size());
        if (whole) {
            prepared.reset();
        }
        wallMs()[name].push_back(msSince(timer));
    }
}

// The worker's share of an import on the same file: read, parse, decode, validate, home
// paths resolved and bookmarks made, as the Import button has it done off the main thread.
void BM_PrepareImportFile(benchmark::State& state)
{
    prepareFile(state, true, "prepare");
}
BENCHMARK(BM_PrepareImportFile)->Unit(benchmark::kMillisecond);

// What the question of an import waits for: the file read and parsed.
void BM_PrepareImportFileForTheQuestion(benchmark::State& state)
{
    prepareFile(state, false, "question");
}
BENCHMARK(BM_PrepareImportFileForTheQuestion)->Unit(benchmark::kMillisecond);

class SummaryReporter final : public benchmark::ConsoleReporter
{
public:
    void Finalize() override
    {
        ConsoleReporter::Finalize();
        const auto figure = [](const char* name) { return median(wallMs()[name]); };
        const double baseline = figure("ourReader");
        if (baseline <= 0) {
            return;
        }
        std::printf("\nThe plain read and parse of the file with our JSON reader on one thread: %.2f ms",
                    baseline);
        if (figure("inPieces") > 0) {
            std::printf("; with its list in pieces %.2f ms", figure("inPieces"));
        }
        if (figure("nlohmann") > 0) {
            std::printf("; with nlohmann::json %.2f ms", figure("nlohmann"));
        }
        std::printf(" (each the median of its runs)\n");
        // The worker's share, beside the read and parse it contains (no goal of its own: the
        // import's goal, held by x_edit_bench, is on what the user waits for).
        if (figure("prepare") > 0) {
            std::printf("  %-22s %8.2f ms = %.2fx the read and parse\n", "worker's share", figure("prepare"),
                        figure("prepare") / baseline);
        }
        if (figure("question") > 0) {
            std::printf("  %-22s %8.2f ms = %.2fx the read and parse\n", "before the question",
                        figure("question"), figure("question") / baseline);
        }
    }
};

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (shared().path.isEmpty()) {
        std::fprintf(stderr, "import_bench: the export file could not be written\n");
        return 1;
    }
    SummaryReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
