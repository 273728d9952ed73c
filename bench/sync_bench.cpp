// The sync file on the store benchmark's tree (10,000 links in 250 groups, 100 notes with
// 4 KB of RTF): merging a file another machine wrote, and the automatic write, each split
// into its worker part and its main-thread part, beside a raw read and plain JSON parse of
// the same file in the same run. The settings, the sync folder and the lock folder all live
// in a temporary folder.

#include "model/LinkCoding.h"
#include "model/LinkStore.h"
#include "platform/files/FileCoordinator.h"
#include "platform/files/FileStamp.h"
#include "platform/settings/Defaults.h"
#include "sync/ExportCoding.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QSaveFile>
#include <QTemporaryDir>

#include "StoreBenchTree.h"
#include "TimingReporter.h"

#include <benchmark/benchmark.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <array>
#include <cstdio>
#include <random>

using namespace marbletray;

namespace {

struct Workspace
{
    QTemporaryDir dir;
    QString folder() const { return dir.filePath(QStringLiteral("share")); }
    QString syncFile() const { return folder() + QStringLiteral("/marbletray-sync.mtexport"); }

    Workspace()
    {
        for (const char* name : {"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME",
                                 "XDG_STATE_HOME", "XDG_RUNTIME_DIR"}) {
            const QString path = dir.filePath(QString::fromLatin1(name));
            QDir().mkpath(path);
            qputenv(name, path.toUtf8());
        }
        QFile::setPermissions(dir.filePath(QStringLiteral("XDG_RUNTIME_DIR")),
                              QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        QDir().mkpath(folder());
    }
};

Workspace& workspace()
{
    static Workspace w;
    return w;
}

LinkStore& store()
{
    static LinkStore* s = [] {
        auto* made = new LinkStore(Defaults::instance());
        // Web links become network-share addresses: a merge starts no favicon fetch here.
        std::vector<LinkItem> tree = bench::makeTree();
        auto offline = [](std::vector<LinkItem>& list, auto& self) -> void {
            for (LinkItem& link : list) {
                if (link.children) {
                    self(link.children->edit(), self);
                } else if (link.type == LinkType::Url) {
                    link.path.replace(QStringLiteral("https://"), QStringLiteral("smb://"));
                }
            }
        };
        offline(tree, offline);
        made->setLinks(std::move(tree));
        made->saveLinks(false);
        return made;
    }();
    return *s;
}

/// Two files another machine wrote from this store's tree, with different edits, so that
/// alternating them never meets the "already merged" skip.
const std::array<QByteArray, 2>& remoteFiles()
{
    static const std::array<QByteArray, 2> files = [] {
        std::array<QByteArray, 2> out;
        for (unsigned i = 0; i < 2; ++i) {
            ExportData document = store().currentExportData();
            document.links = bench::editedCopy(document.links, i + 1);
            document.checksum =
                LinkStore::sha256Hex(LinkCoding::encodeLinks(document.links, LinkCoding::checksumEncoder()));
            document.lastModifiedBy = QStringLiteral("other machine");
            document.lastModifiedByMachineId = QStringLiteral("00000000-0000-0000-0000-00000000000%1").arg(i);
            document.exportDate = QDateTime::currentDateTimeUtc().addSecs(120);
            out[i] = ExportCoding::encode(document, LinkCoding::exportEncoder());
        }
        return out;
    }();
    return files;
}

void writeFile(const QString& path, const QByteArray& bytes)
{
    QSaveFile file(path);
    file.open(QIODevice::WriteOnly);
    file.write(bytes);
    benchmark::DoNotOptimize(file.commit());
}

// ---- Remote merge ------------------------------------------------------------------------

// Worker: the coordinated read of the file and its decoding.
void BM_RemoteMerge_Worker(benchmark::State& state)
{
    writeFile(workspace().syncFile(), remoteFiles()[0]);
    for (auto _ : state) {
        const FileCoordinator::ReadResult read = FileCoordinator::read(workspace().syncFile());
        benchmark::DoNotOptimize(LinkStore::decodeRemoteSyncFile(read.bytes, read.stamp));
    }
    state.counters["bytes"] = static_cast<double>(remoteFiles()[0].size());
}
BENCHMARK(BM_RemoteMerge_Worker)->Unit(benchmark::kMillisecond);

// Main thread: the merge of the decoded file into the tree, the tree's save, the settings.
// The two files alternate, so that none is skipped as merged already.
void BM_RemoteMerge_Main(benchmark::State& state)
{
    LinkStore& s = store();
    const std::array<LinkStore::RemoteSyncFile, 2> files{
        LinkStore::decodeRemoteSyncFile(remoteFiles()[0], FileStamp{}),
        LinkStore::decodeRemoteSyncFile(remoteFiles()[1], FileStamp{})};
    if (!files[0].document || !files[1].document) {
        state.SkipWithError("the remote files do not decode");
        return;
    }
    size_t turn = 0;
    for (auto _ : state) {
        s.mergeRemoteSyncFile(files[turn++ % 2], QStringLiteral("bench"));
    }
}
BENCHMARK(BM_RemoteMerge_Main)->Unit(benchmark::kMillisecond);

// What the merge is measured against: the save of the same tree alone.
void BM_TreeSave(benchmark::State& state)
{
    LinkStore& s = store();
    for (auto _ : state) {
        s.saveLinks(false);
    }
}
BENCHMARK(BM_TreeSave)->Unit(benchmark::kMillisecond);

// ---- Automatic write -------------------------------------------------------------------

// Main thread: the two exports of a write, as records with their content hash (the hash
// before the read, the document after the merge).
void BM_AutoWrite_Main(benchmark::State& state)
{
    LinkStore& s = store();
    for (auto _ : state) {
        benchmark::DoNotOptimize(s.exportSnapshot());
        benchmark::DoNotOptimize(s.exportSnapshot());
    }
}
BENCHMARK(BM_AutoWrite_Main)->Unit(benchmark::kMillisecond);

// Worker: the read for the conflict test, then the file's encoding and the compare and
// replace under the lock.
void BM_AutoWrite_Worker(benchmark::State& state)
{
    const LinkStore::ExportData document = store().exportSnapshot().document;
    const qsizetype size = ExportCoding::encode(document, LinkCoding::exportEncoder()).size();
    writeFile(workspace().syncFile(), ExportCoding::encode(document, LinkCoding::exportEncoder()));
    for (auto _ : state) {
        const FileCoordinator::ReadResult read = FileCoordinator::read(workspace().syncFile());
        const QByteArray bytes = ExportCoding::encode(document, LinkCoding::exportEncoder());
        const FileCoordinator::WriteResult written =
            FileCoordinator::write(workspace().syncFile(), bytes, read.stamp);
        if (written.outcome != FileCoordinator::WriteOutcome::Written) {
            state.SkipWithError(qPrintable(written.error));
            break;
        }
    }
    state.counters["bytes"] = static_cast<double>(size);
}
BENCHMARK(BM_AutoWrite_Worker)->Unit(benchmark::kMillisecond);

// ---- Baseline ----------------------------------------------------------------------------

void BM_Baseline_ReadAndParsePlainJson(benchmark::State& state)
{
    writeFile(workspace().syncFile(), remoteFiles()[0]);
    for (auto _ : state) {
        QFile file(workspace().syncFile());
        file.open(QIODevice::ReadOnly);
        const QByteArray bytes = file.readAll();
        auto json = nlohmann::json::parse(bytes.constData(), bytes.constData() + bytes.size());
        benchmark::DoNotOptimize(json.size());
    }
}
BENCHMARK(BM_Baseline_ReadAndParsePlainJson)->Unit(benchmark::kMillisecond);

class SummaryReporter final : public bench::TimingReporter
{
public:
    void Finalize() override
    {
        ConsoleReporter::Finalize();
        constexpr double twoFramesMs = 2 * 16.7;
        std::printf("\nGoals (main thread):\n");
        if (m_ms.contains("BM_RemoteMerge_Main") && m_ms.contains("BM_TreeSave")) {
            const double beyond = m_ms["BM_RemoteMerge_Main"] - m_ms["BM_TreeSave"];
            std::printf("  remote merge beyond the tree save  %8.2f ms  (goal: 50 ms or less) %s\n", beyond,
                        beyond <= 50.0 ? "met" : "MISSED");
        }
        if (m_ms.contains("BM_AutoWrite_Main")) {
            const double main = m_ms["BM_AutoWrite_Main"];
            std::printf("  automatic write                    %8.2f ms  (goal: 2 frames, %.1f ms) %s\n", main,
                        twoFramesMs, main <= twoFramesMs ? "met" : "MISSED");
        }
        std::printf("Worker (no goal; beside the raw read + plain JSON parse):\n");
        const double baseline = m_ms.contains("BM_Baseline_ReadAndParsePlainJson")
                                    ? m_ms["BM_Baseline_ReadAndParsePlainJson"]
                                    : 0.0;
        for (const char* name : {"BM_RemoteMerge_Worker", "BM_AutoWrite_Worker"}) {
            if (m_ms.contains(name) && baseline > 0) {
                std::printf("  %-32s %8.2f ms  (%.2fx the raw read + parse, %.2f ms)\n", name, m_ms[name],
                            m_ms[name] / baseline, baseline);
            }
        }
    }
};

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    workspace();
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    SummaryReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
