// Speed of the links tree of the settings window on the store benchmark's tree of 10,000
// links (favicons on the web links): building the model, expanding every group and the first
// paint; the view's share of a store change; one drag move. The baseline is a
// QStandardItemModel of the same rows in a plain QTreeView. A drop as the user makes it, to its
// frame on the X server, is measured by x_edit_bench.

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
#include <memory>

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

    Bench()
    {
        qputenv("XDG_CONFIG_HOME", dir.path().toUtf8());
        QDir().mkpath(dir.filePath(QStringLiteral("marbletray")));
        defaults = std::make_unique<Defaults>(dir.filePath(QStringLiteral("marbletray/defaults.json")));
        store = std::make_unique<LinkStore>(*defaults);
        store->setLinks(bench::makeTree());
        store->saveLinks(false);
    }
};

Bench& bench()
{
    static Bench instance;
    return instance;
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

void BM_Baseline_StandardExpandAll(benchmark::State& state)
{
    Bench& b = bench();
    QStandardItemModel model;
    bench::addItems(model.invisibleRootItem(), b.store->links());
    QTreeView view;
    view.setModel(&model);
    view.setUniformRowHeights(true);
    view.resize(viewSize);
    for (auto _ : state) {
        state.PauseTiming();
        view.collapseAll();
        state.ResumeTiming();
        view.expandAll();
    }
}
BENCHMARK(BM_Baseline_StandardExpandAll)->Unit(benchmark::kMillisecond);

void BM_ExpandAll(benchmark::State& state)
{
    Bench& b = bench();
    LinksTreeView view(*b.store, b.state, nullptr, &b.checker);
    view.resize(viewSize);
    for (auto _ : state) {
        state.PauseTiming();
        view.collapseAll();
        state.ResumeTiming();
        view.expandAll();
    }
}
BENCHMARK(BM_ExpandAll)->Unit(benchmark::kMillisecond);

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

class SummaryReporter final : public marbletray::bench::TimingReporter
{
public:
    void Finalize() override
    {
        ConsoleReporter::Finalize();
        constexpr double frameMs = 1000.0 / 60.0;
        std::printf("\nGoals (one 60 Hz frame = %.1f ms):\n", frameMs);
        for (const char* name : {"BM_ExpandAll", "BM_RebuildAfterChange"}) {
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
        ratio("BM_ExpandAll", "BM_Baseline_StandardExpandAll");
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
