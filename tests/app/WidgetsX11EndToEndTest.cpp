// The widgets pane of the links editor end to end: the application binary on a private X
// server and a private session bus, with temporary HOME and XDG folders holding three
// desktop entries and an empty tree, so the editor opens by itself. The pointer clicks and
// drags, and the keyboard picks and types, through xdotool; what counts is what the program
// leaves in its settings file after SIGTERM.
//
// The program is another process: where its controls stand is learnt from a replica of its
// window built here, off screen, by the same code, at the same size, with the same fonts and
// style (same machine, same X server), in the same state; the real window gives its origin.

#include "launch/BriskLaunchApp.h"
#include "launch/BriskLaunchManager.h"
#include "model/LinkStore.h"
#include "platform/Strings.h"
#include "platform/settings/Defaults.h"
#include "settings/SettingsController.h"
#include "settings/SettingsView.h"
#include "settings/SwitchButton.h"
#include "settings/brisklaunch/BriskLaunchPanelView.h"
#include "settings/brisklaunch/BriskLaunchSlotView.h"
#include "settings/widgets/WidgetServices.h"
#include "settings/widgets/WidgetSidebarRow.h"
#include "settings/widgets/WidgetsSettingsView.h"
#include "support/ApplicationFolders.h"
#include "support/FakeWorkspace.h"
#include "support/PrivateBus.h"
#include "support/TempEnvironment.h"
#include "support/X11AppTest.h"
#include "support/X11Server.h"
#include "widgets/SystemInfoManager.h"
#include "widgets/WidgetOrderManager.h"
#include "widgets/WidgetType.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QPixmap>
#include <QProcess>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <optional>

#include <xcb/xcb.h>

namespace marbletray {
namespace {

// The program and the replica read the same language and fonts: set before the application
// object (and fontconfig) read them; the program inherits them.
[[maybe_unused]] const bool sameLanguage = [] {
    qputenv("LC_ALL", "C.UTF-8");
    qputenv("LANGUAGE", "en");
    return true;
}();

// The links editor as the window manager names it: the program's name once.
const QString editorTitle = QStringLiteral("Settings \u2014 marbleTray");
const QString painterId = QStringLiteral("org.example.Painter.desktop");
const QString webAddress = QStringLiteral("https://example.org");

/// The application folders the program is given: two entries the menus show (one with an
/// icon file), one they hide.
class ApplicationFolders final : public test::ApplicationFolders
{
public:
    ApplicationFolders()
        : test::ApplicationFolders(Qt::blue)
    {}

protected:
    void writeEntries(const QByteArray& recorder) override
    {
        write("data/applications/org.example.Painter.desktop",
              "[Desktop Entry]\nType=Application\nName=Painter\nIcon=" + iconPath().toUtf8() + "\nExec=\"" +
                  recorder + "\" --paint %U\n");
        write("data/applications/org.example.Tools.desktop",
              "[Desktop Entry]\nType=Application\nName=Handy Tools\nExec=\"" + recorder + "\" --tools\n");
        write("data/applications/org.example.Helper.desktop",
              "[Desktop Entry]\nType=Application\nName=Background Helper\nNoDisplay=true\nExec=\"" +
                  recorder + "\"\n");
    }
};

ApplicationFolders* const folders =
    static_cast<ApplicationFolders*>(::testing::AddGlobalTestEnvironment(new ApplicationFolders));

/// The settings the script changes, read from a copy of the settings file (the program
/// replaces the file as a whole, so a copy is one version of it).
struct Saved
{
    BriskLaunchManager::Slots slots;
    bool briskLaunchEnabled = false;
    std::vector<WidgetType> order;
    QString systemInfoMode;

    std::optional<BriskLaunchApp> slot(int index) const { return slots.at(size_t(index)); }
    bool holdsApp(int index, const QString& id) const
    {
        return slot(index) && !slot(index)->isWeb() && slot(index)->bundleIdentifier == id;
    }
    bool holdsWeb(int index, const QString& address) const
    {
        return slot(index) && slot(index)->urlString == address;
    }
    /// Whether `kind` stands right before `next`.
    bool standsRightBefore(WidgetType kind, WidgetType next) const
    {
        const auto at = std::find(order.begin(), order.end(), kind);
        return at != order.end() && at + 1 != order.end() && *(at + 1) == next;
    }
};

/// The links editor built here as the program builds it, never shown on screen: the place
/// of every control for a window of the same size in the same state.
class Replica
{
public:
    explicit Replica(QSize size)
    {
        Strings::install(*QCoreApplication::instance(), QLocale(QLocale::English));
        // No welcome sheet: the program's first run is over too.
        Defaults::instance().setValue(QStringLiteral("HasLaunchedBefore"), true);
        m_store = std::make_unique<LinkStore>(Defaults::instance());
        m_window.setAttribute(Qt::WA_DontShowOnScreen);
        auto* layout = new QVBoxLayout(&m_window);
        layout->setContentsMargins(0, 0, 0, 0);
        m_view = new SettingsView(SettingsView::Mode::Content, *m_store, m_workspace, &m_window);
        layout->addWidget(m_view);
        m_window.resize(size);
        m_window.show();
        settle();
    }
    ~Replica()
    {
        // The view goes before the store it refers to.
        delete m_view;
    }
    Replica(const Replica&) = delete;
    Replica& operator=(const Replica&) = delete;

    SettingsView& view() const { return *m_view; }
    WidgetServices services() const { return WidgetServices::shared(); }

    /// Lets the layouts catch up after a change of state.
    void settle()
    {
        for (int i = 0; i < 5; ++i) {
            QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
            QCoreApplication::processEvents();
        }
    }

    /// Where `local` (in `widget`) stands in the window.
    QPoint place(const QWidget* widget, QPoint local) const { return widget->mapTo(&m_window, local); }

    /// The part of `widget` the widget list's scroll area shows, in the window (empty when
    /// it is scrolled out of sight).
    QRect shownInWidgetList(const QWidget* widget) const
    {
        const QWidget* viewport = listScrollArea()->viewport();
        const QRect shown(viewport->mapTo(&m_window, QPoint(0, 0)), viewport->size());
        return shown.intersected(QRect(place(widget, QPoint(0, 0)), widget->size()));
    }

    QScrollArea* listScrollArea() const
    {
        return m_view->findChild<QScrollArea*>(QStringLiteral("widgetListScrollArea"));
    }

    BriskLaunchSlotView* tile(int index) const
    {
        auto* panel = qobject_cast<BriskLaunchPanelView*>(m_view->widgetDetail()->detailPanel());
        return panel ? panel->tile(index) : nullptr;
    }

private:
    test::TempEnvironment m_env;
    std::unique_ptr<LinkStore> m_store;
    test::FakeWorkspace m_workspace;
    QWidget m_window;
    SettingsView* m_view = nullptr;
};

class WidgetsX11EndToEndTest : public test::X11AppTest
{
protected:
    void SetUp() override
    {
        prepare([](Defaults& defaults) {
            // Brisk launch starts off, so that the user switches it on; the system meter
            // starts on, so that the user switches it off.
            defaults.setValue(QString::fromLatin1(BriskLaunchManager::baseIsEnabledKey), false);
            defaults.setValue(QString::fromLatin1(SystemInfoManager::baseDisplayModeKey),
                              QStringLiteral("discreet"));
        });
        if (IsSkipped() || HasFatalFailure()) {
            return;
        }

        // The environment is read before the replica's temporary folders change this
        // process's own.
        QProcessEnvironment env = environment();
        env.insert(QStringLiteral("XDG_DATA_HOME"), folders->path("data"));
        env.insert(QStringLiteral("XDG_DATA_DIRS"), folders->path("sysdata"));
        startWithEditor(env, editorTitle);
        if (HasFatalFailure()) {
            return;
        }
        const QRect frame = windowGeometry(m_editor);
        ASSERT_FALSE(frame.isEmpty()) << log();
        m_origin = frame.topLeft();
        m_replica = std::make_unique<Replica>(frame.size());
    }

    void TearDown() override
    {
        if (HasFailure()) {
            keepScreen();
        }
        m_replica.reset();
        X11AppTest::TearDown();
    }

    /// The screen point of a point of the replica's window.
    QPoint onScreen(QPoint inWindow) const { return m_origin + inWindow; }

    void click(QPoint inWindow)
    {
        xdotool(QStringList{QStringLiteral("mousemove")} + xy(onScreen(inWindow)) +
                QStringList{QStringLiteral("click"), QStringLiteral("1")});
    }

    /// A real drag: the button goes down at `from`, the pointer moves in steps (past the
    /// drag distance at once, then on to `to` and a little within it) and, once `landed`
    /// holds (if given), the button comes up.
    void drag(QPoint from, QPoint to, const std::function<bool()>& landed = {})
    {
        const QPoint a = onScreen(from);
        const QPoint b = onScreen(to);
        const QString pause = QStringLiteral("0.1");
        QStringList script{QStringLiteral("mousemove")};
        script << xy(a) << QStringLiteral("sleep") << pause << QStringLiteral("mousedown")
               << QStringLiteral("1");
        // Up or down the drag distance first, towards the target.
        const int startY = a.y() + (b.y() < a.y() ? -12 : 12);
        script << QStringLiteral("sleep") << pause << QStringLiteral("mousemove") << QString::number(a.x())
               << QString::number(startY);
        for (int step = 1; step <= 4; ++step) {
            const QPoint p(a.x() + (b.x() - a.x()) * step / 4, startY + (b.y() - startY) * step / 4);
            script << QStringLiteral("sleep") << pause << QStringLiteral("mousemove") << xy(p);
        }
        script << QStringLiteral("sleep") << pause << QStringLiteral("mousemove") << xy(b + QPoint(2, 1));
        ASSERT_NO_FATAL_FAILURE(xdotool(script));
        if (landed) {
            ASSERT_TRUE(QTest::qWaitFor(landed, 10000)) << "the drag never reached its target" << log();
        }
        xdotool({QStringLiteral("sleep"), pause, QStringLiteral("mouseup"), QStringLiteral("1")});
    }

    /// Waits for a popup menu of ours (it grabs the keyboard rather than take the focus).
    bool waitForMenu()
    {
        return QTest::qWaitFor([] { return !test::mappedTopLevelWindows(true, 20).empty(); }, 10000);
    }

    bool waitForNoMenu()
    {
        return QTest::qWaitFor([] { return test::mappedTopLevelWindows(true, 20).empty(); }, 10000);
    }

    /// Waits for a window of ours other than the editor to have the focus (a sheet, the
    /// chooser); returns it.
    QString waitForDialog()
    {
        QString found;
        (void)QTest::qWaitFor(
            [&] {
                const QString focused = focusedWindow();
                found = focused != m_editor && ourWindows().contains(focused) ? focused : QString();
                return !found.isEmpty();
            },
            10000);
        return found;
    }

    bool waitUntilGone(const QString& window)
    {
        return QTest::qWaitFor([&] { return !ourWindows().contains(window); }, 10000);
    }

    /// The screen, kept in the build folder for the failure at hand.
    void keepScreen() { X11AppTest::keepScreen(QStringLiteral("widgets-pane.png")); }

    std::optional<Saved> saved()
    {
        const std::optional<QString> copy = settingsCopy();
        if (!copy) {
            return std::nullopt;
        }
        Defaults defaults(*copy);
        Saved result;
        const std::optional<QByteArray> bytes =
            defaults.dataValue(QString::fromLatin1(BriskLaunchManager::baseUserDefaultsKey));
        result.slots = BriskLaunchManager::decodeSlots(bytes.value_or(QByteArray("[]")))
                           .value_or(BriskLaunchManager::Slots(BriskLaunchManager::maxSlots));
        result.briskLaunchEnabled =
            defaults.boolValue(QString::fromLatin1(BriskLaunchManager::baseIsEnabledKey)).value_or(true);
        result.order =
            WidgetOrderManager::loadOrder(defaults, QString::fromLatin1(WidgetOrderManager::baseOrderKey));
        result.systemInfoMode =
            defaults.stringValue(QString::fromLatin1(SystemInfoManager::baseDisplayModeKey))
                .value_or(QString());
        return result;
    }

    /// Waits until the saved settings pass `check`.
    bool waitForSaved(const std::function<bool(const Saved&)>& check)
    {
        return QTest::qWaitFor(
            [&] {
                const std::optional<Saved> s = saved();
                return s && check(*s);
            },
            10000);
    }

    /// Clicks an empty tile and takes the n-th entry of its menu by keys.
    void chooseFromTileMenu(int tile, int entry)
    {
        BriskLaunchSlotView* view = m_replica->tile(tile);
        ASSERT_TRUE(view);
        click(m_replica->place(view, view->tileRect().center()));
        ASSERT_TRUE(waitForMenu()) << log();
        QStringList names;
        for (int i = 0; i <= entry; ++i) {
            names << QStringLiteral("Down");
        }
        keys(names << QStringLiteral("Return"));
        ASSERT_TRUE(waitForNoMenu()) << log();
    }

    QPoint m_origin;
    std::unique_ptr<Replica> m_replica;
};

TEST_F(WidgetsX11EndToEndTest, SlotsOrderAndSwitchesAreSetByPointerAndKeys)
{
    Replica& replica = *m_replica;
    const WidgetServices services = replica.services();

    // 1. Brisk launch, off at start: its switch in the sidebar turns it on and opens it.
    WidgetSidebarRow* briskRow = replica.view().widgetList()->row(WidgetType::briskLaunch);
    const QRect briskSwitch = replica.shownInWidgetList(briskRow->enableSwitch());
    ASSERT_FALSE(briskSwitch.isEmpty());
    click(briskSwitch.center());
    ASSERT_TRUE(waitForSaved([](const Saved& s) { return s.briskLaunchEnabled; })) << log();
    services.setEnabled(WidgetType::briskLaunch, true);
    replica.view().controller().activateWidget(WidgetType::briskLaunch);
    replica.settle();
    ASSERT_TRUE(replica.tile(4) && replica.tile(4)->isVisibleTo(replica.view().window()));

    // 2. Slot 1: "Application…", part of the name in the chooser's search, Return. The list
    // is read on a worker: Return picks once it is there.
    ASSERT_NO_FATAL_FAILURE(chooseFromTileMenu(0, 0));
    const QString chooser = waitForDialog();
    ASSERT_FALSE(chooser.isEmpty()) << log();
    type(QStringLiteral("paint"));
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            keys({QStringLiteral("Return")});
            return QTest::qWaitFor([&] { return !ourWindows().contains(chooser); }, 500);
        },
        10000))
        << log();
    ASSERT_TRUE(waitForSaved([](const Saved& s) { return s.holdsApp(0, painterId); })) << log();

    // Slot 2: "Web link…", the address without its scheme, Return.
    ASSERT_NO_FATAL_FAILURE(chooseFromTileMenu(1, 1));
    QString sheet = waitForDialog();
    ASSERT_FALSE(sheet.isEmpty()) << log();
    type(QStringLiteral("example.org"));
    keys({QStringLiteral("Return")});
    ASSERT_TRUE(waitUntilGone(sheet)) << log();
    ASSERT_TRUE(waitForSaved([](const Saved& s) { return s.holdsWeb(1, webAddress); })) << log();

    // 3. Slot 3: a mail address is no web link. Return adds nothing; Escape cancels.
    ASSERT_NO_FATAL_FAILURE(chooseFromTileMenu(2, 1));
    sheet = waitForDialog();
    ASSERT_FALSE(sheet.isEmpty()) << log();
    type(QStringLiteral("mailto:a@b"));
    keys({QStringLiteral("Return"), QStringLiteral("Escape")});
    ASSERT_TRUE(waitUntilGone(sheet)) << log();

    // 4. Slot 2 dragged onto slot 4 (the tiles have one size, full or empty).
    drag(replica.place(replica.tile(1), replica.tile(1)->tileRect().center()),
         replica.place(replica.tile(3), replica.tile(3)->tileRect().center()));
    ASSERT_TRUE(waitForSaved([](const Saved& s) { return s.holdsWeb(3, webAddress) && !s.slot(1); }))
        << log();

    // The weather row dragged onto the clipboard row: entering it puts weather right above.
    WidgetSidebarRow* weather = replica.view().widgetList()->row(WidgetType::weather);
    WidgetSidebarRow* clipboard = replica.view().widgetList()->row(WidgetType::clipboard);
    const QRect weatherShown = replica.shownInWidgetList(weather);
    const QRect clipboardShown = replica.shownInWidgetList(clipboard);
    ASSERT_FALSE(weatherShown.isEmpty() || clipboardShown.isEmpty());
    // Held by the row itself, left of its icon, and let go over the other's icon.
    drag(QPoint(weatherShown.left() + 12, weatherShown.center().y()),
         QPoint(clipboardShown.left() + 40, clipboardShown.center().y()), [this] {
             const std::optional<Saved> s = saved();
             return s && s->standsRightBefore(WidgetType::weather, WidgetType::clipboard);
         });
    ASSERT_TRUE(waitForSaved([](const Saved& s) {
        return s.standsRightBefore(WidgetType::weather, WidgetType::clipboard);
    })) << log();

    // 5. The system meter's switch, in the order the drag left.
    const std::optional<Saved> afterDrags = saved();
    ASSERT_TRUE(afterDrags);
    services.order.setOrder(afterDrags->order);
    replica.settle();
    WidgetSidebarRow* meter = replica.view().widgetList()->row(WidgetType::systemInfo);
    const QRect meterSwitch = replica.shownInWidgetList(meter->enableSwitch());
    ASSERT_FALSE(meterSwitch.isEmpty()) << "the system meter's switch is out of sight in a window of "
                                        << replica.view().window()->height() << " pixels";
    click(meterSwitch.center());
    ASSERT_TRUE(waitForSaved([](const Saved& s) { return s.systemInfoMode == QStringLiteral("disabled"); }))
        << log();

    // The editor closes as a window manager closes it; SIGTERM ends the program.
    ASSERT_TRUE(test::askToClose(m_editor.toUInt()));
    ASSERT_TRUE(waitUntilGone(m_editor)) << log();
    m_app.terminate();
    ASSERT_TRUE(m_app.waitForFinished(10000)) << log();
    EXPECT_EQ(m_app.exitStatus(), QProcess::NormalExit);

    const std::optional<Saved> s = saved();
    ASSERT_TRUE(s);
    EXPECT_TRUE(s->briskLaunchEnabled);
    ASSERT_EQ(s->slots.size(), size_t(BriskLaunchManager::maxSlots));
    EXPECT_TRUE(s->holdsApp(0, painterId)) << log();
    ASSERT_TRUE(s->slot(0));
    EXPECT_EQ(s->slot(0)->name, QStringLiteral("Painter"));
    EXPECT_FALSE(s->slot(1)) << "the dragged slot is empty";
    EXPECT_FALSE(s->slot(2)) << "the mail address was refused";
    EXPECT_TRUE(s->holdsWeb(3, webAddress));
    EXPECT_FALSE(s->slot(4));
    EXPECT_TRUE(s->standsRightBefore(WidgetType::weather, WidgetType::clipboard))
        << WidgetTypes::rawValues(s->order).join(QLatin1Char(' ')).toStdString();
    EXPECT_EQ(s->systemInfoMode, QStringLiteral("disabled"));
}

} // namespace
} // namespace marbletray
