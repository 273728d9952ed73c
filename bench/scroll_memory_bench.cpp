// Resident memory of the links editor while the user scrolls through the whole list, at
// 10,000 and 50,000 links (the store benchmark's tree: favicons on the web links, notes): just
// after the window's first frame, after one sweep from the top to the bottom a page at a time
// (each page painted, as scrolling paints it), and after a second sweep. Goal: what rows off
// screen hold is bounded, so that each sweep leaves the resident memory within 10 % of where
// it started. Each size runs in a child process of its own, so that the allocator's pages of
// one size do not count for the other; everything lives in a temporary folder.
//   scroll_memory_bench [--links=<n>]   (one size, in this process)

#include "app/MenuBarManager.h"
#include "model/LinkStore.h"
#include "platform/Strings.h"
#include "platform/settings/Defaults.h"
#include "services/WelcomeSheet.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QProcess>
#include <QScrollBar>
#include <QTemporaryDir>

#include "BenchFakes.h"
#include "LinksEditorBench.h"
#include "StoreBenchTree.h"

#include <cstdio>
#include <cstring>
#include <string>

#include <unistd.h>

using namespace marbletray;

namespace {

constexpr double growthGoal = 1.10;

double residentMb()
{
    long pages = 0;
    long resident = 0;
    if (FILE* statm = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(statm, "%ld %ld", &pages, &resident) != 2) {
            resident = 0;
        }
        std::fclose(statm);
    }
    return double(resident) * double(::sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
}

void settle()
{
    for (int i = 0; i < 5; ++i) {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
    }
}

/// One size in this process: "<start> <after one sweep> <after two sweeps>" in MB on stdout.
int measure(int links)
{
    QTemporaryDir dir;
    bench::homeIn(dir);
    Defaults& defaults = Defaults::instance();
    defaults.setValue(QString::fromLatin1(WelcomeSheet::hasLaunchedBeforeKey), true);
    LinkStore store(defaults);
    store.setLinks(bench::makeTree(links));
    store.saveLinks(false);
    defaults.flush();
    bench::SilentChecker checker;
    bench::NullWorkspace workspace;
    MenuBarManager manager(workspace, nullptr);
    manager.setLinkStore(&store);
    bench::makeLinksEditors(manager, workspace, checker);
    manager.openSettings();
    QWidget* window = manager.settingsWindow();
    auto* view = window ? window->findChild<QAbstractItemView*>(QStringLiteral("linksTreeView")) : nullptr;
    if (!view) {
        std::fprintf(stderr, "scroll_memory_bench: no links editor\n");
        return 1;
    }
    window->resize(800, 600);
    settle();
    view->viewport()->repaint();
    settle();
    const double start = residentMb();
    double after[2] = {0, 0};
    QScrollBar* bar = view->verticalScrollBar();
    for (double& sweep : after) {
        bar->setValue(0);
        for (int value = 0;; value += std::max(1, bar->pageStep())) {
            bar->setValue(std::min(value, bar->maximum()));
            view->viewport()->repaint();
            if (value >= bar->maximum()) {
                break;
            }
        }
        settle();
        sweep = residentMb();
    }
    std::printf("%.1f %.1f %.1f\n", start, after[0], after[1]);
    window->close();
    settle();
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], "--links=", 8) == 0) {
            QApplication app(argc, argv);
            Strings::install(app);
            return measure(std::atoi(argv[i] + 8));
        }
    }
    QCoreApplication app(argc, argv);
    std::printf("Resident memory of the links editor before and after sweeps through the whole list, a "
                "page at a time (goal: each sweep leaves it within %.0f %% of where it started)\n",
                (growthGoal - 1) * 100);
    int status = 0;
    for (const int links : {10'000, 50'000}) {
        QProcess child;
        child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--links=%1").arg(links)});
        double start = 0;
        double first = 0;
        double second = 0;
        if (!child.waitForFinished(600'000) || child.exitCode() != 0 ||
            std::sscanf(child.readAllStandardOutput().constData(), "%lf %lf %lf", &start, &first, &second) != 3 ||
            start <= 0) {
            std::printf("  %2dk links: the measurement failed\n", links / 1000);
            status = 1;
            continue;
        }
        const double ratio = std::max(first, second) / start;
        std::printf("  %2dk links: %7.1f MB at the first frame, %7.1f MB after one sweep, %7.1f MB after two "
                    "= %.2fx  %s\n",
                    links / 1000, start, first, second, ratio, ratio <= growthGoal ? "met" : "MISSED");
    }
    return status;
}
