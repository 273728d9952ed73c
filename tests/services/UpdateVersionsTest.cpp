/*
 * Runs the separate decisions behind an update check, mostly as tables, with no server and no
 * manager object. Decoding turns a feed body into version, build and address; the version is split
 * into numbers and compared with the running one, and builds break a tie. Further tables decide
 * whether a check is due and which feed address is used. Each row goes through one static
 * function, and its name or inputs are printed when it fails.
 */
#include "services/UpdateInfo.h"
#include "services/UpdateManager.h"

#include <gtest/gtest.h>

#include <ostream>

#include <limits>
#include <vector>

namespace marbletray {
namespace {

struct ComponentsCase
{
    const char* version;
    std::vector<qint64> expected;

    friend void PrintTo(const ComponentsCase& c, std::ostream* os) { *os << c.version; }
};

class VersionComponentsTest : public ::testing::TestWithParam<ComponentsCase>
{};

TEST_P(VersionComponentsTest, SplitsAndParsesPieces)
{
    EXPECT_EQ(UpdateManager::versionComponents(QString::fromUtf8(GetParam().version)), GetParam().expected);
}

// Empty pieces are dropped, so 1..2 gives 1 and 2, and three dots give nothing. A piece that is
// not wholly a number counts as 0: 2.0-beta splits into 2 and 0-beta, and the second becomes 0. A
// sign is accepted; a space or a non-ASCII digit is not. A number beyond the signed 64-bit range
// also becomes 0 instead of the nearest limit, so 9223372036854775808 gives 0 while one less is
// kept.
INSTANTIATE_TEST_SUITE_P(Table, VersionComponentsTest,
                         ::testing::Values(ComponentsCase{"1.4.2", {1, 4, 2}}, ComponentsCase{"1..2", {1, 2}},
                                           ComponentsCase{".1.2", {1, 2}}, ComponentsCase{"1.2.", {1, 2}},
                                           ComponentsCase{"", {}}, ComponentsCase{"...", {}},
                                           ComponentsCase{"2.0-beta", {2, 0}}, ComponentsCase{"abc", {0}},
                                           ComponentsCase{"1. 2", {1, 0}}, ComponentsCase{"+3.-4", {3, -4}},
                                           ComponentsCase{"9223372036854775807.9223372036854775808",
                                                          {std::numeric_limits<qint64>::max(), 0}},
                                           ComponentsCase{"-9223372036854775809.1", {0, 1}},
                                           ComponentsCase{"1.٣", {1, 0}}));

struct NewerCase
{
    const char* remoteVersion;
    const char* remoteBuild;
    const char* currentVersion;
    const char* currentBuild;
    bool newer;

    friend void PrintTo(const NewerCase& c, std::ostream* os)
    {
        *os << c.remoteVersion << " (" << c.remoteBuild << ") vs " << c.currentVersion << " ("
            << c.currentBuild << ")";
    }
};

class IsNewerTest : public ::testing::TestWithParam<NewerCase>
{};

TEST_P(IsNewerTest, ComparesPiecesThenBuilds)
{
    const NewerCase& c = GetParam();
    const UpdateInfo remote{QString::fromUtf8(c.remoteVersion), QString::fromUtf8(c.remoteBuild),
                            QUrl(QStringLiteral("https://example.org/")), std::nullopt};
    EXPECT_EQ(UpdateManager::isNewer(remote, QString::fromUtf8(c.currentVersion),
                                     QString::fromUtf8(c.currentBuild)),
              c.newer)
        << c.remoteVersion << " (" << c.remoteBuild << ") vs " << c.currentVersion << " (" << c.currentBuild
        << ")";
}

INSTANTIATE_TEST_SUITE_P(
    Table, IsNewerTest,
    ::testing::Values(NewerCase{"1.10", "1", "1.9", "1", true}, NewerCase{"1.9", "1", "1.10", "1", false},
                      NewerCase{"1.2", "58", "1.2.0", "57", true},
                      NewerCase{"1.2", "57", "1.2.0", "57", false},
                      NewerCase{"1.2", "99", "1.2.0.1", "1", false},
                      NewerCase{"2.0-beta", "1", "2.0", "1", false}, NewerCase{"1.0", "x", "1.0", "0", false},
                      NewerCase{"", "2", "", "1", true}, NewerCase{"0.1", "1", "0.0", "0", true}));

// When both texts match the build adds nothing, so 3 with build 3 stays 3, not 3 (3).
TEST(DisplayVersionTest, JoinsVersionAndBuildUnlessEqual)
{
    EXPECT_EQ(UpdateManager::displayVersion(QStringLiteral("3"), QStringLiteral("3")), QStringLiteral("3"));
    EXPECT_EQ(UpdateManager::displayVersion(QStringLiteral("1.4"), QStringLiteral("27")),
              QStringLiteral("1.4 (27)"));
}

struct DueCase
{
    const char* name;
    bool enabled;
    std::optional<qint64> secondsAgo; // none: never checked
    bool due;

    friend void PrintTo(const DueCase& c, std::ostream* os) { *os << c.name; }
};

class CheckDueTest : public ::testing::TestWithParam<DueCase>
{};

TEST_P(CheckDueTest, FollowsTheSwitchAndTheDay)
{
    const QDateTime now(QDate(2026, 12, 13), QTime(12, 0), Qt::UTC);
    // A row without a number becomes an invalid date, which means never checked. For -3600 the
    // sign turns, and the last check lies at 13:00, an hour after now.
    const QDateTime last = GetParam().secondsAgo ? now.addSecs(-*GetParam().secondsAgo) : QDateTime();
    EXPECT_EQ(UpdateManager::isCheckDue(GetParam().enabled, last, now), GetParam().due) << GetParam().name;
}

// The limit of one day belongs to the due side: 86,399 seconds is too early, 86,400 is enough. A
// last check in the future counts as due, so a clock that once ran ahead cannot hold checks back.
INSTANTIATE_TEST_SUITE_P(Table, CheckDueTest,
                         ::testing::Values(DueCase{"never checked", true, std::nullopt, true},
                                           DueCase{"86399 s ago", true, 86399, false},
                                           DueCase{"86400 s ago", true, 86400, true},
                                           DueCase{"disabled", false, std::nullopt, false},
                                           DueCase{"disabled and old", false, 200000, false},
                                           DueCase{"in the future", true, -3600, true}));

// Only the settings address can be absent as well as blank, hence the optional. The source names
// where the address came from, even when it was refused.
struct AddressCase
{
    const char* name;
    const char* environment;
    std::optional<const char*> settings;
    const char* build;
    const char* expectedUrl; // empty: none
    const char* source;
    bool refused;

    friend void PrintTo(const AddressCase& c, std::ostream* os) { *os << c.name; }
};

class FeedAddressTest : public ::testing::TestWithParam<AddressCase>
{};

TEST_P(FeedAddressTest, FirstFoundWinsAndOnlyHttpsOrLoopbackIsTaken)
{
    const AddressCase& c = GetParam();
    const std::optional<QString> settings =
        c.settings ? std::optional<QString>(QString::fromUtf8(*c.settings)) : std::nullopt;
    const UpdateManager::FeedAddress address = UpdateManager::resolveFeedAddress(
        QString::fromUtf8(c.environment), settings, QString::fromUtf8(c.build));
    EXPECT_EQ(address.url, QUrl(QString::fromUtf8(c.expectedUrl))) << c.name;
    EXPECT_EQ(address.source, QString::fromUtf8(c.source)) << c.name;
    EXPECT_EQ(address.refused, c.refused) << c.name;
}

INSTANTIATE_TEST_SUITE_P(
    Table, FeedAddressTest,
    ::testing::Values(
        AddressCase{"https", "https://example.org/v.json", std::nullopt, "", "https://example.org/v.json",
                    "environment", false},
        AddressCase{"loopback http", "", "http://127.0.0.1:8080/v.json", "", "http://127.0.0.1:8080/v.json",
                    "settings", false},
        AddressCase{"localhost http", "", std::nullopt, "http://localhost/v.json", "http://localhost/v.json",
                    "build", false},
        AddressCase{"other http", "http://example.org/v.json", std::nullopt, "", "", "environment", true},
        AddressCase{"ftp", "", "ftp://example.org/v.json", "", "", "settings", true},
        AddressCase{"file", "", std::nullopt, "file:///etc/passwd", "", "build", true},
        AddressCase{"user info", "https://user:pw@example.org/v.json", std::nullopt, "", "", "environment",
                    true},
        AddressCase{"empty", "", std::nullopt, "", "", "", false},
        AddressCase{"blank settings fall through", "", "  ", "https://example.org/b.json",
                    "https://example.org/b.json", "build", false},
        AddressCase{"environment wins", "https://a.example/v.json", "https://b.example/v.json",
                    "https://c.example/v.json", "https://a.example/v.json", "environment", false}));

struct DecodeCase
{
    const char* name;
    const char* body;
    bool ok;

    friend void PrintTo(const DecodeCase& c, std::ostream* os) { *os << c.name; }
};

class UpdateInfoDecodeTest : public ::testing::TestWithParam<DecodeCase>
{};

// The error text and the result must agree: there is text exactly when nothing was decoded. The
// string starts empty, so a success that wrote to it would be caught.
TEST_P(UpdateInfoDecodeTest, IsStrict)
{
    QString error;
    const std::optional<UpdateInfo> info = UpdateInfo::decode(QByteArray(GetParam().body), error);
    EXPECT_EQ(info.has_value(), GetParam().ok) << GetParam().name << ": " << error.toStdString();
    EXPECT_EQ(error.isEmpty(), GetParam().ok) << GetParam().name;
}

// Types are not converted: a build of 57 without quotes fails, and so does a numeric releaseDate.
// That field may be missing or null, and unknown keys are ignored. The url must be absolute https
// without user info, and the top level must be an object, so the same entry inside an array fails.
INSTANTIATE_TEST_SUITE_P(
    Table, UpdateInfoDecodeTest,
    ::testing::Values(
        DecodeCase{"full", R"({"version":"1.2","build":"5","url":"https://e.org/r","releaseDate":"today"})",
                   true},
        DecodeCase{"no releaseDate, extra keys",
                   R"({"version":"1.2","build":"5","url":"https://e.org/r","x":[1]})", true},
        DecodeCase{"null releaseDate",
                   R"({"version":"1.2","build":"5","url":"https://e.org/r","releaseDate":null})", true},
        DecodeCase{"numeric build", R"({"version":"1.2","build":57,"url":"https://e.org/r"})", false},
        DecodeCase{"numeric releaseDate",
                   R"({"version":"1.2","build":"5","url":"https://e.org/r","releaseDate":1})", false},
        DecodeCase{"missing url", R"({"version":"1.2","build":"5"})", false},
        DecodeCase{"http url", R"({"version":"1.2","build":"5","url":"http://e.org/r"})", false},
        DecodeCase{"file url", R"({"version":"1.2","build":"5","url":"file:///bin/sh"})", false},
        DecodeCase{"relative url", R"({"version":"1.2","build":"5","url":"/r"})", false},
        DecodeCase{"url with user info", R"({"version":"1.2","build":"5","url":"https://u:p@e.org/r"})",
                   false},
        DecodeCase{
            "long version",
            R"({"version":"11111111111111111111111111111111111111111111111111111111111111111","build":"5","url":"https://e.org/r"})",
            false},
        DecodeCase{"array", R"([{"version":"1.2","build":"5","url":"https://e.org/r"}])", false},
        DecodeCase{"empty body", "", false}, DecodeCase{"not json", "<html>", false}));

TEST(UpdateInfoDecodeTest, KeepsTheFields)
{
    QString error;
    const std::optional<UpdateInfo> info = UpdateInfo::decode(
        R"({"version":"1.4.2","build":"57","url":"https://example.org/release","releaseDate":"2026-12-01"})",
        error);
    ASSERT_TRUE(info);
    // The release date stays text and is not parsed, which is also why the word today is accepted
    // in the table above.
    EXPECT_EQ(*info, (UpdateInfo{QStringLiteral("1.4.2"), QStringLiteral("57"),
                                 QUrl(QStringLiteral("https://example.org/release")),
                                 QStringLiteral("2026-12-01")}));
}

TEST(UpdateInfoDecodeTest, TextsReadAsWritten)
{
    QString error;
    // U+FEFF is given both as its UTF-8 bytes EF BB BF and as a JSON escape, and either way it
    // must stay in the text. The literals are split after the bytes because a hex escape takes in
    // the hex digits that follow, so the 1 of 1.4.2 would otherwise become part of it.
    const std::optional<UpdateInfo> info = UpdateInfo::decode(
        "{\"version\":\"\xEF\xBB\xBF" "1.4.2\",\"build\":\"\\ufeff57\",\"url\":\"https://example.org/release\","
        "\"releaseDate\":\"\xEF\xBB\xBF" "2026-12-01\"}",
        error);
    ASSERT_TRUE(info) << error.toStdString();
    EXPECT_EQ(info->version, QStringLiteral("\ufeff1.4.2"));
    EXPECT_EQ(info->build, QStringLiteral("\ufeff57"));
    EXPECT_EQ(info->releaseDate, QStringLiteral("\ufeff2026-12-01"));
}

} // namespace
} // namespace marbletray
