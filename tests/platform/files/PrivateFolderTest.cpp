#include "platform/files/PrivateFolder.h"

#include "support/TempEnvironment.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <functional>

#include <sys/stat.h>
#include <unistd.h>

namespace marbletray {
namespace privateFolderTest {
namespace {

using Links = PrivateFolder::Links;

mode_t modeOf(const QString& path)
{
    struct stat st = {};
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_mode & 07777 : 0;
}

void makeFolder(const QString& path, mode_t mode)
{
    ASSERT_TRUE(QDir().mkpath(path));
    ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), mode), 0);
}

/// What is at the folder's name before `ensure`, and what it must find and leave.
struct FolderCase
{
    const char* name;
    Links links;
    /// Puts what the case needs at `path`; `users` is a folder of the user's own elsewhere.
    std::function<void(const QString& path, const QString& users)> arrange;
    bool usable;
    mode_t modeAfter;  ///< of `path` (through a link: of its target)
    mode_t usersAfter; ///< of the user's own folder (made 0755)
};

class PrivateFolderTest : public ::testing::TestWithParam<FolderCase>
{};

// Modes are changed only of folders that are the program's own: one it makes, one at its
// own name. A folder the user linked to keeps its mode, and in a shared place a folder that
// others may have written into is refused rather than tightened.
TEST_P(PrivateFolderTest, ChangesTheModeOnlyOfItsOwnFolders)
{
    test::TempEnvironment env;
    const QString users = env.filesDir() + QStringLiteral("/users-own");
    makeFolder(users, 0755);
    const QString path = env.filesDir() + QStringLiteral("/data/Backups");
    ASSERT_TRUE(QDir().mkpath(env.filesDir() + QStringLiteral("/data")));
    GetParam().arrange(path, users);
    const mode_t saved = ::umask(022);

    QString error;
    const bool usable = PrivateFolder::ensure(path, GetParam().links, &error);
    ::umask(saved);

    EXPECT_EQ(usable, GetParam().usable) << error.toStdString();
    EXPECT_EQ(error.isEmpty(), GetParam().usable);
    EXPECT_EQ(modeOf(path), GetParam().modeAfter);
    EXPECT_EQ(modeOf(users), GetParam().usersAfter);
}

void nothing(const QString&, const QString&) {}

void linkToUsers(const QString& path, const QString& users)
{
    ASSERT_TRUE(QFile::link(users, path));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PrivateFolderTest,
    ::testing::Values(
        FolderCase{"MadeForData", Links::Follow, nothing, true, 0700, 0755},
        FolderCase{"MadeForLocks", Links::Refuse, nothing, true, 0700, 0755},
        // An earlier version left the program's own folder open: closed again.
        FolderCase{"OwnDataFolderLeftOpen", Links::Follow,
                   [](const QString& path, const QString&) { makeFolder(path, 0755); }, true, 0700, 0755},
        FolderCase{"LinkToTheUsersFolder", Links::Follow, linkToUsers, true, 0755, 0755},
        FolderCase{"LinkInASharedPlace", Links::Refuse, linkToUsers, false, 0755, 0755},
        // Others could have put sockets or locks into it: refused, not made to look private.
        FolderCase{"LockFolderOthersMayWriteInto", Links::Refuse,
                   [](const QString& path, const QString&) { makeFolder(path, 0777); }, false, 0777, 0755},
        FolderCase{"LockFolderGroupMayWriteInto", Links::Refuse,
                   [](const QString& path, const QString&) { makeFolder(path, 0770); }, false, 0770, 0755},
        // Nothing can have been put into it by others: closed to them from now on.
        FolderCase{"LockFolderOthersMayOnlyRead", Links::Refuse,
                   [](const QString& path, const QString&) { makeFolder(path, 0755); }, true, 0700, 0755},
        FolderCase{"LockFolderClosedToOthers", Links::Refuse,
                   [](const QString& path, const QString&) { makeFolder(path, 0500); }, true, 0700, 0755},
        FolderCase{"AFileInItsPlace", Links::Follow,
                   [](const QString& path, const QString&) {
                       QFile file(path);
                       ASSERT_TRUE(file.open(QIODevice::WriteOnly));
                       ::chmod(QFile::encodeName(path).constData(), 0644);
                   },
                   false, 0644, 0755}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(PrivateFolderOwnerTest, AFolderOfAnotherUserIsRefusedAsItIs)
{
    if (::geteuid() != 0) {
        GTEST_SKIP() << "a folder of another user needs root to be made";
    }
    test::TempEnvironment env;
    const QString path = env.filesDir() + QStringLiteral("/theirs");
    makeFolder(path, 0755);
    ASSERT_EQ(::chown(QFile::encodeName(path).constData(), 65534, 65534), 0);
    QString error;
    EXPECT_FALSE(PrivateFolder::ensure(path, Links::Follow, &error));
    EXPECT_TRUE(error.contains(QStringLiteral("another user"))) << error.toStdString();
    EXPECT_EQ(modeOf(path), 0755u);
}

} // namespace
} // namespace privateFolderTest
} // namespace marbletray
