/*
 * Checks how a launch token is read from the environment and how the X user time is parsed out of
 * its startup id. A list of ids, each with the time expected or none, drives the parsing; a
 * separate test sets the two environment variables twice, first to usable values and then to ones
 * that must be refused.
 */
#include "platform/desktop/LaunchToken.h"

#include "support/TempEnvironment.h"

#include <gtest/gtest.h>

#include <optional>
#include <ostream>

namespace marbletray {
namespace {

struct StartupIdCase
{
    const char* startupId;
    // Empty where the id holds no usable time.
    std::optional<quint32> time;
};

// GoogleTest finds this overload by the argument's type and prints the id in place of the struct's
// raw bytes.
void PrintTo(const StartupIdCase& c, std::ostream* os)
{
    *os << c.startupId;
}

class LaunchTokenTimeTest : public ::testing::TestWithParam<StartupIdCase>
{};

TEST_P(LaunchTokenTimeTest, TheUserTimeIsTheNumberAfterTheLastTimeMark)
{
    const LaunchToken token{QString::fromUtf8(GetParam().startupId), {}};
    EXPECT_EQ(token.userTime(), GetParam().time) << GetParam().startupId;
}

// The rest of the id after the last mark must be a plain number: "a_TIME1_TIME77" gives 77, while
// "_TIME12x" gives nothing rather than 12, and a sign is refused too.
INSTANTIATE_TEST_SUITE_P(StartupIds, LaunchTokenTimeTest,
                         ::testing::Values(
                             // As GNOME and KDE write them.
                             StartupIdCase{"gnome-shell/marbleTray/2906-1-host_TIME123456", 123456u},
                             StartupIdCase{"host;1650000000;281375;12345_TIME4294967295", 4294967295u},
                             StartupIdCase{"a_TIME1_TIME77", 77u}, StartupIdCase{"", std::nullopt},
                             StartupIdCase{"no-time-at-all", std::nullopt},
                             StartupIdCase{"ends_TIME", std::nullopt},
                             StartupIdCase{"_TIME12x", std::nullopt}, StartupIdCase{"_TIME-5", std::nullopt},
                             StartupIdCase{"_TIME+5", std::nullopt},
                             // CurrentTime is no time, and X times are 32 bits.
                             StartupIdCase{"_TIME0", std::nullopt},
                             StartupIdCase{"_TIME4294967296", std::nullopt}));

TEST(LaunchTokenTest, ComesFromTheEnvironmentWhenItCanBeAToken)
{
    test::TempEnvironment env;
    env.setVar("DESKTOP_STARTUP_ID", QStringLiteral("id_TIME42"));
    env.setVar("XDG_ACTIVATION_TOKEN", QStringLiteral("wayland-token"));
    LaunchToken token = LaunchToken::fromEnvironment();
    EXPECT_EQ(token.startupId, QStringLiteral("id_TIME42"));
    EXPECT_EQ(token.activationToken, QStringLiteral("wayland-token"));

    // One character over the limit, and below it a line break: each value is dropped, not
    // shortened or repaired, so the token ends up empty.
    env.setVar("DESKTOP_STARTUP_ID", QString(LaunchToken::maxLength + 1, QLatin1Char('x')));
    env.setVar("XDG_ACTIVATION_TOKEN", QStringLiteral("line\nbreak"));
    token = LaunchToken::fromEnvironment();
    EXPECT_TRUE(token.isEmpty());
    // The limit itself is still allowed, and the text keeps its full length.
    EXPECT_EQ(LaunchToken::accepted(QString(LaunchToken::maxLength, QLatin1Char('x'))).size(),
              LaunchToken::maxLength);
}

} // namespace
} // namespace marbletray
