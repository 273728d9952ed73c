// Message boxes under a real window manager (openbox, its title font set by the test to a
// common desktop size): the title the window manager gets, the program's name after it, fits
// the box's frame in the window manager's own font, beside its icon and buttons; and a box
// that names something long keeps its texts and buttons inside itself and itself, frame and
// all, on the screen.

#include "platform/desktop/PlainMessageBox.h"

#include "platform/Strings.h"
#include "platform/desktop/LinkOpener.h"
#include "platform/desktop/OpenFailure.h"
#include "platform/look/PlainText.h"
#include "support/Waits.h"
#include "support/X11Server.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLayout>
#include <QScreen>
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

/// The frame the window manager put around `window`, once it did; none when it did not.
std::optional<std::vector<quint32>> framedBy(xcb_window_t window)
{
    std::optional<std::vector<quint32>> extents;
    (void)QTest::qWaitFor(
        [&] {
            extents = frameExtents(window);
            return extents && (*extents)[2] > 0;
        },
        test::waitMs);
    return extents && (*extents)[2] > 0 ? extents : std::nullopt;
}

/// Where `window`'s inside is on the screen, as the X server has it.
QRect placed(xcb_window_t window)
{
    xcb_connection_t* c = connection();
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    xcb_translate_coordinates_reply_t* at =
        xcb_translate_coordinates_reply(c, xcb_translate_coordinates(c, window, root, 0, 0), nullptr);
    xcb_get_geometry_reply_t* size = xcb_get_geometry_reply(c, xcb_get_geometry(c, window), nullptr);
    QRect rect;
    if (at && size) {
        rect = QRect(at->dst_x, at->dst_y, size->width, size->height);
    }
    std::free(at);
    std::free(size);
    return rect;
}

/// openbox running on the private X server, its title fonts at a common desktop's size.
template <typename Param> class WindowManagerTest : public ::testing::TestWithParam<Param>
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

class PlainMessageBoxX11Test : public WindowManagerTest<QString>
{
};

TEST_P(PlainMessageBoxX11Test, TheTitleTheWindowManagerDrawsFitsTheFrame)
{
    const QString title = GetParam();
    PlainMessageBox box(QMessageBox::Information, title, QStringLiteral("Done."), QMessageBox::Ok);
    box.show();
    const auto window = xcb_window_t(box.winId());
    const std::optional<std::vector<quint32>> extents = framedBy(window);
    ASSERT_TRUE(extents) << "openbox did not frame the box";
    // The box's width once the window manager has given it back its own (see below).
    EXPECT_TRUE(QTest::qWaitFor([&] { return placed(window).size() == box.size(); }, test::waitMs));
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

struct LongName
{
    const char* what;
    QString name;
};

void PrintTo(const LongName& name, std::ostream* out)
{
    *out << name.what;
}

class LongNameBoxX11Test : public WindowManagerTest<LongName>
{
};

TEST_P(LongNameBoxX11Test, AnAlertKeepsItsTextsAndButtonsInsideItselfAndItselfOnTheScreen)
{
    Strings::install(*QCoreApplication::instance(), QLocale(QLocale::English));
    const QString name = GetParam().name;
    OpenFailure failure;
    failure.cause = OpenFailure::Cause::NoApplication;
    failure.url = QUrl::fromLocalFile(QStringLiteral("/tmp/") + name);
    LinkOpener::showOpenFailed(name, failure, nullptr);
    QMessageBox* box = nullptr;
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (window->objectName() == QLatin1String("openFailedMessageBox") && window->isVisible()) {
            box = qobject_cast<QMessageBox*>(window);
        }
    }
    ASSERT_TRUE(box);
    const auto window = xcb_window_t(box->winId());
    const std::optional<std::vector<quint32>> extents = framedBy(window);
    ASSERT_TRUE(extents) << "openbox did not frame the box";
    // Where the window manager puts it (a moment after it framed it, on a busy machine), once
    // the box and its window agree on its size: framing it, the window manager may first tell
    // the box the size its window was made at, before the box fitted itself, and apply the
    // box's own size only after that, as the box asks for it again. Until both have gone by,
    // the box, the window and the frame may each have another size.
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    QRect inside;
    QRect frame;
    (void)QTest::qWaitFor(
        [&] {
            inside = placed(window);
            frame = inside.adjusted(-int((*extents)[0]), -int((*extents)[2]), int((*extents)[1]),
                                    int((*extents)[3]));
            return !inside.isEmpty() && inside.size() == box->size() && screen.contains(frame);
        },
        test::waitMs);
    EXPECT_TRUE(screen.contains(frame)) << "the box with its frame is on the screen: frame " << frame.x() << ","
                                        << frame.y() << " " << frame.width() << "x" << frame.height()
                                        << ", screen " << screen.width() << "x" << screen.height();
    EXPECT_EQ(inside.size(), box->size()) << "the window is the box's size";

    // Every button whole inside the box.
    auto* buttons = box->findChild<QDialogButtonBox*>();
    ASSERT_TRUE(buttons);
    ASSERT_FALSE(buttons->buttons().isEmpty());
    for (QAbstractButton* button : buttons->buttons()) {
        const QRect at(button->mapTo(box, QPoint(0, 0)), button->size());
        EXPECT_TRUE(button->isVisible() && !button->size().isEmpty());
        EXPECT_TRUE(box->rect().contains(at)) << button->text().toStdString() << " at " << at.x() << ","
                                              << at.y() << " " << at.width() << "x" << at.height()
                                              << " in a box of " << box->width() << "x" << box->height();
    }
    // Every text whole inside its label, and every label inside the box.
    for (QLabel* label : box->findChildren<QLabel*>()) {
        if (!label->isVisible() || label->text().isEmpty()) {
            continue;
        }
        const QRect at(label->mapTo(box, QPoint(0, 0)), label->size());
        EXPECT_TRUE(box->rect().contains(at)) << label->objectName().toStdString();
        const QRect room = label->contentsRect();
        const QFontMetrics metrics(label->font());
        if (label->wordWrap()) {
            EXPECT_LE(label->minimumSizeHint().width(), label->width()) << label->objectName().toStdString();
            EXPECT_LE(label->heightForWidth(label->width()), label->height()) << label->objectName().toStdString();
        } else {
            for (const QString& line : label->text().split(QLatin1Char('\n'))) {
                EXPECT_LE(metrics.horizontalAdvance(line), room.width()) << label->objectName().toStdString();
            }
            EXPECT_LE(metrics.height() * (label->text().count(QLatin1Char('\n')) + 1), room.height());
        }
    }
    // A name cut to fit is whole in the tool tip of the text that shows it.
    const auto* text = box->findChild<QLabel*>(QStringLiteral("qt_msgbox_label"));
    ASSERT_TRUE(text);
    if (!text->text().contains(PlainText::oneLine(name))) {
        EXPECT_TRUE(text->toolTip().contains(PlainText::oneLine(name).toHtmlEscaped()) ||
                    text->toolTip().contains(PlainText::oneLine(name)))
            << "the whole name is in the tool tip: " << text->toolTip().toStdString() << " / " << text->text().toStdString();
    }
    box->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

INSTANTIATE_TEST_SUITE_P(
    Names, LongNameBoxX11Test,
    ::testing::Values(
        LongName{"plain85", QString(85, QLatin1Char('q'))},
        LongName{"plainWords85", QStringLiteral("Quarterly report of the northern region for the year ending in December 2026.pdf")},
        LongName{"fourKilobytes", QString(4096, QLatin1Char('w'))},
        LongName{"lineBreaks", QStringLiteral("first line\nsecond line\n").repeated(12)},
        LongName{"rightToLeftOverride", QStringLiteral("\u202Efdp.exe-") + QString(90, QLatin1Char('z'))},
        LongName{"rightToLeftAddress",
                 QStringLiteral("https://\u0645\u062B\u0627\u0644.\u0627\u062E\u062A\u0628\u0627\u0631/") +
                     QStringLiteral("\u0635\u0641\u062D\u0629-").repeated(20)},
        LongName{"markup", QStringLiteral("<b>bold</b><img src=\"x.png\"><a href=\"https://x\">link</a>").repeated(3)}),
    [](const ::testing::TestParamInfo<LongName>& info) { return std::string(info.param.what); });

} // namespace
} // namespace marbletray
