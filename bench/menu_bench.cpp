// From a tray click or the hot key to a menu on screen, for flat, grouped and mixed trees of
// 100, 1,000 and 10,000 links with favicons, through both menu builders: the first show
// (nothing cached yet) apart from the later ones, the first group opened, resident memory
// over 500 shows, and resident memory beside a minimal Qt application holding a menu of the
// same number of plain actions (measured in child processes of this same run). Then the
// tray menu with all eight widgets on fixture data beside the same menu without them, the
// widget rows alone, and one live sample repainting a row of an open menu; the first tray
// menu of a fresh process after the start-up warm-up, with all eight widgets and without
// (child processes); memory over 1,500 shows with every widget on; the resident memory of the
// program itself after its start with 10,000 links, beside a minimal Qt application holding
// a menu of as many actions (both child processes of this run, offscreen and again on a private
// Xvfb when one can be started).
//   menu_bench [--sections=first,timings,repeated,memory,widgets,firstwidgets,widgetmemory,startmemory]
//   menu_bench --prepare-home <folder>   (the start-up section's folders, for a heap profile)

#include "app/MenuBarManager.h"
#include "launch/BriskLaunchManager.h"
#include "menu/LinkMenu.h"
#include "model/LinkItem.h"
#include "model/LinkStore.h"
#include "platform/calendar/CalendarFileReader.h"
#include "platform/desktop/Workspace.h"
#include "platform/look/Symbols.h"
#include "platform/settings/Defaults.h"
#include "widgets/CalendarManager.h"
#include "widgets/ClipboardManager.h"

#include "Samples.h"
#include "StoreBenchTree.h"
#include "widgets/NetworkManager.h"
#include "widgets/SystemInfoManager.h"
#include "widgets/WeatherManager.h"

#include <QApplication>
#include <QBuffer>
#include <QClipboard>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QMenu>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QWheelEvent>
#include <QWidgetAction>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <functional>
#include <malloc.h>
#include <map>
#include <memory>
#include <string>
#include <fcntl.h>
#include <unistd.h>
#include <vector>

using namespace marbletray;

namespace {

using bench::median;
using bench::msSince;
using bench::threadCpuMs;

constexpr double frameGoalMs = 1000.0 / 60.0;
constexpr double largeGoalMs = 50.0;
constexpr int laterShows = 20;
constexpr int freshStores = 3;
constexpr int repeatedShows = 500;
constexpr int settleShows = 10;
constexpr double growthGoalMiB = 2.0;
constexpr double memoryRatioGoal = 1.5;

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
        link.faviconData = bench::faviconOf(n);
        if (n % 6 == 1) {
            link.noteColoredInMenu = true;
            link.customIconColor = QStringLiteral("green");
        }
    }
    return link;
}

std::vector<LinkItem> flatTree(int linkCount)
{
    std::vector<LinkItem> tree;
    for (int n = 0; n < linkCount; ++n)
        tree.push_back(makeLink(n));
    return tree;
}

// Leaf groups of 10 to 40 links, gathered under at most ~20 top-level groups; every fifth
// group coloured; a few links at the top level.
std::vector<LinkItem> groupedTree(int linkCount)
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

// First a group holding a quarter of the links (one nested group inside), then half the
// links at the top level with a group of 20 after every 50th, the rest in those groups.
std::vector<LinkItem> mixedTree(int linkCount)
{
    int made = 0;
    std::vector<LinkItem> tree;
    LinkItem big = LinkItem::makeGroup(QStringLiteral("Big group"));
    LinkItem nested = LinkItem::makeGroup(QStringLiteral("Nested"));
    for (int i = 0; i < 10; ++i)
        nested.children->push_back(makeLink(made++));
    big.children->push_back(std::move(nested));
    while (made < linkCount / 4)
        big.children->push_back(makeLink(made++));
    tree.push_back(std::move(big));
    for (int top = 0; made < linkCount; ++top) {
        if (top % 50 == 49) {
            LinkItem group = LinkItem::makeGroup(QStringLiteral("Group %1").arg(top));
            for (int i = 0; i < 20 && made < linkCount; ++i)
                group.children->push_back(makeLink(made++));
            tree.push_back(std::move(group));
        } else {
            tree.push_back(makeLink(made++));
        }
    }
    return tree;
}

struct Shape
{
    const char* name;
    std::vector<LinkItem> (*make)(int);
};
const Shape shapes[] = {{"flat", flatTree}, {"grouped", groupedTree}, {"mixed", mixedTree}};

struct Builder
{
    const char* name;
    QMenu* (MenuBarManager::*build)();
};
const Builder builders[] = {{"tray click (buildMainMenu)", &MenuBarManager::buildMainMenu},
                            {"hot key (buildLinksOnlyMenu)", &MenuBarManager::buildLinksOnlyMenu}};

struct Fixture
{
    QTemporaryDir dir;
    std::unique_ptr<Defaults> defaults;
    std::unique_ptr<LinkStore> store;
    NullWorkspace workspace;
    std::unique_ptr<MenuBarManager> manager;

    explicit Fixture(std::vector<LinkItem> tree)
    {
        defaults = std::make_unique<Defaults>(dir.filePath(QStringLiteral("defaults.json")));
        store = std::make_unique<LinkStore>(*defaults);
        store->setLinks(std::move(tree));
        manager = std::make_unique<MenuBarManager>(workspace, nullptr);
        manager->setLinkStore(store.get());
    }
};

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

void showUntilPainted(QMenu* menu, const QPoint& at)
{
    PaintWatcher watcher;
    menu->installEventFilter(&watcher);
    menu->popup(at);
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

struct Timing
{
    double wallMs = 0;
    double cpuMs = 0;
};

// Click to painted menu.
Timing timeShow(Fixture& f, const Builder& builder, QMenu** shown = nullptr)
{
    QElapsedTimer timer;
    const double cpuStart = threadCpuMs();
    timer.start();
    QMenu* menu = (f.manager.get()->*builder.build)();
    showUntilPainted(menu, QPoint(10, 10));
    const Timing timing{msSince(timer), threadCpuMs() - cpuStart};
    if (shown != nullptr)
        *shown = menu;
    else
        closeAndDrop(menu);
    return timing;
}

// Hovering the first group of a shown menu: its members are made and shown.
double timeFirstGroup(QMenu* menu)
{
    const QList<QAction*> actions = menu->actions();
    const auto group = std::find_if(actions.cbegin(), actions.cend(),
                                    [](const QAction* action) { return action->menu() != nullptr; });
    if (group == actions.cend())
        return -1;
    QElapsedTimer timer;
    timer.start();
    showUntilPainted((*group)->menu(), QPoint(300, 10));
    return msSince(timer);
}

double residentMiB()
{
    std::FILE* file = std::fopen("/proc/self/statm", "r");
    if (file == nullptr)
        return 0;
    long size = 0;
    long resident = 0;
    const int read = std::fscanf(file, "%ld %ld", &size, &resident);
    std::fclose(file);
    return read == 2 ? double(resident) * double(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0) : 0;
}

const char* verdict(bool met)
{
    return met ? "goal met" : "goal MISSED";
}

// The tray-menu figures of the main table (widgets off), for the widget table beside them.
std::map<std::pair<std::string, int>, std::pair<double, double>>& plainTrayFigures()
{
    static std::map<std::pair<std::string, int>, std::pair<double, double>> figures;
    return figures;
}

double goalFor(int linkCount)
{
    return linkCount <= 1000 ? frameGoalMs : largeGoalMs;
}

void runTimings()
{
    std::printf("Click to menu painted, ms (goal: %.1f ms up to 1,000 links, %.0f ms at 10,000, first show "
                "included).\nFirst: median of %d fresh stores (nothing cached), wall clock and this thread's "
                "processor time; later: median of %d shows; first group: hovering the first group.\n",
                frameGoalMs, largeGoalMs, freshStores, laterShows);
    std::printf("  %-30s %-8s %6s  %10s %10s %9s %11s  %s\n", "builder", "tree", "links", "first",
                "first cpu", "later", "first group", "verdict");
    for (const Builder& builder : builders) {
        for (const Shape& shape : shapes) {
            for (const int n : {100, 1000, 10000}) {
                std::vector<double> firstWall;
                std::vector<double> firstCpu;
                std::vector<double> later;
                std::vector<double> groups;
                for (int store = 0; store < freshStores; ++store) {
                    Fixture f(shape.make(n));
                    const Timing first = timeShow(f, builder);
                    firstWall.push_back(first.wallMs);
                    firstCpu.push_back(first.cpuMs);
                    if (store > 0)
                        continue;
                    for (int i = 0; i < laterShows; ++i) {
                        QMenu* menu = nullptr;
                        later.push_back(timeShow(f, builder, &menu).wallMs);
                        if (i < 5)
                            groups.push_back(timeFirstGroup(menu));
                        closeAndDrop(menu);
                    }
                }
                const double first = median(firstWall);
                const double laterMs = median(later);
                const double group = median(groups);
                const double goal = goalFor(n);
                if (&builder == &builders[0])
                    plainTrayFigures()[{shape.name, n}] = {first, laterMs};
                std::printf("  %-30s %-8s %6d  %10.2f %10.2f %9.2f %11s  %s (%.1f ms)\n", builder.name,
                            shape.name, n, first, median(firstCpu), laterMs,
                            group < 0 ? "no group" : QByteArray::number(group, 'f', 2).constData(),
                            verdict(first <= goal && laterMs <= goal), goal);
                std::fflush(stdout);
            }
        }
    }
}

// One show as a user makes it: the menu, a few rows scrolled with the wheel, a group opened.
void useOnce(Fixture& f)
{
    QMenu* menu = nullptr;
    timeShow(f, builders[1], &menu);
    if (auto* links = qobject_cast<LinkMenu*>(menu); links != nullptr && links->isWindowed()) {
        QWheelEvent wheel(QPointF(20, 20), QPointF(30, 30), QPoint(), QPoint(0, -240), Qt::NoButton,
                          Qt::NoModifier, Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(links, &wheel);
        QCoreApplication::processEvents();
    }
    timeFirstGroup(menu);
    closeAndDrop(menu);
}

void runRepeatedShows()
{
    std::printf("\nResident memory over %d shows (goal: within %.1f MiB of the figure after show %d)\n",
                repeatedShows, growthGoalMiB, settleShows);
    struct Case
    {
        const Shape* shape;
        int links;
    };
    const Case cases[] = {{&shapes[0], 1000}, {&shapes[1], 1000}, {&shapes[2], 1000}, {&shapes[0], 10000}};
    for (const Case& c : cases) {
        Fixture f(c.shape->make(c.links));
        const double before = residentMiB();
        double settled = 0;
        for (int i = 1; i <= repeatedShows; ++i) {
            useOnce(f);
            if (i == settleShows)
                settled = residentMiB();
        }
        const double after = residentMiB();
        std::printf("  %-8s %6d links: before %7.1f MiB, after show %d %7.1f MiB, after show %d %7.1f MiB, "
                    "growth %+5.2f MiB  %s\n",
                    c.shape->name, c.links, before, settleShows, settled, repeatedShows, after,
                    after - settled, verdict(after - settled <= growthGoalMiB));
        std::fflush(stdout);
    }
}

// ---- The widget section ------------------------------------------------------------------

// Two events in the next hours, in the vdir tree the calendar reads by default (the
// benchmark's own temporary data folder).
void writeCalendar()
{
    const QString folder = qEnvironmentVariable("XDG_DATA_HOME") + QStringLiteral("/calendars/bench");
    QDir().mkpath(folder);
    QFile file(folder + QStringLiteral("/events.ics"));
    if (!file.open(QIODevice::WriteOnly))
        return;
    const auto at = [](int hours) {
        return QDateTime::currentDateTimeUtc()
            .addSecs(hours * 3600)
            .toString(QStringLiteral("yyyyMMdd'T'HHmmss'Z'"));
    };
    QString text = QStringLiteral("BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//marbleTray bench//EN\r\n");
    for (int n = 1; n <= 2; ++n)
        text += QStringLiteral("BEGIN:VEVENT\r\nUID:e%1\r\nSUMMARY:Meeting %1\r\nDTSTART:%2\r\nDTEND:%3\r\n"
                               "END:VEVENT\r\n")
                    .arg(n)
                    .arg(at(n), at(n + 1));
    file.write((text + QStringLiteral("END:VCALENDAR\r\n")).toUtf8());
}

// All eight widgets on, with data of the kind each shows: five filled slots (favicons, a
// glyph chip, an application), a stored fresh forecast, three clipboard entries, two
// calendar events read from a file, samples of the system and network meters; Wi-Fi
// without a connection (its row says so). None reaches outside this machine.
void enableAllWidgets()
{
    Defaults& defaults = Defaults::instance();
    writeCalendar();
    defaults.setValue(QStringLiteral("CalendarAccessConsent"), true);
    defaults.setValue(QStringLiteral("CalendarMaxEvents"), 2);
    defaults.setValue(QStringLiteral("CalendarDisplayScope"), 2);
    WeatherData weather;
    weather.temperatureCurrent = 21.5;
    weather.temperatureMin = 12;
    weather.temperatureMax = 24;
    weather.weatherCode = 2;
    weather.cityName = QStringLiteral("Lyon");
    weather.fetchDate = QDateTime::currentDateTimeUtc();
    defaults.setValue(QStringLiteral("WeatherCache"), *weather.encode());
    defaults.setValue(QStringLiteral("WeatherLocationMode"), QStringLiteral("manual"));
    defaults.setValue(QStringLiteral("WeatherManualCity"), QStringLiteral("Lyon"));
    defaults.setValue(QStringLiteral("WeatherDisplayStyle"), QStringLiteral("horizon"));
    defaults.setValue(QStringLiteral("ClipboardEnabled"), true);
    defaults.setValue(QStringLiteral("CalendarEnabled"), true);
    defaults.setValue(QStringLiteral("TimerEnabled"), true);
    defaults.setValue(QStringLiteral("BriskLaunchEnabled"), true);
    defaults.setValue(QStringLiteral("WiFiEnabled"), true);
    WeatherManager::resetForTesting();
    ClipboardManager::resetForTesting();
    CalendarManager::resetForTesting();
    CalendarManager& calendar = CalendarManager::shared();
    calendar.startMonitoring();
    QElapsedTimer waited;
    waited.start();
    while (calendar.nextEvents().size() < 2 && waited.elapsed() < 5000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    if (calendar.nextEvents().size() < 2)
        std::printf("(the calendar events were not read: its row shows what it has)\n");

    BriskLaunchManager::Slots slots;
    for (int i = 0; i < 3; ++i) {
        BriskLaunchApp web;
        web.name = QStringLiteral("Site %1").arg(i);
        web.urlString = QStringLiteral("https://example%1.org/").arg(i);
        web.faviconData = bench::faviconOf(i + 1);
        slots.push_back(web);
    }
    BriskLaunchApp chip;
    chip.name = QStringLiteral("Chip");
    chip.urlString = QStringLiteral("https://chip.example.org/");
    chip.glyph = QStringLiteral("C");
    chip.bgColorKey = QStringLiteral("blue");
    slots.push_back(chip);
    BriskLaunchApp app;
    app.name = QStringLiteral("Editor");
    app.path = QStringLiteral("/usr/share/applications/org.example.Editor.desktop");
    app.bundleIdentifier = QStringLiteral("org.example.Editor.desktop");
    slots.push_back(app);
    BriskLaunchManager::shared().setApps(slots);

    SystemInfoManager::shared().setDisplayMode(SystemInfoDisplayMode::Discreet);
    NetworkManager::shared().setDisplayMode(NetworkDisplayMode::Discreet);
    ClipboardManager& clipboard = ClipboardManager::shared();
    clipboard.checkNow();
    for (const char* text :
         {"first copy", "second copy", "a longer third copy that the menu cuts at fifty characters"}) {
        QGuiApplication::clipboard()->setText(QString::fromLatin1(text));
        clipboard.checkNow();
    }
    // One sample each, as the click's live start takes before the menu is built.
    SystemInfoManager::shared().startLiveRefresh();
    NetworkManager::shared().startLiveRefresh();
    SystemInfoManager::shared().stopLiveRefresh();
    NetworkManager::shared().stopLiveRefresh();
}

void runWidgetTimings()
{
    enableAllWidgets();
    std::printf("\nTray menu with all eight widgets (fixture data) beside the same menu without them, ms "
                "(goal: %.1f ms at 1,000 links, first show included; first: median of %d fresh stores)\n",
                frameGoalMs, freshStores);
    std::printf("  %-8s %6s  %10s %10s %9s  %14s %13s  %s\n", "tree", "links", "first", "first cpu", "later",
                "without: first", "without: later", "verdict");
    for (const Shape& shape : shapes) {
        for (const int n : {100, 1000, 10000}) {
            std::vector<double> firstWall;
            std::vector<double> firstCpu;
            std::vector<double> later;
            for (int store = 0; store < freshStores; ++store) {
                Fixture f(shape.make(n));
                const Timing firstShow = timeShow(f, builders[0]);
                firstWall.push_back(firstShow.wallMs);
                firstCpu.push_back(firstShow.cpuMs);
                if (store > 0)
                    continue;
                for (int i = 0; i < laterShows; ++i)
                    later.push_back(timeShow(f, builders[0]).wallMs);
            }
            const double first = median(firstWall);
            const double laterMs = median(later);
            const auto plain = plainTrayFigures()[{shape.name, n}];
            const bool goalApplies = n == 1000;
            std::printf("  %-8s %6d  %10.2f %10.2f %9.2f  %14.2f %13.2f  %s\n", shape.name, n, first,
                        median(firstCpu), laterMs, plain.first, plain.second,
                        goalApplies ? verdict(first <= frameGoalMs && laterMs <= frameGoalMs) : "(no goal)");
            std::fflush(stdout);
        }
    }

    // The eight rows alone, in a menu of their own.
    Fixture f(flatTree(0));
    std::vector<double> rows;
    QMenu* shown = nullptr;
    for (int i = 0; i < laterShows; ++i) {
        QElapsedTimer timer;
        timer.start();
        auto* menu = new QMenu;
        f.manager->addWidgets(menu, false);
        showUntilPainted(menu, QPoint(10, 10));
        rows.push_back(msSince(timer));
        if (i + 1 < laterShows)
            closeAndDrop(menu);
        else
            shown = menu;
    }
    std::printf("  the eight widgets alone: %.2f ms (median of %d shows)\n", median(rows), laterShows);

    // One live repaint: a fresh sample of the system meters reaches the open row and is
    // painted (what happens every second while a menu is open).
    std::vector<double> repaints;
    QWidget* row = nullptr;
    for (QAction* action : shown->actions()) {
        if (auto* host = qobject_cast<QWidgetAction*>(action);
            host && host->defaultWidget()->objectName() == QLatin1String("systemInfoRowView"))
            row = host->defaultWidget();
    }
    if (row != nullptr) {
        for (int i = 0; i < laterShows; ++i) {
            PaintWatcher watcher;
            row->installEventFilter(&watcher);
            QElapsedTimer timer;
            timer.start();
            SystemInfoManager::shared().startLiveRefresh();
            while (!watcher.painted && timer.elapsed() < 1000)
                QCoreApplication::processEvents(QEventLoop::AllEvents);
            repaints.push_back(msSince(timer));
            SystemInfoManager::shared().stopLiveRefresh();
            row->removeEventFilter(&watcher);
        }
        std::printf("  one live repaint (a sample of the system meters to the open row painted): %.3f ms "
                    "(median of %d)  %s (%.1f ms)\n",
                    median(repaints), laterShows, verdict(median(repaints) <= frameGoalMs), frameGoalMs);
    }
    closeAndDrop(shown);
}

// ---- Memory over many shows with every widget on ------------------------------------------

constexpr int widgetMemoryShows = 1500;

// Bytes of the heap in use (what the program holds, apart from how the allocator keeps it).
double heapInUseMiB()
{
    const struct mallinfo2 info = mallinfo2();
    return double(info.uordblks + info.hblkhd) / (1024.0 * 1024.0);
}

void runWidgetMemory()
{
    enableAllWidgets();
    std::printf("\nMemory over %d tray menus with all eight widgets on (1,000 flat links; goal: flat, "
                "within %.1f MiB of the figure after show %d)\n",
                widgetMemoryShows, growthGoalMiB, settleShows * 10);
    Fixture f(flatTree(1000));
    double settledRss = 0;
    double settledHeap = 0;
    for (int i = 1; i <= widgetMemoryShows; ++i) {
        QMenu* menu = nullptr;
        timeShow(f, builders[0], &menu);
        closeAndDrop(menu);
        if (i == settleShows * 10) {
            settledRss = residentMiB();
            settledHeap = heapInUseMiB();
        }
        if (i % 500 == 0 || i == settleShows * 10) {
            std::printf("  after show %4d: resident %7.2f MiB, heap in use %7.2f MiB\n", i, residentMiB(),
                        heapInUseMiB());
            std::fflush(stdout);
        }
    }
    const double rssGrowth = residentMiB() - settledRss;
    const double heapGrowth = heapInUseMiB() - settledHeap;
    const int counted = widgetMemoryShows - settleShows * 10;
    std::printf(
        "  growth from show %d to %d: resident %+.2f MiB (%+.2f kB a show), heap %+.2f MiB (%+.2f kB a "
        "show)  %s\n",
        settleShows * 10, widgetMemoryShows, rssGrowth, rssGrowth * 1024.0 / counted, heapGrowth,
        heapGrowth * 1024.0 / counted, verdict(rssGrowth <= growthGoalMiB && heapGrowth <= growthGoalMiB));
}

// ---- The first menu of a fresh process ----------------------------------------------------

constexpr int firstMenuProcesses = 7;

// In a child: the start-up of the program (its tray icon drawn, the warm-up that follows),
// then the first tray menu and later ones. Prints "<first wall> <first cpu> <later median>".
int childFirstMenu(bool widgets)
{
    Symbols::image(QStringLiteral("link"), 18, Qt::black, 1.0);
    if (widgets)
        enableAllWidgets();
    Fixture f(flatTree(1000));
    f.manager->warmUpMenus();
    QCoreApplication::processEvents();
    const Timing first = timeShow(f, builders[0]);
    std::vector<double> later;
    for (int i = 0; i < laterShows; ++i) {
        later.push_back(timeShow(f, builders[0]).wallMs);
    }
    std::printf("%.3f %.3f %.3f\n", first.wallMs, first.cpuMs, median(later));
    return 0;
}

void runFirstMenuAfterStart()
{
    std::printf("\nFirst tray menu of a fresh process after the start-up warm-up, 1,000 flat links (goal: "
                "%.1f ms without widgets; with all eight, at most 1.5 times that and %.1f ms); %d processes "
                "each, min / median\n",
                frameGoalMs, frameGoalMs, firstMenuProcesses);
    double medians[2] = {0, 0};
    for (const bool widgets : {false, true}) {
        std::vector<double> wall;
        std::vector<double> cpu;
        std::vector<double> later;
        for (int i = 0; i < firstMenuProcesses; ++i) {
            QProcess child;
            child.start(
                QCoreApplication::applicationFilePath(),
                {QStringLiteral("--child-first"), widgets ? QStringLiteral("1") : QStringLiteral("0")});
            if (!child.waitForFinished(120000) || child.exitCode() != 0)
                continue;
            const QList<QByteArray> figures = child.readAllStandardOutput().trimmed().split(' ');
            if (figures.size() != 3)
                continue;
            wall.push_back(figures[0].toDouble());
            cpu.push_back(figures[1].toDouble());
            later.push_back(figures[2].toDouble());
        }
        if (wall.empty()) {
            std::printf("  %s: no figure (the child processes failed)\n",
                        widgets ? "all eight widgets" : "no widget");
            continue;
        }
        medians[widgets ? 1 : 0] = median(wall);
        std::printf("  %-18s first %6.2f / %6.2f ms (processor %6.2f / %6.2f), later shows %6.2f ms\n",
                    widgets ? "all eight widgets" : "no widget", *std::min_element(wall.begin(), wall.end()),
                    median(wall), *std::min_element(cpu.begin(), cpu.end()), median(cpu), median(later));
    }
    if (medians[0] > 0 && medians[1] > 0) {
        const double ratio = medians[1] / medians[0];
        std::printf("  with / without widgets: %.2fx  %s\n", ratio,
                    verdict(medians[0] <= frameGoalMs && medians[1] <= frameGoalMs && ratio <= 1.5));
    }
}

// ---- Child processes for the memory comparison ----------------------------------------

int childBaseline(int count)
{
    QMenu menu;
    for (int i = 0; i < count; ++i)
        menu.addAction(QStringLiteral("Link %1").arg(i));
    showUntilPainted(&menu, QPoint(10, 10));
    menu.close();
    QCoreApplication::processEvents();
    std::printf("%.2f\n", residentMiB());
    return 0;
}

int childApplication(const char* shapeName, int count)
{
    const auto shape = std::find_if(std::begin(shapes), std::end(shapes),
                                    [shapeName](const Shape& s) { return std::string(s.name) == shapeName; });
    if (shape == std::end(shapes))
        return 2;
    Fixture f(shape->make(count));
    for (int i = 0; i < settleShows; ++i)
        useOnce(f);
    std::printf("%.2f\n", residentMiB());
    return 0;
}

double childResident(const QStringList& arguments)
{
    QProcess child;
    child.start(QCoreApplication::applicationFilePath(), arguments);
    if (!child.waitForFinished(120000) || child.exitCode() != 0)
        return 0;
    return child.readAllStandardOutput().trimmed().toDouble();
}

void runMemoryComparison()
{
    constexpr int count = 10000;
    std::printf("\nResident memory with %d links beside a minimal Qt application holding a menu of %d plain "
                "actions (goal: at most %.1f times)\n",
                count, count, memoryRatioGoal);
    const double baseline = childResident({QStringLiteral("--child-baseline"), QString::number(count)});
    std::printf("  minimal application: %7.1f MiB\n", baseline);
    for (const Shape& shape : shapes) {
        const double ours = childResident(
            {QStringLiteral("--child-app"), QString::fromLatin1(shape.name), QString::number(count)});
        const double ratio = baseline > 0 ? ours / baseline : 0;
        std::printf("  marbleTray, %-8s   %7.1f MiB, %.2f times  %s\n", shape.name, ours, ratio,
                    verdict(ours > 0 && ratio <= memoryRatioGoal));
    }
}

// ---- The program's own start-up at 10,000 links --------------------------------------------

// The program's folders of `root`, holding what a user of 10,000 links has: the saved tree
// (the store benchmark's, favicons on the web links) and the favicons' cache, a tray-host
// notice kept hidden and no update check (nothing leaves this machine).
bool prepareProgramHome(const QString& root, bool withLinks = true)
{
    for (const char* name : {"home", "config", "data", "cache", "state", "runtime"}) {
        if (!QDir().mkpath(root + QLatin1Char('/') + QLatin1String(name)))
            return false;
    }
    QFile::setPermissions(root + QStringLiteral("/runtime"),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    if (!withLinks)
        return true;
    std::vector<LinkItem> tree = bench::makeTree();
    const QString favicons = root + QStringLiteral("/data/marbleTray/Favicons");
    QDir().mkpath(favicons);
    const std::function<void(const std::vector<LinkItem>&)> writeFavicons = [&](const std::vector<LinkItem>& items) {
        for (const LinkItem& item : items) {
            if (item.faviconData) {
                QFile file(favicons + QLatin1Char('/') + item.id.toString(QUuid::WithoutBraces).toUpper() +
                           QStringLiteral(".png"));
                if (file.open(QIODevice::WriteOnly))
                    file.write(*item.faviconData);
            }
            if (item.children)
                writeFavicons(*item.children);
        }
    };
    writeFavicons(tree);
    Defaults defaults(root + QStringLiteral("/config/marbletray/defaults.json"));
    defaults.setValue(QStringLiteral("HasLaunchedBefore"), true);
    defaults.setValue(MenuBarManager::noTrayHostNoticeHiddenKey, true);
    defaults.setValue(QStringLiteral("UpdateAutoCheckEnabled"), false);
    LinkStore store(defaults);
    store.setLinks(std::move(tree));
    store.saveLinks(false);
    defaults.flush();
    return QFile::exists(root + QStringLiteral("/config/marbletray/defaults.json"));
}

struct Resident
{
    double totalMiB = 0;
    double anonMiB = 0;
    double fileMiB = 0;
};

// VmRSS, RssAnon and RssFile of a running process.
Resident residentOf(qint64 pid)
{
    QFile file(QStringLiteral("/proc/%1/status").arg(pid));
    Resident resident;
    if (!file.open(QIODevice::ReadOnly))
        return resident;
    for (const QByteArray& line : file.readAll().split('\n')) {
        const QList<QByteArray> fields = line.simplified().split(' ');
        if (fields.size() < 2)
            continue;
        const double mib = fields[1].toDouble() / 1024.0;
        if (fields[0] == "VmRSS:")
            resident.totalMiB = mib;
        else if (fields[0] == "RssAnon:")
            resident.anonMiB = mib;
        else if (fields[0] == "RssFile:")
            resident.fileMiB = mib;
    }
    return resident;
}

// Starts `program` with `arguments` and the folders of `root`, waits until its resident size
// settles (at least `atLeastMs`, then two readings a second apart within 0.25 MiB), reads it
// and ends the process.
Resident settledResident(const QString& program, const QStringList& arguments, const QString& root, int atLeastMs,
                         const QString& display = QString())
{
    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("HOME"), root + QStringLiteral("/home"));
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), root + QStringLiteral("/config"));
    environment.insert(QStringLiteral("XDG_DATA_HOME"), root + QStringLiteral("/data"));
    environment.insert(QStringLiteral("XDG_CACHE_HOME"), root + QStringLiteral("/cache"));
    environment.insert(QStringLiteral("XDG_STATE_HOME"), root + QStringLiteral("/state"));
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), root + QStringLiteral("/runtime"));
    environment.remove(QStringLiteral("WAYLAND_DISPLAY"));
    if (display.isEmpty()) {
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        environment.remove(QStringLiteral("DISPLAY"));
    } else {
        // On an X server, as a desktop runs it; the baseline child is told to stay there.
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        environment.insert(QStringLiteral("DISPLAY"), display);
        environment.insert(QStringLiteral("MARBLETRAY_BENCH_ON_X"), QStringLiteral("1"));
    }
    child.setProcessEnvironment(environment);
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(program, arguments);
    if (!child.waitForStarted(10000))
        return {};
    QElapsedTimer timer;
    timer.start();
    Resident last;
    while (timer.elapsed() < 60000 && child.state() == QProcess::Running) {
        child.waitForFinished(1000);
        const Resident now = residentOf(child.processId());
        if (timer.elapsed() >= atLeastMs && std::abs(now.totalMiB - last.totalMiB) <= 0.25) {
            last = now;
            break;
        }
        last = now;
    }
    const bool ran = child.state() == QProcess::Running;
    child.terminate();
    if (!child.waitForFinished(10000))
        child.kill();
    child.waitForFinished(5000);
    return ran ? last : Resident{};
}

/// A private Xvfb for the start-up memory section, ended with this object.
class XServer
{
public:
    XServer() = default;
    XServer(const XServer&) = delete;
    XServer& operator=(const XServer&) = delete;
    ~XServer()
    {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.terminate();
            if (!m_process.waitForFinished(5000))
                m_process.kill();
            m_process.waitForFinished(5000);
        }
    }

    /// The display's name (":N"); empty when Xvfb is missing or did not start. Never null.
    QString start()
    {
        const QString xvfb = QStandardPaths::findExecutable(QStringLiteral("Xvfb"));
        if (xvfb.isEmpty())
            return QStringLiteral("");
        // Xvfb picks a free display and writes its number on the descriptor it is given.
        int fds[2];
        if (::pipe(fds) != 0)
            return QStringLiteral("");
        m_process.setChildProcessModifier([fd = fds[1]] { ::fcntl(fd, F_SETFD, 0); });
        m_process.start(xvfb, {QStringLiteral("-displayfd"), QString::number(fds[1]), QStringLiteral("-nolisten"),
                               QStringLiteral("tcp"), QStringLiteral("-screen"), QStringLiteral("0"),
                               QStringLiteral("1600x1000x24")});
        ::close(fds[1]);
        QByteArray number;
        char c = 0;
        while (m_process.waitForStarted(10000) && ::read(fds[0], &c, 1) == 1 && c != '\n')
            number += c;
        ::close(fds[0]);
        return number.isEmpty() ? QStringLiteral("") : QStringLiteral(":") + QString::fromLatin1(number);
    }

private:
    QProcess m_process;
};

// In a child: the minimal application of the comparison, left idle until it is ended.
int childIdleBaseline(int count)
{
    auto* menu = new QMenu;
    for (int i = 0; i < count; ++i)
        menu->addAction(QStringLiteral("Link %1").arg(i));
    showUntilPainted(menu, QPoint(10, 10));
    menu->close();
    return QCoreApplication::exec();
}

void runStartMemory()
{
    constexpr int count = bench::linkCount;
    std::printf("\nResident memory of the program after its start with %d links (the store benchmark's tree, "
                "favicons on the web links, loaded from its settings file; tray menu warmed up; idle), beside a "
                "minimal Qt application holding a QMenu of %d actions with names only, shown once (goal: at "
                "most %.1f times)\n",
                count, count, memoryRatioGoal);
    QTemporaryDir programRoot;
    QTemporaryDir bareRoot;
    if (!prepareProgramHome(programRoot.path()) || !prepareProgramHome(bareRoot.path(), false)) {
        std::printf("  no figure: the program's folders could not be prepared\n");
        return;
    }
    // Offscreen, and on a private X server when one can be started: there the platform's own
    // share (its connection, fonts, the tray icon's window) is counted on both sides.
    XServer x;
    for (const QString& display : {QString(), x.start()}) {
        if (!display.isNull() && display.isEmpty()) {
            std::printf("  on X: no figure (Xvfb could not be started)\n");
            continue;
        }
        const Resident bare = settledResident(QCoreApplication::applicationFilePath(),
                                              {QStringLiteral("--child-idle-baseline"), QString::number(count)},
                                              bareRoot.path(), 3000, display);
        const Resident ours =
            settledResident(QStringLiteral(MARBLETRAY_PROGRAM), {}, programRoot.path(), 8000, display);
        std::printf("  %s\n", display.isNull() ? "offscreen:" : "on X (Xvfb):");
        std::printf("  minimal application: %7.1f MiB (anonymous %6.1f, file-backed %6.1f)\n", bare.totalMiB,
                    bare.anonMiB, bare.fileMiB);
        const double ratio = bare.totalMiB > 0 ? ours.totalMiB / bare.totalMiB : 0;
        std::printf("  marbleTray:          %7.1f MiB (anonymous %6.1f, file-backed %6.1f), %.2f times  %s\n",
                    ours.totalMiB, ours.anonMiB, ours.fileMiB, ratio,
                    verdict(ours.totalMiB > 0 && ratio <= memoryRatioGoal));
        std::fflush(stdout);
    }
}

// Qt's warnings, each text once with its count at the end, not once per menu or row.
std::map<std::string, int>& warnings()
{
    static std::map<std::string, int> seen;
    return seen;
}

void countMessage(QtMsgType type, const QMessageLogContext& /*context*/, const QString& message)
{
    if (type == QtDebugMsg || type == QtInfoMsg)
        return;
    ++warnings()[message.toStdString()];
}

} // namespace

int main(int argc, char** argv)
{
    CalendarFileReader::serveIfChild(argc, argv);
    // Never the user's folders: configuration, data, cache and runtime all in a temporary place.
    QTemporaryDir home;
    if (!home.isValid())
        return 1;
    for (const char* name : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_RUNTIME_DIR"}) {
        const QString path = home.filePath(QString::fromLatin1(name));
        QDir().mkpath(path);
        QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        qputenv(name, path.toUtf8());
    }
    // The start-up section's baseline child on X stays there.
    if (qgetenv("MARBLETRAY_BENCH_ON_X") != "1")
        qputenv("QT_QPA_PLATFORM", "offscreen");
    qInstallMessageHandler(countMessage);
    QApplication app(argc, argv);

    const QStringList arguments = QCoreApplication::arguments();
    if (arguments.size() >= 3 && arguments.at(1) == QLatin1String("--child-baseline"))
        return childBaseline(arguments.at(2).toInt());
    if (arguments.size() >= 4 && arguments.at(1) == QLatin1String("--child-app"))
        return childApplication(arguments.at(2).toLatin1().constData(), arguments.at(3).toInt());
    // The program's folders of the start-up memory section, left in place for a heap profile
    // of that same start.
    if (arguments.size() >= 3 && arguments.at(1) == QLatin1String("--prepare-home"))
        return prepareProgramHome(arguments.at(2)) ? 0 : 1;
    if (arguments.size() >= 3 && arguments.at(1) == QLatin1String("--child-idle-baseline"))
        return childIdleBaseline(arguments.at(2).toInt());
    if (arguments.size() >= 3 && arguments.at(1) == QLatin1String("--child-first"))
        return childFirstMenu(arguments.at(2) == QLatin1String("1"));
    QStringList sections = {QStringLiteral("first"),        QStringLiteral("timings"),
                            QStringLiteral("repeated"),     QStringLiteral("memory"),
                            QStringLiteral("firstwidgets"), QStringLiteral("widgets"),
                            QStringLiteral("widgetmemory"), QStringLiteral("startmemory")};
    for (const QString& argument : arguments) {
        if (argument.startsWith(QLatin1String("--sections=")))
            sections = argument.mid(11).split(QLatin1Char(','));
    }

    // At start-up the application draws its tray icon, which loads the symbol font; the
    // first menu comes after that.
    Symbols::image(QStringLiteral("link"), 18, Qt::black, 1.0);
    // The very first menu of the process also pays for Qt's own one-time set-up.
    if (sections.contains(QLatin1String("first"))) {
        Fixture f(flatTree(1000));
        // As set-up does right after start-up.
        f.manager->warmUpMenus();
        QCoreApplication::processEvents();
        const Timing first = timeShow(f, builders[1]);
        std::printf(
            "First menu of the process (1,000 flat links, hot key), after the start-up warm-up: %.2f ms "
            "(processor %.2f ms)  %s (%.1f ms)\n\n",
            first.wallMs, first.cpuMs, verdict(first.wallMs <= frameGoalMs), frameGoalMs);
    }
    if (sections.contains(QLatin1String("timings")))
        runTimings();
    if (sections.contains(QLatin1String("repeated")))
        runRepeatedShows();
    if (sections.contains(QLatin1String("memory")))
        runMemoryComparison();
    if (sections.contains(QLatin1String("firstwidgets")))
        runFirstMenuAfterStart();
    if (sections.contains(QLatin1String("widgets")))
        runWidgetTimings();
    if (sections.contains(QLatin1String("widgetmemory")))
        runWidgetMemory();
    if (sections.contains(QLatin1String("startmemory")))
        runStartMemory();

    if (!warnings().empty()) {
        std::printf("\nQt messages during the run:\n");
        for (const auto& [text, count] : warnings())
            std::printf("  %5d x %s\n", count, text.c_str());
    }
    return 0;
}
