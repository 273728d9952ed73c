/*
 * Checks that realHomeDirectory() answers with the folder the user database holds for the current
 * user ID, even while HOME points elsewhere.
 */
#include "platform/files/HomeDirectory.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <pwd.h>
#include <unistd.h>

namespace marbletray {
namespace {

QString userDatabaseHome()
{
    const passwd* entry = ::getpwuid(::getuid());
    if (!entry || !entry->pw_dir || entry->pw_dir[0] == '\0')
        return {};
    return QFile::decodeName(entry->pw_dir);
}

TEST(HomeDirectoryTest, IsTheUserDatabaseDirectory)
{
    const QString expected = userDatabaseHome();
    if (expected.isEmpty()) {
        // Without an entry the answer has to match Qt's own. This is compared first because
        // GTEST_SKIP leaves the test.
        EXPECT_EQ(realHomeDirectory(), QDir::homePath());
        GTEST_SKIP() << "no user database entry for this user";
    }
    EXPECT_EQ(realHomeDirectory(), expected);
}

TEST(HomeDirectoryTest, IgnoresTheHomeVariable)
{
    const QString expected = userDatabaseHome();
    if (expected.isEmpty())
        GTEST_SKIP() << "no user database entry for this user";
    QTemporaryDir elsewhere;
    const QByteArray saved = qgetenv("HOME");
    qputenv("HOME", QFile::encodeName(elsewhere.path()));
    // Proves that the new HOME took effect; otherwise an unchanged HOME could let the last
    // comparison pass.
    ASSERT_EQ(QDir::homePath(), elsewhere.path());
    const QString home = realHomeDirectory();
    qputenv("HOME", saved);
    EXPECT_EQ(home, expected);
}

} // namespace
} // namespace marbletray
