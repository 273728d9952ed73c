/*
 * Checks GioDesktopApps against a private set of desktop entries: lookup by id, mapping a file
 * back to its id, launching, and icon loading. A global environment writes the entries and makes
 * GLib settle on its folders before the first test runs; the tests then reach those files through
 * `folders`. Entries meant to start name a recorder program in Exec, so a launch is judged by the
 * argument lists that invocations() returns. Completion and recorded arguments arrive separately,
 * so the launch tests wait for the completion first and for the arguments second.
 */
#include "platform/desktop/DesktopApps.h"

#include "support/ApplicationFolders.h"
#include "support/LogCapture.h"
#include "support/RecordedArgs.h"
#include "support/Waits.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <optional>

using namespace marbletray;

namespace {

using marbletray::test::waitMs;

/// The program's application folders and entries.
class ApplicationFolders final : public test::ApplicationFolders
{
public:
    ApplicationFolders()
        : test::ApplicationFolders(Qt::red)
    {}

    // This file appears if a shell expands the `$(touch ...)` in the Exec line of
    // marbletray-args.desktop, so its absence after a launch shows that the text stayed a plain
    // argument.
    QString pwnedPath() const { return path("files/pwned"); }

protected:
    void writeEntries(const QByteArray& recorder) override
    {
        QDir().mkpath(path("config"));
        // GLib reads this variable once and keeps the value, so it must be set before
        // applicationFolders() below makes GLib look.
        qputenv("XDG_CONFIG_HOME", path("config").toUtf8());
        // Quotes, escapes, a would-be command substitution and every field code GIO fills in
        // without files.
        write("data/applications/marbletray-args.desktop",
              "[Desktop Entry]\nType=Application\nName=Marble Args\nIcon=" + iconPath().toUtf8() +
                  "\nExec=\"" + recorder + "\" \"two words\" \"say \\\\\"hi\\\\\"\" \"\\\\$(touch " +
                  pwnedPath().toUtf8() + ")\" back\\\\\\\\slash %f %U --name %c %k 100%% %i\n");
        // An entry in a subfolder takes its id from the relative path with dashes for slashes:
        // vendor/tool.desktop is found as vendor-tool.desktop.
        write("data/applications/vendor/tool.desktop",
              "[Desktop Entry]\nType=Application\nName=Vendor Tool\nIcon=marble-test-icon\nExec=\"" +
                  recorder + "\"\n");
        write("sysdata/applications/marbletray-system.desktop",
              "[Desktop Entry]\nType=Application\nName=System App\nExec=\"" + recorder + "\" system\n");
        write("sysdata/applications/marbletray-shadow.desktop",
              "[Desktop Entry]\nType=Application\nName=Shadowed\nExec=\"" + recorder + "\" shadowed\n");
        // Same file name as the system entry above, hence the same id. The differing arguments,
        // "shadowed" and "override", let a launch show which of the two files was used.
        write("data/applications/marbletray-shadow.desktop",
              "[Desktop Entry]\nType=Application\nName=User Override\nExec=\"" + recorder + "\" override\n");
        // Hidden=true makes an entry count as deleted, even though its Exec would run.
        write("data/applications/marbletray-hidden.desktop",
              "[Desktop Entry]\nType=Application\nName=Hidden\nHidden=true\nExec=\"" + recorder + "\"\n");
        write("data/applications/marbletray-tryexec.desktop",
              "[Desktop Entry]\nType=Application\nName=Missing\nTryExec=/nonexistent/marbletray-prog\n"
              "Exec=/nonexistent/marbletray-prog\n");
        write("data/applications/marbletray-link.desktop",
              "[Desktop Entry]\nType=Link\nName=A Link\nURL=https://example.org/\n");
        // Unlike the TryExec entry, this one has just an Exec program that does not exist;
        // launching it must still report Gone.
        write("data/applications/marbletray-missing-exec.desktop",
              "[Desktop Entry]\nType=Application\nName=Gone\nExec=/nonexistent/marbletray-prog\n");
        write("data/applications/readme.txt", "not an entry\n");
        // A valid entry with a working Exec, so a refusal can come only from its place outside
        // both application folders.
        write("files/outside.desktop",
              "[Desktop Entry]\nType=Application\nName=Outside\nExec=\"" + recorder + "\" outside\n");

        // GLib fixes its idea of the folders now, before any test moves the variables.
        ASSERT_EQ(GioDesktopApps::applicationFolders(),
                  (QStringList{path("data/applications"), path("sysdata/applications")}));
    }
};

// Registered during static initialization, so googletest sets it up before the first test.
// googletest owns and deletes the object; this pointer is just for reading paths.
ApplicationFolders* const folders =
    static_cast<ApplicationFolders*>(::testing::AddGlobalTestEnvironment(new ApplicationFolders));

class DesktopAppsTest : public ::testing::Test
{
protected:
    // A fatal failure here makes googletest skip the test body, so no test runs without a working
    // recorder.
    void SetUp() override { ASSERT_TRUE(m_recorder.isValid()); }

    /// The argument lists the stand-in application was started with, one per start.
    QList<QStringList> invocations() const { return m_recorder.invocations(); }

    struct Outcome
    {
        // Stays false if the completion never arrives in time, in which case ok is false as well
        // and error is empty.
        bool done = false;
        bool ok = false;
        QString error;
        std::optional<OpenFailure> failure;
    };

    /// Launches `id` and waits for its completion.
    Outcome launch(const QString& id)
    {
        Outcome outcome;
        // An empty optional means success; otherwise the failure carries the reason and the cause
        // that the tests compare.
        m_apps.launch(id, [&outcome](const std::optional<OpenFailure>& failure) {
            outcome.done = true;
            outcome.ok = !failure;
            outcome.error = failure ? failure->reason : QString();
            outcome.failure = failure;
        });
        // qWaitFor keeps the event loop running while it waits, so the completion can be delivered
        // during the wait.
        EXPECT_TRUE(QTest::qWaitFor([&] { return outcome.done; }, waitMs));
        return outcome;
    }

    GioDesktopApps m_apps;
    test::ArgsRecorder m_recorder;
};

TEST_F(DesktopAppsTest, findsEntriesByIdInTheApplicationFoldersOnly)
{
    struct Case
    {
        QString id;
        std::optional<QString> name; ///< none: not found
        QString icon;
        QString file;
    };
    const std::vector<Case> cases = {
        {QStringLiteral("marbletray-args.desktop"), QStringLiteral("Marble Args"), folders->iconPath(),
         folders->path("data/applications/marbletray-args.desktop")},
        {QStringLiteral("vendor-tool.desktop"), QStringLiteral("Vendor Tool"),
         QStringLiteral("marble-test-icon"), folders->path("data/applications/vendor/tool.desktop")},
        {QStringLiteral("marbletray-system.desktop"), QStringLiteral("System App"), QString(),
         folders->path("sysdata/applications/marbletray-system.desktop")},
        // The user's folder comes first.
        {QStringLiteral("marbletray-shadow.desktop"), QStringLiteral("User Override"), QString(),
         folders->path("data/applications/marbletray-shadow.desktop")},
        // Present but not launchable.
        {QStringLiteral("marbletray-hidden.desktop"), std::nullopt, {}, {}},
        {QStringLiteral("marbletray-tryexec.desktop"), std::nullopt, {}, {}},
        {QStringLiteral("marbletray-link.desktop"), std::nullopt, {}, {}},
        // Not ids of these folders.
        {QStringLiteral("outside.desktop"), std::nullopt, {}, {}},
        {QStringLiteral("marbletray-unknown.desktop"), std::nullopt, {}, {}},
        {QStringLiteral("marbletray-args"), std::nullopt, {}, {}},
        {QStringLiteral("vendor/tool.desktop"), std::nullopt, {}, {}},
        {QStringLiteral("../applications/marbletray-args.desktop"), std::nullopt, {}, {}},
        {folders->path("data/applications/marbletray-args.desktop"), std::nullopt, {}, {}},
        {folders->path("files/outside.desktop"), std::nullopt, {}, {}},
        {QStringLiteral(".desktop"), std::nullopt, {}, {}},
        {QString(), std::nullopt, {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id.toStdString());
        const std::optional<DesktopAppEntry> entry = m_apps.find(c.id);
        // Fatal on purpose: past this line and the check below, both optionals hold a value, so
        // *c.name can be read.
        ASSERT_EQ(entry.has_value(), c.name.has_value());
        if (!entry)
            continue;
        EXPECT_EQ(entry->id, c.id);
        EXPECT_EQ(entry->name, *c.name);
        EXPECT_EQ(entry->iconName, c.icon);
        // Both sides are made canonical so that a symbolic link in the temporary folder's path
        // does not count as a difference.
        EXPECT_EQ(QFileInfo(entry->filePath).canonicalFilePath(), QFileInfo(c.file).canonicalFilePath());
    }
}

// The reverse of find(): a path gives an id if it names an existing entry below one of the
// folders. A text file, a missing entry, a folder and an empty path give none.
TEST_F(DesktopAppsTest, idForFileNamesEntriesInsideTheFolders)
{
    struct Case
    {
        QString path;
        std::optional<QString> id;
    };
    const std::vector<Case> cases = {
        {folders->path("data/applications/marbletray-args.desktop"),
         QStringLiteral("marbletray-args.desktop")},
        {folders->path("data/applications/vendor/tool.desktop"), QStringLiteral("vendor-tool.desktop")},
        {folders->path("sysdata/applications/marbletray-system.desktop"),
         QStringLiteral("marbletray-system.desktop")},
        // A path that walks out and back in is the same file.
        {folders->path("data/applications/vendor/../marbletray-args.desktop"),
         QStringLiteral("marbletray-args.desktop")},
        {folders->path("files/outside.desktop"), std::nullopt},
        {folders->path("data/applications/readme.txt"), std::nullopt},
        {folders->path("data/applications/marbletray-nothing-here.desktop"), std::nullopt},
        {folders->path("data/applications"), std::nullopt},
        {QString(), std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        EXPECT_EQ(m_apps.idForFile(c.path), c.id);
    }
}

TEST_F(DesktopAppsTest, launchRunsTheExecLineAsAnArgumentList)
{
    // Must exist before the launch, or the log line counted at the end would be missed.
    test::LogCapture capture;
    const Outcome outcome = launch(QStringLiteral("marbletray-args.desktop"));
    EXPECT_TRUE(outcome.ok) << outcome.error.toStdString();
    // The launch can be reported complete before the started program has recorded its arguments,
    // hence this second wait.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !invocations().isEmpty(); }, waitMs));
    // Escapes are undone twice, first as a desktop file string and then as Exec quoting: the four
    // backslashes in the file before "slash" become two, then one. %f and %U vanish because no
    // files are passed, %c gives the name, %k the entry's path, %% a single percent sign, and %i
    // expands to two arguments, --icon and the icon.
    const QStringList expected = {
        QStringLiteral("two words"),
        QStringLiteral("say \"hi\""),
        QStringLiteral("$(touch %1)").arg(folders->pwnedPath()),
        QStringLiteral("back\\slash"),
        QStringLiteral("--name"),
        QStringLiteral("Marble Args"),
        folders->path("data/applications/marbletray-args.desktop"),
        QStringLiteral("100%"),
        QStringLiteral("--icon"),
        folders->iconPath(),
    };
    // Comparing the whole list also proves that the program was started exactly once.
    EXPECT_EQ(invocations(), QList<QStringList>{expected});
    // No shell ever saw the line.
    EXPECT_FALSE(QFileInfo::exists(folders->pwnedPath()));
    EXPECT_EQ(capture.count(QStringLiteral("launch marbletray-args.desktop OK")), 1);
}

TEST_F(DesktopAppsTest, launchStartsTheEntryOfTheFirstFolder)
{
    EXPECT_TRUE(launch(QStringLiteral("marbletray-shadow.desktop")).ok);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !invocations().isEmpty(); }, waitMs));
    EXPECT_EQ(invocations(), QList<QStringList>{QStringList{QStringLiteral("override")}});
}

TEST_F(DesktopAppsTest, launchRefusesWhatIsNotALaunchableEntryOfTheFolders)
{
    for (const QString& id :
         {QStringLiteral("outside.desktop"), QStringLiteral("marbletray-hidden.desktop"),
          QStringLiteral("marbletray-link.desktop"), QStringLiteral("../files/outside.desktop"),
          folders->path("files/outside.desktop"), QStringLiteral("marbletray-missing-exec.desktop")}) {
        SCOPED_TRACE(id.toStdString());
        // A fresh capture for each id keeps the count of one message below from including earlier
        // refusals.
        test::LogCapture capture;
        const Outcome outcome = launch(id);
        EXPECT_FALSE(outcome.ok);
        EXPECT_FALSE(outcome.error.isEmpty());
        // Not one of the folders' launchable entries: for the user, not installed.
        ASSERT_TRUE(outcome.failure);
        EXPECT_EQ(outcome.failure->cause, OpenFailure::Cause::Gone);
        EXPECT_EQ(capture.messages(QStringLiteral("BriskLaunch")).size(), 1);
    }
    // Give a wrongly started program every chance to show up before looking.
    QTest::qWait(200);
    // The recorder is shared by the whole loop, so one check covers the ids tried above.
    EXPECT_TRUE(invocations().isEmpty());
}

TEST_F(DesktopAppsTest, iconForReadsFilesAndTheIconTheme)
{
    // An absolute path is read directly, before a theme has been set up.
    EXPECT_FALSE(DesktopApps::iconFor(folders->iconPath()).isNull());

    QTemporaryDir themes;
    ASSERT_TRUE(themes.isValid());
    QDir(themes.path()).mkpath(QStringLiteral("marbletest/16x16/apps"));
    QFile index(themes.filePath(QStringLiteral("marbletest/index.theme")));
    ASSERT_TRUE(index.open(QIODevice::WriteOnly));
    index.write(
        "[Icon Theme]\nName=marbletest\nDirectories=16x16/apps\n\n[16x16/apps]\nSize=16\nType=Fixed\n");
    // Closing flushes the index to disk, so it is complete when Qt reads the theme.
    index.close();
    ASSERT_TRUE(QFile::copy(folders->iconPath(),
                            themes.filePath(QStringLiteral("marbletest/16x16/apps/marble-test-icon.png"))));
    QIcon::setThemeSearchPaths({themes.path()});
    QIcon::setThemeName(QStringLiteral("marbletest"));

    const QIcon themed = DesktopApps::iconFor(QStringLiteral("marble-test-icon"));
    EXPECT_FALSE(themed.isNull());
    // An icon can be non-null and still have nothing to draw; asking for 16 pixels, the size of
    // the theme's one folder, shows that the image really loads.
    EXPECT_FALSE(themed.pixmap(16).isNull());
    // Unknown names and missing files fall back to the theme's generic icon (none in this
    // theme), never to another file.
    EXPECT_TRUE(DesktopApps::iconFor(QStringLiteral("marble-no-such-icon")).isNull());
    EXPECT_TRUE(DesktopApps::iconFor(folders->path("files/no-such.png")).isNull());
}

} // namespace
