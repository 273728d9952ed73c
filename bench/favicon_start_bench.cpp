// The start of the link store with every favicon on disk, on a busy machine with a slow disk.
// Each start runs in a child process of its own, in temporary folders: a tree of web links
// whose pages lie on a counting HTTP server of this benchmark on 127.0.0.1, an icon file for
// every link in the favicon folder, every thread of the background pool held for a while
// before the icons are read (the slow disk), and as many busy processes as processors. The
// store starts as the program starts it (AppDelegate's favicon step, one second later).
// Printed for 50,000 links, beside the same start with 1,000: the searches started (goal 0)
// and the main thread's processor time over the first two minutes. Its goal: at most twice
// the 1,000-link figure plus the read (the main thread's time to load the 50,000-link tree,
// and to take in its icons, measured in a start that searches nothing). Then the searches that
// are needed: the same 50,000 links with no icon on disk, every one searched, and the main
// thread's time per search in each half of the window (the second no higher than the first).
//   favicon_start_bench            (MARBLETRAY_BENCH_SECONDS shortens the window, e.g. 20)

#include "app/AppDelegate.h"
#include "model/LinkCoding.h"
#include "model/LinkStore.h"
#include "platform/Dispatch.h"
#include "platform/settings/Defaults.h"

#include "Samples.h"
#include "support/Images.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QProcess>
#include <QRegularExpression>
#include <QSemaphore>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

#include <atomic>
#include <cstdio>
#include <optional>
#include <thread>
#include <vector>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace marbletray;

namespace {

constexpr int largeTree = 50000;
constexpr int smallTree = 1000;
constexpr int linksPerGroup = 100;
constexpr int defaultWindowSeconds = 120;
// The background pool is held this long after the start: the icons are read only then, well
// after the program asks for every favicon.
constexpr int readDelayMs = 5000;
constexpr double goalFactor = 2.0;
// The main thread's time per needed search, second half of the window against the first.
constexpr double growthGoal = 1.1;

/// What a start finds and does.
enum class Start
{
    Searching, ///< every icon on disk; the favicon step runs
    ReadAlone, ///< every icon on disk; no favicon step, and it ends once the icons are in
    NoIcons,   ///< no icon on disk; the favicon step runs
};

const char* verdict(bool met)
{
    return met ? "goal met" : "goal MISSED";
}

// ---- Busy processors ----------------------------------------------------------------------

// One spinning child per processor, made before any thread of ours exists; each dies with us.
std::vector<pid_t> startBusyLoops(int count)
{
    std::vector<pid_t> children;
    const pid_t parent = ::getpid();
    for (int i = 0; i < count; ++i) {
        const pid_t child = ::fork();
        if (child == 0) {
            ::prctl(PR_SET_PDEATHSIG, SIGKILL);
            if (::getppid() != parent) {
                ::_exit(0);
            }
            volatile unsigned long spin = 0;
            for (;;) {
                spin = spin + 1;
            }
        }
        if (child > 0) {
            children.push_back(child);
        }
    }
    return children;
}

void stopBusyLoops(const std::vector<pid_t>& children)
{
    for (const pid_t child : children) {
        ::kill(child, SIGKILL);
    }
    for (const pid_t child : children) {
        ::waitpid(child, nullptr, 0);
    }
}

// ---- The counting server --------------------------------------------------------------------

// Answers every request 404 on a thread of its own (never the measured main thread) and
// counts them; a request for a link's page ("/site/<n>/") is the first step of a search.
class CountingServer
{
public:
    bool start()
    {
        m_fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (m_fd < 0) {
            return false;
        }
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof(address);
        if (::bind(m_fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0 ||
            ::listen(m_fd, 256) != 0 ||
            ::getsockname(m_fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
            return false;
        }
        m_port = ntohs(address.sin_port);
        std::thread([this] { serve(); }).detach();
        return true;
    }

    quint16 port() const { return m_port; }
    long requests() const { return m_requests.load(); }
    long searches() const { return m_searches.load(); }

private:
    void serve()
    {
        static const QRegularExpression page(QStringLiteral("^/site/[0-9]+/$"));
        for (;;) {
            const int connection = ::accept4(m_fd, nullptr, nullptr, SOCK_CLOEXEC);
            if (connection < 0) {
                continue;
            }
            timeval patience{2, 0};
            ::setsockopt(connection, SOL_SOCKET, SO_RCVTIMEO, &patience, sizeof(patience));
            QByteArray head;
            char buffer[4096];
            while (!head.contains("\r\n\r\n") && head.size() < 65536) {
                const ssize_t got = ::recv(connection, buffer, sizeof(buffer), 0);
                if (got <= 0) {
                    break;
                }
                head.append(buffer, got);
            }
            const QList<QByteArray> requestLine = head.left(head.indexOf("\r\n")).split(' ');
            if (requestLine.size() >= 2) {
                ++m_requests;
                if (page.match(QString::fromLatin1(requestLine[1])).hasMatch()) {
                    ++m_searches;
                }
            }
            static const char answer[] = "HTTP/1.1 404 Not Found\r\nContent-Type: text/html\r\n"
                                         "Content-Length: 9\r\nConnection: close\r\n\r\nnot found";
            [[maybe_unused]] const ssize_t sent =
                ::send(connection, answer, sizeof(answer) - 1, MSG_NOSIGNAL);
            ::shutdown(connection, SHUT_WR);
            ::close(connection);
        }
    }

    int m_fd = -1;
    quint16 m_port = 0;
    std::atomic<long> m_requests{0};
    std::atomic<long> m_searches{0};
};

// ---- One start, in a child process ----------------------------------------------------------

// The saved tree (groups of 100 web links) and, `withIcons`, an icon file for every link,
// as an earlier run of the program leaves them.
bool seed(int links, quint16 port, bool withIcons)
{
    std::vector<LinkItem> tree;
    const QByteArray icon = test::pngBytes(Qt::darkCyan);
    const QString icons = qEnvironmentVariable("XDG_DATA_HOME") + QStringLiteral("/marbleTray/Favicons");
    QDir().mkpath(icons);
    for (int first = 0; first < links; first += linksPerGroup) {
        LinkItem group = LinkItem::makeGroup(QStringLiteral("Group %1").arg(first / linksPerGroup));
        std::vector<LinkItem> members;
        for (int n = first; n < std::min(links, first + linksPerGroup); ++n) {
            const QString address = QStringLiteral("http://127.0.0.1:%1/site/%2/").arg(port).arg(n);
            LinkItem link = LinkItem::make(QStringLiteral("Site %1").arg(n), address, LinkType::Url);
            QFile file(icons + u'/' + link.id.toString(QUuid::WithoutBraces).toUpper() +
                       QStringLiteral(".png"));
            if (withIcons && (!file.open(QIODevice::WriteOnly) || file.write(icon) != icon.size())) {
                return false;
            }
            members.push_back(std::move(link));
        }
        group.children = std::move(members);
        tree.push_back(std::move(group));
    }
    const QString config = qEnvironmentVariable("XDG_CONFIG_HOME") + QStringLiteral("/marbletray");
    QDir().mkpath(config);
    Defaults defaults(config + QStringLiteral("/defaults.json"));
    defaults.setValue(QString::fromLatin1(LinkStore::baseLinksKey),
                      LinkCoding::encodeLinks(tree, LinkCoding::userDefaultsEncoder()));
    defaults.flush();
    return true;
}

qint64 linksWithIcons(const std::vector<LinkItem>& items)
{
    qint64 count = 0;
    for (const LinkItem& item : items) {
        count += item.faviconData ? 1 : 0;
        if (item.children) {
            count += linksWithIcons(*item.children);
        }
    }
    return count;
}

int runStart(int argc, char** argv, int links, int windowSeconds, Start kind)
{
    QGuiApplication app(argc, argv);
    CountingServer server;
    if (!server.start() || !seed(links, server.port(), kind != Start::NoIcons)) {
        std::fprintf(stderr, "favicon_start_bench: the server or the folders could not be prepared\n");
        return 1;
    }

    // The slow disk: every thread of the pool is held, so the icons are read only later.
    QThreadPool& pool = Dispatch::backgroundPool();
    QSemaphore holding;
    for (int i = 0; i < pool.maxThreadCount(); ++i) {
        pool.start([&holding] {
            holding.release();
            QThread::msleep(readDelayMs);
        });
    }
    holding.acquire(pool.maxThreadCount());

    QElapsedTimer wall;
    wall.start();
    const double startCpu = bench::threadCpuMs();
    Defaults& defaults = Defaults::instance();
    LinkStore store(defaults);
    if (kind != Start::ReadAlone) {
        AppDelegate::startFaviconSearch(&app, store);
    }
    const double loadCpu = bench::threadCpuMs() - startCpu;

    std::optional<double> iconsCpu;
    double iconsSeconds = 0;
    QObject::connect(&store, &LinkStore::linksChanged, &app, [&] {
        if (!iconsCpu && linksWithIcons(store.links()) == links) {
            iconsCpu = bench::threadCpuMs() - startCpu;
            iconsSeconds = bench::msSince(wall) / 1000;
            if (kind == Start::ReadAlone) {
                QCoreApplication::quit();
            }
        }
    });
    // Halfway, what the first half cost: the searches of the second half must cost no more
    // each than those of the first.
    double halfCpu = 0;
    long halfSearches = 0;
    QTimer::singleShot(windowSeconds * 500, &app, [&] {
        halfCpu = bench::threadCpuMs() - startCpu;
        halfSearches = server.searches();
    });
    double totalCpu = 0;
    QTimer::singleShot(windowSeconds * 1000, &app, [&] {
        totalCpu = bench::threadCpuMs() - startCpu;
        QCoreApplication::quit();
    });
    QCoreApplication::exec();

    std::printf("RESULT %d %ld %ld %.1f %.1f %.1f %.1f %.1f %ld\n", links, server.searches(),
                server.requests(), totalCpu, loadCpu, iconsCpu.value_or(-1), iconsSeconds, halfCpu,
                halfSearches);
    std::fflush(stdout);
    // Searches may still be queued by the thousand: nothing of this process is needed any more.
    ::_exit(0);
}

// ---- The parent ------------------------------------------------------------------------------

struct Figures
{
    int links = 0;
    long searches = 0;
    long requests = 0;
    double totalCpuMs = 0;
    double loadCpuMs = 0;
    double iconsCpuMs = -1;
    double iconsSeconds = 0;
    double halfCpuMs = 0;
    long halfSearches = 0;
};

std::optional<Figures> startInChild(const QString& program, int links, int windowSeconds, Start kind)
{
    QTemporaryDir root;
    if (!root.isValid()) {
        return std::nullopt;
    }
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_STATE_HOME",
                             "XDG_RUNTIME_DIR"}) {
        const QString folder = root.filePath(QString::fromLatin1(name));
        QDir().mkpath(folder);
        QFile::setPermissions(folder,
                              QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        environment.insert(QString::fromLatin1(name), folder);
    }
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    environment.insert(QStringLiteral("MARBLETRAY_FAVICON_SERVICE"), QStringLiteral("off"));
    environment.remove(QStringLiteral("DISPLAY"));
    environment.remove(QStringLiteral("WAYLAND_DISPLAY"));

    QProcess child;
    child.setProcessEnvironment(environment);
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(program,
                {QStringLiteral("--start=%1").arg(links), QStringLiteral("--seconds=%1").arg(windowSeconds),
                 QStringLiteral("--kind=%1").arg(static_cast<int>(kind))});
    if (!child.waitForFinished((windowSeconds + 600) * 1000)) {
        child.kill();
        child.waitForFinished(5000);
        return std::nullopt;
    }
    for (const QByteArray& line : child.readAllStandardOutput().split('\n')) {
        const QList<QByteArray> fields = line.split(' ');
        if (fields.size() == 10 && fields[0] == "RESULT") {
            return Figures{fields[1].toInt(),    fields[2].toLong(),   fields[3].toLong(),
                           fields[4].toDouble(), fields[5].toDouble(), fields[6].toDouble(),
                           fields[7].toDouble(), fields[8].toDouble(), fields[9].toLong()};
        }
    }
    return std::nullopt;
}

void printStart(const Figures& f)
{
    std::printf("  %6d links: %6ld searches started (%ld requests)  goal: 0  %s\n", f.links, f.searches,
                f.requests, verdict(f.searches == 0));
    std::printf("                main thread %9.1f ms of processor time; of it %.1f ms loading the tree, "
                "%.1f ms until every icon from disk was in (at %.1f s)\n",
                f.totalCpuMs, f.loadCpuMs, f.iconsCpuMs, f.iconsSeconds);
}

int intArgument(int argc, char** argv, const char* name, int fallback)
{
    const QByteArray prefix(name);
    for (int i = 1; i < argc; ++i) {
        const QByteArray argument(argv[i]);
        if (argument.startsWith(prefix)) {
            return argument.mid(prefix.size()).toInt();
        }
    }
    return fallback;
}

} // namespace

int main(int argc, char** argv)
{
    if (const int links = intArgument(argc, argv, "--start=", 0); links > 0) {
        return runStart(argc, argv, links, intArgument(argc, argv, "--seconds=", defaultWindowSeconds),
                        static_cast<Start>(intArgument(argc, argv, "--kind=", 0)));
    }
    const int windowSeconds = qEnvironmentVariableIsSet("MARBLETRAY_BENCH_SECONDS")
                                  ? qMax(5, qEnvironmentVariableIntValue("MARBLETRAY_BENCH_SECONDS"))
                                  : defaultWindowSeconds;
    const int processors = static_cast<int>(::sysconf(_SC_NPROCESSORS_ONLN));
    // Before the application object: no thread of ours exists yet to be copied into a fork.
    const std::vector<pid_t> busy = startBusyLoops(processors);

    QCoreApplication app(argc, argv);
    const QString program = QCoreApplication::applicationFilePath();
    std::printf("The store's start with every favicon on disk, its read held %d s, %d busy processes, "
                "the first %d s\n",
                readDelayMs / 1000, processors, windowSeconds);
    std::fflush(stdout);
    const std::optional<Figures> large = startInChild(program, largeTree, windowSeconds, Start::Searching);
    const std::optional<Figures> small = startInChild(program, smallTree, windowSeconds, Start::Searching);
    const std::optional<Figures> read = startInChild(program, largeTree, windowSeconds, Start::ReadAlone);
    const std::optional<Figures> needed = startInChild(program, largeTree, windowSeconds, Start::NoIcons);
    stopBusyLoops(busy);
    if (!large || !small || !read || !needed) {
        std::fprintf(stderr, "favicon_start_bench: a start did not report\n");
        return 1;
    }
    printStart(*large);
    printStart(*small);
    // The read: loading the tree (in the start itself, so that a loaded machine weighs on both
    // alike) and taking in the icons (in the start that searches nothing).
    const double takingIn = std::max(0.0, read->iconsCpuMs - read->loadCpuMs);
    std::printf("  taking in %d icons from disk (a start that searches nothing): main thread %.1f ms\n",
                largeTree, takingIn);
    const double allowance = large->loadCpuMs + takingIn;
    const double goal = goalFactor * small->totalCpuMs + allowance;
    std::printf(
        "  main thread, %d links against %d: %.1f ms  goal: at most %.0f x %.1f ms + %.1f ms (the read: "
        "%.1f loading the tree, %.1f taking in the icons) = %.1f ms  %s\n",
        largeTree, smallTree, large->totalCpuMs, goalFactor, small->totalCpuMs, allowance, large->loadCpuMs,
        takingIn, goal, verdict(read->iconsCpuMs >= 0 && large->totalCpuMs <= goal));
    // Searches that are needed: what each costs the main thread must not grow with how many
    // ran before (a timer left behind by each would make it grow).
    const auto perSearch = [](double cpuMs, long searches) {
        return searches > 0 ? cpuMs / double(searches) : 0.0;
    };
    const double firstHalf = perSearch(needed->halfCpuMs - needed->loadCpuMs, needed->halfSearches);
    const double secondHalf =
        perSearch(needed->totalCpuMs - needed->halfCpuMs, needed->searches - needed->halfSearches);
    std::printf("  needed searches, %d links and no icon on disk: %ld searches started (%ld requests), main "
                "thread %.1f ms\n",
                largeTree, needed->searches, needed->requests, needed->totalCpuMs);
    std::printf(
        "                main thread per search: %.2f ms in the first half (%ld searches), %.2f ms in "
        "the second (%ld)  goal: the second at most %.2f x the first  %s\n",
        firstHalf, needed->halfSearches, secondHalf, needed->searches - needed->halfSearches, growthGoal,
        verdict(needed->halfSearches > 0 && secondHalf <= growthGoal * firstHalf));
    return 0;
}
