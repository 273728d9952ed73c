// The application binary on a private X server: the hot key sent with xdotool pops the
// links menu up at the pointer, and so does `marbletray --popup` from a second process.

#include "model/LinkCoding.h"
#include "model/LinkStore.h"
#include "platform/settings/Defaults.h"
#include "support/LinkTrees.h"
#include "support/X11Server.h"
#include "sync/ExportCoding.h"
#include "sync/ExportData.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QProcess>
#include <QScreen>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <optional>

namespace marbletray {
namespace {

// Mapped override-redirect windows (popup menus) on the X server.
std::vector<test::X11Window> popupWindows()
{
    // The tests look at these windows from outside, through the X server, so they see what a user
    // would see and not what the program believes it shows.
    return test::mappedTopLevelWindows(true, 2);
}

// Compares the top left corner of each popup with the point, 12 pixels either way on both axes:
// for (300, 200) a menu at (312, 188) counts, one at (313, 200) does not.
bool popupAt(int x, int y)
{
    for (const test::X11Window& r : popupWindows()) {
        if (std::abs(r.x - x) <= 12 && std::abs(r.y - y) <= 12) {
            return true;
        }
    }
    return false;
}

// Every test gets a process and a folder tree of its own. Members are destroyed in reverse order,
// so m_app, whose destructor kills a process that still runs, goes before m_dir removes the
// folders under it.
class ApplicationX11Test : public ::testing::Test
{
protected:
    // A skip or a failed assertion here leaves at once and the test body does not run, but
    // googletest still calls TearDown, which therefore looks at the process state first.
    void SetUp() override
    {
        if (const QString why = test::x11Unavailable(); !why.isEmpty()) {
            GTEST_SKIP() << "no X server: " << why.toStdString();
        }
        m_xdotool = QStandardPaths::findExecutable(QStringLiteral("xdotool"));
        if (m_xdotool.isEmpty()) {
            GTEST_SKIP() << "xdotool is not installed (Debian package xdotool)";
        }
        for (const char* sub : {"home", "config/marbletray", "data", "runtime"}) {
            QDir(m_dir.path()).mkpath(QString::fromLatin1(sub));
        }
        QFile::setPermissions(m_dir.filePath(QStringLiteral("runtime")),
                              QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        // The saved tree of an earlier run.
        Defaults defaults(m_dir.filePath(QStringLiteral("config/marbletray/defaults.json")));
        test::seedTree(defaults,
                       {test::webLink(QStringLiteral("Example")),
                        test::group(QStringLiteral("Group"), {test::webLink(QStringLiteral("Inner"))})});
        // No tray host here: its notice has its own test.
        defaults.setValue(QStringLiteral("NoTrayHostNoticeHidden"), true);
        // The program reads its settings from disk in another process, so the file must be written
        // before the start below.
        ASSERT_TRUE(defaults.flush());

        // Starts from the test's own environment, so the display it runs on is passed along. Kept
        // as a member because the second processes must see the same folders as the first one.
        m_env = QProcessEnvironment::systemEnvironment();
        m_env.insert(QStringLiteral("HOME"), m_dir.filePath(QStringLiteral("home")));
        m_env.insert(QStringLiteral("XDG_CONFIG_HOME"), m_dir.filePath(QStringLiteral("config")));
        m_env.insert(QStringLiteral("XDG_DATA_HOME"), m_dir.filePath(QStringLiteral("data")));
        m_env.insert(QStringLiteral("XDG_RUNTIME_DIR"), m_dir.filePath(QStringLiteral("runtime")));
        // Overrides whatever platform the test run itself uses; with the offscreen one no window
        // would reach the X server.
        m_env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        m_env.insert(QStringLiteral("MARBLETRAY_LOG_STDERR"), QStringLiteral("1"));

        m_app.setProcessEnvironment(m_env);
        // Relative names (of images in markup, say) would be looked for here.
        m_app.setWorkingDirectory(m_dir.path());
        m_app.setProcessChannelMode(QProcess::SeparateChannels);
        m_app.start(QStringLiteral(MARBLETRAY_BINARY), {});
        ASSERT_TRUE(m_app.waitForStarted(10000));
        // Ready once the hot key is grabbed and the single-instance socket listens (both
        // happen before the event loop runs).
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                // Reading empties the process's buffer, so the pieces are joined in m_log: the
                // awaited line may arrive in two parts. qWaitFor turns the event loop between
                // tries, which lets the output come in.
                m_log += m_app.readAllStandardError();
                return m_log.contains("Hot key Ctrl+Alt+X registered");
            },
            30000))
            << m_log.toStdString();
    }

    void TearDown() override
    {
        if (m_app.state() != QProcess::NotRunning) {
            m_app.terminate(); // SIGTERM: quits without asking
            EXPECT_TRUE(m_app.waitForFinished(10000));
            // A process that SIGTERM simply killed would be reported as CrashExit; a normal exit
            // with code 0 shows that it caught the signal and shut itself down.
            EXPECT_EQ(m_app.exitStatus(), QProcess::NormalExit);
            EXPECT_EQ(m_app.exitCode(), 0);
        }
    }

    // Returns void because the ASSERT macros need that. A failure ends this helper alone: the
    // calling test is marked failed but goes on.
    void xdotool(const QStringList& arguments)
    {
        QProcess p;
        p.start(m_xdotool, arguments);
        ASSERT_TRUE(p.waitForFinished(10000));
        ASSERT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    }

    QTemporaryDir m_dir;
    QString m_xdotool;
    QProcessEnvironment m_env;
    QProcess m_app;
    // Standard error up to the moment SetUp was satisfied. Later output is still unread in m_app,
    // so the failure messages print both.
    QByteArray m_log;
};

TEST_F(ApplicationX11Test, TheHotKeyPopsTheMenuUpAtThePointer)
{
    xdotool({QStringLiteral("mousemove"), QStringLiteral("300"), QStringLiteral("200")});
    // A popup already lying here would let the wait after the key press succeed at once.
    ASSERT_FALSE(popupAt(300, 200));
    xdotool({QStringLiteral("key"), QStringLiteral("ctrl+alt+x")});
    EXPECT_TRUE(QTest::qWaitFor([] { return popupAt(300, 200); }, 10000))
        << m_log.toStdString() << m_app.readAllStandardError().toStdString();

    xdotool({QStringLiteral("key"), QStringLiteral("Escape")});
    EXPECT_TRUE(QTest::qWaitFor([] { return !popupAt(300, 200); }, 10000));
}

TEST_F(ApplicationX11Test, ASecondStartWithPopupHandsOverAndExits)
{
    xdotool({QStringLiteral("mousemove"), QStringLiteral("120"), QStringLiteral("90")});
    QProcess second;
    second.setProcessEnvironment(m_env);
    second.start(QStringLiteral(MARBLETRAY_BINARY), {QStringLiteral("--popup")});
    ASSERT_TRUE(second.waitForFinished(15000));
    EXPECT_EQ(second.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(second.exitCode(), 0);
    EXPECT_TRUE(QTest::qWaitFor([] { return popupAt(120, 90); }, 10000))
        << m_log.toStdString() << m_app.readAllStandardError().toStdString();
    EXPECT_EQ(m_app.state(), QProcess::Running);
}

// The file's name is the user's (or anyone's) text: the alert shows it as it is, with no
// image, heading or link drawn from it.
TEST_F(ApplicationX11Test, AnExportFileNamedLikeMarkupShowsItsNameAsText)
{
    // Saved in the program's working folder, where the relative src=red.png of the file name would
    // find it. Drawn in full it would give 96 * 96 = 9216 red pixels.
    QImage red(96, 96, QImage::Format_RGB32);
    red.fill(Qt::red);
    ASSERT_TRUE(red.save(m_dir.filePath(QStringLiteral("red.png"))));
    ExportData document;
    document.appVersion = QStringLiteral("1.0");
    document.appBuild = QStringLiteral("1");
    document.exportDate = QDateTime::currentDateTimeUtc();
    document.links = {test::webLink(QStringLiteral("Imported"))};
    const QString path = m_dir.filePath(QStringLiteral(
        "<a href=x-probe:clicked><img src=red.png><h1>Press Replace to keep your links.mtexport"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(ExportCoding::encode(document, LinkCoding::exportEncoder()));
    file.close();

    // With no such window up yet, the first one found after the second start is the alert.
    ASSERT_TRUE(test::mappedTopLevelWindows(false, 60).empty());
    QProcess second;
    second.setProcessEnvironment(m_env);
    second.start(QStringLiteral(MARBLETRAY_BINARY), {path});
    ASSERT_TRUE(second.waitForFinished(15000));
    EXPECT_EQ(second.exitCode(), 0);

    std::optional<test::X11Window> alert;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            const std::vector<test::X11Window> windows = test::mappedTopLevelWindows(false, 60);
            if (!windows.empty()) {
                alert = windows.front();
            }
            return alert.has_value();
        },
        15000))
        << m_app.readAllStandardError().toStdString();
    // Once the alert shows its text, no pixel of it is the image's red.
    QImage shot;
    // A mapped window may not be painted yet, so the screen is grabbed until more than 100 dark
    // pixels lie within the alert; an earlier look for red would prove nothing.
    int ink = 0;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            shot = QGuiApplication::primaryScreen()->grabWindow(0).toImage().convertToFormat(
                QImage::Format_RGB32);
            ink = 0;
            for (int y = alert->y; y < alert->bottom() && y < shot.height(); ++y) {
                for (int x = alert->x; x < alert->right() && x < shot.width(); ++x) {
                    // Black text has a grey value of 0. Pure red comes to 255 * 11 / 32 = 87,
                    // above the limit of 80, so the image alone would not count as text.
                    ink += qGray(shot.pixel(x, y)) < 80 ? 1 : 0;
                }
            }
            return ink > 100;
        },
        10000));
    // Looks at the grab that ended the wait, cut to the part of the window that lies on the
    // screen, as QImage::pixel needs valid coordinates.
    int redPixels = 0;
    for (int y = alert->y; y < alert->bottom() && y < shot.height(); ++y) {
        for (int x = alert->x; x < alert->right() && x < shot.width(); ++x) {
            const QRgb pixel = shot.pixel(x, y);
            redPixels += qRed(pixel) > 200 && qGreen(pixel) < 60 && qBlue(pixel) < 60 ? 1 : 0;
        }
    }
    EXPECT_EQ(redPixels, 0);

    xdotool({QStringLiteral("key"), QStringLiteral("Escape")});
    EXPECT_TRUE(QTest::qWaitFor([] { return test::mappedTopLevelWindows(false, 60).empty(); }, 10000));
}

} // namespace
} // namespace marbletray
