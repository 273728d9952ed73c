// The live samplers of the menu's widget rows: one sample of each (system, network, Wi-Fi
// against a stand-in NetworkManager on a private bus) beside reading the same kernel files
// raw; the cost of starting them before a menu shows; and the processor time they take per
// second while a menu stays open, at their own rates.

#include "platform/settings/Defaults.h"
#include "platform/system/NetworkSampler.h"
#include "platform/system/NmWiFiReader.h"
#include "platform/system/SystemSampler.h"
#include "support/FakeNetworkManager.h"
#include "support/PrivateBus.h"
#include "widgets/NetworkManager.h"
#include "widgets/SystemInfoManager.h"
#include "widgets/WiFiManager.h"

#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>

#include "TimingReporter.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <ctime>
#include <memory>
#include <sys/statvfs.h>

using namespace marbletray;

namespace {

// Compares sampling through the program's own managers and readers with plain reads of the kernel
// files, then weighs the managers' running cost over a stretch of event loop. The managers live in
// one shared set that services() builds on first use; whoever starts a manager's live refresh
// stops it again before returning, so the next measurement begins with nothing running. Google
// Benchmark runs the timed loops first and the reporter prints their summary. Only then does main
// measure an idle stretch and a sampling stretch, subtract the two, and empty the shared set while
// the application object still exists.
struct Services
{
    std::unique_ptr<test::PrivateBus> bus;
    std::unique_ptr<QDBusConnection> service;
    std::unique_ptr<test::FakeNetworkManager> fake;
    std::unique_ptr<SystemInfoManager> system;
    std::unique_ptr<NetworkManager> network;
    std::unique_ptr<WiFiManager> wifi;
    // Stays false when the private bus has no address, and otherwise takes the fake service's own
    // word on whether it registered. BM_WiFiReading skips itself on false.
    bool wifiOnBus = false;
};

// Builds the set in a lambda that initialises a function-local static, so it runs once, on the
// first call. The display modes and the Wi-Fi switch are written to the settings before the
// managers are made from them.
Services& services()
{
    static Services s = [] {
        Services made;
        Defaults& defaults = Defaults::instance();
        defaults.setValue(QStringLiteral("SystemInfoDisplayMode"), QStringLiteral("terminal"));
        defaults.setValue(QStringLiteral("NetworkDisplayMode"), QStringLiteral("discreet"));
        defaults.setValue(QStringLiteral("WiFiEnabled"), true);
        made.system = std::make_unique<SystemInfoManager>(defaults);
        made.network = std::make_unique<NetworkManager>(defaults);
        made.bus = std::make_unique<test::PrivateBus>();
        // No connection is registered under this name, so the handle is a disconnected one. It
        // remains in use when the bus did not start, and the Wi-Fi manager is then still made and
        // can be started and stopped like the others.
        QDBusConnection client(QStringLiteral("none"));
        if (!made.bus->address().isEmpty()) {
            made.service = std::make_unique<QDBusConnection>(
                QDBusConnection::connectToBus(made.bus->address(), QStringLiteral("fake-nm")));
            made.fake = std::make_unique<test::FakeNetworkManager>(*made.service);
            made.fake->setPrimary(made.fake->wifiPath);
            made.fake->associate(true);
            // The connection's name matters: BM_WiFiReading later fetches this same connection as
            // "reader" instead of opening another. The fake service sits on a connection of its
            // own, so calls between the two go through the bus.
            client = QDBusConnection::connectToBus(made.bus->address(), QStringLiteral("reader"));
            made.wifiOnBus = made.fake->registered;
        }
        made.wifi = std::make_unique<WiFiManager>(defaults, std::make_unique<NmWiFiReader>(client));
        return made;
    }();
    return s;
}

double secondsSince(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Counts the processor time of all the process's threads, so work a sampler hands to a worker is
// included, while time spent sleeping in the event loop is not.
double processCpuSeconds()
{
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return double(ts.tv_sec) + double(ts.tv_nsec) / 1e9;
}

// A file that cannot be opened gives an empty array, so an absent counter does not end a baseline
// loop.
QByteArray readWhole(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void BM_SystemSample(benchmark::State& state)
{
    SystemInfoManager& system = *services().system;
    for (auto _ : state) {
        system.startLiveRefresh(); // one sample at once
        system.stopLiveRefresh();
    }
}

void BM_Baseline_SystemRawRead(benchmark::State& state)
{
    for (auto _ : state) {
        benchmark::DoNotOptimize(readWhole(QStringLiteral("/proc/stat")));
        benchmark::DoNotOptimize(readWhole(QStringLiteral("/proc/meminfo")));
        struct statvfs fs = {};
        benchmark::DoNotOptimize(::statvfs("/", &fs));
    }
}

void BM_NetworkSample(benchmark::State& state)
{
    const NetworkSampler sampler;
    // Read once before the loop so that the first measured round already has an earlier reading to
    // compare with. A read without a value becomes empty counters, here and inside the loop.
    NetworkManager::Counters previous = sampler.read().value_or(NetworkManager::Counters());
    for (auto _ : state) {
        NetworkManager::Counters current = sampler.read().value_or(NetworkManager::Counters());
        benchmark::DoNotOptimize(NetworkManager::throughput(previous, current, 1000));
        // Each reading becomes the earlier one of the next round, so a round costs one read and
        // one throughput calculation, never two reads.
        previous = std::move(current);
    }
}

void BM_Baseline_NetworkRawRead(benchmark::State& state)
{
    for (auto _ : state) {
        // The interfaces are listed anew in every round, so the listing is part of the baseline's
        // time along with two file reads for each interface.
        const QStringList names =
            QDir(QStringLiteral("/sys/class/net")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
        for (const QString& name : names) {
            const QString base = QStringLiteral("/sys/class/net/") + name + QStringLiteral("/statistics/");
            benchmark::DoNotOptimize(readWhole(base + QStringLiteral("rx_bytes")));
            benchmark::DoNotOptimize(readWhole(base + QStringLiteral("tx_bytes")));
        }
    }
}

void BM_WiFiReading(benchmark::State& state)
{
    Services& s = services();
    if (!s.wifiOnBus) {
        state.SkipWithError("no private bus");
        return;
    }
    // Looks up the connection that services() opened under this name, so services() must have run
    // first, as it has at the top of this function.
    NmWiFiReader reader(QDBusConnection(QStringLiteral("reader")));
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        bool done = false;
        reader.read([&](ConnectionReading) { done = true; });
        // Events are processed on this thread until the callback sets the flag. The callback holds
        // a reference to that local variable, so the loop must not be left before the answer has
        // come.
        while (!done)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 100);
        state.SetIterationTime(secondsSince(start));
    }
}

// Manual time covers the three starts alone. Stopping the managers and processing leftover events
// come after the time is set, so they stay out of the figure but still leave each round a stopped
// state to start from.
void BM_StartLiveWidgets(benchmark::State& state)
{
    Services& s = services();
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        s.system->startLiveRefresh();
        s.network->startLiveRefresh();
        s.wifi->startLiveRefresh(); // sends its first D-Bus call and returns
        state.SetIterationTime(secondsSince(start));
        s.system->stopLiveRefresh();
        s.network->stopLiveRefresh();
        s.wifi->stopLiveRefresh();
        QCoreApplication::processEvents(); // let the dropped reading finish
    }
}

BENCHMARK(BM_SystemSample)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Baseline_SystemRawRead)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_NetworkSample)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Baseline_NetworkRawRead)->Unit(benchmark::kMicrosecond);
// Manual time makes Google Benchmark add "/manual_time" to the reported name, which is why the
// summary looks up this benchmark and the next with that ending.
BENCHMARK(BM_WiFiReading)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_StartLiveWidgets)->UseManualTime()->Unit(benchmark::kMicrosecond);

/// Processor time per second of wall time over `seconds` of the event loop, with or without
/// the samplers running at their own rates.
double cpuMsPerSecond(bool sampling, int seconds)
{
    Services& s = services();
    if (sampling) {
        s.system->startLiveRefresh();
        s.network->startLiveRefresh();
        s.wifi->startLiveRefresh();
    }
    // The clocks are read after the managers have started, so building the shared set and the work
    // done inside the start calls are not counted, only what follows in the event loop.
    const double cpuStart = processCpuSeconds();
    const auto start = std::chrono::steady_clock::now();
    QEventLoop loop;
    QTimer::singleShot(seconds * 1000, &loop, &QEventLoop::quit);
    loop.exec();
    const double cpu = processCpuSeconds() - cpuStart;
    const double wall = secondsSince(start);
    // These run in the idle pass as well, where nothing was started, so a stop without a start has
    // to remain harmless.
    s.system->stopLiveRefresh();
    s.network->stopLiveRefresh();
    s.wifi->stopLiveRefresh();
    // Processor seconds per wall second, in milliseconds: 0.03 s used over 6 s gives 0.005, so 5
    // ms per second.
    return cpu / wall * 1000.0;
}

class SummaryReporter final : public marbletray::bench::TimingReporter
{
public:
    void Finalize() override
    {
        ConsoleReporter::Finalize();
        // The contains test keeps operator[] from adding an entry for a benchmark that did not
        // run; such a name prints as 0.
        const auto ms = [this](const std::string& name) { return m_ms.contains(name) ? m_ms[name] : 0.0; };
        std::printf("\nOne sample beside the raw reads of the same files:\n");
        std::printf("  system  %7.3f ms (raw /proc/stat, /proc/meminfo, statvfs %7.3f ms)\n",
                    ms("BM_SystemSample"), ms("BM_Baseline_SystemRawRead"));
        std::printf("  network %7.3f ms (raw /sys/class/net counters %7.3f ms)\n", ms("BM_NetworkSample"),
                    ms("BM_Baseline_NetworkRawRead"));
        std::printf("  Wi-Fi   %7.3f ms from call to answer, asynchronous (stand-in NetworkManager)\n",
                    ms("BM_WiFiReading/manual_time"));
        const double start = ms("BM_StartLiveWidgets/manual_time");
        std::printf("Goal: starting the live widgets adds under 1 ms to showing a menu: %.3f ms  %s\n", start,
                    start < 1.0 ? "goal met" : "goal MISSED");
    }
};

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir config;
    // Set before the application object and before services() first touches the settings, so that
    // lookups of the configuration folder from then on find the temporary one.
    qputenv("XDG_CONFIG_HOME", config.path().toUtf8());
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    SummaryReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();

    constexpr int seconds = 6;
    const double idle = cpuMsPerSecond(false, seconds);
    const double sampling = cpuMsPerSecond(true, seconds);
    // Taking away the idle figure leaves the samplers' share. As 10 ms per second is 1 %, dividing
    // by 10 gives the percentage: 4 ms/s is 0.4 %.
    const double cost = sampling - idle;
    std::printf("Goal: all live samplers together under 1 %% of one core (10 ms of CPU per second): "
                "%.3f ms/s while sampling, %.3f ms/s idle, %.3f ms/s for the samplers (%.3f %%)  %s\n",
                sampling, idle, cost, cost / 10.0, cost < 10.0 ? "goal met" : "goal MISSED");
    // The static set would otherwise be destroyed after main returns, when the application object
    // is already gone.
    services() = Services();
    return 0;
}
