#include "platform/desktop/LinkTarget.h"

#include "support/TempEnvironment.h"

#include <QFile>

#include <gtest/gtest.h>

namespace marbletray {
namespace {

// The system reads a path up to its first NUL: such a link would open what comes before it.
TEST(LinkTargetTest, APathHoldingANulIsRefusedNotCutShort)
{
    test::TempEnvironment env;
    const QString program = env.writeFile(QStringLiteral("tool"), "#!/bin/sh\n");
    ASSERT_TRUE(QFile::setPermissions(program, QFile::permissions(program) | QFileDevice::ExeOwner));
    ASSERT_EQ(LinkTarget::ofFile(program).kind, LinkTarget::Kind::Program);

    const QString cut = program + QChar(u'\0') + QStringLiteral("/notes.txt");
    const LinkTarget file = LinkTarget::ofFile(cut);
    EXPECT_EQ(file.kind, LinkTarget::Kind::Refused);
    EXPECT_TRUE(file.reason.contains(QLatin1String("NUL"))) << file.reason.toStdString();

    // A file address brings the same path: it is refused once examined.
    const LinkTarget address = LinkTarget::ofAddress(QUrl::fromLocalFile(cut).toString(QUrl::FullyEncoded));
    ASSERT_EQ(address.kind, LinkTarget::Kind::LocalFile);
    EXPECT_EQ(address.path, cut);
    EXPECT_EQ(LinkTarget::ofFile(address.path).kind, LinkTarget::Kind::Refused);
}

} // namespace
} // namespace marbletray
