// The application binary as a user starts and ends it: where there is no graphical session,
// one clear line and a failure status before Qt tries to reach a display; `--help`,
// `--version` and unknown options answered before anything starts; a SIGTERM ends it as a
// termination.

#include "model/LinkCoding.h"
#include "support/ByteNamedFile.h"
#include "support/LinkTrees.h"
#include "sync/ExportCoding.h"
#include "sync/ExportData.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <ostream>
#include <tuple>

#include <fcntl.h>
#include <unistd.h>

namespace marbletray {
namespace {

struct NoDisplayCase
{
    const char* name;
    // Variables of the otherwise empty environment.
    std::vector<std::pair<QString, QString>> variables;
};

/// Nothing of this process but the sanitizers' settings, so that the program runs under the
/// suite's own: without them a sanitized build looks for leaks at exit, and Qt's font cache
/// and OpenSSL's per-thread state leave some there at random.
QProcessEnvironment bareEnvironment()
{
    QProcessEnvironment environment;
    const QProcessEnvironment ours = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"ASAN_OPTIONS", "UBSAN_OPTIONS", "LSAN_OPTIONS"}) {
        if (ours.contains(QLatin1String(name))) {
            environment.insert(QLatin1String(name), ours.value(QLatin1String(name)));
        }
    }
    return environment;
}

class ApplicationStartTest : public ::testing::TestWithParam<NoDisplayCase>
{};

TEST_P(ApplicationStartTest, WithoutADisplaySaysWhatIsNeededAndFails)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QProcessEnvironment environment = bareEnvironment();
    for (const auto& [name, value] : GetParam().variables) {
        environment.insert(name, QString(value).replace(QLatin1String("<tmp>"), dir.path()));
    }
    QProcess app;
    app.setProcessEnvironment(environment);
    app.setProcessChannelMode(QProcess::SeparateChannels);
    app.start(QStringLiteral(MARBLETRAY_BINARY), {});
    ASSERT_TRUE(app.waitForFinished(30000));

    EXPECT_EQ(app.exitStatus(), QProcess::NormalExit); // no abort
    EXPECT_EQ(app.exitCode(), 1);
    const QByteArray error = app.readAllStandardError();
    EXPECT_EQ(error.count('\n'), 1) << error.toStdString();
    EXPECT_TRUE(error.startsWith("marbleTray needs a graphical session")) << error.toStdString();
    EXPECT_TRUE(error.contains("--popup")) << error.toStdString();
    EXPECT_TRUE(app.readAllStandardOutput().isEmpty());
}

const auto home = std::pair{QStringLiteral("HOME"), QStringLiteral("<tmp>")};

INSTANTIATE_TEST_SUITE_P(
    Environments, ApplicationStartTest,
    ::testing::Values(NoDisplayCase{"Empty", {}},
                      NoDisplayCase{"X11PlatformWithoutDisplay", {home, {"QT_QPA_PLATFORM", "xcb"}}},
                      NoDisplayCase{"WaylandPlatformWithoutDisplay", {home, {"QT_QPA_PLATFORM", "wayland"}}},
                      NoDisplayCase{"EmptyDisplays", {home, {"DISPLAY", ""}, {"WAYLAND_DISPLAY", ""}}}),
    [](const ::testing::TestParamInfo<NoDisplayCase>& info) { return std::string(info.param.name); });

/// The folders of a session in `dir` and the log on standard error; no platform, no display.
QProcessEnvironment sessionEnvironment(const QTemporaryDir& dir)
{
    QProcessEnvironment environment = bareEnvironment();
    for (const char* name : {"home", "config", "data", "cache", "runtime"}) {
        QDir(dir.path()).mkpath(QString::fromLatin1(name));
    }
    QFile::setPermissions(dir.filePath(QStringLiteral("runtime")),
                          QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    environment.insert(QStringLiteral("HOME"), dir.filePath(QStringLiteral("home")));
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), dir.filePath(QStringLiteral("config")));
    environment.insert(QStringLiteral("XDG_DATA_HOME"), dir.filePath(QStringLiteral("data")));
    environment.insert(QStringLiteral("XDG_CACHE_HOME"), dir.filePath(QStringLiteral("cache")));
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), dir.filePath(QStringLiteral("runtime")));
    environment.insert(QStringLiteral("MARBLETRAY_LOG_STDERR"), QStringLiteral("1"));
    return environment;
}

struct ProgramAnswerCase
{
    const char* name;
    QStringList arguments;
    int exitCode;
    // What the program prints; `-` for anything that starts with the rest.
    QByteArray out;
    QByteArray error;
};

void PrintTo(const ProgramAnswerCase& c, std::ostream* os)
{
    *os << c.name;
}

// `--help`, `--version` and a command line that is not understood, where nothing could run
// (no display at all) and where the program would start (a session on the offscreen
// platform): each answers at once and ends.
class ApplicationCommandLineTest : public ::testing::TestWithParam<std::tuple<ProgramAnswerCase, bool>>
{};

bool printed(const QByteArray& actual, const QByteArray& expected)
{
    return expected.startsWith('-') ? actual.startsWith(expected.mid(1)) : actual == expected;
}

TEST_P(ApplicationCommandLineTest, AnswersAndEnds)
{
    const auto& [c, inSession] = GetParam();
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QProcessEnvironment environment = bareEnvironment();
    if (inSession) {
        environment = sessionEnvironment(dir);
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    }
    QProcess app;
    app.setProcessEnvironment(environment);
    app.setProcessChannelMode(QProcess::SeparateChannels);
    app.start(QStringLiteral(MARBLETRAY_BINARY), c.arguments);
    const bool ended = app.waitForFinished(30000);
    if (!ended) {
        app.kill();
        app.waitForFinished();
    }
    ASSERT_TRUE(ended) << "the program kept running";
    EXPECT_EQ(app.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(app.exitCode(), c.exitCode);
    const QByteArray out = app.readAllStandardOutput();
    const QByteArray error = app.readAllStandardError();
    EXPECT_TRUE(printed(out, c.out)) << out.toStdString();
    EXPECT_TRUE(printed(error, c.error)) << error.toStdString();
}

INSTANTIATE_TEST_SUITE_P(
    Options, ApplicationCommandLineTest,
    ::testing::Combine(
        ::testing::Values(
            ProgramAnswerCase{"Help", {"--help"}, 0, "-Usage: marbletray [--popup] [FILE.mtexport]\n", ""},
            ProgramAnswerCase{"ShortHelp", {"-h"}, 0, "-Usage: marbletray ", ""},
            ProgramAnswerCase{"Version", {"--version"}, 0, "marbletray " MARBLETRAY_VERSION "\n", ""},
            ProgramAnswerCase{"ShortVersion", {"-v"}, 0, "marbletray " MARBLETRAY_VERSION "\n", ""},
            ProgramAnswerCase{"Unknown",
                              {"--bogus"},
                              2,
                              "",
                              "marbletray: unknown option '--bogus'\n"
                              "Try 'marbletray --help' for more information.\n"},
            ProgramAnswerCase{"QtOptionWithoutValue",
                              {"--popup", "-style"},
                              2,
                              "",
                              "marbletray: option '-style' needs a value\n"
                              "Try 'marbletray --help' for more information.\n"}),
        ::testing::Bool()),
    [](const ::testing::TestParamInfo<std::tuple<ProgramAnswerCase, bool>>& info) {
        return std::string(std::get<0>(info.param).name) +
               (std::get<1>(info.param) ? "InASession" : "NoDisplay");
    });

// Qt's own options reach the application object: `-platform offscreen` is a display of the
// user's choosing, with neither QT_QPA_PLATFORM nor DISPLAY set.
TEST(ApplicationStartOptionsTest, QtsPlatformOptionStartsTheProgram)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QProcess app;
    app.setProcessEnvironment(sessionEnvironment(dir));
    app.setProcessChannelMode(QProcess::SeparateChannels);
    app.start(QStringLiteral(MARBLETRAY_BINARY), {QStringLiteral("-platform"), QStringLiteral("offscreen")});
    ASSERT_TRUE(app.waitForStarted(10000));
    QByteArray log;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            log += app.readAllStandardError();
            return log.contains("Démarrage de l'app") || app.state() == QProcess::NotRunning;
        },
        30000))
        << log.toStdString();
    ASSERT_EQ(app.state(), QProcess::Running) << log.toStdString();
    app.terminate();
    ASSERT_TRUE(app.waitForFinished(10000));
    EXPECT_EQ(app.exitCode(), 0);
}

TEST(ApplicationEndTest, ASigtermIsLoggedAsATermination)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QProcessEnvironment environment = sessionEnvironment(dir);
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    QProcess app;
    app.setProcessEnvironment(environment);
    app.setProcessChannelMode(QProcess::SeparateChannels);
    app.start(QStringLiteral(MARBLETRAY_BINARY), {});
    ASSERT_TRUE(app.waitForStarted(10000));
    QByteArray log;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            log += app.readAllStandardError();
            return log.contains("Démarrage de l'app");
        },
        30000))
        << log.toStdString();

    app.terminate();
    ASSERT_TRUE(app.waitForFinished(10000));
    log += app.readAllStandardError();
    EXPECT_EQ(app.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(app.exitCode(), 0);
    EXPECT_TRUE(log.contains("■ Arrêt volontaire de l'app (willTerminate) — shutdown système: false"))
        << log.toStdString();
    EXPECT_FALSE(log.contains("Extinction")) << log.toStdString();
}

/// An export file of `links` web links.
QByteArray exportWithLinks(int links)
{
    ExportData document;
    document.appVersion = QStringLiteral("1.0");
    document.appBuild = QStringLiteral("1");
    document.exportDate = QDateTime::currentDateTimeUtc();
    for (int i = 0; i < links; ++i)
        document.links.push_back(test::webLink(QStringLiteral("Link %1").arg(i)));
    return ExportCoding::encode(document, LinkCoding::exportEncoder());
}

/// Starts the program in `folder` with the file "links\xff.mtexport" named as a shell names
/// it: the byte 0xFF in its argv (QProcess hands text over, which cannot hold it).
void startWithByteNamedFile(QProcess& program, const QString& folder)
{
    program.setWorkingDirectory(folder);
    program.start(QStringLiteral("/bin/sh"),
                  {QStringLiteral("-c"), QStringLiteral("exec \"$0\" \"$(printf 'links\\377.mtexport')\""),
                   QStringLiteral(MARBLETRAY_BINARY)});
}

class ApplicationByteNamedFileTest : public ::testing::TestWithParam<bool>
{};

// Linux lets a name hold any byte: "links\xff.mtexport" is a name, and text turns it into
// "links\uFFFD.mtexport", another one (here another file, of another size). Named at the
// first start or handed over by a later one, the very file is read: the log says its size.
TEST_P(ApplicationByteNamedFileTest, TheVeryFileNamedIsRead)
{
    const bool later = GetParam();
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QProcessEnvironment environment = sessionEnvironment(dir);
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    const QString folder = dir.filePath(QStringLiteral("files"));
    ASSERT_TRUE(QDir().mkpath(folder));
    // Names that are no UTF-8 are gone before the folder, which QTemporaryDir removes by text.
    const auto removeByteNamed = qScopeGuard([&folder] { test::removeByteNamedTree(QFile::encodeName(folder)); });
    const QByteArray real = exportWithLinks(1);
    const QByteArray decoy = exportWithLinks(5);
    ASSERT_NE(real.size(), decoy.size());
    ASSERT_TRUE(test::writeByteNamed(QFile::encodeName(folder) + "/links\xff.mtexport", real));
    ASSERT_TRUE(test::writeByteNamed(QFile::encodeName(folder) + "/links\xef\xbf\xbd.mtexport", decoy));

    QProcess app;
    app.setProcessEnvironment(environment);
    app.setProcessChannelMode(QProcess::SeparateChannels);
    QByteArray log;
    const auto logged = [&](const QByteArray& line) {
        return QTest::qWaitFor(
                   [&] {
                       log += app.readAllStandardError();
                       return log.contains(line) || app.state() == QProcess::NotRunning;
                   },
                   30000) &&
               log.contains(line);
    };
    if (later) {
        app.start(QStringLiteral(MARBLETRAY_BINARY), {});
        ASSERT_TRUE(logged("Démarrage de l'app")) << log.toStdString();
        QProcess second;
        second.setProcessEnvironment(environment);
        second.setProcessChannelMode(QProcess::ForwardedChannels);
        startWithByteNamedFile(second, folder);
        ASSERT_TRUE(second.waitForFinished(30000));
        EXPECT_EQ(second.exitCode(), 0);
    } else {
        startWithByteNamedFile(app, folder);
    }
    const QByteArray read = "Export file read (" + QByteArray::number(real.size()) + " bytes)";
    EXPECT_TRUE(logged(read)) << log.toStdString();
    EXPECT_FALSE(log.contains("Export file read (" + QByteArray::number(decoy.size()))) << log.toStdString();

    app.terminate(); // the question is up: SIGTERM quits all the same
    ASSERT_TRUE(app.waitForFinished(10000));
    log += app.readAllStandardError();
    EXPECT_EQ(app.exitCode(), 0) << log.toStdString();
}

INSTANTIATE_TEST_SUITE_P(Starts, ApplicationByteNamedFileTest, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return std::string(info.param ? "HandedOverByALaterStart"
                                                           : "NamedAtTheFirstStart");
                         });

} // namespace
} // namespace marbletray
