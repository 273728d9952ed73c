/*
 * Tests the switch for launch at login by writing, reading and removing the desktop entry in a
 * temporary autostart folder. The fixture points the configuration folders and PATH into that
 * environment, so neither the machine's entries nor its installed programs affect a result.
 * Written entries are read back with GLib's own parsers to see which program a desktop would
 * start. Further tests cover which program an entry names, when an existing entry is moved from a
 * build folder to the installed program, and what happens when the file system refuses a change.
 */
#include "services/LaunchAtLoginManager.h"

#include "support/LogCapture.h"
#include "support/TempEnvironment.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <glib.h>
#include <unistd.h>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace marbletray {
namespace {

const QString failureLog = QStringLiteral("Erreur modification lancement au démarrage: <private>");

class LaunchAtLoginManagerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The system-wide autostart folder is moved as well; a test that needs a system entry
        // writes one there itself.
        m_env.setVar("XDG_CONFIG_DIRS", systemDir());
        m_env.setVar("APPIMAGE", QString());
        // No marbletray of this machine's: only the programs a test installs are found.
        m_env.setVar("PATH", pathDir());
    }

    QString pathDir() const { return m_env.root() + QStringLiteral("/path"); }
    /// An executable file at `path`.
    static void writeProgram(const QString& path)
    {
        writeFile(path, "#!/bin/sh\n");
        // The execute permission is what makes the file a program; writeFile alone leaves a plain
        // file.
        QFile(path).setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    }

    QString systemDir() const { return m_env.root() + QStringLiteral("/system-xdg"); }
    QString autostartDir() const { return m_env.configHome() + QStringLiteral("/autostart"); }
    QString entryPath() const { return autostartDir() + QStringLiteral("/marbletray.desktop"); }

    // A failed ASSERT in here ends only this helper. The calling test goes on and is reported as
    // failed.
    static void writeFile(const QString& path, const QByteArray& contents)
    {
        ASSERT_TRUE(QDir().mkpath(QFileInfo(path).absolutePath()));
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(contents);
    }

    static QByteArray readFile(const QString& path)
    {
        QFile file(path);
        // A file that cannot be opened reads like an empty one, so tests that care about a missing
        // entry ask QFileInfo::exists instead.
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    // One manager serves all tests. They stay independent because it reads its state from the
    // entry file and each test has its own environment.
    LaunchAtLoginManager& manager() { return LaunchAtLoginManager::shared(); }

    test::TempEnvironment m_env;
};

struct KeyFileDeleter
{
    void operator()(GKeyFile* file) const { g_key_file_free(file); }
};

// What GIO does to launch an entry: read `Exec` as a key-file string, expand the field
// codes ("%%" is a percent sign), then split it with the shell parser.
QStringList launchArgv(const QString& path)
{
    std::unique_ptr<GKeyFile, KeyFileDeleter> file(g_key_file_new());
    GError* error = nullptr;
    if (!g_key_file_load_from_file(file.get(), QFile::encodeName(path).constData(), G_KEY_FILE_NONE,
                                   &error)) {
        ADD_FAILURE() << "key file: " << error->message;
        g_error_free(error);
        return {};
    }
    // Reading the value as a string undoes the key file's backslash escapes, the first of the
    // three layers around a path.
    gchar* exec = g_key_file_get_string(file.get(), "Desktop Entry", "Exec", &error);
    if (exec == nullptr) {
        ADD_FAILURE() << "Exec: " << error->message;
        g_error_free(error);
        return {};
    }
    QByteArray expanded;
    // Turns "/opt/100%%/x" into "/opt/100%/x". A percent sign before another character, as in
    // "%f", fails the test, because a desktop would replace or drop it. A single one at the very
    // end is copied as it is.
    for (const char* p = exec; *p != '\0'; ++p) {
        if (p[0] == '%' && p[1] != '\0') {
            ++p;
            EXPECT_EQ(*p, '%') << "unexpected field code in " << exec;
            expanded += '%';
        } else {
            expanded += *p;
        }
    }
    // Freed only now because the failure message in the loop still prints it.
    g_free(exec);
    int argc = 0;
    gchar** argv = nullptr;
    // Removes the shell quoting, the last layer. On failure argv is not set, so the error is the
    // only thing to free.
    if (!g_shell_parse_argv(expanded.constData(), &argc, &argv, &error)) {
        ADD_FAILURE() << "shell: " << error->message << " in " << expanded.constData();
        g_error_free(error);
        return {};
    }
    QStringList result;
    for (int i = 0; i < argc; ++i)
        result << QString::fromUtf8(argv[i]);
    g_strfreev(argv);
    return result;
}

// A missing file and a missing key both give an empty string: GLib returns null for the key, which
// fromUtf8 and g_free both accept.
QString keyFileString(const QString& path, const char* key)
{
    std::unique_ptr<GKeyFile, KeyFileDeleter> file(g_key_file_new());
    if (!g_key_file_load_from_file(file.get(), QFile::encodeName(path).constData(), G_KEY_FILE_NONE, nullptr))
        return {};
    gchar* value = g_key_file_get_string(file.get(), "Desktop Entry", key, nullptr);
    const QString result = QString::fromUtf8(value);
    g_free(value);
    return result;
}

TEST_F(LaunchAtLoginManagerTest, ExecStartsTheSameBinaryThroughGLibsParsers)
{
    // Each path holds characters that mean something to at least one layer: backslash and newline
    // to the key file, percent to the field codes, quotes, dollar and backquote to the shell. An
    // escape missing in one layer would change the path or split it in two.
    const QStringList binaries{
        QStringLiteral("/usr/bin/marbletray"),
        QStringLiteral("/opt/My Apps/marble tray"),
        QStringLiteral("/opt/it's \"quoted\"/marbletray"),
        QStringLiteral("/opt/$HOME/${PATH}/marbletray"),
        QStringLiteral("/opt/100%/marbletray %f %%U"),
        QStringLiteral("/opt/back\\slash\\\\/marbletray\\"),
        QStringLiteral("/opt/`id`; a & b | c <d> ~e #f *g ?h (i)/marbletray"),
        QStringLiteral("/opt/tab\there/new\nline/marbletray"),
        QStringLiteral(" /leading space/é ü/marbletray"),
    };
    for (const QString& binary : binaries) {
        SCOPED_TRACE(binary.toStdString());
        m_env.setVar("APPIMAGE", binary);
        // setEnabled returns the state afterwards, not whether it succeeded, so false is the good
        // result here. Switching off first is needed: enabling an enabled entry writes nothing,
        // and the previous path would stay.
        ASSERT_FALSE(manager().setEnabled(false));
        ASSERT_TRUE(manager().setEnabled(true));
        EXPECT_EQ(launchArgv(entryPath()), QStringList{binary}) << readFile(entryPath()).constData();
        EXPECT_EQ(keyFileString(entryPath(), "Type"), QStringLiteral("Application"));
        EXPECT_EQ(keyFileString(entryPath(), "Name"), QStringLiteral("marbleTray"));
        EXPECT_EQ(keyFileString(entryPath(), "Icon"), QStringLiteral("marbletray"));
    }
}

TEST_F(LaunchAtLoginManagerTest, WithoutAnAppImageTheRunningBinaryIsStarted)
{
    // This test program runs from a build folder too, but SetUp leaves no installed marbletray to
    // find, so the running binary is named.
    EXPECT_EQ(LaunchAtLoginManager::command(), QStringList{QCoreApplication::applicationFilePath()});
    ASSERT_TRUE(manager().setEnabled(true));
    EXPECT_EQ(launchArgv(entryPath()), QStringList{QCoreApplication::applicationFilePath()});
}

TEST(LaunchAtLoginCommandTest, TheInstalledProgramStandsInForABuildFoldersOnly)
{
    const QString build = QStringLiteral("/home/u/src/marbletray/build/marbletray");
    const QString installed = QStringLiteral("/home/u/.local/bin/marbletray");
    const QString opt = QStringLiteral("/opt/marbletray/bin/marbletray");
    const QString image = QStringLiteral("/home/u/Apps/marbletray.AppImage");
    // The choice depends on these four inputs alone, so it is tested without files or environment.
    // The installed program replaces the running one only if that one is in a build folder and
    // there is no AppImage.
    struct Case
    {
        const char* what;
        QString appImage;
        QString running;
        bool fromBuild;
        QString installed;
        QString expected;
    };
    // In the fourth row /opt/marbletray/bin/marbletray runs, is not in a build folder and stays,
    // although another copy is installed. In the last row the AppImage wins over both a build
    // folder and an installed program.
    const Case cases[] = {
        {"a build folder's program, one installed", {}, build, true, installed, installed},
        {"a build folder's program, none installed", {}, build, true, {}, build},
        {"the installed program itself", {}, installed, false, installed, installed},
        {"a copy the user runs from elsewhere stays", {}, opt, false, installed, opt},
        {"an AppImage always", image, build, true, installed, image},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(LaunchAtLoginManager::commandFor(c.appImage, c.running, c.fromBuild, c.installed),
                  QStringList{c.expected})
            << c.what;
    }
}

TEST_F(LaunchAtLoginManagerTest, ABuildFoldersProgramNamesTheInstalledOne)
{
    // A checkout's build folder, and `make install`'s default place.
    const QString build = m_env.root() + QStringLiteral("/src/marbletray/build");
    // CMakeCache.txt is what marks a build folder. It counts for programs in subfolders too, so
    // "tests/SomeTest" below matches without existing, while a file next to the build folder does
    // not.
    writeFile(build + QStringLiteral("/CMakeCache.txt"), "# CMake\n");
    writeProgram(build + QStringLiteral("/marbletray"));
    EXPECT_TRUE(LaunchAtLoginManager::isInBuildFolder(build + QStringLiteral("/marbletray")));
    EXPECT_TRUE(LaunchAtLoginManager::isInBuildFolder(build + QStringLiteral("/tests/SomeTest")));
    EXPECT_FALSE(LaunchAtLoginManager::isInBuildFolder(m_env.root() + QStringLiteral("/src/marbletray/x")));

    EXPECT_EQ(LaunchAtLoginManager::installedProgram(), QString()) << "nothing installed yet";
    // A build folder on PATH is no installation.
    m_env.setVar("PATH", build);
    // The program found on PATH is executable but lies beside a CMake cache, so it is passed over.
    EXPECT_EQ(LaunchAtLoginManager::installedProgram(), QString());

    // PATH still names only the build folder, so this program can be found only by looking in
    // ~/.local/bin directly.
    const QString local = QDir::homePath() + QStringLiteral("/.local/bin/marbletray");
    writeProgram(local);
    EXPECT_EQ(LaunchAtLoginManager::installedProgram(), local) << "~/.local/bin, before it is on PATH";
    const QString onPath = pathDir() + QStringLiteral("/marbletray");
    // Both installed programs exist from here on, and the one on PATH comes first.
    writeProgram(onPath);
    m_env.setVar("PATH", pathDir());
    EXPECT_EQ(LaunchAtLoginManager::installedProgram(), onPath) << "what the session would start";

    // This test program runs from the build folder: the entry names the installed program.
    ASSERT_TRUE(LaunchAtLoginManager::isInBuildFolder(QCoreApplication::applicationFilePath()));
    EXPECT_EQ(LaunchAtLoginManager::command(), QStringList{onPath});
    ASSERT_TRUE(manager().setEnabled(true));
    EXPECT_EQ(launchArgv(entryPath()), QStringList{onPath});
}

TEST_F(LaunchAtLoginManagerTest, AnEntryWrittenFromTheBuildFolderFollowsTheInstallation)
{
    const QString running = QCoreApplication::applicationFilePath();
    ASSERT_TRUE(manager().setEnabled(true));
    ASSERT_EQ(launchArgv(entryPath()), QStringList{running}) << "nothing installed yet";
    // False means that the entry was left alone; there is no installed program to move it to yet.
    EXPECT_FALSE(manager().followInstallation());

    const QString installed = pathDir() + QStringLiteral("/marbletray");
    writeProgram(installed);
    // The entry names the running build folder program and an installed one now exists, so Exec is
    // rewritten and true is returned. The second call finds the installed program already named
    // and does nothing.
    EXPECT_TRUE(manager().followInstallation());
    EXPECT_EQ(launchArgv(entryPath()), QStringList{installed});
    EXPECT_TRUE(manager().isEnabled());
    EXPECT_FALSE(manager().followInstallation()) << "once";

    // An entry the user wrote, or one switched off, is left as it is.
    const QByteArray own = "[Desktop Entry]\nType=Application\nName=mine\nExec=/usr/bin/env marbletray\n";
    writeFile(entryPath(), own);
    EXPECT_FALSE(manager().followInstallation());
    EXPECT_EQ(readFile(entryPath()), own);
    // Switching off removes the file, and following the installation must not bring it back.
    ASSERT_FALSE(manager().setEnabled(false));
    EXPECT_FALSE(manager().followInstallation());
    EXPECT_FALSE(QFileInfo::exists(entryPath()));
}

// A checkout's build folder under the test's root, with its program; the path has the
// characters an Exec line must quote.
QString buildFolderProgram(const QString& root)
{
    // Only the folder and an empty CMake cache are created. The program itself is left to the
    // caller, as one test needs just its path.
    const QString build = root + QStringLiteral("/src/my \"tray\" $HOME/build");
    EXPECT_TRUE(QDir().mkpath(build));
    QFile cache(build + QStringLiteral("/CMakeCache.txt"));
    EXPECT_TRUE(cache.open(QIODevice::WriteOnly));
    return build + QStringLiteral("/marbletray");
}

const QString followedLog = QStringLiteral(
    "Launch at login now starts the installed program <private> instead of the build folder's <private>");

TEST_F(LaunchAtLoginManagerTest, AnEntryNamingABuildFoldersProgramFollowsTheInstalledProgramThatRuns)
{
    const QString build = buildFolderProgram(m_env.root());
    writeProgram(build);
    // The entry the build folder's program wrote, and what the desktop or the user added.
    const QByteArray before = "[Desktop Entry]\nType=Application\nName=marbleTray\nIcon=marbletray\n";
    const QByteArray after = "X-GNOME-Autostart-Delay=5\n# a note\n[Desktop Action other]\nExec=other\n";
    // execValue quotes the path just as the manager does, so this Exec line is recognised as one
    // the build folder's program wrote.
    writeFile(entryPath(), before + "Exec=" + Autostart::execValue({build}).toUtf8() + "\n" + after);
    ASSERT_EQ(launchArgv(entryPath()), QStringList{build});

    // `make install` put the program where it lasts, and that one starts.
    const QString installed = QDir::homePath() + QStringLiteral("/.local/bin/marbletray");
    writeProgram(installed);
    test::LogCapture log;
    // The installed program is passed in as the running one, because the test program itself runs
    // from a build folder.
    EXPECT_TRUE(manager().followInstallation(installed));
    EXPECT_EQ(launchArgv(entryPath()), QStringList{installed});
    // Compared byte for byte: only the Exec line may change, while the added key, the comment and
    // the other group's own Exec stay in place.
    EXPECT_EQ(readFile(entryPath()),
              before + "Exec=" + Autostart::execValue({installed}).toUtf8() + "\n" + after);
    EXPECT_TRUE(manager().isEnabled());

    // Once: the next start finds the entry as it should be.
    EXPECT_FALSE(manager().followInstallation(installed));
    // Two calls, one message: the second finds nothing to change and logs nothing.
    EXPECT_EQ(log.count(followedLog), 1);
}

TEST_F(LaunchAtLoginManagerTest, AnInstalledProgramLeavesEveryOtherEntryAlone)
{
    const QString build = buildFolderProgram(m_env.root());
    const QString installed = QDir::homePath() + QStringLiteral("/.local/bin/marbletray");
    writeProgram(installed);
    const QByteArray head = "[Desktop Entry]\nType=Application\nName=marbleTray\n";
    const auto exec = [](const QStringList& command) {
        return "Exec=" + Autostart::execValue(command).toUtf8() + '\n';
    };
    struct Case
    {
        const char* name;
        QByteArray contents;
    };
    // A plain entry with just the build folder's program would be rewritten; each row departs from
    // that. An extra argument, a wrapper such as env, other quoting or a second Exec line is
    // enough to leave it alone. mid(5) cuts "Exec=" off, so "Exec=/a/b" becomes "/a/b" behind env.
    const std::vector<Case> cases{
        {"an installed program", head + exec({QStringLiteral("/usr/bin/marbletray")})},
        {"a program from elsewhere", head + exec({m_env.root() + QStringLiteral("/opt/marbletray")})},
        {"the build folder's program with an argument", head + exec({build, QStringLiteral("--popup")})},
        {"the build folder's program through another program", head + "Exec=env " + exec({build}).mid(5)},
        {"the build folder's program quoted otherwise", head + "Exec='" + build.toUtf8() + "'\n"},
        {"two Exec lines", head + exec({build}) + exec({build})},
        {"switched off", head + exec({build}) + "Hidden=true\n"},
        {"no Exec line", head},
        {"the Exec line of another group", head + "[Desktop Action x]\n" + exec({build})},
    };
    test::LogCapture log;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        writeFile(entryPath(), c.contents);
        EXPECT_FALSE(manager().followInstallation(installed));
        // Equal bytes show that the file was not even rewritten in another form.
        EXPECT_EQ(readFile(entryPath()), c.contents);
    }
    EXPECT_EQ(log.count(QStringLiteral("Launch at login now starts")), 0);
    // Leaving an entry alone is a normal outcome, so no failure may be logged either.
    EXPECT_EQ(log.count(QStringLiteral("Erreur")), 0);
}

TEST(AutostartExecTest, TheProgramOfAnEntryIsReadBackAsWrittenAndReplacedAlone)
{
    const QStringList programs{
        QStringLiteral("/usr/bin/marbletray"),
        QStringLiteral("/opt/My Apps/marble tray"),
        QStringLiteral("/opt/it's \"quoted\"/100% $HOME `id` \\back/marbletray"),
        QStringLiteral("/opt/tab\there/new\nline/marbletray"),
        QStringLiteral(" /leading space/é ü/marbletray"),
    };
    for (const QString& program : programs) {
        SCOPED_TRACE(program.toStdString());
        // The entry ends without a newline and has lines on both sides of Exec, so the comparison
        // below would show a lost neighbour or an added line end.
        const QByteArray entry =
            "[Desktop Entry]\nName=x\nExec=" + Autostart::execValue({program}).toUtf8() + "\nTerminal=false";
        EXPECT_EQ(Autostart::programOf(entry), program);
        const std::optional<QByteArray> replaced =
            Autostart::withExec(entry, {QStringLiteral("/new/marbletray")});
        // The value is read in the next line, so a missing one has to stop the test here.
        ASSERT_TRUE(replaced.has_value());
        EXPECT_EQ(*replaced, QByteArray("[Desktop Entry]\nName=x\nExec=/new/marbletray\nTerminal=false"));
    }
    // An empty Exec names no program, and an entry without Exec is refused: withExec replaces a
    // line but does not add one.
    EXPECT_EQ(Autostart::programOf("[Desktop Entry]\nExec=\n"), std::nullopt);
    EXPECT_EQ(Autostart::withExec("[Desktop Entry]\nName=x\n", {QStringLiteral("/a")}), std::nullopt);
}

TEST_F(LaunchAtLoginManagerTest, EnablingTwiceWritesOnce)
{
    test::LogCapture log;
    ASSERT_FALSE(manager().isEnabled());
    ASSERT_TRUE(manager().setEnabled(true));
    // A mark the second write would lose.
    writeFile(entryPath(), readFile(entryPath()) + "# kept\n");
    EXPECT_TRUE(manager().setEnabled(true));
    // The mark survives only if the second call leaves the file alone; a rewrite would drop it.
    EXPECT_TRUE(readFile(entryPath()).endsWith("# kept\n"));
    EXPECT_EQ(log.count(QStringLiteral("Erreur")), 0);
}

TEST_F(LaunchAtLoginManagerTest, StateIsReadFromTheEntryEveryTime)
{
    struct Case
    {
        const char* name;
        QByteArray contents; // empty: no file
        bool enabled;
    };
    const QByteArray head = "[Desktop Entry]\nType=Application\nExec=marbletray\n";
    // The rows fix how the switches are read. "Hidden = 1 " counts as true once the spaces are
    // trimmed, "yes" is no boolean and is ignored, and of two values the later one holds. Only the
    // [Desktop Entry] group counts, so Hidden in an action group changes nothing.
    const std::vector<Case> cases{
        {"no entry", {}, false},
        {"plain entry", head, true},
        {"hidden", head + "Hidden=true\n", false},
        {"hidden with spaces and 1", head + "Hidden = 1 \n", false},
        {"not hidden", head + "Hidden=false\n", true},
        {"hidden not a boolean", head + "Hidden=yes\n", true},
        {"the last value wins", head + "Hidden=true\nHidden=false\n", true},
        {"switched off", head + "X-GNOME-Autostart-enabled=false\n", false},
        {"switched on", head + "X-GNOME-Autostart-enabled=true\n", true},
        {"hidden in another group", head + "[Desktop Action quit]\nHidden=true\n", true},
        {"commented out", head + "#Hidden=true\n", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Clears the previous row's file; otherwise a row without contents would still find an
        // entry.
        QFile::remove(entryPath());
        if (!c.contents.isEmpty())
            writeFile(entryPath(), c.contents);
        EXPECT_EQ(manager().isEnabled(), c.enabled);
    }

    // A folder under the entry's name is no entry.
    QFile::remove(entryPath());
    ASSERT_TRUE(QDir().mkpath(entryPath()));
    EXPECT_FALSE(manager().isEnabled());
}

TEST_F(LaunchAtLoginManagerTest, DisablingRemovesOurEntry)
{
    test::LogCapture log;
    ASSERT_TRUE(manager().setEnabled(true));
    EXPECT_FALSE(manager().setEnabled(false));
    EXPECT_FALSE(QFileInfo::exists(entryPath()));
    // Already missing is a success.
    EXPECT_FALSE(manager().setEnabled(false));
    EXPECT_EQ(log.count(QStringLiteral("Erreur")), 0);
}

TEST_F(LaunchAtLoginManagerTest, DisablingHidesASystemEntryOfTheSameName)
{
    const QString systemEntry = systemDir() + QStringLiteral("/autostart/marbletray.desktop");
    const QByteArray systemContents = "[Desktop Entry]\nType=Application\nExec=marbletray\n";
    writeFile(systemEntry, systemContents);

    // A system entry by itself does not count as enabled; the state comes from the user's own
    // entry.
    EXPECT_FALSE(manager().isEnabled());
    ASSERT_TRUE(manager().setEnabled(true));
    EXPECT_FALSE(manager().setEnabled(false));
    // Deleting the user's file would let the system entry take effect again. A user entry of the
    // same name with Hidden=true overrides it, so switching off leaves that file behind.
    EXPECT_EQ(keyFileString(entryPath(), "Hidden"), QStringLiteral("true"));
    EXPECT_EQ(readFile(systemEntry), systemContents);

    // Enabling again replaces the hiding entry with a real one.
    EXPECT_TRUE(manager().setEnabled(true));
    EXPECT_TRUE(keyFileString(entryPath(), "Hidden").isEmpty());
}

TEST_F(LaunchAtLoginManagerTest, AFailedWriteIsLoggedAndReadBack)
{
    struct Case
    {
        const char* name;
        std::function<void()> prepare;
        bool needsPermissions;
    };
    // Each row blocks the write differently: a folder that takes no new files, a file where the
    // folder belongs, and a folder with contents where the entry belongs.
    const std::vector<Case> cases{
        {"read-only autostart folder",
         [this] {
             ASSERT_TRUE(QDir().mkpath(autostartDir()));
             QFile::setPermissions(autostartDir(), QFile::ReadOwner | QFile::ExeOwner);
         },
         true},
        {"autostart is a file", [this] { writeFile(autostartDir(), "not a folder"); }, false},
        {"the entry is a folder", [this] { writeFile(entryPath() + QStringLiteral("/inside"), "x"); }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.needsPermissions && geteuid() == 0) {
            // Permissions do not stop the superuser; the other rows still fail the write.
            continue;
        }
        // A fresh capture for each row keeps the expected count at 1 and not growing with the
        // rows.
        test::LogCapture log;
        c.prepare();
        // The result is the state read back after the attempt, so a write that failed reports
        // false.
        EXPECT_FALSE(manager().setEnabled(true));
        EXPECT_FALSE(manager().isEnabled());
        EXPECT_EQ(log.count(failureLog), 1);

        // Clears up for the next row. Write permission comes back first, then removeRecursively
        // deletes the folder, and QFile::remove handles the row in which autostart is a file.
        QFile::setPermissions(autostartDir(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        QDir(autostartDir()).removeRecursively();
        QFile::remove(autostartDir());
    }
}

TEST_F(LaunchAtLoginManagerTest, AFailedRemovalKeepsShowingTheEntry)
{
    if (geteuid() == 0)
        GTEST_SKIP() << "permissions do not stop the superuser from removing the entry";
    ASSERT_TRUE(manager().setEnabled(true));
    // Deleting a file needs write permission on its folder, not on the file, so this alone makes
    // the removal fail.
    QFile::setPermissions(autostartDir(), QFile::ReadOwner | QFile::ExeOwner);
    test::LogCapture log;
    // True is the honest answer here: the entry is still there, so the program would still start
    // at login.
    EXPECT_TRUE(manager().setEnabled(false));
    EXPECT_TRUE(manager().isEnabled());
    EXPECT_EQ(log.count(failureLog), 1);
    // Gives write permission back, without which the entry could not be deleted afterwards.
    QFile::setPermissions(autostartDir(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

} // namespace
} // namespace marbletray
