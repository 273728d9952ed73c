// The application binary as a user starts and ends it: where there is no graphical session,
// one clear line and a failure status before Qt tries to reach a display; a SIGTERM ends it
// as a termination.

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace marbletray {
namespace {

struct NoDisplayCase
{
    const char* name;
    // Variables of the otherwise empty environment.
    std::vector<std::pair<QString, QString>> variables;
};

class ApplicationStartTest : public ::testing::TestWithParam<NoDisplayCase>
{};

TEST_P(ApplicationStartTest, WithoutADisplaySaysWhatIsNeededAndFails)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QProcessEnvironment environment; // empty: nothing of this process is inherited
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

TEST(ApplicationEndTest, ASigtermIsLoggedAsATermination)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QProcessEnvironment environment;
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
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    environment.insert(QStringLiteral("MARBLETRAY_LOG_STDERR"), QStringLiteral("1"));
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

} // namespace
} // namespace marbletray
