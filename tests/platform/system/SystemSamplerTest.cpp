/*
 * Checks the CPU, memory and disk readings on two levels. parseStat and parseMeminfo get literal
 * text from tables of cases; the read methods get a folder of made files, then a missing folder,
 * and finally the real machine. An empty optional means the text or file could not be used.
 */
#include "platform/system/SystemSampler.h"

#include "support/TempEnvironment.h"

#include <gtest/gtest.h>

namespace marbletray {
namespace {

TEST(SystemSamplerTest, StatLines)
{
    struct Case
    {
        QByteArray text;
        std::optional<CpuTicks> expected;
    };
    // The total must be on the first line, under exactly "cpu", with at least four numbers.
    // Missing later fields count as zero, and numbers past the eighth are ignored. A number too
    // large for 64 bits rejects the line instead of being cut down.
    const Case cases[] = {
        {"cpu  10 20 30 40 50 60 70 80 90 100\ncpu0 1 2 3 4 5 6 7 8 9 10\n",
         CpuTicks{10, 20, 30, 40, 50, 60, 70, 80}},
        {"cpu 1 2 3 4\n", CpuTicks{1, 2, 3, 4, 0, 0, 0, 0}},
        {"cpu 1 2 3 4 5", CpuTicks{1, 2, 3, 4, 5, 0, 0, 0}},
        {"cpu 1 2 3\n", std::nullopt},
        {"cpu0 1 2 3 4\n", std::nullopt},
        {"intr 1 2 3 4\ncpu 1 2 3 4\n", std::nullopt},
        {"cpu  a b c d\n", std::nullopt},
        {"cpu 99999999999999999999999 1 1 1\n", std::nullopt},
        {"", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        const std::optional<CpuTicks> ticks = SystemSampler::parseStat(c.text);
        ASSERT_EQ(ticks.has_value(), c.expected.has_value());
        if (ticks) {
            EXPECT_EQ(ticks->user, c.expected->user);
            EXPECT_EQ(ticks->idle, c.expected->idle);
            EXPECT_EQ(ticks->iowait, c.expected->iowait);
            EXPECT_EQ(ticks->steal, c.expected->steal);
        }
    }
}

TEST(SystemSamplerTest, MeminfoLines)
{
    struct Case
    {
        QByteArray text;
        std::optional<MemoryInfo> expected;
    };
    // Values are in units of 1024 bytes, so 2 kB becomes 2048, and the two lines may come in
    // either order. MemAvailable is required: MemFree does not stand in for it.
    const Case cases[] = {
        {"MemTotal:       16000000 kB\nMemFree:  100 kB\nMemAvailable:    8000000 kB\n",
         MemoryInfo{8000000ull * 1024, 16000000ull * 1024}},
        {"MemAvailable: 2 kB\nMemTotal: 4 kB", MemoryInfo{2048, 4096}},
        {"MemTotal: 4 kB\nMemFree: 2 kB\n", std::nullopt},
        {"MemTotal: x kB\nMemAvailable: 2 kB\n", std::nullopt},
        {"MemTotal: 99999999999999999999 kB\nMemAvailable: 2 kB\n", std::nullopt},
        {"", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        const std::optional<MemoryInfo> memory = SystemSampler::parseMeminfo(c.text);
        ASSERT_EQ(memory.has_value(), c.expected.has_value());
        if (memory) {
            EXPECT_EQ(memory->available, c.expected->available);
            EXPECT_EQ(memory->total, c.expected->total);
        }
    }
}

TEST(SystemSamplerTest, ReadsFilesOfTheFolderItIsGiven)
{
    test::TempEnvironment env;
    env.writeFile(QStringLiteral("proc/stat"), "cpu  1 2 3 4 5 6 7 8 0 0\n");
    env.writeFile(QStringLiteral("proc/meminfo"), "MemTotal: 10 kB\nMemAvailable: 5 kB\n");
    // The first path replaces /proc; the second only has to lie on the file system whose space is
    // measured.
    const SystemSampler sampler(env.filesDir() + QStringLiteral("/proc"), env.filesDir());
    ASSERT_TRUE(sampler.readCpuTicks());
    EXPECT_EQ(sampler.readCpuTicks()->steal, 8u);
    EXPECT_EQ(sampler.readMemory()->total, 10240u);
    const std::optional<DiskSpace> disk = sampler.readDisk();
    ASSERT_TRUE(disk);
    // The real numbers depend on the host, so only their relation is checked.
    EXPECT_GT(disk->total, 0u);
    EXPECT_LE(disk->free, disk->total);

    int error = 0;
    const SystemSampler missing(env.filesDir() + QStringLiteral("/nothing"),
                                env.filesDir() + QStringLiteral("/nothing"));
    EXPECT_FALSE(missing.readCpuTicks(&error));
    EXPECT_EQ(error, ENOENT);
    EXPECT_FALSE(missing.readMemory());
    EXPECT_FALSE(missing.readDisk(&error));
    EXPECT_EQ(error, ENOENT);
    // Static, so it asks the machine itself and takes no notice of the folders above.
    EXPECT_GT(SystemSampler::physicalMemory(), 0u);
}

TEST(SystemSamplerTest, ReadsThisMachine)
{
    const SystemSampler sampler;
    ASSERT_TRUE(sampler.readCpuTicks());
    ASSERT_TRUE(sampler.readMemory());
    EXPECT_LE(sampler.readMemory()->available, sampler.readMemory()->total);
    EXPECT_TRUE(sampler.readDisk());
}

} // namespace
} // namespace marbletray
