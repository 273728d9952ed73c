// The application binary on a private X server and a private session bus, with all eight
// widgets switched on over fixture data that never leaves this machine: the status-item
// menu (a stand-in tray host calls the item's Activate), the hot-key menu (xdotool), a note
// window and a panel. Screenshots are kept in the build folder and checked for layout
// sanity (place, width, row bands, no blank row), never compared pixel by pixel.

#include "launch/BriskLaunchManager.h"
#include "model/LinkCoding.h"
#include "model/LinkItem.h"
#include "model/LinkStore.h"
#include "platform/settings/Defaults.h"
#include "support/Images.h"
#include "support/LinkTrees.h"
#include "support/PrivateBus.h"
#include "support/X11Server.h"
#include "widgets/WeatherData.h"

#include <QDBusConnection>
#include <QDBusMessage>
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

#include <cstdio>
#include <memory>
#include <numeric>

namespace marbletray {
namespace {

// Nothing listens there: every fetch a service might try fails at once, on this machine.
const QString closedPort = QStringLiteral("http://127.0.0.1:9");

using Rect = test::X11Window;

// Mapped top-level windows of the X server: popups (override-redirect) or ordinary windows.
std::vector<Rect> mappedWindows(bool popups)
{
    return test::mappedTopLevelWindows(popups, 51);
}

// The one menu on screen, once there is exactly one.
std::optional<Rect> waitForMenu()
{
    std::optional<Rect> menu;
    (void)QTest::qWaitFor(
        [&] {
            const std::vector<Rect> popups = mappedWindows(true);
            if (popups.size() == 1) {
                menu = popups.front();
            }
            return menu.has_value();
        },
        10000);
    return menu;
}

bool waitForNoMenu()
{
    return QTest::qWaitFor([] { return mappedWindows(true).empty(); }, 10000);
}

// A window that was not there before, once it is mapped.
std::optional<Rect> waitForNewWindow(const std::vector<Rect>& before)
{
    std::optional<Rect> found;
    (void)QTest::qWaitFor(
        [&] {
            for (const Rect& r : mappedWindows(false)) {
                const bool old = std::any_of(before.cbegin(), before.cend(), [&](const Rect& b) {
                    return b.x == r.x && b.y == r.y && b.width == r.width && b.height == r.height;
                });
                if (!old) {
                    found = r;
                }
            }
            return found.has_value();
        },
        10000);
    return found;
}

// The whole X screen; the menu's content is drawn once it is mapped, so a first grab may
// come too early: the caller grabs again until the check it makes holds or time is up.
QImage grabScreen()
{
    QScreen* screen = QGuiApplication::primaryScreen();
    return screen ? screen->grabWindow(0).toImage().convertToFormat(QImage::Format_RGB32) : QImage();
}

QString keepArtefact(const QImage& image, const QString& name)
{
    const QString dir = QStringLiteral(MARBLETRAY_ARTEFACT_DIR);
    QDir().mkpath(dir);
    const QString path = QDir(dir).filePath(name + QStringLiteral(".png"));
    image.save(path);
    std::printf("screenshot: %s\n", qPrintable(path));
    std::fflush(stdout);
    return path;
}

// One band of a menu: what fills it and how high its rows are laid out to be.
struct Band
{
    const char* what;
    int height;
};

int totalHeight(const std::vector<Band>& bands)
{
    return std::accumulate(bands.cbegin(), bands.cend(), 0,
                           [](int sum, const Band& b) { return sum + b.height; });
}

// What drawn content is: a pixel clearly apart from the menu's background (text, symbols,
// chips), not the faint tint some rows lay under their content.
bool isInk(QRgb pixel, QRgb background)
{
    return std::abs(qRed(pixel) - qRed(background)) + std::abs(qGreen(pixel) - qGreen(background)) +
               std::abs(qBlue(pixel) - qBlue(background)) >
           90;
}

// The menu's layout in a screenshot: its bands, top to bottom, each `height` high (±2 px
// for the menu's own margins), and each with something drawn in it. Returns what is wrong.
QStringList layoutProblems(const QImage& shot, const Rect& menu, const std::vector<Band>& bands)
{
    QStringList problems;
    const QImage image = shot.copy(menu.x, menu.y, menu.width, menu.height);
    // The menu's background: the colour of most of its left margin.
    QHash<QRgb, int> counts;
    for (int y = 0; y < image.height(); ++y) {
        ++counts[image.pixel(2, y)];
    }
    QRgb background = 0;
    int best = 0;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it) {
        if (it.value() > best) {
            best = it.value();
            background = it.key();
        }
    }
    // Ink per pixel row, inside the menu's frame.
    constexpr int frame = 3;
    std::vector<int> ink(size_t(image.height()), 0);
    for (int y = 0; y < image.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = frame; x < image.width() - frame; ++x) {
            ink[size_t(y)] += isInk(line[x], background) ? 1 : 0;
        }
    }
    // The menu's own margins, above and below its items, are what is left: within 2 px
    // of the planned heights.
    const int margins = menu.height - totalHeight(bands);
    if (margins < 0 || margins > 4) {
        problems
            << QStringLiteral("menu %1 px high for %2 px of items").arg(menu.height).arg(totalHeight(bands));
        return problems;
    }
    // The items sit between equal margins; nothing is drawn in those but the frame.
    const int first = margins / 2;
    for (int r = frame; r < first - 2; ++r) {
        if (ink[size_t(r)] > 0) {
            problems << QStringLiteral("ink at y %1, above the first item at %2").arg(r).arg(first);
            break;
        }
    }
    int y = first;
    for (const Band& band : bands) {
        int rows = 0;
        for (int r = y + 1; r < y + band.height - 1; ++r) {
            rows += ink[size_t(r)] > 0 ? 1 : 0;
        }
        if (rows == 0) {
            problems << QStringLiteral("%1 (y %2, %3 px) is blank")
                            .arg(QLatin1String(band.what))
                            .arg(y)
                            .arg(band.height);
        }
        y += band.height;
    }
    for (int r = y + 2; r < image.height() - frame; ++r) {
        if (ink[size_t(r)] > 0) {
            problems << QStringLiteral("ink at y %1, below the last item at %2").arg(r).arg(y);
            break;
        }
    }
    return problems;
}

// A tray host in its own process (see TrayHostStandIn.cpp) on the test's bus.
class TrayHost
{
public:
    explicit TrayHost(const QString& busAddress)
    {
        m_process.start(QStringLiteral(MARBLETRAY_TRAY_HOST), {QStringLiteral("dbus"), busAddress});
    }
    ~TrayHost()
    {
        m_process.kill();
        m_process.waitForFinished(5000);
    }
    TrayHost(const TrayHost&) = delete;
    TrayHost& operator=(const TrayHost&) = delete;

    /// The rest of the first line starting with `prefix`, once it came.
    std::optional<QByteArray> waitForLine(const QByteArray& prefix)
    {
        std::optional<QByteArray> found;
        (void)QTest::qWaitFor(
            [&] {
                m_output += m_process.readAllStandardOutput();
                for (const QByteArray& line : m_output.split('\n')) {
                    if (line.startsWith(prefix)) {
                        found = line.mid(prefix.size()).trimmed();
                    }
                }
                return found.has_value() || m_process.state() == QProcess::NotRunning;
            },
            20000);
        return found;
    }

private:
    QProcess m_process;
    QByteArray m_output;
};

QByteArray calendarText(const QDateTime& now)
{
    const auto at = [&](int hours) {
        return now.addSecs(hours * 3600).toUTC().toString(QStringLiteral("yyyyMMdd'T'HHmmss'Z'")).toLatin1();
    };
    QByteArray ics = "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//marbleTray tests//EN\r\n";
    int n = 0;
    for (const char* title : {"Review", "Dinner"}) {
        ++n;
        ics += "BEGIN:VEVENT\r\nUID:event-" + QByteArray::number(n) + "\r\nSUMMARY:" + title +
               "\r\nDTSTART:" + at(n) + "\r\nDTEND:" + at(n + 1) + "\r\nEND:VEVENT\r\n";
    }
    return ics + "END:VCALENDAR\r\n";
}

class MenuX11EndToEndTest : public ::testing::Test
{
protected:
    // The height of a link row and of every plain item.
    static constexpr int linkRow = 24;

    void SetUp() override
    {
        if (const QString why = test::x11Unavailable(); !why.isEmpty()) {
            GTEST_SKIP() << "no X server: " << why.toStdString();
        }
        m_xdotool = QStandardPaths::findExecutable(QStringLiteral("xdotool"));
        if (m_xdotool.isEmpty()) {
            GTEST_SKIP() << "xdotool is not installed (Debian package xdotool)";
        }
        m_bus = std::make_unique<test::PrivateBus>();
        if (m_bus->address().isEmpty()) {
            GTEST_SKIP() << "dbus-daemon could not be started (Debian package dbus-daemon)";
        }
        writeSettings();

        // The tray host is there first: the icon goes to it over the status-notifier protocol.
        m_host = std::make_unique<TrayHost>(m_bus->address());
        ASSERT_TRUE(m_host->waitForLine("ready").has_value());

        QProcessEnvironment env = test::appEnvironment(QDir(m_dir.path()), m_bus->address());
        for (const char* base : {"MARBLETRAY_WEATHER_BASE", "MARBLETRAY_GEOCODING_BASE",
                                 "MARBLETRAY_REVERSE_GEOCODING_BASE", "MARBLETRAY_FAVICON_SERVICE"}) {
            env.insert(QString::fromLatin1(base), closedPort);
        }
        m_app.setProcessEnvironment(env);
        m_app.setProcessChannelMode(QProcess::SeparateChannels);
        m_app.start(QStringLiteral(MARBLETRAY_BINARY), {});
        ASSERT_TRUE(m_app.waitForStarted(10000));
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                m_log += m_app.readAllStandardError();
                return m_log.contains("Hot key Ctrl+Alt+X registered") &&
                       m_log.contains("Tray icon shown (status notifier)");
            },
            30000))
            << m_log.toStdString();
        const std::optional<QByteArray> item = m_host->waitForLine("item ");
        ASSERT_TRUE(item.has_value()) << m_log.toStdString();
        m_itemService = QString::fromUtf8(*item);
        m_connection = std::make_unique<QDBusConnection>(
            QDBusConnection::connectToBus(m_bus->address(), QStringLiteral("menuEndToEnd")));
        ASSERT_TRUE(m_connection->isConnected());
        QScreen* screen = QGuiApplication::primaryScreen();
        ASSERT_NE(screen, nullptr);
        const QRect geometry = screen->geometry();
        m_screen = {geometry.x(), geometry.y(), geometry.width(), geometry.height()};
    }

    /// The note of the first row.
    virtual LinkItem shoppingNote() const { return LinkItem::makeNote(QStringLiteral("Shopping")); }

    void TearDown() override
    {
        if (m_connection) {
            QDBusConnection::disconnectFromBus(QStringLiteral("menuEndToEnd"));
        }
        if (m_app.state() != QProcess::NotRunning) {
            m_app.terminate();
            EXPECT_TRUE(m_app.waitForFinished(10000));
        }
    }

    void writeSettings()
    {
        for (const char* sub : {"home", "config/marbletray", "data/calendars/personal", "cache", "runtime"}) {
            QDir(m_dir.path()).mkpath(QString::fromLatin1(sub));
        }
        QFile::setPermissions(m_dir.filePath(QStringLiteral("runtime")),
                              QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        QFile ics(m_dir.filePath(QStringLiteral("data/calendars/personal/events.ics")));
        ASSERT_TRUE(ics.open(QIODevice::WriteOnly));
        ics.write(calendarText(QDateTime::currentDateTimeUtc()));
        ics.close();

        Defaults defaults(m_dir.filePath(QStringLiteral("config/marbletray/defaults.json")));
        LinkItem web = test::webLink(QStringLiteral("Local page"), closedPort + QStringLiteral("/"));
        web.faviconData = test::pngBytes(Qt::darkGreen, 32, 32);
        test::seedTree(defaults, {shoppingNote(), web});

        const auto set = [&](const char* key, const QVariant& value) {
            defaults.setValue(QString::fromLatin1(key), value);
        };
        set("WidgetOrder",
            QStringList{QStringLiteral("clipboard"), QStringLiteral("briskLaunch"),
                        QStringLiteral("calendar"), QStringLiteral("weather"), QStringLiteral("systemInfo"),
                        QStringLiteral("network"), QStringLiteral("wifi"), QStringLiteral("timer")});
        set("ClipboardEnabled", true);
        set("ClipboardMenuBarOnly", false);

        BriskLaunchApp site;
        site.name = QStringLiteral("Local");
        site.urlString = closedPort + QStringLiteral("/");
        site.faviconData = test::pngBytes(Qt::darkBlue, 32, 32);
        BriskLaunchApp chip;
        chip.name = QStringLiteral("Chip");
        chip.urlString = closedPort + QStringLiteral("/chip");
        chip.glyph = QStringLiteral("C");
        chip.bgColorKey = QStringLiteral("blue");
        set("BriskLaunchEnabled", true);
        set("BriskLaunchMenuBarOnly", false);
        set("BriskLaunchApps", BriskLaunchManager::encodeSlots({site, chip}));

        set("CalendarEnabled", true);
        set("CalendarMenuBarOnly", false);
        set("CalendarAccessConsent", true);
        set("CalendarMaxEvents", 2);
        set("CalendarDisplayScope", 2);

        WeatherData weather;
        weather.temperatureCurrent = 21.5;
        weather.temperatureMin = 12;
        weather.temperatureMax = 24;
        weather.weatherCode = 2;
        weather.cityName = QStringLiteral("Lyon");
        weather.latitude = 45.76;
        weather.longitude = 4.84;
        weather.fetchDate = QDateTime::currentDateTimeUtc();
        set("WeatherCache", *weather.encode());
        set("WeatherLocationMode", QStringLiteral("manual"));
        set("WeatherManualCity", QStringLiteral("Lyon"));
        set("WeatherDisplayStyle", QStringLiteral("horizon"));
        set("WeatherMenuBarOnly", false);

        set("SystemInfoDisplayMode", QStringLiteral("discreet"));
        set("SystemInfoMenuBarOnly", true);
        set("NetworkDisplayMode", QStringLiteral("discreet"));
        set("NetworkMenuBarOnly", false);
        set("WiFiEnabled", true);
        set("WiFiMenuBarOnly", false);
        set("TimerEnabled", true);
        set("TimerMenuBarOnly", true);
        ASSERT_TRUE(defaults.flush());
    }

    // The status-item menu: links, the eight widgets, the bottom row.
    static std::vector<Band> trayMenuBands()
    {
        return {{"note link", linkRow},
                {"web link", linkRow},
                {"clipboard", linkRow},
                {"brisk launch", 44},
                {"event 1", linkRow},
                {"event 2", linkRow},
                {"weather (horizon)", 44},
                {"system", 28},
                {"network", 28},
                {"wifi", 28},
                {"timer", 38},
                {"bottom row", 30}};
    }
    // The hot-key menu: the system and timer rows stay in the tray menu; no bottom row.
    static std::vector<Band> hotKeyMenuBands()
    {
        return {{"note link", linkRow},    {"web link", linkRow}, {"clipboard", linkRow},
                {"brisk launch", 44},      {"event 1", linkRow},  {"event 2", linkRow},
                {"weather (horizon)", 44}, {"network", 28},       {"wifi", 28}};
    }

    void xdotool(const QStringList& arguments)
    {
        QProcess p;
        p.start(m_xdotool, arguments);
        ASSERT_TRUE(p.waitForFinished(10000));
        ASSERT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    }

    void movePointer(int x, int y)
    {
        xdotool({QStringLiteral("mousemove"), QString::number(x), QString::number(y)});
    }

    // What a tray host does on a left click of the icon.
    void activateItem(int x, int y)
    {
        QDBusMessage call = QDBusMessage::createMethodCall(
            m_itemService, QStringLiteral("/StatusNotifierItem"),
            QStringLiteral("org.kde.StatusNotifierItem"), QStringLiteral("Activate"));
        call << x << y;
        ASSERT_TRUE(m_connection->send(call));
    }

    // Opens a menu with `open` until it shows the bands the settings give (the calendar's
    // first read runs in the background after start-up); returns the last menu shown.
    std::optional<Rect> openMenu(const std::function<void()>& open, const std::vector<Band>& bands,
                                 const QString& name, QStringList* problems)
    {
        std::optional<Rect> menu;
        for (int attempt = 0; attempt < 5; ++attempt) {
            open();
            menu = waitForMenu();
            if (!menu) {
                *problems = {QStringLiteral("no menu")};
                return std::nullopt;
            }
            // The content is drawn shortly after the window is mapped.
            QImage shot;
            (void)QTest::qWaitFor(
                [&] {
                    shot = grabScreen();
                    *problems = layoutProblems(shot, *menu, bands);
                    return problems->isEmpty();
                },
                3000);
            keepArtefact(shot, name);
            if (problems->isEmpty()) {
                return menu;
            }
            // Too short by the two events: they were not read yet; this menu is closed, the
            // next one shows them.
            if (menu->height - totalHeight(bands) >= -2 * linkRow - 4 &&
                menu->height - totalHeight(bands) < 0) {
                closeMenu();
                QTest::qWait(200);
                continue;
            }
            return menu;
        }
        return menu;
    }

    void closeMenu()
    {
        xdotool({QStringLiteral("key"), QStringLiteral("Escape")});
        EXPECT_TRUE(waitForNoMenu());
    }

    void openTrayMenu() { activateItem(m_pointer.x(), m_pointer.y()); }
    void openHotKeyMenu() { xdotool({QStringLiteral("key"), QStringLiteral("ctrl+alt+x")}); }

    std::string log()
    {
        m_log += m_app.readAllStandardError();
        return m_log.toStdString();
    }

    QTemporaryDir m_dir;
    QString m_xdotool;
    std::unique_ptr<test::PrivateBus> m_bus;
    std::unique_ptr<TrayHost> m_host;
    std::unique_ptr<QDBusConnection> m_connection;
    QString m_itemService;
    QProcess m_app;
    QByteArray m_log;
    Rect m_screen;
    QPoint m_pointer{30, 20};
};

TEST_F(MenuX11EndToEndTest, BothMenusShowTheirRowsInWidgetOrder)
{
    movePointer(m_pointer.x(), m_pointer.y());

    QStringList problems;
    const std::optional<Rect> tray =
        openMenu([this] { openTrayMenu(); }, trayMenuBands(), QStringLiteral("tray-menu"), &problems);
    ASSERT_TRUE(tray.has_value()) << log();
    EXPECT_TRUE(problems.isEmpty()) << problems.join(QStringLiteral("; ")).toStdString();
    EXPECT_TRUE(tray->inside(m_screen));
    EXPECT_GE(tray->width, 240);
    closeMenu();

    const std::optional<Rect> hotKey =
        openMenu([this] { openHotKeyMenu(); }, hotKeyMenuBands(), QStringLiteral("hot-key-menu"), &problems);
    ASSERT_TRUE(hotKey.has_value()) << log();
    EXPECT_TRUE(problems.isEmpty()) << problems.join(QStringLiteral("; ")).toStdString();
    EXPECT_TRUE(hotKey->inside(m_screen));
    // The widest row left is 225 wide, stretched to the menu.
    EXPECT_GE(hotKey->width, 225);
    closeMenu();
}

TEST_F(MenuX11EndToEndTest, ANoteWindowAndAPanelOpenOnThePointersScreen)
{
    movePointer(m_pointer.x(), m_pointer.y());
    QStringList problems;

    // The note link, first row of the hot-key menu.
    std::optional<Rect> menu = openMenu([this] { openHotKeyMenu(); }, hotKeyMenuBands(),
                                        QStringLiteral("hot-key-menu-for-note"), &problems);
    ASSERT_TRUE(menu.has_value()) << log();
    // The note's row is found from the rows below it: they must all be there.
    ASSERT_TRUE(problems.isEmpty()) << problems.join(QStringLiteral("; ")).toStdString() << log();
    const int top = (menu->height - totalHeight(hotKeyMenuBands())) / 2;
    std::vector<Rect> before = mappedWindows(false);
    const QPoint notePointer(menu->x + 60, menu->y + top + linkRow / 2);
    movePointer(notePointer.x(), notePointer.y());
    xdotool({QStringLiteral("click"), QStringLiteral("1")});
    const std::optional<Rect> note = waitForNewWindow(before);
    ASSERT_TRUE(note.has_value()) << log();
    EXPECT_EQ(note->width, 420);
    EXPECT_EQ(note->height, 380);
    EXPECT_TRUE(note->inside(m_screen));
    keepArtefact(grabScreen(), QStringLiteral("note-window"));

    // The brisk-add pill, at the start of the tray menu's bottom row.
    movePointer(m_pointer.x(), m_pointer.y());
    menu = openMenu([this] { openTrayMenu(); }, trayMenuBands(), QStringLiteral("tray-menu-for-panel"),
                    &problems);
    ASSERT_TRUE(menu.has_value()) << log();
    const int bottomRowTop =
        menu->y + (menu->height - totalHeight(trayMenuBands())) / 2 + totalHeight(trayMenuBands()) - 30;
    before = mappedWindows(false);
    movePointer(menu->x + 22, bottomRowTop + 15);
    xdotool({QStringLiteral("click"), QStringLiteral("1")});
    const std::optional<Rect> panel = waitForNewWindow(before);
    ASSERT_TRUE(panel.has_value()) << log();
    EXPECT_TRUE(panel->inside(m_screen));
    // Centred on the screen (no desktop here keeps a part of it for itself).
    EXPECT_LE(std::abs(panel->x + panel->width / 2 - (m_screen.x + m_screen.width / 2)), 2);
    EXPECT_LE(std::abs(panel->y + panel->height / 2 - (m_screen.y + m_screen.height / 2)), 2);
    keepArtefact(grabScreen(), QStringLiteral("brisk-add-panel"));
}

/// The fixture with a note of a million empty lines with as many paragraphs of rich text, as
/// another machine may send one: more than the note editor lays out in time.
class MenuX11LargeNoteTest : public MenuX11EndToEndTest
{
protected:
    LinkItem shoppingNote() const override
    {
        LinkItem note = LinkItem::makeNote(QStringLiteral("Shopping"));
        note.noteContent = QString(1024 * 1024, QLatin1Char('\n'));
        note.noteRTFData =
            QByteArrayLiteral("{\\rtf1\\ansi ") + QByteArray(1024 * 1024, 'x').replace("x", "\\par ") + "}";
        return note;
    }
};

// Opened from the menu and left open while the program would go on laying it out, the note is
// no reason for a SIGTERM to wait: the program quits as it does without it, its settings
// written on the way out with the note as it was.
TEST_F(MenuX11LargeNoteTest, ASigtermQuitsWhileTheNoteIsOpen)
{
    movePointer(m_pointer.x(), m_pointer.y());
    QStringList problems;
    const std::optional<Rect> menu = openMenu([this] { openHotKeyMenu(); }, hotKeyMenuBands(),
                                              QStringLiteral("hot-key-menu-for-large-note"), &problems);
    ASSERT_TRUE(menu.has_value()) << log();
    ASSERT_TRUE(problems.isEmpty()) << problems.join(QStringLiteral("; ")).toStdString() << log();
    const int top = (menu->height - totalHeight(hotKeyMenuBands())) / 2;
    const std::vector<Rect> before = mappedWindows(false);
    movePointer(menu->x + 60, menu->y + top + linkRow / 2);
    xdotool({QStringLiteral("click"), QStringLiteral("1")});
    ASSERT_TRUE(waitForNewWindow(before).has_value()) << log();
    // A user reads it a moment: what an editor would lay out after its first frame it lays
    // out now, in steps that nothing cuts short.
    QTest::qWait(5000);

    m_app.terminate();
    // Far more than a quit takes; a quit held up by the layout took minutes.
    ASSERT_TRUE(m_app.waitForFinished(30000)) << "the program still runs after SIGTERM";
    EXPECT_EQ(m_app.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(m_app.exitCode(), 0) << log();
    Defaults saved(m_dir.filePath(QStringLiteral("config/marbletray/defaults.json")));
    const std::optional<QByteArray> bytes = saved.dataValue(QString::fromLatin1(LinkStore::baseLinksKey));
    ASSERT_TRUE(bytes.has_value());
    const std::optional<std::vector<LinkItem>> links =
        LinkCoding::decodeLinks(*bytes, LinkCoding::userDefaultsDecoder()).links;
    ASSERT_TRUE(links.has_value());
    ASSERT_FALSE(links->empty());
    EXPECT_EQ(links->front().noteContent, shoppingNote().noteContent) << "the note as it was";
    EXPECT_EQ(links->front().noteRTFData, shoppingNote().noteRTFData);
}

// A timer preset starts the countdown and closes the menu; the icon's next click opens the
// menu again, however the menu was closed.
TEST_F(MenuX11EndToEndTest, AfterATimerPresetTheNextClickOnTheIconOpensTheMenu)
{
    movePointer(m_pointer.x(), m_pointer.y());
    QStringList problems;
    const std::optional<Rect> menu = openMenu([this] { openTrayMenu(); }, trayMenuBands(),
                                              QStringLiteral("tray-menu-for-timer"), &problems);
    ASSERT_TRUE(menu.has_value()) << log();
    ASSERT_TRUE(problems.isEmpty()) << problems.join(QStringLiteral("; ")).toStdString() << log();
    // The timer row sits above the bottom row; its first preset starts 10 px in.
    const int timerRowTop =
        menu->y + (menu->height - totalHeight(trayMenuBands())) / 2 + totalHeight(trayMenuBands()) - 30 - 38;
    movePointer(menu->x + 24, timerRowTop + 19);
    xdotool({QStringLiteral("click"), QStringLiteral("1")});
    ASSERT_TRUE(waitForNoMenu()) << log();

    // Back on the icon, as the user's pointer is: left where the preset was, it would rest
    // on the running timer's cancel button and bring up its tool tip, a second popup.
    movePointer(m_pointer.x(), m_pointer.y());
    openTrayMenu();
    ASSERT_TRUE(waitForMenu().has_value()) << "the click on the icon opened no menu\n" << log();
    closeMenu();
}

} // namespace
} // namespace marbletray
