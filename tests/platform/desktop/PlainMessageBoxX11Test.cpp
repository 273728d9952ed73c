// Short message boxes under a real window manager (openbox, its title font set by the test
// to a common desktop size): the title the window manager gets, the program's name after
// it, fits the box's frame in the window manager's own font, beside its icon and buttons.

#include "platform/desktop/PlainMessageBox.h"
#include "support/Waits.h"
#include "support/X11Server.h"

#include <QApplication>
#include <QFile>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>
#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>
#include <optional>
#include <vector>

namespace marbletray {
namespace {

const QString titleFontFamily = QStringLiteral("DejaVu Sans");
constexpr int titleFontPoints = 11;

xcb_connection_t* connection()
{
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    return x11 ? x11->connection() : nullptr;
}

xcb_atom_t atom(const char* name)
{
    xcb_connection_t* c = connection();
    xcb_intern_atom_reply_t* reply =
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, std::uint16_t(std::strlen(name)), name), nullptr);
    const xcb_atom_t result = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    std::free(reply);
    return result;
}

/// The bytes of a window's property; none when it is not set.
std::optional<QByteArray> property(xcb_window_t window, const char* name)
{
    xcb_connection_t* c = connection();
    xcb_get_property_reply_t* reply = xcb_get_property_reply(
        c, xcb_get_property(c, 0, window, atom(name), XCB_GET_PROPERTY_TYPE_ANY, 0, 1024), nullptr);
    std::optional<QByteArray> bytes;
    if (reply && reply->type != xcb_atom_t(XCB_ATOM_NONE)) {
        bytes = QByteArray(static_cast<const char*>(xcb_get_property_value(reply)),
                           xcb_get_property_value_length(reply));
    }
    std::free(reply);
    return bytes;
}

/// The width, in pixels, of each side of the frame the window manager drew around `window`.
std::optional<std::vector<quint32>> frameExtents(xcb_window_t window)
{
    const std::optional<QByteArray> bytes = property(window, "_NET_FRAME_EXTENTS");
    if (!bytes || bytes->size() != 4 * int(sizeof(quint32))) {
        return std::nullopt;
    }
    std::vector<quint32> sides(4);
    std::memcpy(sides.data(), bytes->constData(), bytes->size());
    return sides;
}

class PlainMessageBoxX11Test : public ::testing::TestWithParam<QString>
{
protected:
    void SetUp() override
    {
        if (const QString why = test::x11Unavailable(); !why.isEmpty()) {
            GTEST_SKIP() << "no X server: " << why.toStdString();
        }
        const QString openbox = QStandardPaths::findExecutable(QStringLiteral("openbox"));
        QFile defaults(QStringLiteral("/etc/xdg/openbox/rc.xml"));
        if (openbox.isEmpty() || !defaults.open(QIODevice::ReadOnly)) {
            GTEST_SKIP() << "openbox is not installed (Debian package openbox)";
        }
        // Its own configuration: every title font of the theme at the size of a common
        // desktop's title bar.
        QString config = QString::fromUtf8(defaults.readAll());
        config.replace(QStringLiteral("<name>sans</name>"),
                       QStringLiteral("<name>%1</name>").arg(titleFontFamily));
        config.replace(QStringLiteral("<size>8</size>"),
                       QStringLiteral("<size>%1</size>").arg(titleFontPoints));
        const QString path = m_dir.filePath(QStringLiteral("rc.xml"));
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(config.toUtf8());
        file.close();
        m_wm.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_wm.start(openbox, {QStringLiteral("--sm-disable"), QStringLiteral("--config-file"), path});
        ASSERT_TRUE(m_wm.waitForStarted(10000));
        const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection())).data->root;
        ASSERT_TRUE(QTest::qWaitFor([&] { return property(root, "_NET_SUPPORTING_WM_CHECK").has_value(); },
                                    test::waitMs))
            << "openbox did not start";
        ASSERT_TRUE(test::waitForWindowManager(test::waitMs)) << "openbox does not take windows";
        m_savedName = QGuiApplication::applicationDisplayName();
        QGuiApplication::setApplicationDisplayName(QStringLiteral("marbleTray"));
    }

    void TearDown() override
    {
        if (m_wm.state() != QProcess::NotRunning) {
            QGuiApplication::setApplicationDisplayName(m_savedName);
            m_wm.terminate();
            if (!m_wm.waitForFinished(5000)) {
                m_wm.kill();
                m_wm.waitForFinished(5000);
            }
        }
    }

    QTemporaryDir m_dir;
    QProcess m_wm;
    QString m_savedName;
};

TEST_P(PlainMessageBoxX11Test, TheTitleTheWindowManagerDrawsFitsTheFrame)
{
    const QString title = GetParam();
    PlainMessageBox box(QMessageBox::Information, title, QStringLiteral("Done."), QMessageBox::Ok);
    box.show();
    const auto window = xcb_window_t(box.winId());
    std::optional<std::vector<quint32>> extents;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            extents = frameExtents(window);
            return extents && (*extents)[2] > 0;
        },
        test::waitMs))
        << "openbox did not frame the box";
    const std::optional<QByteArray> name = property(window, "_NET_WM_NAME");
    ASSERT_TRUE(name);
    const QString shown = QString::fromUtf8(*name);
    EXPECT_EQ(shown, title + QStringLiteral(" \u2014 marbleTray"));

    QFont font(titleFontFamily);
    font.setPointSize(titleFontPoints);
    font.setBold(true);
    const int text = QFontMetrics(font).horizontalAdvance(shown);
    const int left = int((*extents)[0]);
    const int right = int((*extents)[1]);
    const int bar = int((*extents)[2]);
    const int frame = box.width() + left + right;
    // Beside the title: the window's icon and three buttons, squares no higher than the bar.
    EXPECT_GE(frame, text + 4 * bar) << "the frame is " << frame << " pixels wide, the title " << text
                                     << " in the window manager's font, its bar " << bar << " high";
    box.close();
}

INSTANTIATE_TEST_SUITE_P(ShortTitles, PlainMessageBoxX11Test,
                         ::testing::Values(QStringLiteral("Sync"), QStringLiteral("Import"),
                                           QStringLiteral("Export"), QStringLiteral("Sync complete")),
                         [](const ::testing::TestParamInfo<QString>& info) {
                             QString name = info.param;
                             name.remove(QLatin1Char(' '));
                             return name.toStdString();
                         });

} // namespace
} // namespace marbletray
