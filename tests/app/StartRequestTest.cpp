#include "app/StartRequest.h"

#include "platform/files/NativePath.h"

#include <gtest/gtest.h>

#include <ostream>

namespace marbletray {
namespace {

TEST(StartRequestTest, TravelsWholeWithItsTokens)
{
    StartRequest request;
    request.popup = true;
    request.files = {"/home/u/a.mtexport", "/home/u/--odd.mtexport"};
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
    request.files = {"/home/u/a.mtexport", "/home/u/\xff.mtexport"};
    request.token = {QStringLiteral("id_TIME1"), QStringLiteral("token")};
    QStringList olderFiles;
    for (const QString& entry : request.toMessage()) {
        if (!entry.startsWith(QLatin1String("--")) && !entry.isEmpty())
            olderFiles << entry;
    }
    // A name that is no UTF-8 is none of them: an older version could not have opened it.
    EXPECT_EQ(olderFiles, QStringList{QStringLiteral("/home/u/a.mtexport")});
}

// A name's bytes need not be UTF-8: it travels in a form that gives them back, and is read
// back as those very bytes, not as a name holding U+FFFD.
TEST(StartRequestTest, AFileNameThatIsNoUtf8TravelsAsItsBytes)
{
    StartRequest request;
    const QList<QByteArray> files = {
        "/tmp/a\xff.mtexport",     "/tmp/caf\xc3\xa9.mtexport",    "/tmp/\xef\xbb\xbf.mtexport",
        "/tmp/50%25 %FF.mtexport", "/tmp/\xc3\x28\x80/x.mtexport",
    };
    request.files = files;
    const QStringList message = request.toMessage();
    ASSERT_EQ(message.size(), files.size());
    // Text that keeps the bytes travels as it is; other names as their bytes, percent-encoded.
    EXPECT_EQ(message.at(0), QStringLiteral("--file-bytes=/tmp/a%FF.mtexport"));
    EXPECT_EQ(message.at(1), QStringLiteral("/tmp/caf\u00e9.mtexport"));
    EXPECT_EQ(message.at(2), QStringLiteral("/tmp/\uFEFF.mtexport"));
    EXPECT_EQ(message.at(3), QStringLiteral("/tmp/50%25 %FF.mtexport"));
    EXPECT_TRUE(message.at(4).startsWith(QLatin1String("--file-bytes=")));
    EXPECT_EQ(StartRequest::fromMessage(message).files, files);
    // And through the URLs the running instance opens them by.
    QList<QByteArray> opened;
    for (const QUrl& url : request.fileUrls()) {
        EXPECT_TRUE(url.isLocalFile()) << url.toString().toStdString();
        opened << NativePath::fromUrl(url);
    }
    EXPECT_EQ(opened, files);
}

struct OlderMessage
{
    const char* name;
    QStringList message;
    bool popup;
    QList<QByteArray> files;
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
