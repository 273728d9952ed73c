/*
 * Checks the text a Log produces, the level and category its lines carry, which levels a process
 * writes to standard error, and when FailureEpisode reports a change. Formatting goes through the
 * static Log::format, and delivery through a LogCapture in this process. Written output needs a
 * separate process, so one test starts this same executable again, limited to LogChildTest, and
 * compares what it prints.
 */
#include "platform/Log.h"
#include "platform/FailureEpisode.h"
#include "support/LogCapture.h"
#include "support/Waits.h"

#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>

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
    // Without a qualifier a string is hidden while a number is shown; public and private override
    // that either way. A placeholder left without an argument prints <missing>, and 2.26 under
    // %.1f rounds to 2.3.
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
    // The checks below index into the list, so a wrong size has to end the test here.
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0].level, Log::Level::Info);
    EXPECT_EQ(lines[0].category, QStringLiteral("Probe"));
    EXPECT_EQ(lines[0].message, QStringLiteral("first line"));
    // notice() logs at the level named Default.
    EXPECT_EQ(lines[1].level, Log::Level::Default);
    EXPECT_EQ(lines[2].level, Log::Level::Error);
    EXPECT_EQ(lines[2].message, QStringLiteral("third <private>"));
}

TEST(LogTest, DebugLinesReachTheSinkBelowEveryWrittenLevel)
{
    test::LogCapture capture;
    const Log log("Probe");
    log.debug("routine %{public}d", 3);
    const auto lines = capture.lines();
    // The sink receives debug lines although nothing here sets MARBLETRAY_LOG_DEBUG; that setting
    // decides only what is written out.
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].level, Log::Level::Debug);
    EXPECT_EQ(lines[0].message, QStringLiteral("routine 3"));
    EXPECT_LT(Log::Level::Debug, Log::Level::Info);
}

// Run by the next test in a child process: one line of each level.
TEST(LogChildTest, WritesOneLineOfEachLevel)
{
    // In an ordinary run the variable is unset and the test skips itself.
    if (qEnvironmentVariable("MARBLETRAY_LOG_TEST_CHILD") != QLatin1String("1"))
        GTEST_SKIP() << "run by DebugLinesAreWrittenOnlyWhenAskedFor";
    const Log log("Probe");
    // The parent compares the lines in order, so these calls must keep the sequence of its
    // expected list.
    log.debug("debug line");
    log.info("info line");
    log.notice("default line");
    log.error("error line");
}

TEST(LogTest, DebugLinesAreWrittenOnlyWhenAskedFor)
{
    struct Case
    {
        const char* debugSetting;
        QStringList expected;
    };
    const QStringList written{QStringLiteral("[Probe] info line"), QStringLiteral("[Probe] default line"),
                              QStringLiteral("[Probe] error line")};
    // A null setting leaves the variable unset. Unset and "0" both give three lines, while "1"
    // adds the debug line in front.
    const Case cases[] = {
        {nullptr, written},
        {"0", written},
        {"1", QStringList{QStringLiteral("[Probe] debug line")} + written},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.debugSetting ? c.debugSetting : "unset");
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("MARBLETRAY_LOG_TEST_CHILD"), QStringLiteral("1"));
        env.insert(QStringLiteral("MARBLETRAY_LOG_STDERR"), QStringLiteral("1"));
        // The child starts from a copy of this process's environment, so a value already set there
        // would otherwise spoil the unset case.
        env.remove(QStringLiteral("MARBLETRAY_LOG_DEBUG"));
        if (c.debugSetting)
            env.insert(QStringLiteral("MARBLETRAY_LOG_DEBUG"), QString::fromLatin1(c.debugSetting));
        QProcess child;
        child.setProcessEnvironment(env);
        // On Linux this link leads to the running executable, so the child is this same test
        // program. The filter must keep matching the child test's name, or nothing would be
        // logged.
        child.start(QFile::symLinkTarget(QStringLiteral("/proc/self/exe")),
                    {QStringLiteral("--gtest_filter=LogChildTest.WritesOneLineOfEachLevel")});
        ASSERT_TRUE(child.waitForFinished(test::waitMs));
        // A skipped test also exits with 0, so only the comparison of lines below shows that the
        // child really logged.
        EXPECT_EQ(child.exitCode(), 0);
        QStringList lines;
        for (const QByteArray& line : child.readAllStandardError().split('\n')) {
            // Drops whatever else the child prints on standard error, including the empty piece
            // after the last newline.
            if (line.startsWith("[Probe] "))
                lines << QString::fromUtf8(line);
        }
        EXPECT_EQ(lines, c.expected);
    }
}

TEST(FailureEpisodeTest, SaysWhenAFailureBeginsChangesAndEnds)
{
    struct Step
    {
        const char* attempt; // "ok", or what failed
        // Whether the call for this attempt should return true, meaning there is something new to
        // log.
        bool written;
    };
    // Offline for a while, online, offline again, then a failure of another kind.
    const Step steps[] = {
        {"ok", false},      {"offline", true},   {"offline", false}, {"offline", false},
        {"ok", true},       {"ok", false},       {"offline", true},  {"offline", false},
        {"HTTP 500", true}, {"HTTP 500", false}, {"ok", true},
    };
    // One object serves all the steps, since each answer depends on the attempts before it.
    FailureEpisode episode;
    int index = 0;
    for (const Step& step : steps) {
        // Several steps share the same attempt text, so the index tells which one failed.
        SCOPED_TRACE(index++);
        const bool ok = QLatin1String(step.attempt) == QLatin1String("ok");
        // begins() returns true for a first failure or a different one: "offline" twice gives true
        // then false, and "HTTP 500" after it gives true again. ends() returns true only when a
        // failure was in progress, so a second "ok" gives false.
        const bool written = ok ? episode.ends() : episode.begins(QString::fromLatin1(step.attempt));
        EXPECT_EQ(written, step.written) << step.attempt;
        // The state has to be right after silent steps as well.
        EXPECT_EQ(episode.isFailing(), !ok);
    }
}

} // namespace
} // namespace marbletray
