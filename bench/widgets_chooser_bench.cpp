// The application chooser of the brisk-launch slots with 500 installed applications: from
// opening to the first rows on screen (listing and sorting on the worker, icons of the rows
// shown), and one keystroke of search to the list repainted. Baseline in the same run: a
// plain QListWidget of the same 500 names with the same icons. Temporary folders only.

#include "settings/brisklaunch/DesktopAppChooser.h"
#include "settings/brisklaunch/DesktopAppListModel.h"
#include "support/FakeDesktopApps.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QLineEdit>
#include <QListView>
#include <QListWidget>
#include <QTemporaryDir>

#include "TimingReporter.h"

#include <benchmark/benchmark.h>

#include <cstdio>

using namespace marbletray;

namespace {

// Measures the chooser on made-up applications, with every round timed by hand and the goals
// judged in the summary. One generated list feeds both the fake application source and the plain
// list widget, so the figures compare the same names and icons. The chooser lists in the
// background, so the benchmarks process events until it reports itself listed and then force a
// synchronous paint, which ends the timed span. The icon files and the configuration folder share
// one temporary directory, which outlives main's local objects.
constexpr int entryCount = 500;
constexpr double firstRowsGoalMs = 100.0;
// One frame at 60 Hz, about 16.7 ms.
constexpr double frameGoalMs = 1000.0 / 60.0;

QTemporaryDir& scratch()
{
    static QTemporaryDir dir;
    return dir;
}

/// 500 entries: every fourth with an icon file, the others with theme names (most unknown).
const std::vector<DesktopAppEntry>& entries()
{
    static const std::vector<DesktopAppEntry> list = [] {
        std::vector<DesktopAppEntry> result;
        for (int i = 0; i < entryCount; ++i) {
            DesktopAppEntry entry;
            entry.id = QStringLiteral("org.example.App%1.desktop").arg(i);
            // Stepping the first letter by seven keeps the names out of alphabetical order, so
            // sorting has real work: entries 0, 1 and 2 begin with A, H and O, and entry 4 wraps
            // round to C (28 % 26 = 2).
            entry.name = QStringLiteral("%1 Application %2").arg(QChar(u'A' + (i * 7) % 26)).arg(i);
            entry.filePath = scratch().filePath(entry.id);
            if (i % 4 == 0) {
                const QString icon = scratch().filePath(QStringLiteral("icon%1.png").arg(i));
                QImage image(48, 48, QImage::Format_ARGB32);
                // The remainder keeps the hue below 360 as the index grows: entry 28 gives 364, so
                // hue 4.
                image.fill(QColor::fromHsv((i * 13) % 360, 200, 220));
                image.save(icon);
                entry.iconName = icon;
            } else {
                entry.iconName = QStringLiteral("example-app-%1").arg(i);
            }
            result.push_back(entry);
        }
        return result;
    }();
    return list;
}

// The listing's end is noticed only while events are processed, so a plain sleep here would not
// do.
void waitListed(DesktopAppChooser& chooser)
{
    while (!chooser.isListed())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
}

void BM_ChooserFirstRowsShown(benchmark::State& state)
{
    test::FakeDesktopApps apps(entries());
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        // Made inside the timed span, since opening includes construction. It is destroyed at the
        // end of the round, after the time has been set, so closing is not counted.
        DesktopAppChooser chooser(apps);
        chooser.show();
        waitListed(chooser);
        // repaint() paints before it returns, whereas update() would only schedule a paint and let
        // the clock stop too early.
        chooser.listView().viewport()->repaint();
        state.SetIterationTime(double(timer.nsecsElapsed()) / 1e9);
        state.counters["icons"] = chooser.model().iconsLoaded();
    }
}

void BM_ChooserSearchKeystroke(benchmark::State& state)
{
    test::FakeDesktopApps apps(entries());
    DesktopAppChooser chooser(apps);
    chooser.show();
    waitListed(chooser);
    // The starting text is set and painted before the loop, so that the first measured round
    // differs from it by one letter, like all later ones.
    chooser.searchField().setText(QStringLiteral("applicatio"));
    chooser.listView().viewport()->repaint();
    bool longer = false;
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        // One key typed or erased: "applicatio" ↔ "application".
        chooser.searchField().setText(longer ? QStringLiteral("applicatio") : QStringLiteral("application"));
        chooser.listView().viewport()->repaint();
        state.SetIterationTime(double(timer.nsecsElapsed()) / 1e9);
        // Alternating keeps each round a real change of text; setting the same text again would
        // not be a keystroke's worth of work.
        longer = !longer;
    }
}

void BM_BaselineListWidget500(benchmark::State& state)
{
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        QListWidget list;
        // Lets the view take one item's size for all rows instead of measuring each of the 500.
        list.setUniformItemSizes(true);
        list.setIconSize(QSize(24, 24));
        for (const DesktopAppEntry& entry : entries())
            list.addItem(new QListWidgetItem(DesktopApps::iconFor(entry.iconName), entry.name));
        list.resize(340, 300);
        list.show();
        list.viewport()->repaint();
        state.SetIterationTime(double(timer.nsecsElapsed()) / 1e9);
    }
}

// The fixed iteration count and manual time both add endings to the reported name, so the summary
// searches by the beginning of the name.
BENCHMARK(BM_ChooserFirstRowsShown)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK(BM_ChooserSearchKeystroke)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(200);
BENCHMARK(BM_BaselineListWidget500)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);

class SummaryReporter final : public bench::TimingReporter
{
public:
    void Finalize() override
    {
        ConsoleReporter::Finalize();
        const auto ms = [this](const std::string& name) {
            for (const auto& [key, value] : m_ms) {
                if (key.rfind(name, 0) == 0)
                    return value;
            }
            // Marks a benchmark that did not run, for example one filtered out. The verdict below
            // refuses negative values, so an absent figure cannot pass as a fast one.
            return -1.0;
        };
        const auto verdict = [](double value, double goal) {
            return value >= 0 && value <= goal ? "goal met" : "goal MISSED";
        };
        const double first = ms("BM_ChooserFirstRowsShown");
        const double key = ms("BM_ChooserSearchKeystroke");
        const double baseline = ms("BM_BaselineListWidget500");
        std::printf("\nApplication chooser, %d entries:\n", entryCount);
        std::printf("  first rows shown      %8.2f ms (goal %.0f ms, %s)\n", first, firstRowsGoalMs,
                    verdict(first, firstRowsGoalMs));
        std::printf("  one search keystroke  %8.2f ms (goal %.1f ms, %s)\n", key, frameGoalMs,
                    verdict(key, frameGoalMs));
        std::printf("  baseline QListWidget  %8.2f ms (500 names and icons, shown)\n", baseline);
    }
};

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // The first call of scratch() creates the folder, and the variable is set before QApplication
    // exists so that the application starts with it.
    qputenv("XDG_CONFIG_HOME", scratch().path().toUtf8());
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    SummaryReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
