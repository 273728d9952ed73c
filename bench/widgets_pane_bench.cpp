// Speed of the widgets pane of the links editor: opening the detail of each widget kind
// (header, switches and layout, then the first paint), and one live reordering step of a
// running drag, from the drag event entering another row to the repainted list (the order
// service's save included). The baseline moves one item of a QListWidget of the same eight
// names and repaints it. Goal: each step within one 60 Hz frame.

#include "model/LinkStore.h"
#include "platform/settings/Defaults.h"
#include "settings/widgets/WidgetReorderController.h"
#include "settings/widgets/WidgetSidebarRow.h"
#include "settings/widgets/WidgetsSettingsView.h"
#include "views/DragRunner.h"
#include "widgets/WidgetOrderManager.h"

#include <QApplication>
#include <QDrag>
#include <QDragEnterEvent>
#include <QDragMoveEvent>
#include <QImage>
#include <QListWidget>
#include <QMimeData>
#include <QTemporaryDir>

#include "TimingReporter.h"
#include "WidgetBench.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <functional>
#include <memory>

using namespace marbletray;

namespace {

constexpr double frameMs = 1000.0 / 60.0;

LinkStore& store()
{
    static LinkStore instance(Defaults::instance());
    return instance;
}

void BM_OpenDetail(benchmark::State& state)
{
    const WidgetType kind = WidgetTypes::allCases()[size_t(state.range(0))];
    const WidgetType other = kind == WidgetType::timer ? WidgetType::clipboard : WidgetType::timer;
    WidgetsSettingsView view(WidgetsSettingsView::Form::Detail, store());
    view.resize(480, 560);
    view.show();
    for (auto _ : state) {
        state.PauseTiming();
        view.setFocused(other);
        QCoreApplication::processEvents();
        state.ResumeTiming();
        view.setFocused(kind);
        QCoreApplication::processEvents();
        bench::paintOnce(view);
    }
    state.SetLabel(WidgetTypes::rawValue(kind).toStdString());
}
BENCHMARK(BM_OpenDetail)->DenseRange(0, 7)->Unit(benchmark::kMillisecond);

/// Runs the measured loop while a drag of the first row is under way.
class LoopRunner final : public DragRunner
{
public:
    explicit LoopRunner(std::function<void(QDrag&)> loop)
        : m_loop(std::move(loop))
    {}
    Qt::DropAction exec(QDrag& drag, Qt::DropActions) override
    {
        m_loop(drag);
        return Qt::IgnoreAction;
    }

private:
    std::function<void(QDrag&)> m_loop;
};

void BM_LiveReorderStep(benchmark::State& state)
{
    WidgetsSettingsView view(WidgetsSettingsView::Form::Sidebar, store());
    view.resize(300, 320);
    view.show();
    QCoreApplication::processEvents();
    WidgetOrderManager& order = WidgetOrderManager::shared();
    const WidgetType dragged = order.order().front();
    view.reorder().setDragRunner(std::make_unique<LoopRunner>([&](QDrag& drag) {
        bool toEnd = true;
        for (auto _ : state) {
            // Alternately the last row and the first other row: every step moves the row.
            const WidgetType target = toEnd ? order.order().back() : order.order().front();
            toEnd = !toEnd;
            WidgetSidebarRow* row = view.row(target);
            const QPoint at = row->rect().center();
            QDragEnterEvent enter(at, Qt::MoveAction, drag.mimeData(), Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(row, &enter);
            QDragMoveEvent move(at, Qt::MoveAction, drag.mimeData(), Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(row, &move);
            QCoreApplication::processEvents();
            bench::paintOnce(view);
            if (!enter.isAccepted()) {
                state.SkipWithError("the row refused the drag");
                break;
            }
        }
    }));
    view.reorder().startDrag(dragged, view.row(dragged));
}
BENCHMARK(BM_LiveReorderStep)->Unit(benchmark::kMillisecond);

void BM_Baseline_ListWidgetMoveStep(benchmark::State& state)
{
    QListWidget list;
    for (WidgetType kind : WidgetTypes::allCases())
        list.addItem(WidgetTypes::rawValue(kind));
    list.resize(300, 320);
    list.show();
    QCoreApplication::processEvents();
    bool toEnd = true;
    for (auto _ : state) {
        QListWidgetItem* item = list.takeItem(toEnd ? 0 : list.count() - 1);
        list.insertItem(toEnd ? list.count() : 0, item);
        toEnd = !toEnd;
        QCoreApplication::processEvents();
        bench::paintOnce(list);
    }
}
BENCHMARK(BM_Baseline_ListWidgetMoveStep)->Unit(benchmark::kMillisecond);

class SummaryReporter final : public bench::TimingReporter
{
public:
    void Finalize() override
    {
        ConsoleReporter::Finalize();
        std::printf("\nGoals (one 60 Hz frame = %.1f ms):\n", frameMs);
        for (const auto& [name, ms] : m_ms) {
            if (name.rfind("BM_Baseline", 0) == 0)
                continue;
            std::printf("  %-28s %8.3f ms  %s\n", name.c_str(), ms,
                        ms <= frameMs ? "within a frame" : "OVER a frame");
        }
        if (m_ms.contains("BM_LiveReorderStep") && m_ms.contains("BM_Baseline_ListWidgetMoveStep")) {
            std::printf("  BM_LiveReorderStep / BM_Baseline_ListWidgetMoveStep = %.2fx\n",
                        m_ms["BM_LiveReorderStep"] / m_ms["BM_Baseline_ListWidgetMoveStep"]);
        }
    }
};

} // namespace

int main(int argc, char** argv)
{
    // Never the user's settings: every folder the services use is a temporary one.
    QTemporaryDir dir;
    for (const char* name : {"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_STATE_HOME"})
        qputenv(name, dir.path().toUtf8());
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    SummaryReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
