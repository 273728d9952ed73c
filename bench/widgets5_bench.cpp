// The clipboard history's and the calendar widget's costs: detecting a 10 MiB text and a
// 20-megapixel PNG (the main thread's share, the worker's share and the peak memory), and a
// calendar refresh over 5,000 events in 50 files (read, expand, select). Everything runs on
// temporary folders; no user folder is touched.

#include "platform/calendar/ICalendarSource.h"
#include "platform/desktop/Clipboard.h"
#include "widgets/CalendarSelection.h"
#include "widgets/ClipboardDetection.h"
#include "widgets/ClipboardImageCache.h"
#include "widgets/PasteboardSnapshot.h"

#include <QBuffer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QMimeData>
#include <QPainter>
#include <QTemporaryDir>
#include <QTimeZone>

#include "TimingReporter.h"

#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <cstdio>

using namespace marbletray;

namespace {

// Made at the first call and shared by the image cache and the calendar files. As a function-local
// static it lasts until the process exits, when its destructor removes the folder, so paths handed
// out from it stay valid for all runs.
QTemporaryDir& scratch()
{
    static QTemporaryDir dir;
    return dir;
}

// The kernel reports the high-water mark of resident memory in KiB on Linux, hence the division by
// 1024. The mark never falls while the process lives, so a reading also covers whatever ran
// earlier.
double peakRssMiB()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_maxrss) / 1024.0;
}

// The text holds 10,485,760 ASCII characters: 10 MiB as UTF-8, but 20 MiB in memory, since a
// QString stores two bytes for each. Every call allocates a new object and hands the raw pointer
// to the caller.
QMimeData* largeText()
{
    auto* data = new QMimeData;
    data->setText(QString(10 * 1024 * 1024, QLatin1Char('x')));
    return data;
}

QMimeData* largePng()
{
    // The image is painted and encoded once, at the first call. Later calls only wrap the same
    // implicitly shared bytes in a new QMimeData.
    static const QByteArray bytes = [] {
        // 5000 x 4000 gives the 20 million pixels, about 76 MiB at four bytes each once decoded.
        // QImage leaves its pixels uninitialised, so the gradient has to fill the whole rectangle.
        QImage image(5000, 4000, QImage::Format_RGB32);
        QPainter painter(&image);
        QLinearGradient gradient(0, 0, 5000, 4000);
        gradient.setColorAt(0, Qt::darkBlue);
        gradient.setColorAt(1, Qt::yellow);
        painter.fillRect(image.rect(), gradient);
        // Painting must be finished before the image is read for encoding.
        painter.end();
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "PNG");
        return png;
    }();
    auto* data = new QMimeData;
    data->setData(QStringLiteral("image/png"), bytes);
    return data;
}

// What a check does on the main thread: the secret test, the snapshot, the size decision.
void mainThreadShare(benchmark::State& state, QMimeData* (*content)())
{
    Clipboard clipboard;
    clipboard.setMimeData(content());
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        const bool concealed = clipboard.isConcealed();
        const PasteboardSnapshot snapshot = PasteboardSnapshot::read(clipboard);
        const bool large = snapshot.isAtLeast(262144);
        // The benchmarks are registered with manual time, so this value, in seconds, is what the
        // library reports and uses to choose the number of iterations. The clipboard's filling is
        // outside it.
        state.SetIterationTime(double(timer.nsecsElapsed()) / 1e9);
        benchmark::DoNotOptimize(concealed);
        benchmark::DoNotOptimize(large);
    }
}

// Times the detection alone: the snapshot is taken once, before the loop, and each round works on
// that same snapshot.
void workerShare(benchmark::State& state, QMimeData* (*content)())
{
    Clipboard clipboard;
    clipboard.setMimeData(content());
    const PasteboardSnapshot snapshot = PasteboardSnapshot::read(clipboard);
    const ClipboardImageCache cache(scratch().filePath(QStringLiteral("marbletray/clipboard")));
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        std::optional<ClipboardEntry> entry = ClipboardDetection::detectClipboardContent(snapshot, {}, cache);
        // The time is taken before the entry's cleanup, which therefore does not count towards the
        // result.
        state.SetIterationTime(double(timer.nsecsElapsed()) / 1e9);
        if (entry)
            entry->payload.cleanup(const_cast<ClipboardImageCache&>(cache));
    }
    state.counters["peakRssMiB"] = peakRssMiB();
}

void BM_ClipboardText10MiB_MainThread(benchmark::State& state)
{
    mainThreadShare(state, &largeText);
}
void BM_ClipboardText10MiB_Worker(benchmark::State& state)
{
    workerShare(state, &largeText);
}
void BM_ClipboardPng20MP_MainThread(benchmark::State& state)
{
    mainThreadShare(state, &largePng);
}
void BM_ClipboardPng20MP_Worker(benchmark::State& state)
{
    workerShare(state, &largePng);
}

// 50 files of 100 events each: a fifth of them weekly, the rest single events spread over
// two weeks around the fetch instant, in a named time zone.
QString calendarFolder()
{
    // The files are written once, so repeated runs of the benchmark read the same folder.
    static const QString folder = [] {
        const QString path = scratch().filePath(QStringLiteral("calendars/bench"));
        QDir().mkpath(path);
        const QDateTime base(QDate(2026, 12, 7), QTime(8, 0), QTimeZone::utc());
        for (int f = 0; f < 50; ++f) {
            QByteArray ics = "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//bench//EN\r\n";
            for (int e = 0; e < 100; ++e) {
                const int n = f * 100 + e;
                // 336 hours are 14 days, so the starts repeat after 336 events: event 340 begins 4
                // hours after the base, at 12:00 on 7 December. The digits computed in UTC are
                // then written as Paris local time.
                const QDateTime start = base.addSecs(qint64(n % 336) * 3600);
                ics += "BEGIN:VEVENT\r\nUID:bench-" + QByteArray::number(n) + "\r\nSUMMARY:Event " +
                       QByteArray::number(n) + "\r\nDTSTART;TZID=Europe/Paris:" +
                       start.toString(QStringLiteral("yyyyMMdd'T'HHmmss")).toLatin1() +
                       "\r\nDURATION:PT45M\r\n";
                // Event 0 starts on 7 December at 08:00 and recurs on the 14th, before the window
                // opens at 10:00, and on the 21st, inside it. Such events make the refresh expand
                // recurrences instead of only filtering by date.
                if (n % 5 == 0)
                    ics += "RRULE:FREQ=WEEKLY\r\n";
                ics += "END:VEVENT\r\n";
            }
            ics += "END:VCALENDAR\r\n";
            // The file object ends with each round, which flushes and closes the file before
            // anything reads the folder.
            QFile file(path + QStringLiteral("/calendar-%1.ics").arg(f));
            file.open(QIODevice::WriteOnly);
            file.write(ics);
        }
        return path;
    }();
    return folder;
}

void BM_CalendarRefresh5000Events50Files(benchmark::State& state)
{
    ICalendarSource source;
    source.setExtraLocations({calendarFolder()});
    const QTimeZone zone("Europe/Paris");
    const QDateTime from(QDate(2026, 12, 14), QTime(10, 0), zone);
    std::size_t read = 0;
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        std::vector<CalendarEvent> events = source.events(from, from.addDays(7));
        // The count is taken here because the next statement moves the vector away.
        read = events.size();
        const std::vector<CalendarEventInfo> shown =
            CalendarSelection::select(std::move(events), from, 2, 5, zone);
        state.SetIterationTime(double(timer.nsecsElapsed()) / 1e9);
        benchmark::DoNotOptimize(shown);
    }
    state.counters["eventsInWindow"] = double(read);
}

// Registration order is run order: the text benchmarks come first, so the text worker's peak
// memory is read before the large PNG is made.
BENCHMARK(BM_ClipboardText10MiB_MainThread)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ClipboardText10MiB_Worker)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ClipboardPng20MP_MainThread)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ClipboardPng20MP_Worker)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_CalendarRefresh5000Events50Files)->UseManualTime()->Unit(benchmark::kMillisecond);

class SummaryReporter final : public bench::TimingReporter
{
public:
    void Finalize() override
    {
        ConsoleReporter::Finalize();
        const auto ms = [this](const char* name) {
            // The library appends this suffix to the name of a benchmark with manual time. A name
            // with no result gives -1, which the verdict below counts as missed.
            const std::string key = std::string(name) + "/manual_time";
            return m_ms.contains(key) ? m_ms[key] : -1.0;
        };
        const auto verdict = [](double value, double goal) {
            return value >= 0 && value <= goal ? "goal met" : "goal MISSED";
        };
        std::printf("\nGoals: the main thread is never busy more than 2 ms for a clipboard item; a calendar "
                    "refresh of 5,000 events in 50 files takes under 100 ms.\n");
        for (const char* item : {"BM_ClipboardText10MiB", "BM_ClipboardPng20MP"}) {
            const double main = ms((std::string(item) + "_MainThread").c_str());
            double worker = ms((std::string(item) + "_Worker").c_str());
            // A fixed iteration count becomes part of the reported name, so the PNG worker is
            // found only as "BM_ClipboardPng20MP_Worker/iterations:3/manual_time"; the text worker
            // is found at the first try.
            if (worker < 0)
                worker = ms((std::string(item) + "_Worker/iterations:3").c_str());
            // Adding 3 to the pointer skips the "BM_" prefix. The main thread's figure is printed
            // in microseconds but judged in milliseconds: 1.5 ms prints as 1500.0 us and meets the
            // goal of 2.
            std::printf("  %-22s main thread %8.1f us (goal 2 ms, %s), worker %8.2f ms\n", item + 3,
                        main * 1000.0, verdict(main, 2.0), worker);
        }
        const double calendar = ms("BM_CalendarRefresh5000Events50Files");
        std::printf("  calendar refresh       %7.2f ms (goal 100 ms, %s)\n", calendar,
                    verdict(calendar, 100.0));
        std::printf("  peak memory of the process: %.1f MiB\n", peakRssMiB());
    }
};

} // namespace

int main(int argc, char** argv)
{
    // Qt picks its platform plugin when the application object is constructed, so this must be set
    // earlier. The offscreen plugin needs no display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // Declared before the application, so it is destroyed after it and the folder exists for as
    // long as Qt may use it.
    QTemporaryDir config;
    qputenv("XDG_CONFIG_HOME", config.path().toUtf8());
    // The calendar source also reads the default locations: those of an empty folder here.
    qputenv("XDG_DATA_HOME", config.path().toUtf8());
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    SummaryReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
