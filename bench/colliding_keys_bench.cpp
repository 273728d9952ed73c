// Keys chosen to collide in the JSON reader's index of large objects. Whoever knew the seed
// of the index's hash could search for keys whose first probes all fall into a few slots,
// and an object of such keys read through linear probing alone costs the square of its
// size. Here they are searched for as such a person would, against the reader's own hash
// with its seed fixed (JsonReaderTesting), by trying candidate keys of the ordinary keys'
// length until enough of them have the low 20 bits of their hash below 4,096: their first
// probes all fall into slots 0 to 4,095 of every table from 4,096 to 2^20 slots.
// - An object of 80,000 such keys (about 1 MB) and one of 160,000, read by the reader
//   alone, beside objects of as many ordinary keys of the same length;
// - a sync file holding 80,000 such tombstones, read as the sync reads a peer's file,
//   beside one holding 80,000 ordinary tombstones.
// Read with the process's random seed, as the program reads, chosen keys must cost what
// ordinary keys cost (goal: 2x or less). Read with the seed fixed, the seed they were
// chosen against, the index's switch to a balanced tree bounds them: they cost what reading
// is allowed beside nlohmann's parse of the same bytes, which builds sorted maps whatever
// the keys (goal: 2x or less, as for every document read from outside).
// Every document is made in memory; nothing touches a real user folder.

#include "model/LinkCoding.h"
#include "model/LinkDates.h"
#include "platform/json/JsonReader.h"
#include "platform/json/JsonReaderTesting.h"
#include "sync/ExportCoding.h"
#include "sync/ExportData.h"

#include <QDir>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QTemporaryDir>

#include "Samples.h"
#include "TimingReporter.h"

#include <benchmark/benchmark.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstdio>
#include <iterator>
#include <map>
#include <random>
#include <string>
#include <vector>

using namespace marbletray;

namespace {

constexpr int smallObject = 80'000;
constexpr int largeObject = 160'000;
constexpr int tombstoneCount = 80'000;

// The first probe of a chosen key falls below this slot in every table of this many slots up
// to chosenBits.
constexpr std::uint32_t chosenSlots = 4096;
constexpr std::uint32_t chosenBits = 20;

enum class Keys
{
    Ordinary,
    // Chosen against the fixed seed, read with the process's random one.
    ChosenRandomSeed,
    // Chosen against the fixed seed and read with it.
    ChosenFixedSeed,
};

void pointXdgFoldersAtTemporaryOnes()
{
    static QTemporaryDir dir;
    for (const char* name :
         {"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_STATE_HOME"}) {
        const QString path = dir.filePath(QString::fromLatin1(name));
        QDir().mkpath(path);
        qputenv(name, path.toUtf8());
    }
}

// The tuning of the readers for as long as it lives.
class SeedFixed
{
public:
    explicit SeedFixed(bool fixed)
    {
        JsonReaderTesting::setMemberIndexTuning(JsonReaderTesting::MemberIndexTuning{.fixedSeed = fixed});
    }
    ~SeedFixed() { JsonReaderTesting::setMemberIndexTuning(std::nullopt); }
    SeedFixed(const SeedFixed&) = delete;
    SeedFixed& operator=(const SeedFixed&) = delete;
};

// The seconds the searches for chosen keys took, printed with the goals.
std::map<std::string, double>& searchSeconds()
{
    static std::map<std::string, double> seconds;
    return seconds;
}

// `count` keys that `candidate(i)` makes for i = 0, 1, … whose hash under the fixed seed has
// its low chosenBits bits below chosenSlots. Distinct candidates make distinct keys.
template <typename Candidate>
std::vector<std::string> chosenKeys(int count, Candidate candidate, const char* what)
{
    QElapsedTimer timer;
    timer.start();
    const SeedFixed fixed(true);
    std::vector<std::string> keys;
    keys.reserve(size_t(count));
    constexpr std::uint32_t mask = (std::uint32_t(1) << chosenBits) - 1;
    for (std::uint64_t i = 0; keys.size() < size_t(count); ++i) {
        std::string key = candidate(i);
        if ((JsonReaderTesting::memberIndexHash(key) & mask) < chosenSlots) {
            keys.push_back(std::move(key));
        }
    }
    searchSeconds()[what] = bench::msSince(timer) / 1e3;
    return keys;
}

// Object keys: "m" and six characters, as long as the ordinary "m000001".
std::string objectCandidate(std::uint64_t i)
{
    static constexpr char digits[] = "0123456789abcdefghijklmnopqrstuvwxyz";
    std::string key = "m000000";
    for (size_t at = key.size() - 1; at > 0; --at, i /= 36) {
        key[at] = digits[i % 36];
    }
    return key;
}

std::string ordinaryObjectKey(int i)
{
    return "m" + std::to_string(i + 1000000).substr(1);
}

// Tombstone keys: stable ids as the program writes them, upper-case UUIDs of random digits.
std::string uuidCandidate(std::mt19937_64& random)
{
    static constexpr char hex[] = "0123456789ABCDEF";
    std::string key(36, '-');
    std::uint64_t bits = random();
    for (size_t at = 0, used = 0; at < key.size(); ++at) {
        if (at == 8 || at == 13 || at == 18 || at == 23) {
            continue;
        }
        if (used == 16) {
            bits = random();
            used = 0;
        }
        key[at] = hex[bits & 15];
        bits >>= 4;
        ++used;
    }
    key[14] = '4';
    return key;
}

QByteArray objectOf(const std::vector<std::string>& keys)
{
    QByteArray text = "{";
    text.reserve(qsizetype(keys.size() * 16));
    for (size_t i = 0; i < keys.size(); ++i) {
        text += (i ? ",\"" : "\"") + QByteArray::fromStdString(keys[i]) +
                "\":" + QByteArray::number(int(i % 1000));
    }
    return text + "}";
}

const QByteArray& objectDocument(int count, bool chosen)
{
    static std::map<std::pair<int, bool>, QByteArray> documents;
    QByteArray& text = documents[{count, chosen}];
    if (text.isEmpty()) {
        std::vector<std::string> keys;
        if (chosen) {
            // The smaller object takes the first of the larger one's keys.
            static const std::vector<std::string> all =
                chosenKeys(largeObject, objectCandidate, "objects of 80,000 and 160,000 keys");
            keys.assign(all.begin(), all.begin() + count);
        } else {
            for (int i = 0; i < count; ++i) {
                keys.push_back(ordinaryObjectKey(i));
            }
        }
        text = objectOf(keys);
    }
    return text;
}

ExportData minimalDocument()
{
    ExportData document;
    document.appVersion = QStringLiteral("1.0");
    document.appBuild = QStringLiteral("1");
    document.exportDate = QDateTime(QDate(2025, 3, 14), QTime(9, 26, 53), Qt::UTC);
    return document;
}

// A sync file as the sync writes it, with tombstoneCount tombstones and a few links.
const QByteArray& syncDocument(bool chosen)
{
    static std::map<bool, QByteArray> documents;
    QByteArray& bytes = documents[chosen];
    if (bytes.isEmpty()) {
        std::mt19937_64 random(chosen ? 7 : 11);
        std::vector<std::string> keys;
        if (chosen) {
            keys = chosenKeys(
                tombstoneCount, [&](std::uint64_t) { return uuidCandidate(random); }, "sync file");
        } else {
            for (int i = 0; i < tombstoneCount; ++i) {
                keys.push_back(uuidCandidate(random));
            }
        }
        ExportData document = minimalDocument();
        std::map<QString, QDateTime> tombstones;
        const QDateTime deleted(QDate(2026, 11, 2), QTime(8, 0), Qt::UTC);
        for (size_t i = 0; i < keys.size(); ++i) {
            tombstones[QString::fromStdString(keys[i])] = deleted.addSecs(qint64(i));
        }
        document.deletedTombstones = std::move(tombstones);
        for (int i = 0; i < 20; ++i) {
            LinkItem link;
            link.name = QStringLiteral("Link %1").arg(i);
            link.type = LinkType::Url;
            link.path = QStringLiteral("https://example.org/%1").arg(i);
            link.stableId = newUuidString();
            link.createdAt = link.modifiedAt = deleted;
            document.links.push_back(std::move(link));
        }
        bytes = ExportCoding::encode(document, LinkCoding::exportEncoder());
    }
    return bytes;
}

// Objects whose index switched to the ordered tree during one read, for the report.
void countSwitches(benchmark::State& state, size_t before)
{
    const auto reads = double(state.iterations());
    state.counters["ordered"] =
        reads > 0 ? double(JsonReaderTesting::orderedIndexCount() - before) / reads : 0;
}

void BM_Object(benchmark::State& state, int count, Keys keys)
{
    const QByteArray& text = objectDocument(count, keys != Keys::Ordinary);
    const SeedFixed seed(keys == Keys::ChosenFixedSeed);
    nlohmann::ordered_json value;
    QString error;
    if (!JsonReader::read(text, value, error) || value.size() != size_t(count)) {
        state.SkipWithError(("the object does not read: " + error.toStdString()).c_str());
        return;
    }
    const size_t before = JsonReaderTesting::orderedIndexCount();
    for (auto _ : state) {
        nlohmann::ordered_json read;
        JsonReader::read(text, read, error);
        benchmark::DoNotOptimize(read.size());
    }
    countSwitches(state, before);
    state.counters["bytes"] = double(text.size());
}
BENCHMARK_CAPTURE(BM_Object, ordinary_80k, smallObject, Keys::Ordinary)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Object, chosen_80k, smallObject, Keys::ChosenRandomSeed)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Object, chosen_80k_fixed_seed, smallObject, Keys::ChosenFixedSeed)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Object, ordinary_160k, largeObject, Keys::Ordinary)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Object, chosen_160k, largeObject, Keys::ChosenRandomSeed)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Object, chosen_160k_fixed_seed, largeObject, Keys::ChosenFixedSeed)
    ->Unit(benchmark::kMillisecond);

// nlohmann's parse of the same bytes, into sorted maps: its cost does not depend on hashes.
void BM_Nlohmann(benchmark::State& state, const QByteArray& (*document)())
{
    const QByteArray& bytes = document();
    for (auto _ : state) {
        auto json = nlohmann::json::parse(bytes.constData(), bytes.constData() + bytes.size());
        benchmark::DoNotOptimize(json.size());
    }
}
const QByteArray& chosenSmallObject()
{
    return objectDocument(smallObject, true);
}
const QByteArray& chosenLargeObject()
{
    return objectDocument(largeObject, true);
}
const QByteArray& chosenSyncDocument()
{
    return syncDocument(true);
}
BENCHMARK_CAPTURE(BM_Nlohmann, chosen_80k, chosenSmallObject)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Nlohmann, chosen_160k, chosenLargeObject)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Nlohmann, chosen_sync_file, chosenSyncDocument)->Unit(benchmark::kMillisecond);

// The sync reads a peer's file with its dates as written.
void BM_SyncFile(benchmark::State& state, Keys keys)
{
    const QByteArray& bytes = syncDocument(keys != Keys::Ordinary);
    const SeedFixed seed(keys == Keys::ChosenFixedSeed);
    QString error;
    const auto document = ExportCoding::decode(bytes, &error, LinkCoding::DateSource::Own);
    if (!document || !document->deletedTombstones ||
        document->deletedTombstones->size() != size_t(tombstoneCount)) {
        state.SkipWithError(("the sync file does not read: " + error.toStdString()).c_str());
        return;
    }
    const size_t before = JsonReaderTesting::orderedIndexCount();
    for (auto _ : state) {
        benchmark::DoNotOptimize(ExportCoding::decode(bytes, nullptr, LinkCoding::DateSource::Own));
    }
    countSwitches(state, before);
    state.counters["bytes"] = double(bytes.size());
}
BENCHMARK_CAPTURE(BM_SyncFile, ordinary, Keys::Ordinary)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_SyncFile, chosen, Keys::ChosenRandomSeed)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_SyncFile, chosen_fixed_seed, Keys::ChosenFixedSeed)->Unit(benchmark::kMillisecond);

class SummaryReporter final : public bench::TimingReporter
{
public:
    void Finalize() override
    {
        ConsoleReporter::Finalize();
        const struct
        {
            const char* label;
            const char* ordinary;
            const char* chosen;
            const char* nlohmann;
        } cases[] = {
            {"object of 80,000 keys", "BM_Object/ordinary_80k", "BM_Object/chosen_80k",
             "BM_Nlohmann/chosen_80k"},
            {"object of 160,000 keys", "BM_Object/ordinary_160k", "BM_Object/chosen_160k",
             "BM_Nlohmann/chosen_160k"},
            {"sync file, 80,000 tombstones", "BM_SyncFile/ordinary", "BM_SyncFile/chosen",
             "BM_Nlohmann/chosen_sync_file"},
        };
        std::printf("\nSearch for the chosen keys:");
        for (const auto& [what, seconds] : searchSeconds()) {
            std::printf(" %s %.2f s;", what.c_str(), seconds);
        }
        std::printf(
            "\nKeys chosen to collide, read with the process's random seed, beside as many ordinary keys:\n");
        for (const auto& c : cases) {
            line(c.label, c.chosen, c.ordinary, 2.0);
        }
        std::printf(
            "The same keys read with the seed they were chosen against, where the balanced tree bounds "
            "them,\nbeside nlohmann::json::parse of the same bytes (sorted maps):\n");
        for (const auto& c : cases) {
            line(c.label, (std::string(c.chosen) + "_fixed_seed").c_str(), c.nlohmann, 2.0);
        }
        const char* names[] = {"BM_Object/chosen_80k_fixed_seed", "BM_Object/chosen_160k_fixed_seed",
                               "BM_Nlohmann/chosen_80k", "BM_Nlohmann/chosen_160k"};
        if (std::all_of(std::begin(names), std::end(names),
                        [&](const char* name) { return m_ms.contains(name); })) {
            std::printf("  %-30s %9.2fx, nlohmann %.2fx (no goal of its own; square time is 4x)\n",
                        "80,000 keys to 160,000", m_ms[names[1]] / m_ms[names[0]],
                        m_ms[names[3]] / m_ms[names[2]]);
        }
    }

private:
    void line(const char* label, const char* measured, const char* baseline, double goal)
    {
        if (!m_ms.contains(measured) || !m_ms.contains(baseline)) {
            return;
        }
        const double ratio = m_ms[measured] / m_ms[baseline];
        std::printf("  %-30s %9.2f ms beside %9.2f ms = %5.2fx (goal: %.0fx or less) %s\n", label,
                    m_ms[measured], m_ms[baseline], ratio, goal, ratio <= goal ? "met" : "MISSED");
    }
};

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    pointXdgFoldersAtTemporaryOnes();
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    SummaryReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
