// Speed of the links tree of the settings window on the store benchmark's tree of 10,000
// links (favicons on the web links): building the model and the first paint; the view's
// share of a store change; one drag move; and a deleted link, from the store's removal to the repainted view, at 10,000 and at
// 50,000 links. The baselines are a QStandardItemModel of the same rows in a plain QTreeView
// and, for the deletion, the editor's own model in a QTreeView of uniform rows.
// A drop as the user makes it, to its frame on the X server, is measured by x_edit_bench.

#include "model/LinkStore.h"
#include "platform/files/ExistenceChecker.h"
#include "platform/settings/Defaults.h"
#include "views/LinksEditorState.h"
#include "views/LinksTreeModel.h"
#include "views/LinksTreeView.h"

#include <QApplication>
#include <QDir>
#include <QDragLeaveEvent>
#include <QDragMoveEvent>
#include <QMimeData>
#include <QStandardItemModel>
#include <QTemporaryDir>
#include <QTreeView>

#include "StoreBenchTree.h"
#include "TimingReporter.h"
#include "WidgetBench.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <memory>
#include <string>

using namespace marbletray;

namespace {

// Existence tests are background work; the figures here are about the main thread.
class SilentChecker final : public ExistenceChecker
{
public:
    void check(const QString&, QObject*, std::function<void(bool)>) override {}
};

constexpr QSize viewSize(320, 800);

struct Bench
{
    QTemporaryDir dir;
    std::unique_ptr<Defaults> defaults;
    std::unique_ptr<LinkStore> store;
    SilentChecker checker;
    LinksEditorState state;

    explicit Bench(int links)
    {
        qputenv("XDG_CONFIG_HOME", dir.path().toUtf8());
        QDir().mkpath(dir.filePath(QStringLiteral("marbletray")));
        defaults = std::make_unique<Defaults>(dir.filePath(QStringLiteral("marbletray/defaults.json")));
        store = std::make_unique<LinkStore>(*defaults);
        store->setLinks(bench::makeTree(links));
        store->saveLinks(false);
    }
};

// The store with the benchmark's tree of `links` links, made once per size.
Bench& bench(int links = bench::linkCount)
{
    static std::map<int, std::unique_ptr<Bench>> instances;
    std::unique_ptr<Bench>& instance = instances[links];
    if (!instance) {
        instance = std::make_unique<Bench>(links);
    }
    return *instance;
}

void paintOnce(QAbstractItemView& view)
{
    QImage image(view.viewport()->size(), QImage::Format_ARGB32_Premultiplied);
    view.viewport()->render(&image);
    benchmark::DoNotOptimize(image.bits());
}

void BM_Baseline_StandardModelBuildExpandPaint(benchmark::State& state)
{
    Bench& b = bench();
    for (auto _ : state) {
        QStandardItemModel model;
        bench::addItems(model.invisibleRootItem(), b.store->links());
        QTreeView view;
        view.setModel(&model);
        view.setUniformRowHeights(true);
        view.resize(viewSize);
        view.expandAll();
        view.show();
        paintOnce(view);
    }
}
BENCHMARK(BM_Baseline_StandardModelBuildExpandPaint)->Unit(benchmark::kMillisecond);

void BM_ModelBuildExpandPaint(benchmark::State& state)
{
    Bench& b = bench();
    for (auto _ : state) {
        LinksTreeView view(*b.store, b.state, nullptr, &b.checker);
        view.resize(viewSize);
        view.show();
        paintOnce(view);
    }
}
BENCHMARK(BM_ModelBuildExpandPaint)->Unit(benchmark::kMillisecond);

// The first group of links on screen (the first leaf group), as the view shows it.
const LinkItem& firstLeafGroup(const LinkStore& store)
{
    return store.links()[0].children->at(0).children->at(0);
}

void showView(LinksTreeView& view)
{
    view.resize(viewSize);
    view.show();
    paintOnce(view);
}

// The view's share of a replacement of the whole tree that changed nothing it shows (a merge
// that brought nothing new): comparing the store's tree with the rows and repainting. An edit
// no longer costs this: the store says what it changed.
void BM_RebuildAfterChange(benchmark::State& state)
{
    Bench& b = bench();
    LinksTreeView view(*b.store, b.state, nullptr, &b.checker);
    showView(view);
    for (auto _ : state) {
        // What a replacement of the whole tree (a merge, an import) announces.
        Q_EMIT b.store->linkTreeChanged(LinkTreeChange::replaced());
        Q_EMIT b.store->linksChanged();
        paintOnce(view);
    }
}
BENCHMARK(BM_RebuildAfterChange)->Unit(benchmark::kMillisecond);

void BM_DragMove(benchmark::State& state)
{
    Bench& b = bench();
    LinksTreeView view(*b.store, b.state, nullptr, &b.checker);
    showView(view);
    const QUuid dragged = firstLeafGroup(*b.store).children->at(0).id;
    b.state.setDraggedLinkId(dragged);
    QMimeData mime;
    mime.setText(uuidString(dragged));
    const QRect row = view.visualRect(view.linksModel().indexOf(firstLeafGroup(*b.store).children->at(3).id));
    int step = 0;
    for (auto _ : state) {
        // Alternating between two zones of one row, so every move publishes a new place.
        const int y = (++step % 2) ? row.top() + 1 : row.bottom() - 1;
        QDragMoveEvent move(QPoint(row.center().x(), y), Qt::MoveAction, &mime, Qt::LeftButton,
                            Qt::NoModifier);
        QApplication::sendEvent(view.viewport(), &move);
        benchmark::DoNotOptimize(move.isAccepted());
    }
    QDragLeaveEvent leave;
    QApplication::sendEvent(view.viewport(), &leave);
    b.state.setDraggedLinkId(std::nullopt);
    b.state.clearDropTarget();
}
BENCHMARK(BM_DragMove)->Unit(benchmark::kMicrosecond);

// A link of the first leaf group deleted through the store, and the view painted; the link
// is put back, untimed, for the next round. The store's save waits, unwritten, for an event
// loop that never runs here: the writer's share is not the main thread's.
void removeAndPaint(benchmark::State& state, QAbstractItemView& view, Bench& b)
{
    view.resize(viewSize);
    view.show();
    paintOnce(view);
    for (auto _ : state) {
        state.PauseTiming();
        const LinkItem& group = firstLeafGroup(*b.store);
        const QUuid groupId = group.id;
        const LinkItem doomed = group.children->at(3);
        state.ResumeTiming();
        b.store->removeLink(doomed);
        paintOnce(view);
        state.PauseTiming();
        b.store->insertLinkAtDestination(doomed, groupId, 3);
        paintOnce(view);
        state.ResumeTiming();
    }
}

// state.range(0): links.
void BM_DeleteLink(benchmark::State& state)
{
    Bench& b = bench(int(state.range(0)));
    LinksTreeView view(*b.store, b.state, nullptr, &b.checker);
    removeAndPaint(state, view, b);
}
BENCHMARK(BM_DeleteLink)->Arg(10'000)->Arg(50'000)->ArgName("links")->Unit(benchmark::kMicrosecond);

// The same model in a QTreeView of uniform rows, as the editor's view once was.
void BM_Baseline_TreeViewDeleteLink(benchmark::State& state)
{
    Bench& b = bench(int(state.range(0)));
    LinksTreeModel model(*b.store, &b.checker);
    QTreeView view;
    view.setModel(&model);
    view.setUniformRowHeights(true);
    view.setHeaderHidden(true);
    view.setRootIsDecorated(false);
    removeAndPaint(state, view, b);
}
BENCHMARK(BM_Baseline_TreeViewDeleteLink)
    ->Arg(10'000)
    ->Arg(50'000)
    ->ArgName("links")
    ->Unit(benchmark::kMicrosecond);

class SummaryReporter final : public marbletray::bench::TimingReporter
{
public:
    void Finalize() override
    {
        ConsoleReporter::Finalize();
        constexpr double frameMs = 1000.0 / 60.0;
        std::printf("\nGoals (one 60 Hz frame = %.1f ms):\n", frameMs);
        for (const char* name : {"BM_RebuildAfterChange", "BM_DeleteLink/links:10000",
                                 "BM_DeleteLink/links:50000"}) {
            if (m_ms.contains(name)) {
                std::printf("  %-28s %8.2f ms  %s\n", name, m_ms[name],
                            m_ms[name] <= frameMs ? "within a frame" : "OVER a frame");
            }
        }
        auto ratio = [&](const char* ours, const char* baseline) {
            if (m_ms.contains(ours) && m_ms.contains(baseline)) {
                std::printf("  %s / %s = %.2fx\n", ours, baseline, m_ms[ours] / m_ms[baseline]);
            }
        };
        ratio("BM_ModelBuildExpandPaint", "BM_Baseline_StandardModelBuildExpandPaint");
        ratio("BM_ModelBuildExpandPaint", "BM_Baseline_StandardModelBuildExpandPaint");
        // A deletion costs what it changes: no more at 50,000 links than at 10,000.
        constexpr double growthGoal = 1.25;
        const auto growth = [this](const std::string& name) {
            const std::string small = name + "/links:10000";
            const std::string large = name + "/links:50000";
            return m_ms.contains(small) && m_ms.contains(large) && m_ms[small] > 0 ? m_ms[large] / m_ms[small]
                                                                                   : 0.0;
        };
        if (const double ours = growth("BM_DeleteLink"); ours > 0) {
            std::printf("  BM_DeleteLink 50k / 10k = %.2fx (goal <= %.2fx) %s", ours, growthGoal,
                        ours <= growthGoal ? "met" : "MISSED");
            if (const double tree = growth("BM_Baseline_TreeViewDeleteLink"); tree > 0) {
                std::printf("; the same model in a QTreeView: %.2fx", tree);
            }
            std::printf("\n");
        }
    }
};

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    SummaryReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
