// The instance socket under a flood of connections. The real program runs in temporary
// folders; 64 threads of this benchmark connect to its socket for 10 s, each connection
// closed at once, cut off in the middle of its header or of its message, sent a garbage
// message, or held open and silent. Halfway through, and right after the flood, a later
// start hands its command line to the program through the real client code. Printed: how
// long each later start waited for its answer, and the program's resident memory before
// the flood, at its peak and once it has settled after it, beside their goals.
//   instance_bench [--threads=64] [--seconds=10]

#include "platform/desktop/SingleInstance.h"
#include "platform/settings/Defaults.h"

#include "Samples.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <deque>
#include <thread>
#include <vector>

#include <sys/socket.h>
#include <sys/time.h>
#include <sys/un.h>
#include <unistd.h>

using namespace marbletray;

namespace {

constexpr double answerGoalMs = 1000;
// Back within a few MiB of where it was before the flood.
constexpr double settledGoalMiB = 4;
// Silent connections each flooding thread keeps open at once.
constexpr size_t silentPerThread = 4;

const char* verdict(bool met)
{
    return met ? "goal met" : "goal MISSED";
}

// Resident memory of a running process, from /proc/<pid>/statm; 0 when it is gone.
double residentMiB(qint64 pid)
{
    QFile file(QStringLiteral("/proc/%1/statm").arg(pid));
    if (!file.open(QIODevice::ReadOnly))
        return 0;
    const QList<QByteArray> fields = file.readAll().split(' ');
    if (fields.size() < 2)
        return 0;
    return fields[1].toDouble() * double(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
}

// Waits until the resident size settles (at least `atLeastMs`, then two readings a second
// apart within 0.25 MiB, at most a minute) and returns it.
double settledResidentMiB(qint64 pid, int atLeastMs)
{
    QElapsedTimer timer;
    timer.start();
    double last = residentMiB(pid);
    while (timer.elapsed() < 60000) {
        QThread::msleep(1000);
        const double now = residentMiB(pid);
        if (timer.elapsed() >= atLeastMs && std::abs(now - last) <= 0.25)
            return now;
        last = now;
    }
    return last;
}

struct Answer
{
    double waitedMs = 0;
    int failedStarts = 0;
    bool answered = false;
};

// A later start, as `marbletray --popup` makes it: the real client code, tried again after
// each failure (a user would start it again) until it is answered or `giveUpMs` have passed.
Answer laterStart(qint64 giveUpMs = 60000)
{
    Answer answer;
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < giveUpMs) {
        SingleInstance client;
        if (client.start({QStringLiteral("--popup")}) == SingleInstance::Role::Forwarded) {
            answer.answered = true;
            break;
        }
        ++answer.failedStarts;
    }
    answer.waitedMs = bench::msSince(timer);
    return answer;
}

void printAnswer(const char* when, const Answer& answer)
{
    if (!answer.answered) {
        std::printf("  %-32s no answer in %.1f s (%d failed starts)  goal: %.0f ms  %s\n", when,
                    answer.waitedMs / 1000, answer.failedStarts, answerGoalMs, verdict(false));
        return;
    }
    std::printf("  %-32s answered after %8.1f ms (%d failed starts before)  goal: %.0f ms  %s\n", when,
                answer.waitedMs, answer.failedStarts, answerGoalMs,
                verdict(answer.failedStarts == 0 && answer.waitedMs <= answerGoalMs));
}

struct FloodCounts
{
    std::atomic<long> connections{0};
    std::atomic<long> refused{0};
};

void sendAll(int fd, const QByteArray& bytes)
{
    // A send the program does not take in time is cut off like a client that goes away.
    (void)::send(fd, bytes.constData(), size_t(bytes.size()), MSG_NOSIGNAL);
}

QByteArray header(quint32 length)
{
    const char bytes[4] = {char(length >> 24), char(length >> 16), char(length >> 8), char(length)};
    return QByteArray(bytes, 4);
}

// One flooding thread: connects again and again until `stop`, each connection treated in
// one of five ways in turn.
void flood(const sockaddr_un& address, int seed, const std::atomic<bool>& stop, FloodCounts& counts)
{
    const QByteArray garbage = header(60000) + QByteArray(60000, 'x');
    const QByteArray cutMessage = header(60000) + QByteArray(20000, '[');
    std::deque<int> silent;
    for (unsigned i = unsigned(seed); !stop.load(std::memory_order_relaxed); ++i) {
        const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (fd < 0)
            break;
        // A full queue blocks connect and send: never for long, so the flood stops in time.
        const timeval limit{0, 100000};
        ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof(limit));
        if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) != 0) {
            counts.refused.fetch_add(1, std::memory_order_relaxed);
            ::close(fd);
            continue;
        }
        counts.connections.fetch_add(1, std::memory_order_relaxed);
        switch (i % 5) {
        case 0: // connects and goes
            break;
        case 1: // half a header
            sendAll(fd, header(20).left(2));
            break;
        case 2: // a third of the message it announced
            sendAll(fd, cutMessage);
            break;
        case 3: // a whole message, not JSON
            sendAll(fd, garbage);
            break;
        default: // stays, and says nothing
            silent.push_back(fd);
            if (silent.size() > silentPerThread) {
                ::close(silent.front());
                silent.pop_front();
            }
            continue;
        }
        ::close(fd);
    }
    for (const int fd : silent)
        ::close(fd);
}

bool prepareFolders(const QString& root)
{
    for (const char* name : {"home", "config", "data", "cache", "state", "runtime"}) {
        if (!QDir().mkpath(root + QLatin1Char('/') + QLatin1String(name)))
            return false;
    }
    QFile::setPermissions(root + QStringLiteral("/runtime"),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    // A user who has started it before: no first-run window, no tray-host notice, no update
    // check (nothing leaves this machine).
    Defaults defaults(root + QStringLiteral("/config/marbletray/defaults.json"));
    defaults.setValue(QStringLiteral("HasLaunchedBefore"), true);
    defaults.setValue(QStringLiteral("NoTrayHostNoticeHidden"), true);
    defaults.setValue(QStringLiteral("UpdateAutoCheckEnabled"), false);
    defaults.flush();
    return QFile::exists(root + QStringLiteral("/config/marbletray/defaults.json"));
}

int intArgument(const QStringList& arguments, const QString& name, int fallback)
{
    for (const QString& argument : arguments) {
        if (argument.startsWith(name))
            return argument.mid(name.size()).toInt();
    }
    return fallback;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList arguments = QCoreApplication::arguments();
    const int threads = intArgument(arguments, QStringLiteral("--threads="), 64);
    const int seconds = intArgument(arguments, QStringLiteral("--seconds="), 10);

    // Never the user's folders: the program and this benchmark share temporary ones.
    QTemporaryDir root;
    if (!root.isValid() || !prepareFolders(root.path())) {
        std::fprintf(stderr, "instance_bench: the temporary folders could not be prepared\n");
        return 1;
    }
    const QString folders = root.path();
    qputenv("HOME", (folders + QStringLiteral("/home")).toUtf8());
    qputenv("XDG_CONFIG_HOME", (folders + QStringLiteral("/config")).toUtf8());
    qputenv("XDG_DATA_HOME", (folders + QStringLiteral("/data")).toUtf8());
    qputenv("XDG_CACHE_HOME", (folders + QStringLiteral("/cache")).toUtf8());
    qputenv("XDG_STATE_HOME", (folders + QStringLiteral("/state")).toUtf8());
    qputenv("XDG_RUNTIME_DIR", (folders + QStringLiteral("/runtime")).toUtf8());
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qunsetenv("DISPLAY");
    qunsetenv("WAYLAND_DISPLAY");

    QProcess program;
    program.setProcessChannelMode(QProcess::ForwardedChannels);
    program.start(QStringLiteral(MARBLETRAY_PROGRAM), {});
    if (!program.waitForStarted(10000)) {
        std::fprintf(stderr, "instance_bench: the program did not start\n");
        return 1;
    }
    const qint64 pid = program.processId();
    const QString socketPath = SingleInstance::socketPath();
    QElapsedTimer starting;
    starting.start();
    while (!QFileInfo::exists(socketPath) && starting.elapsed() < 30000)
        QThread::msleep(50);
    // The first later start builds the menu it pops up: before the first reading, not in it.
    const Answer warmUp = laterStart();
    if (!warmUp.answered) {
        std::fprintf(stderr, "instance_bench: the program does not answer on %s\n", qPrintable(socketPath));
        program.kill();
        program.waitForFinished(5000);
        return 1;
    }

    std::printf("The instance socket after %d s of connection churn from %d threads (each connection "
                "closed at once, cut off in its header or its message, sent a garbage message, or kept "
                "open and silent, %zu at a time per thread)\n",
                seconds, threads, silentPerThread);
    const double before = settledResidentMiB(pid, 3000);

    std::atomic<bool> sampling{true};
    std::atomic<double> peak{before};
    std::thread sampler([&] {
        while (sampling.load()) {
            const double now = residentMiB(pid);
            if (now > peak.load())
                peak.store(now);
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    });

    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const QByteArray native = QFile::encodeName(socketPath);
    std::memcpy(address.sun_path, native.constData(),
                std::min(size_t(native.size()), sizeof(address.sun_path) - 1));
    std::atomic<bool> stop{false};
    FloodCounts counts;
    std::vector<std::thread> flooders;
    QElapsedTimer flooding;
    flooding.start();
    for (int i = 0; i < threads; ++i)
        flooders.emplace_back(flood, std::cref(address), i, std::cref(stop), std::ref(counts));
    // Halfway, a later start of its own thread: the flood ends on time whatever it meets,
    // and so does the later start's waiting.
    QThread::msleep(ulong(seconds) * 500);
    Answer during;
    QThread* duringThread = QThread::create([&] { during = laterStart(qint64(seconds) * 500); });
    duringThread->start();
    while (flooding.elapsed() < qint64(seconds) * 1000)
        QThread::msleep(10);
    stop.store(true);
    for (std::thread& flooder : flooders)
        flooder.join();
    const double floodMs = bench::msSince(flooding);
    duringThread->wait();
    delete duringThread;
    const Answer after = laterStart();

    const double settled = settledResidentMiB(pid, 5000);
    sampling.store(false);
    sampler.join();
    const bool alive = program.state() == QProcess::Running;

    std::printf("  %ld connections in %.1f s (%ld more could not connect in 100 ms)\n",
                counts.connections.load(), floodMs / 1000, counts.refused.load());
    printAnswer("later start during the flood:", during);
    printAnswer("later start after the flood:", after);
    std::printf("  resident memory before:          %7.1f MiB\n", before);
    std::printf("  resident memory at the peak:     %7.1f MiB (+%.1f)\n", peak.load(), peak.load() - before);
    std::printf("  resident memory settled after:   %7.1f MiB (%+.1f)  goal: within %.0f MiB  %s\n", settled,
                settled - before, settledGoalMiB, verdict(alive && settled - before <= settledGoalMiB));
    if (!alive)
        std::printf("  the program ended during the run\n");
    std::fflush(stdout);

    program.terminate();
    if (!program.waitForFinished(10000))
        program.kill();
    program.waitForFinished(5000);
    return 0;
}
