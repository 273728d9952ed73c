// From a tray click to a menu on screen: build the main menu from trees of 100, 1,000 and
// 10,000 links, pop it up and wait for its first paint. Beside it, the same count of plain
// actions in one flat menu, shown the same way.

#include "app/MenuBarManager.h"
#include "model/LinkItem.h"
#include "model/LinkStore.h"
#include "platform/Defaults.h"
#include "platform/Workspace.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QMenu>
#include <QTemporaryDir>

#include "TimingReporter.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <map>
#include <memory>
#include <string>

using namespace marbletray;

namespace {

class NullWorkspace final : public Workspace
{
public:
    void openAsync(const QUrl& /*url*/, std::function<void()> completion = {}) override
    {
        if (completion)
            completion();
    }
    void openViaFinder(const QUrl& /*url*/) override {}
    void reveal(const QString& /*path*/) override {}
};

LinkItem makeLink(int n)
{
    LinkItem link;
    link.id = QUuid::createUuid();
    link.stableId = newUuidString();
    link.name = QStringLiteral("Link %1").arg(n);
    if (n % 9 == 0) {
        link.type = LinkType::Note;
        link.path = QString::fromLatin1(LinkItem::notePathPrefix) + newUuidString();
        if (n % 5 == 0)
            link.customIconColor = QStringLiteral("orange");
    } else if (n % 3 == 0) {
        link.type = LinkType::File;
        link.path = QStringLiteral("/home/user/Documents/project %1/file %2.%3")
                        .arg(n / 40)
                        .arg(n)
                        .arg(n % 2 == 0 ? QStringLiteral("pdf") : QStringLiteral("txt"));
    } else {
        link.type = LinkType::Url;
        link.path = QStringLiteral("https://example%1.org/page?id=%2").arg(n % 97).arg(n);
        if (n % 6 == 1) {
            link.noteColoredInMenu = true;
            link.customIconColor = QStringLiteral("green");
        }
    }
    return link;
}

// Leaf groups of 10 to 40 links, gathered under at most ~20 top-level groups; every fifth
// group coloured; a few links at the top level.
std::vector<LinkItem> makeTree(int linkCount)
{
    static constexpr int sizes[] = {10, 25, 40, 15, 30, 20};
    constexpr int topLevelLinks = 5;
    int made = 0;
    std::vector<LinkItem> leaves;
    for (int g = 0; made < linkCount - topLevelLinks; ++g) {
        LinkItem leaf = LinkItem::makeGroup(QStringLiteral("Group %1").arg(g));
        if (g % 5 == 0) {
            leaf.noteColoredInMenu = true;
            leaf.customIconColor = QStringLiteral("purple");
        }
        const int size = std::min(sizes[g % 6], linkCount - topLevelLinks - made);
        for (int i = 0; i < size; ++i)
            leaf.children->push_back(makeLink(made++));
        leaves.push_back(std::move(leaf));
    }
    const size_t chunk = std::max<size_t>(6, (leaves.size() + 19) / 20);
    std::vector<LinkItem> tree;
    for (size_t i = 0; i < leaves.size(); i += chunk) {
        LinkItem parent = LinkItem::makeGroup(QStringLiteral("Area %1").arg(i / chunk));
        for (size_t j = i; j < std::min(leaves.size(), i + chunk); ++j)
            parent.children->push_back(std::move(leaves[j]));
        tree.push_back(std::move(parent));
    }
    while (made < linkCount)
        tree.push_back(makeLink(made++));
    return tree;
}

struct Fixture
{
    QTemporaryDir dir;
    std::unique_ptr<Defaults> defaults;
    std::unique_ptr<LinkStore> store;
    NullWorkspace workspace;
    std::unique_ptr<MenuBarManager> manager;

    explicit Fixture(int linkCount)
    {
        defaults = std::make_unique<Defaults>(dir.filePath(QStringLiteral("defaults.json")));
        store = std::make_unique<LinkStore>(*defaults);
        store->setLinks(makeTree(linkCount));
        manager = std::make_unique<MenuBarManager>(workspace, nullptr);
        manager->setLinkStore(store.get());
    }
};

Fixture& fixture(int linkCount)
{
    static std::map<int, std::unique_ptr<Fixture>> fixtures;
    std::unique_ptr<Fixture>& slot = fixtures[linkCount];
    if (!slot)
        slot = std::make_unique<Fixture>(linkCount);
    return *slot;
}

// Notes the first paint of a menu.
class PaintWatcher final : public QObject
{
public:
    bool painted = false;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            painted = true;
        return QObject::eventFilter(watched, event);
    }
};

// Pops the menu up and runs the event loop until it has painted once.
void showUntilPainted(QMenu* menu)
{
    PaintWatcher watcher;
    menu->installEventFilter(&watcher);
    menu->popup(QPoint(10, 10));
    while (!watcher.painted)
        QCoreApplication::processEvents(QEventLoop::AllEvents);
    menu->removeEventFilter(&watcher);
}

void closeAndDrop(QMenu* menu)
{
    menu->close();
    delete menu;
    QCoreApplication::processEvents();
}

double secondsSince(const std::chrono::steady_clock::time_point& start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void BM_ClickToShownMenu(benchmark::State& state)
{
    Fixture& f = fixture(int(state.range(0)));
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        QMenu* menu = f.manager->buildMainMenu();
        showUntilPainted(menu);
        state.SetIterationTime(secondsSince(start));
        closeAndDrop(menu);
    }
    const std::unique_ptr<QMenu> sample(f.manager->buildMainMenu());
    state.SetLabel(std::to_string(sample->actions().size()) + " top-level items");
}

// Hovering the first group of a shown menu: its members are made and shown.
void BM_OpenFirstGroup(benchmark::State& state)
{
    Fixture& f = fixture(int(state.range(0)));
    for (auto _ : state) {
        QMenu* menu = f.manager->buildMainMenu();
        showUntilPainted(menu);
        QMenu* group = menu->actions().first()->menu();
        const auto start = std::chrono::steady_clock::now();
        PaintWatcher watcher;
        group->installEventFilter(&watcher);
        group->popup(QPoint(200, 10));
        while (!watcher.painted)
            QCoreApplication::processEvents(QEventLoop::AllEvents);
        state.SetIterationTime(secondsSince(start));
        group->removeEventFilter(&watcher);
        closeAndDrop(menu);
    }
}

void BM_BuildMainMenu(benchmark::State& state)
{
    Fixture& f = fixture(int(state.range(0)));
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        QMenu* menu = f.manager->buildMainMenu();
        state.SetIterationTime(secondsSince(start));
        delete menu;
    }
}

void BM_Baseline_FlatPlainMenu(benchmark::State& state)
{
    const int count = int(state.range(0));
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        auto* menu = new QMenu;
        for (int i = 0; i < count; ++i)
            menu->addAction(QStringLiteral("Link %1").arg(i));
        showUntilPainted(menu);
        state.SetIterationTime(secondsSince(start));
        closeAndDrop(menu);
    }
}

BENCHMARK(BM_ClickToShownMenu)
    ->Arg(100)
    ->Arg(1000)
    ->Arg(10000)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OpenFirstGroup)->Arg(100)->Arg(1000)->Arg(10000)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BuildMainMenu)->Arg(100)->Arg(1000)->Arg(10000)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Baseline_FlatPlainMenu)
    ->Arg(100)
    ->Arg(1000)
    ->Arg(10000)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

class SummaryReporter final : public marbletray::bench::TimingReporter
{
public:
    void Finalize() override
    {
        ConsoleReporter::Finalize();
        constexpr double frameMs = 1000.0 / 60.0;
        std::printf(
            "\nGoal: the tray click shows the menu within one 60 Hz frame (%.1f ms) for 1,000 links.\n",
            frameMs);
        for (const int n : {100, 1000, 10000}) {
            const std::string shown = "BM_ClickToShownMenu/" + std::to_string(n) + "/manual_time";
            const std::string built = "BM_BuildMainMenu/" + std::to_string(n) + "/manual_time";
            const std::string flat = "BM_Baseline_FlatPlainMenu/" + std::to_string(n) + "/manual_time";
            const std::string group = "BM_OpenFirstGroup/" + std::to_string(n) + "/manual_time";
            if (!m_ms.contains(shown))
                continue;
            const auto ms = [this](const std::string& name) {
                return m_ms.contains(name) ? m_ms[name] : 0.0;
            };
            std::printf("  %5d links: click to shown %6.2f ms (build %5.2f ms), first group shown %5.2f ms, "
                        "flat plain menu %7.2f ms  %s\n",
                        n, ms(shown), ms(built), ms(group), ms(flat),
                        n == 1000 ? (ms(shown) <= frameMs ? "goal met" : "goal MISSED")
                                  : (ms(shown) <= frameMs ? "within a frame" : "over a frame"));
        }
    }
};

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir config;
    qputenv("XDG_CONFIG_HOME", config.path().toUtf8());
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    SummaryReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
