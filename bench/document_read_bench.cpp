// Reading documents from outside through the program's own reader, each beside nlohmann's
// parse of the same bytes (`nlohmann::json`, whose objects are sorted maps) in the same run:
// - an export document holding, in a member no reader knows, one object of 80,000 members
//   (about 1 MB), which a later version or a damaged file may carry;
// - a sync file holding 50,000 deletion tombstones, read as the sync reads a peer's file;
// - an export of the store benchmark's tree (10,000 links in 250 groups, 100 notes with
//   4 KB of RTF), read as import reads it.
// Every document is made in memory; nothing touches a real user folder.

#include "model/LinkCoding.h"
#include "model/LinkDates.h"
#include "sync/ExportCoding.h"
#include "sync/ExportData.h"

#include <QDir>
#include <QGuiApplication>
#include <QTemporaryDir>

#include "StoreBenchTree.h"
#include "TimingReporter.h"

#include <benchmark/benchmark.h>
#include <nlohmann/json.hpp>

#include <cstdio>
#include <string>

using namespace marbletray;

namespace {

constexpr int wideMembers = 80'000;
constexpr int tombstoneCount = 50'000;

void pointXdgFoldersAtTemporaryOnes()
{
    static QTemporaryDir dir;
    for (const char* name : {"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_STATE_HOME"}) {
        const QString path = dir.filePath(QString::fromLatin1(name));
        QDir().mkpath(path);
        qputenv(name, path.toUtf8());
    }
}

ExportData minimalDocument()
{
    ExportData document;
    document.appVersion = QStringLiteral("1.0");
    document.appBuild = QStringLiteral("1");
    document.exportDate = QDateTime(QDate(2025, 3, 14), QTime(9, 26, 53), Qt::UTC);
    return document;
}

// A minimal document whose "futureBlock" holds one object of `wideMembers` members.
const QByteArray& wideObjectDocument()
{
    static const QByteArray bytes = [] {
        QByteArray text = ExportCoding::encode(minimalDocument(), LinkCoding::exportEncoder());
        QByteArray block = "\"futureBlock\":{";
        for (int i = 0; i < wideMembers; ++i) {
            block += (i ? ",\"m" : "\"m") + QByteArray::number(i).rightJustified(6, '0') + "\":" +
                     QByteArray::number(i % 1000);
        }
        block += "},";
        text.insert(text.indexOf('{') + 1, block);
        return text;
    }();
    return bytes;
}

// A sync file as the sync writes it, with `tombstoneCount` tombstones and a few links.
const QByteArray& tombstoneDocument()
{
    static const QByteArray bytes = [] {
        ExportData document = minimalDocument();
        std::map<QString, QDateTime> tombstones;
        const QDateTime deleted(QDate(2026, 11, 2), QTime(8, 0), Qt::UTC);
        for (int i = 0; i < tombstoneCount; ++i) {
            tombstones[newUuidString()] = deleted.addSecs(i);
        }
        document.deletedTombstones = std::move(tombstones);
        for (int i = 0; i < 20; ++i) {
            LinkItem link;
            link.name = QStringLiteral("Link %1").arg(i);
            link.type = LinkType::Url;
            link.path = QStringLiteral("https://example.org/%1").arg(i);
            link.stableId = newUuidString();
            link.createdAt = link.modifiedAt = deleted;
            document.links.push_back(std::move(link));
        }
        return ExportCoding::encode(document, LinkCoding::exportEncoder());
    }();
    return bytes;
}

// The tree as an export holds it: without bookmarks.
const QByteArray& linksDocument()
{
    static const QByteArray bytes = [] {
        ExportData document = minimalDocument();
        document.links = bench::makeTree();
        auto portable = [](std::vector<LinkItem>& list, auto& self) -> void {
            for (LinkItem& link : list) {
                link.bookmarkData.reset();
                link.faviconData.reset();
                if (link.children) {
                    self(link.children->edit(), self);
                }
            }
        };
        portable(document.links, portable);
        return ExportCoding::encode(document, LinkCoding::exportEncoder());
    }();
    return bytes;
}

void decodeDocument(benchmark::State& state, const QByteArray& bytes, LinkCoding::DateSource dates)
{
    QString error;
    if (!ExportCoding::decode(bytes, &error, dates)) {
        state.SkipWithError(("the document does not read: " + error.toStdString()).c_str());
        return;
    }
    for (auto _ : state) {
        benchmark::DoNotOptimize(ExportCoding::decode(bytes, nullptr, dates));
    }
    state.counters["bytes"] = static_cast<double>(bytes.size());
}

void parseWithNlohmann(benchmark::State& state, const QByteArray& bytes)
{
    for (auto _ : state) {
        auto json = nlohmann::json::parse(bytes.constData(), bytes.constData() + bytes.size());
        benchmark::DoNotOptimize(json.size());
    }
}

void BM_WideObject_Decode(benchmark::State& state)
{
    decodeDocument(state, wideObjectDocument(), LinkCoding::DateSource::Outside);
}
BENCHMARK(BM_WideObject_Decode)->Unit(benchmark::kMillisecond);

void BM_WideObject_Baseline(benchmark::State& state)
{
    parseWithNlohmann(state, wideObjectDocument());
}
BENCHMARK(BM_WideObject_Baseline)->Unit(benchmark::kMillisecond);

// The sync reads a peer's file with its dates as written.
void BM_Tombstones_Decode(benchmark::State& state)
{
    decodeDocument(state, tombstoneDocument(), LinkCoding::DateSource::Own);
}
BENCHMARK(BM_Tombstones_Decode)->Unit(benchmark::kMillisecond);

void BM_Tombstones_Baseline(benchmark::State& state)
{
    parseWithNlohmann(state, tombstoneDocument());
}
BENCHMARK(BM_Tombstones_Baseline)->Unit(benchmark::kMillisecond);

void BM_Links_Decode(benchmark::State& state)
{
    decodeDocument(state, linksDocument(), LinkCoding::DateSource::Outside);
}
BENCHMARK(BM_Links_Decode)->Unit(benchmark::kMillisecond);

void BM_Links_Baseline(benchmark::State& state)
{
    parseWithNlohmann(state, linksDocument());
}
BENCHMARK(BM_Links_Baseline)->Unit(benchmark::kMillisecond);

class SummaryReporter final : public bench::TimingReporter
{
public:
    void Finalize() override
    {
        ConsoleReporter::Finalize();
        std::printf("\nGoals (reading / nlohmann::json::parse of the same bytes, 2x or less):\n");
        const struct
        {
            const char* label;
            const char* name;
        } cases[] = {
            {"object of 80,000 members", "BM_WideObject"},
            {"sync file, 50,000 tombstones", "BM_Tombstones"},
            {"export of 10,000 links", "BM_Links"},
        };
        for (const auto& c : cases) {
            const std::string decode = std::string(c.name) + "_Decode";
            const std::string baseline = std::string(c.name) + "_Baseline";
            if (!m_ms.contains(decode) || !m_ms.contains(baseline)) {
                continue;
            }
            const double ratio = m_ms[decode] / m_ms[baseline];
            std::printf("  %-30s %9.2f ms beside %9.2f ms = %5.2fx (goal: 2x or less) %s\n", c.label,
                        m_ms[decode], m_ms[baseline], ratio, ratio <= 2.0 ? "met" : "MISSED");
        }
    }
};

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    pointXdgFoldersAtTemporaryOnes();
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    SummaryReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
