#include "app/StartRequest.h"

#include <gtest/gtest.h>

#include <ostream>

namespace marbletray {
namespace {

TEST(StartRequestTest, TravelsWholeWithItsTokens)
{
    StartRequest request;
    request.popup = true;
    request.files = {QStringLiteral("/home/u/a.mtexport"), QStringLiteral("/home/u/--odd.mtexport")};
    request.token = {QStringLiteral("gnome-shell/marbleTray/1234-0-host_TIME5678"),
                     QStringLiteral("wl-token")};
    const StartRequest back = StartRequest::fromMessage(request.toMessage());
    EXPECT_TRUE(back.popup);
    EXPECT_EQ(back.files, request.files);
    EXPECT_EQ(back.token.startupId, request.token.startupId);
    EXPECT_EQ(back.token.activationToken, request.token.activationToken);
    EXPECT_FALSE(back.asksForNothing());
}

// What an older running instance makes of a message: "--popup", files, and every other "--"
// entry skipped. The tokens must never look like a file to it.
TEST(StartRequestTest, AnOlderInstanceSeesOnlyThePopupAndTheFiles)
{
    StartRequest request;
    request.files = {QStringLiteral("/home/u/a.mtexport")};
    request.token = {QStringLiteral("id_TIME1"), QStringLiteral("token")};
    QStringList olderFiles;
    for (const QString& entry : request.toMessage()) {
        if (!entry.startsWith(QLatin1String("--")) && !entry.isEmpty())
            olderFiles << entry;
    }
    EXPECT_EQ(olderFiles, request.files);
}

struct OlderMessage
{
    const char* name;
    QStringList message;
    bool popup;
    QStringList files;
};

void PrintTo(const OlderMessage& c, std::ostream* os)
{
    *os << c.name;
}

class StartRequestFromOlderTest : public ::testing::TestWithParam<OlderMessage>
{};

TEST_P(StartRequestFromOlderTest, IsReadAsItWasMeant)
{
    const StartRequest request = StartRequest::fromMessage(GetParam().message);
    EXPECT_EQ(request.popup, GetParam().popup);
    EXPECT_EQ(request.files, GetParam().files);
    EXPECT_TRUE(request.token.isEmpty());
    EXPECT_EQ(request.asksForNothing(), !GetParam().popup && GetParam().files.isEmpty());
}

INSTANTIATE_TEST_SUITE_P(
    Messages, StartRequestFromOlderTest,
    ::testing::Values(OlderMessage{"NoArguments", {}, false, {}},
                      OlderMessage{"Popup", {"--popup"}, true, {}},
                      OlderMessage{"AFile", {"/home/u/a.mtexport"}, false, {"/home/u/a.mtexport"}},
                      OlderMessage{"UnknownEntriesAndEmptyOnes", {"--later-option", ""}, false, {}}),
    [](const ::testing::TestParamInfo<OlderMessage>& info) { return std::string(info.param.name); });

TEST(StartRequestTest, ATokenThatCannotBeOneIsDropped)
{
    const QString tooLong(LaunchToken::maxLength + 1, QLatin1Char('a'));
    const StartRequest request = StartRequest::fromMessage(
        {QStringLiteral("--desktop-startup-id=") + tooLong, QStringLiteral("--xdg-activation-token=a\nb")});
    EXPECT_TRUE(request.token.isEmpty());
    EXPECT_TRUE(request.asksForNothing());
}

} // namespace
} // namespace marbletray
