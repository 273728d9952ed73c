/*
 * Checks that the chosen sync folder is judged by what is on disk at the moment of asking, and
 * that it is never created on the user's behalf. The table covers the kinds of choice, from none
 * to a writable folder; the single tests cover a folder that comes and goes, a read-only one, and
 * how the choice is kept in Defaults. SyncFolder works on the shared Defaults instance, so each
 * test sets up its TempEnvironment before it touches either.
 */
#include "platform/files/SyncFolder.h"

#include "platform/settings/Defaults.h"
#include "support/TempEnvironment.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <functional>

#include <sys/stat.h>
#include <unistd.h>

namespace marbletray {
namespace {

struct AvailabilityCase
{
    const char* name;
    // Makes what the case needs on disk and returns the path to choose; nullopt stands for no
    // choice.
    std::function<std::optional<QString>(const test::TempEnvironment&)> choose;
    bool available;
};

class SyncFolderAvailabilityTest : public ::testing::TestWithParam<AvailabilityCase>
{};

TEST_P(SyncFolderAvailabilityTest, AvailableOnlyForAnExistingWritableFolder)
{
    test::TempEnvironment env;
    Defaults& defaults = Defaults::instance();
    SyncFolder folder(defaults);
    const auto chosen = GetParam().choose(env);
    folder.setPath(chosen);
    EXPECT_EQ(folder.isAvailable(), GetParam().available);
    const auto file = folder.filePath(QStringLiteral("marbletray-sync.mtexport"));
    EXPECT_EQ(file.has_value(), GetParam().available);
    if (file) {
        // Reading *chosen is fine here: a file path is expected only in the case that did choose a
        // folder.
        EXPECT_EQ(*file, *chosen + QStringLiteral("/marbletray-sync.mtexport"));
    }
    // Never created: a missing share gets no local stand-in.
    if (chosen && !GetParam().available) {
        // Asks isDir rather than exists, because in the AFile case something does exist at the
        // path and has to stay a plain file.
        EXPECT_FALSE(QFileInfo(*chosen).isDir());
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SyncFolderAvailabilityTest,
    ::testing::Values(
        AvailabilityCase{"NotChosen", [](const auto&) { return std::optional<QString>(); }, false},
        AvailabilityCase{
            "Missing",
            [](const auto& env) { return std::optional<QString>(env.filesDir() + QStringLiteral("/gone")); },
            false},
        AvailabilityCase{"AFile",
                         [](const auto& env) {
                             return std::optional<QString>(env.writeFile(QStringLiteral("plain"), "x"));
                         },
                         false},
        AvailabilityCase{"Writable",
                         [](const auto& env) {
                             QDir().mkpath(env.filesDir() + QStringLiteral("/share"));
                             return std::optional<QString>(env.filesDir() + QStringLiteral("/share"));
                         },
                         true}),
    [](const auto& info) { return std::string(info.param.name); });

// One SyncFolder object is asked three times while the disk changes under it, so an answer cached
// from an earlier call would fail here.
TEST(SyncFolderTest, MissingFolderIsNotCreatedAndIsAskedOnEveryCall)
{
    test::TempEnvironment env;
    SyncFolder folder(Defaults::instance());
    const QString path = env.filesDir() + QStringLiteral("/later");
    folder.setPath(path);
    EXPECT_FALSE(folder.isAvailable());
    EXPECT_FALSE(QFileInfo::exists(path));
    // The share is mounted later: the next call finds it.
    ASSERT_TRUE(QDir().mkpath(path));
    EXPECT_TRUE(folder.isAvailable());
    // Unmounted again: unavailable at once, not remembered as found.
    ASSERT_TRUE(QDir(path).removeRecursively());
    EXPECT_FALSE(folder.isAvailable());
    EXPECT_FALSE(QFileInfo::exists(path));
}

TEST(SyncFolderTest, ReadOnlyFolderIsUnavailable)
{
    if (::geteuid() == 0) {
        GTEST_SKIP() << "permission bits do not stop root";
    }
    test::TempEnvironment env;
    SyncFolder folder(Defaults::instance());
    const QString path = env.filesDir() + QStringLiteral("/ro");
    ASSERT_TRUE(QDir().mkpath(path));
    // Mode 0555 still lets the folder be listed and entered; only writing is denied, and that
    // alone must make it unavailable.
    ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), 0555), 0);
    folder.setPath(path);
    EXPECT_FALSE(folder.isAvailable());
    ::chmod(QFile::encodeName(path).constData(), 0755);
}

TEST(SyncFolderTest, ChoiceIsStoredUnderThePlainKey)
{
    test::TempEnvironment env;
    Defaults& defaults = Defaults::instance();
    SyncFolder folder(defaults);
    // Neither "a" nor "share" exists, so the path has to be tidied as text: "/a/../share/" becomes
    // "/share", without the trailing slash. Storing a choice does not need the folder to be there.
    folder.setPath(env.filesDir() + QStringLiteral("/a/../share/"));
    EXPECT_EQ(defaults.stringValue(QString::fromLatin1(SyncFolder::pathKey)),
              env.filesDir() + QStringLiteral("/share"));
    EXPECT_EQ(folder.path(), env.filesDir() + QStringLiteral("/share"));
    // Choosing nothing removes the key instead of storing an empty value under it.
    folder.setPath(std::nullopt);
    EXPECT_FALSE(defaults.contains(QString::fromLatin1(SyncFolder::pathKey)));
    EXPECT_FALSE(folder.path());
    // A value of another type under the key, such as a number in an edited settings file, reads as
    // no choice and is not turned into the path "42".
    defaults.setValue(QString::fromLatin1(SyncFolder::pathKey), 42);
    EXPECT_FALSE(folder.path());
}

} // namespace
} // namespace marbletray
