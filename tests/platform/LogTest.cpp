#include "platform/Log.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

namespace marbletray {
namespace {

TEST(LogTest, FormatAppliesThePrivacyQualifiers)
{
    struct Case
    {
        QString actual;
        QString expected;
    };
    const Case cases[] = {
        {Log::format("plain %s", {"secret"}), "plain <private>"},
        {Log::format("shown %{public}s", {"text"}), "shown text"},
        {Log::format("hidden %{private}d", {42}), "hidden <private>"},
        {Log::format("number %d and %{public}@", {7, QStringLiteral("obj")}), "number 7 and obj"},
        {Log::format("PID %{public}d", {1234}), "PID 1234"},
        {Log::format("flag %{bool}d", {true}), "flag true"},
        {Log::format("flag %{bool}d", {0}), "flag false"},
        {Log::format("%lld items, %.1f%%", {qint64(3), 2.26}), "3 items, 2.3%"},
        {Log::format("%{public}s and %{public}s", {"one"}), "one and <missing>"},
        {Log::format("no arguments", {}), "no arguments"},
        {Log::format("unicode %{public}s ☀︎", {QStringLiteral("é")}), "unicode é ☀︎"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.actual, c.expected);
    }
}

TEST(LogTest, LinesReachTheSinkWithLevelAndCategory)
{
    test::LogCapture capture;
    const Log log("Probe");
    log.info("first %{public}s", "line");
    log.notice("second");
    log.error("third %s", "hidden");
    const auto lines = capture.lines();
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0].level, Log::Level::Info);
    EXPECT_EQ(lines[0].category, QStringLiteral("Probe"));
    EXPECT_EQ(lines[0].message, QStringLiteral("first line"));
    EXPECT_EQ(lines[1].level, Log::Level::Default);
    EXPECT_EQ(lines[2].level, Log::Level::Error);
    EXPECT_EQ(lines[2].message, QStringLiteral("third <private>"));
}

} // namespace
} // namespace marbletray
