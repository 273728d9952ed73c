/*
 * Drives the widgets settings pane in its sidebar, detail and card forms, and checks what it
 * shows, stores and announces. Clicks travel from a view into a widget service, and the tests read
 * back that service, the defaults and the application events; changes made directly on a service
 * must in turn reach the views already built. Drags run through a scripted runner that sends the
 * drag events by hand. The fixture destroys its views before the store and weather service they
 * were built on. Further tests host the pane in the links editor and check the style previews.
 */
#include "settings/widgets/WidgetsSettingsView.h"

#include "platform/look/Motion.h"

#include "launch/BriskLaunchManager.h"
#include "menu/SystemInfoRowView.h"
#include "menu/WeatherRowView.h"
#include "model/LinkStore.h"
#include "platform/AppEvents.h"
#include "platform/Strings.h"
#include "platform/settings/Defaults.h"
#include "platform/system/Geocoder.h"
#include "platform/system/Location.h"
#include "settings/SettingsController.h"
#include "settings/SettingsView.h"
#include "settings/SwitchButton.h"
#include "settings/widgets/WidgetCard.h"
#include "settings/widgets/WidgetPreviews.h"
#include "settings/widgets/WidgetReorderController.h"
#include "settings/widgets/WidgetSidebarRow.h"
#include "settings/widgets/WidgetStyleCard.h"
#include "support/FakeExistenceChecker.h"
#include "support/FakeWorkspace.h"
#include "support/LogCapture.h"
#include "support/TempEnvironment.h"
#include "support/Waits.h"
#include "views/DragEdgeScroller.h"
#include "views/DragRunner.h"
#include "widgets/CalendarManager.h"
#include "widgets/ClipboardManager.h"
#include "widgets/NetworkManager.h"
#include "widgets/SystemInfoManager.h"
#include "widgets/TimerManager.h"
#include "widgets/WeatherManager.h"
#include "widgets/WiFiManager.h"
#include "widgets/WidgetOrderManager.h"

#include <QApplication>
#include <QDrag>
#include <QDragEnterEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace marbletray {
namespace {

using W = WidgetType;

/// A location that never answers: switching the weather on starts nothing outside.
class SilentLocation final : public Location
{
public:
    Authorization authorizationStatus() const override { return Authorization::NotDetermined; }
    void requestWhenInUseAuthorization() override {}
    void requestLocation() override {}
};

// Drops each completion without calling it, so a city lookup stays unanswered and no late result
// can change a test.
class SilentGeocoder final : public Geocoder
{
public:
    void geocodeAddressString(const QString&, Completion) override {}
    void reverseGeocodeLocation(const Coordinate&, Completion) override {}
};

/// Counts every announcement a widget setting can make.
struct WidgetsPostCounter
{
    // The connections use the context member as receiver, so they end with the counter and no
    // lambda runs on a dead one. The QObject member also makes the counter non-copyable, which the
    // captured this pointer depends on. Create the counter after the setup steps, or their
    // announcements are counted too.
    WidgetsPostCounter()
    {
        AppEvents& events = AppEvents::instance();
        // A braced list in a range loop needs one common element type, so a signal with a
        // different signature would need its own connect call.
        for (auto signal :
             {&AppEvents::syncableSettingsChanged, &AppEvents::briskLaunchChanged, &AppEvents::weatherChanged,
              &AppEvents::systemInfoChanged, &AppEvents::networkChanged, &AppEvents::wifiChanged,
              &AppEvents::timerChanged, &AppEvents::clipboardChanged, &AppEvents::calendarChanged,
              &AppEvents::widgetOrderChanged}) {
            QObject::connect(&events, signal, &context, [this] { ++total; });
        }
        // The order signal is connected a second time, so one reorder raises both total and order
        // by 1.
        QObject::connect(&events, &AppEvents::widgetOrderChanged, &context, [this] { ++order; });
    }
    QObject context;
    int total = 0;
    int order = 0;
};

/// Delivers scripted drag events while a drag "runs" (the offscreen platform has none).
class ScriptedDragRunner final : public DragRunner
{
public:
    using Script = std::function<Qt::DropAction(QDrag& drag)>;
    explicit ScriptedDragRunner(Script script)
        : m_script(std::move(script))
    {}
    // Stands in for the blocking drag loop: the script runs to its end before this returns, and
    // its result becomes the drag's outcome. Tests can therefore capture locals by reference and
    // read them as soon as the pull is over. The offered actions are ignored.
    Qt::DropAction exec(QDrag& drag, Qt::DropActions) override
    {
        ++runs;
        return m_script(drag);
    }
    // Lets a test prove that a pull really started a drag, and just one.
    int runs = 0;

private:
    Script m_script;
};

// The point is in the widget's own coordinates, as the events sent to that widget expect.
QPoint centre(const QWidget* w)
{
    return w->rect().center();
}

/// Sends a drag entering `target` with `data`; whether it was accepted.
bool enter(QWidget* target, const QMimeData* data)
{
    QDragEnterEvent event(centre(target), Qt::MoveAction | Qt::CopyAction, data, Qt::LeftButton,
                          Qt::NoModifier);
    // Delivery is synchronous, so the target's answer, and any reorder it makes, is complete when
    // the next line reads the event.
    QApplication::sendEvent(target, &event);
    return event.isAccepted();
}

// A drop belongs after an enter on the same target, the order in which Qt delivers them; both
// tests that use this helper keep to it.
bool dropOn(QWidget* target, const QMimeData* data)
{
    QDropEvent event(QPointF(centre(target)), Qt::MoveAction | Qt::CopyAction, data, Qt::LeftButton,
                     Qt::NoModifier);
    QApplication::sendEvent(target, &event);
    return event.isAccepted();
}

/// Presses on `item` (or its child `grip`) and moves past the drag distance.
void pressAndPull(QWidget* grip)
{
    const QPoint start = centre(grip);
    QTest::mousePress(grip, Qt::LeftButton, {}, start);
    // The extra 3 pixels pass the threshold clearly: with a start distance of 10 the pointer ends
    // 13 pixels below the press. The drag starts and finishes inside this call, and no button
    // release is sent afterwards.
    QTest::mouseMove(grip, start + QPoint(0, QApplication::startDragDistance() + 3));
}

class WidgetsSettingsViewTest : public ::testing::Test
{
protected:
    // Installs the English strings because the tests compare literal titles such as "Timer" and
    // "Wi-Fi". The weather service is the fixture's own instance, so the silent location and
    // geocoder can be injected; the other services are the shared ones.
    void SetUp() override
    {
        Strings::install(*qApp, QLocale(QLocale::English));
        // Nothing here may reach a forecast service.
        env.setVar("MARBLETRAY_WEATHER_BASE", QStringLiteral("http://127.0.0.1:9"));
        store = std::make_unique<LinkStore>(Defaults::instance());
        weather = std::make_unique<WeatherManager>(Defaults::instance(), std::make_unique<SilentLocation>(),
                                                   std::make_unique<SilentGeocoder>());
    }
    // The views go first, while the store and the weather service they were built from still
    // exist. The deferred deletions are then delivered by hand, so objects released with
    // deleteLater do not linger into the next test.
    void TearDown() override
    {
        views.clear();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // Bundles access to the services rather than copies of them, so the result is usable just as
    // long as the fixture's weather service. It needs SetUp to have run, because it dereferences
    // that pointer.
    WidgetServices services() const
    {
        return WidgetServices{BriskLaunchManager::shared(), *weather,
                              SystemInfoManager::shared(),  NetworkManager::shared(),
                              WiFiManager::shared(),        ClipboardManager::shared(),
                              CalendarManager::shared(),    WidgetOrderManager::shared(),
                              TimerManager::shared()};
    }
    // Builds and shows a pane that the fixture owns. The returned reference stays valid when a
    // test makes a second pane, because the vector holds pointers and moving those does not move
    // the views. Cards get a taller window than the other two forms.
    WidgetsSettingsView& make(WidgetsSettingsView::Form form)
    {
        views.push_back(std::make_unique<WidgetsSettingsView>(form, *store, services()));
        WidgetsSettingsView& view = *views.back();
        view.resize(360, form == WidgetsSettingsView::Form::Cards ? 900 : 400);
        view.show();
        return view;
    }
    static std::vector<WidgetType> firstFour() { return prefix(WidgetOrderManager::shared().order()); }
    // Needs at least four entries; with fewer, begin() + 4 would run past the end.
    static std::vector<WidgetType> prefix(const std::vector<WidgetType>& order)
    {
        return {order.begin(), order.begin() + 4};
    }

    // Declared first and so destroyed last, after the store, the weather service and the views
    // that work within it.
    test::TempEnvironment env;
    std::unique_ptr<LinkStore> store;
    std::unique_ptr<WeatherManager> weather;
    std::vector<std::unique_ptr<WidgetsSettingsView>> views;
};

// ---- Forms -----------------------------------------------------------------------------------

struct FormCase
{
    const char* name;
    WidgetsSettingsView::Form form;
    // This flag and the next two say which parts the form builds. A part marked false must be
    // absent from the object tree, not just hidden.
    bool rows;
    bool cards;
    bool detail;
};

class WidgetsSettingsFormTest : public WidgetsSettingsViewTest, public ::testing::WithParamInterface<FormCase>
{};

TEST_P(WidgetsSettingsFormTest, ShowsItsOwnPartsInTheStoredOrder)
{
    Defaults::instance().setValue(QStringLiteral("WidgetOrder"), QStringList{"timer", "weather"});
    // The shared manager is reset after the write so that it takes up this list instead of an
    // order it already holds.
    WidgetOrderManager::resetForTesting();
    const FormCase& c = GetParam();
    WidgetsSettingsView& view = make(c.form);
    // The two stored kinds lead in their stored order, and the six that the list leaves out
    // follow.
    const std::vector<WidgetType> expected{W::timer,    W::weather,    W::clipboard, W::briskLaunch,
                                           W::calendar, W::systemInfo, W::network,   W::wifi};
    EXPECT_EQ(view.findChildren<WidgetSidebarRow*>().size(), c.rows ? 8 : 0);
    EXPECT_EQ(view.findChildren<WidgetCard*>().size(), c.cards ? 8 : 0);
    EXPECT_EQ(view.detailTitle() != nullptr, c.detail);
    // The detail form has neither rows nor cards, so it has no shown order to compare.
    if (c.rows || c.cards) {
        EXPECT_EQ(view.shownOrder(), expected);
    }
    EXPECT_EQ(view.expandedWidget(), std::nullopt);
    for (WidgetCard* card : view.findChildren<WidgetCard*>()) {
        EXPECT_FALSE(card->isExpanded());
        // The chevron's icon is identified by its symbol name, since the picture itself says
        // little in a comparison. Down means closed.
        EXPECT_EQ(card->chevronButton()->property("symbolName").toString(), QStringLiteral("chevron.down"));
    }
    if (c.rows) {
        EXPECT_EQ(view.row(W::timer)->titleLabel()->text(), QStringLiteral("Timer"));
        EXPECT_EQ(view.row(W::briskLaunch)->titleLabel()->text(),
                  Strings::text(QStringLiteral("brisklaunch.title")));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Table, WidgetsSettingsFormTest,
    ::testing::Values(FormCase{"sidebar", WidgetsSettingsView::Form::Sidebar, true, false, false},
                      FormCase{"detail", WidgetsSettingsView::Form::Detail, false, false, true},
                      FormCase{"cards", WidgetsSettingsView::Form::Cards, false, true, false}),
    [](const ::testing::TestParamInfo<FormCase>& info) { return std::string(info.param.name); });

// ---- The eight switches ----------------------------------------------------------------------

struct SwitchCase
{
    const char* name;
    WidgetType kind;
    /// Puts the widget in an "on" state the switch must not bring back.
    std::function<void(const WidgetServices&)> prepareOn;
    /// After off then on: the state written.
    std::function<void(const WidgetServices&)> checkOn;
    /// The stored key and its value after off.
    const char* key;
    // A boolean false for widgets with a plain switch, the text "disabled" for those whose switch
    // is part of a display or location mode.
    QVariant storedOff;
};

class WidgetSwitchTest : public WidgetsSettingsViewTest, public ::testing::WithParamInterface<SwitchCase>
{};

TEST_P(WidgetSwitchTest, OffThenOnWritesTheServiceAndTellsTheHostOnce)
{
    const SwitchCase& c = GetParam();
    const WidgetServices s = services();
    c.prepareOn(s);
    // The test begins with a click that turns the widget off; from an off state every later
    // expectation would be reversed. Brisk launch has an empty preparation, so this also checks
    // that it is on by default.
    ASSERT_TRUE(s.isEnabled(c.kind));
    WidgetsSettingsView& view = make(WidgetsSettingsView::Form::Sidebar);
    SwitchButton* toggle = view.row(c.kind)->enableSwitch();
    EXPECT_TRUE(toggle->isChecked());
    QSignalSpy activated(&view, &WidgetsSettingsView::widgetActivated);

    // Starts after the preparation and the building of the view, so what it counts up to the check
    // below comes from the first click.
    WidgetsPostCounter off;
    QTest::mouseClick(toggle, Qt::LeftButton);
    EXPECT_FALSE(s.isEnabled(c.kind));
    EXPECT_FALSE(toggle->isChecked());
    EXPECT_EQ(Defaults::instance().value(QString::fromLatin1(c.key)), c.storedOff);
    // At least one announcement is required; how many signals a given widget sends is left open.
    EXPECT_GT(off.total, 0);
    EXPECT_EQ(activated.count(), 0) << "turning off tells nobody";

    QTest::mouseClick(toggle, Qt::LeftButton);
    EXPECT_TRUE(s.isEnabled(c.kind));
    EXPECT_TRUE(toggle->isChecked());
    // The earlier mode must not return: system info that was on Terminal goes to disabled and
    // comes back as Discreet.
    c.checkOn(s);
    // The spy has watched both clicks, so a count of one means that turning on reported and
    // turning off did not.
    ASSERT_EQ(activated.count(), 1);
    EXPECT_EQ(activated.front().front().value<WidgetType>(), c.kind);
    // The pane reports the activation and leaves its own selection alone; it is the links editor
    // that reacts by selecting the widget.
    EXPECT_EQ(view.selection(), std::nullopt) << "a switch selects nothing";
}

TEST_P(WidgetSwitchTest, AnUnchangedStatePostsNothing)
{
    const SwitchCase& c = GetParam();
    const WidgetServices s = services();
    c.prepareOn(s);
    WidgetsSettingsView& view = make(WidgetsSettingsView::Form::Detail);
    // The detail form shows one widget at a time, so the kind has to be focused before its
    // switches mean anything. This comes before the counter, which must see the unchanged writes
    // alone.
    view.setFocused(c.kind);
    WidgetsPostCounter posts;
    // A click delivered for the state the widget already has (the switch mirrors the service).
    Q_EMIT view.detailSwitch()->clicked(true);
    // The setters return whether something changed, so false here means the write was recognised
    // as a repeat.
    EXPECT_FALSE(s.setEnabled(c.kind, true));
    Q_EMIT view.menuBarOnlySwitch()->clicked(s.menuBarOnly(c.kind));
    EXPECT_FALSE(s.setMenuBarOnly(c.kind, s.menuBarOnly(c.kind)));
    // Covers all four attempts: the two emitted clicks and the two direct setter calls.
    EXPECT_EQ(posts.total, 0);
    EXPECT_TRUE(view.detailSwitch()->isChecked());
}

void turnOn(const WidgetServices& s, WidgetType kind)
{
    s.setEnabled(kind, true);
}

// Clipboard, brisk launch, calendar, Wi-Fi and timer store a boolean. Weather, system info and
// network store a mode instead, where off is "disabled" and on selects a fixed mode: automatic for
// weather, discreet for the other two. The weather and system info rows start from a different
// mode, to show that the switch does not restore it.
INSTANTIATE_TEST_SUITE_P(
    Table, WidgetSwitchTest,
    ::testing::Values(
        SwitchCase{"clipboard", W::clipboard, [](const WidgetServices& s) { turnOn(s, W::clipboard); },
                   [](const WidgetServices& s) { EXPECT_TRUE(s.clipboard.isEnabled()); }, "ClipboardEnabled",
                   QVariant(false)},
        SwitchCase{"briskLaunch", W::briskLaunch, [](const WidgetServices&) {},
                   [](const WidgetServices& s) { EXPECT_TRUE(s.briskLaunch.isEnabled()); },
                   "BriskLaunchEnabled", QVariant(false)},
        SwitchCase{"calendar", W::calendar, [](const WidgetServices& s) { turnOn(s, W::calendar); },
                   [](const WidgetServices& s) { EXPECT_TRUE(s.calendar.isEnabled()); }, "CalendarEnabled",
                   QVariant(false)},
        SwitchCase{"weatherManualComesBackAutomatic", W::weather,
                   [](const WidgetServices& s) {
                       // The city is set before the mode, so manual mode starts with a city to
                       // use.
                       s.weather.setManualCity(QStringLiteral("Lyon"));
                       s.weather.setLocationMode(WeatherLocationMode::Manual);
                   },
                   [](const WidgetServices& s) {
                       // Manual goes to disabled and comes back as automatic. The typed city is a
                       // separate setting and survives both clicks.
                       EXPECT_EQ(s.weather.locationMode(), WeatherLocationMode::Automatic);
                       EXPECT_EQ(s.weather.manualCity(), QStringLiteral("Lyon")) << "the city stays";
                       EXPECT_EQ(Defaults::instance().value(QStringLiteral("WeatherLocationMode")),
                                 QVariant(QStringLiteral("automatic")));
                   },
                   "WeatherLocationMode", QVariant(QStringLiteral("disabled"))},
        SwitchCase{
            "systemInfoTerminalComesBackDiscreet", W::systemInfo,
            [](const WidgetServices& s) { s.systemInfo.setDisplayMode(SystemInfoDisplayMode::Terminal); },
            [](const WidgetServices& s) {
                EXPECT_EQ(s.systemInfo.displayMode(), SystemInfoDisplayMode::Discreet);
                EXPECT_EQ(Defaults::instance().value(QStringLiteral("SystemInfoDisplayMode")),
                          QVariant(QStringLiteral("discreet")));
            },
            "SystemInfoDisplayMode", QVariant(QStringLiteral("disabled"))},
        SwitchCase{"network", W::network, [](const WidgetServices& s) { turnOn(s, W::network); },
                   [](const WidgetServices& s) {
                       EXPECT_EQ(s.network.displayMode(), NetworkDisplayMode::Discreet);
                       EXPECT_EQ(Defaults::instance().value(QStringLiteral("NetworkDisplayMode")),
                                 QVariant(QStringLiteral("discreet")));
                   },
                   "NetworkDisplayMode", QVariant(QStringLiteral("disabled"))},
        SwitchCase{"wifi", W::wifi, [](const WidgetServices& s) { turnOn(s, W::wifi); },
                   [](const WidgetServices& s) { EXPECT_TRUE(s.wifi.isEnabled()); }, "WiFiEnabled",
                   QVariant(false)},
        SwitchCase{"timer", W::timer, [](const WidgetServices& s) { turnOn(s, W::timer); },
                   [](const WidgetServices& s) { EXPECT_TRUE(s.timer.isEnabled()); }, "TimerEnabled",
                   QVariant(false)}),
    [](const ::testing::TestParamInfo<SwitchCase>& info) { return std::string(info.param.name); });

// ---- Detail ----------------------------------------------------------------------------------

TEST_F(WidgetsSettingsViewTest, TheDetailShowsMenuBarOnlyWhileOnAndKeepsAFocusedPanel)
{
    WidgetsSettingsView& view = make(WidgetsSettingsView::Form::Detail);
    int made = 0;
    // Set before a widget is focused, since focusing is what asks for a panel. The count reveals a
    // needless rebuild, the object name tells which kind a panel was made for, and the parent owns
    // the field.
    view.setPanelFactory([&made](WidgetType kind, QWidget* parent) -> QWidget* {
        ++made;
        auto* field = new QLineEdit(parent);
        field->setObjectName(WidgetTypes::rawValue(kind) + QStringLiteral("LineEdit"));
        return field;
    });
    view.setFocused(W::timer);
    ASSERT_EQ(made, 1);
    EXPECT_EQ(view.detailTitle()->text(), QStringLiteral("Timer"));
    EXPECT_FALSE(view.detailSwitch()->isChecked());
    // The menu-bar-only row depends on the widget being on, while the panel below it does not.
    EXPECT_FALSE(view.menuBarOnlyRow()->isVisibleTo(&view)) << "off: no menu-bar-only row";
    ASSERT_TRUE(view.detailPanel());
    EXPECT_TRUE(view.detailPanel()->isVisibleTo(&view)) << "the panel shows while off";

    QSignalSpy activated(&view, &WidgetsSettingsView::widgetActivated);
    QTest::mouseClick(view.detailSwitch(), Qt::LeftButton);
    EXPECT_TRUE(TimerManager::shared().isEnabled());
    EXPECT_TRUE(view.menuBarOnlyRow()->isVisibleTo(&view));
    EXPECT_EQ(activated.count(), 1);
    EXPECT_EQ(view.menuBarOnlySwitch()->isChecked(), TimerManager::shared().menuBarOnly());

    // The user types in the panel; the service changes from elsewhere meanwhile.
    auto* field = qobject_cast<QLineEdit*>(view.detailPanel());
    ASSERT_TRUE(field);
    // Focus and typed text are what a rebuild would destroy, so they make the loss visible.
    field->setFocus();
    QTest::keyClicks(field, QStringLiteral("typing"));
    // This click, the switch off and on, and the repeated focus on the same kind each refresh the
    // detail. None of them may call the factory again.
    QTest::mouseClick(view.menuBarOnlySwitch(), Qt::LeftButton);
    TimerManager::shared().setIsEnabled(false);
    TimerManager::shared().setIsEnabled(true);
    view.setFocused(W::timer);
    // Comparing pointers proves that it is the same field, and the text check below proves that
    // its content was left alone.
    EXPECT_EQ(view.detailPanel(), field) << "never rebuilt";
    EXPECT_EQ(field->text(), QStringLiteral("typing"));
    EXPECT_EQ(made, 1);

    // A different kind does need a new panel, so the factory count goes from 1 to 2.
    view.setFocused(W::clipboard);
    EXPECT_EQ(made, 2);
    EXPECT_EQ(view.detailTitle()->text(), QStringLiteral("Clipboard"));
    EXPECT_EQ(view.detailPanel()->objectName(), QStringLiteral("clipboardLineEdit"));
}

TEST_F(WidgetsSettingsViewTest, WithoutPanelsTheDetailLogsOnce)
{
    // Capturing starts before the view exists, so a message logged during construction would count
    // as well.
    test::LogCapture capture;
    WidgetsSettingsView& view = make(WidgetsSettingsView::Form::Detail);
    // No factory is set. Two kinds are focused in turn, yet the message must appear once for the
    // view, not once per kind; the title still follows the second focus.
    view.setFocused(W::weather);
    view.setFocused(W::wifi);
    EXPECT_EQ(view.detailPanel(), nullptr);
    EXPECT_EQ(capture.count(QStringLiteral("option panels are not available")), 1);
    EXPECT_EQ(view.detailTitle()->text(), QStringLiteral("Wi-Fi"));
}

// ---- Cards and rows --------------------------------------------------------------------------

TEST_F(WidgetsSettingsViewTest, AReorderSlidesTheRowsToTheirPlacesUnlessMotionIsReduced)
{
    WidgetsSettingsView& view = make(WidgetsSettingsView::Form::Sidebar);
    view.resize(300, 600);
    view.show();
    // Lets the layout run, because the test compares positions and they mean nothing before the
    // rows have been placed.
    QCoreApplication::processEvents();
    // Overrides the desktop's own preference, so the result does not depend on the machine.
    Motion::setReducedForTesting(false);
    WidgetSidebarRow* moved = view.row(W::timer);
    const QPoint from = moved->pos();
    // Puts the timer before the clipboard, which brings its row up the list.
    WidgetOrderManager::shared().move(W::timer, W::clipboard);
    EXPECT_TRUE(view.isSliding());
    // The slide has to begin at the old position; a row that jumped to its new place first would
    // flicker.
    EXPECT_EQ(moved->pos(), from) << "it starts where it was";
    ASSERT_TRUE(test::waitFor([&] { return !view.isSliding(); }));
    // A smaller y is higher up in the pane.
    EXPECT_LT(moved->pos().y(), from.y());

    Motion::setReducedForTesting(true);
    const QPoint before = moved->pos();
    WidgetOrderManager::shared().move(W::timer, W::wifi);
    // With reduced motion no slide is started, and the row is moved by the layout instead. That
    // happens later, hence the wait below.
    EXPECT_FALSE(view.isSliding());
    // Straight to its place at the next layout pass.
    ASSERT_TRUE(test::waitFor([&] { return moved->pos() != before; }));
    EXPECT_FALSE(view.isSliding());
    // The override is static and would reach the tests that follow; nullopt removes it.
    Motion::setReducedForTesting(std::nullopt);
}

TEST_F(WidgetsSettingsViewTest, ACardOpensAndClosesEasedUnlessMotionIsReduced)
{
    WidgetsSettingsView& view = make(WidgetsSettingsView::Form::Cards);
    view.setPanelFactory([](WidgetType, QWidget* parent) {
        auto* panel = new QLineEdit(parent);
        // Gives the panel a real height, so there is something to grow towards.
        panel->setMinimumHeight(80);
        return panel;
    });
    Motion::setReducedForTesting(false);
    WidgetCard* card = view.card(W::calendar);
    QTest::mouseClick(card->titleButton(), Qt::LeftButton);
    ASSERT_TRUE(card->panel());
    EXPECT_TRUE(card->isRevealing());
    // The reveal works by raising the panel's maximum height, which must still be below its
    // natural height just after the click.
    EXPECT_LT(card->panel()->maximumHeight(), card->panel()->sizeHint().height()) << "it grows from nothing";
    ASSERT_TRUE(test::waitFor([&] { return !card->isRevealing(); }));
    // The limit is lifted once the panel is open; a leftover one would keep it from growing with
    // its content.
    EXPECT_EQ(card->panel()->maximumHeight(), QWIDGETSIZE_MAX);
    EXPECT_TRUE(card->panel()->isVisibleTo(&view));

    // The chevron and the title button do the same job, so one opens the card and the other closes
    // it here.
    QTest::mouseClick(card->chevronButton(), Qt::LeftButton);
    EXPECT_TRUE(card->isRevealing());
    EXPECT_TRUE(card->panel()->isVisibleTo(&view)) << "still closing";
    // The panel is hidden when the closing has finished, not when it begins, so it can still be
    // seen shrinking.
    ASSERT_TRUE(test::waitFor([&] { return !card->panel()->isVisibleTo(&view); }));

    // The desktop asks for less motion: open at once.
    Motion::setReducedForTesting(true);
    QTest::mouseClick(card->titleButton(), Qt::LeftButton);
    EXPECT_FALSE(card->isRevealing());
    EXPECT_TRUE(card->panel()->isVisibleTo(&view));
    // Opening at once must also leave no height limit behind.
    EXPECT_EQ(card->panel()->maximumHeight(), QWIDGETSIZE_MAX);
    Motion::setReducedForTesting(std::nullopt);
}

TEST_F(WidgetsSettingsViewTest, AtMostOneCardIsOpenAndASwitchOpensNone)
{
    WidgetsSettingsView& view = make(WidgetsSettingsView::Form::Cards);
    view.setPanelFactory([](WidgetType, QWidget* parent) { return new QLineEdit(parent); });
    QTest::mouseClick(view.card(W::calendar)->titleButton(), Qt::LeftButton);
    // The pane holds a single optional kind as its expanded widget, so opening another card
    // replaces it and closing the last one empties it.
    EXPECT_EQ(view.expandedWidget(), W::calendar);
    EXPECT_EQ(view.card(W::calendar)->chevronButton()->property("symbolName").toString(),
              QStringLiteral("chevron.up"));
    ASSERT_TRUE(view.card(W::calendar)->panel());
    EXPECT_TRUE(view.card(W::calendar)->panel()->isVisibleTo(&view))
        << "a card whose widget is off opens too";

    QTest::mouseClick(view.card(W::timer)->chevronButton(), Qt::LeftButton);
    EXPECT_EQ(view.expandedWidget(), W::timer);
    // The expanded state changes at once, while the panel takes time to disappear, which is why
    // that check has to wait.
    EXPECT_FALSE(view.card(W::calendar)->isExpanded());
    // The panel closes over 0.2 s.
    ASSERT_TRUE(test::waitFor([&] { return !view.card(W::calendar)->panel()->isVisibleTo(&view); }));

    QSignalSpy activated(&view, &WidgetsSettingsView::widgetActivated);
    // The switch sits on a closed card while another card is open. The click must turn the widget
    // on and report it, and leave the open card as it is.
    QTest::mouseClick(view.card(W::wifi)->enableSwitch(), Qt::LeftButton);
    EXPECT_TRUE(WiFiManager::shared().isEnabled());
    EXPECT_EQ(activated.count(), 1);
    EXPECT_EQ(view.expandedWidget(), W::timer) << "switching on opens no card";

    // A second click on the card that is already open closes it and opens nothing in its place.
    QTest::mouseClick(view.card(W::timer)->chevronButton(), Qt::LeftButton);
    EXPECT_EQ(view.expandedWidget(), std::nullopt);
}

TEST_F(WidgetsSettingsViewTest, RowsSelectOnClickAndKeepTheHandleOfTheLastEnteredRow)
{
    WidgetsSettingsView& view = make(WidgetsSettingsView::Form::Sidebar);
    QSignalSpy selected(&view, &WidgetsSettingsView::widgetSelected);
    QTest::mouseClick(view.row(W::network), Qt::LeftButton, {}, QPoint(30, centre(view.row(W::network)).y()));
    EXPECT_EQ(view.selection(), W::network);
    EXPECT_EQ(selected.count(), 1);
    // Return on a row goes the same way as a click: it selects the row and sends the signal once.
    QTest::keyClick(view.row(W::wifi), Qt::Key_Return);
    EXPECT_EQ(view.selection(), W::wifi) << "by keyboard too";
    EXPECT_EQ(selected.count(), 2);
    QTest::mouseClick(view.row(W::network), Qt::LeftButton, {}, QPoint(30, centre(view.row(W::network)).y()));
    ASSERT_EQ(selected.count(), 3);
    // Walks through all kinds, so a row that kept its old mark would be found.
    for (WidgetType kind : WidgetTypes::allCases())
        EXPECT_EQ(view.row(kind)->isSelected(), kind == W::network);

    // The pointer moves fast from A to B: B's enter arrives before A's leave.
    QEnterEvent enterA(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
    QApplication::sendEvent(view.row(W::clipboard), &enterA);
    QEnterEvent enterB(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
    QApplication::sendEvent(view.row(W::calendar), &enterB);
    // The late leave from the first row must not clear the hover, which by now belongs to the
    // second row. A leave counts just for the row that is still the hovered one.
    QEvent leaveA(QEvent::Leave);
    QApplication::sendEvent(view.row(W::clipboard), &leaveA);
    EXPECT_EQ(view.hoveredWidget(), W::calendar);
    EXPECT_TRUE(view.row(W::calendar)->isHandleVisible());
    EXPECT_FALSE(view.row(W::clipboard)->isHandleVisible());
}

TEST_F(WidgetsSettingsViewTest, IconsAndSwitchesFollowTheServicesInPlace)
{
    WidgetsSettingsView& view = make(WidgetsSettingsView::Form::Sidebar);
    WidgetSidebarRow* row = view.row(W::clipboard);
    // Takes a copy of the icon's pixels before the change; the row's first label is the one that
    // carries the icon.
    const QImage before = row->findChildren<QLabel*>().front()->pixmap().toImage();
    ClipboardManager::shared().setIconColor(QStringLiteral("green"));
    ClipboardManager::shared().setIsEnabled(true);
    // The pointer taken before the change must still be the row, otherwise focus and hover would
    // be lost at each change of a service.
    EXPECT_EQ(view.row(W::clipboard), row) << "updated, not rebuilt";
    EXPECT_TRUE(row->enableSwitch()->isChecked());
    EXPECT_NE(row->findChildren<QLabel*>().front()->pixmap().toImage(), before);
}

// ---- Reordering ------------------------------------------------------------------------------

struct ReorderCase
{
    const char* name;
    int dragged; // positions in A, B, C, D
    int entered;
    // Old positions listed in their new order: {3, 0, 1, 2} reads as D, A, B, C.
    std::vector<int> after;
};

class WidgetReorderTest : public WidgetsSettingsViewTest, public ::testing::WithParamInterface<ReorderCase>
{};

TEST_P(WidgetReorderTest, EnteringARowMovesTheDraggedKindBeforeIt)
{
    const ReorderCase& c = GetParam();
    WidgetsSettingsView& view = make(WidgetsSettingsView::Form::Sidebar);
    // A snapshot from before the drag; the expected order is built from it after the manager's own
    // order has changed.
    const std::vector<WidgetType> abcd = firstFour();
    const WidgetType dragged = abcd[size_t(c.dragged)];
    const WidgetType entered = abcd[size_t(c.entered)];
    // Remembers the row objects, so the end of the test can tell moved rows from rebuilt ones.
    std::map<WidgetType, WidgetSidebarRow*> rows;
    for (WidgetType kind : WidgetTypes::allCases())
        rows[kind] = view.row(kind);

    WidgetsPostCounter posts;
    // These values are recorded inside the script, because the dimming and the highlight are gone
    // again when the pull returns.
    double draggedOpacity = 0;
    double otherOpacity = 0;
    bool targetHighlighted = false;
    auto runner = std::make_unique<ScriptedDragRunner>([&](QDrag& drag) {
        draggedOpacity = view.row(dragged)->opacity();
        otherOpacity = view.row(W::timer)->opacity();
        // Entering the row is what reorders; the drop that follows is accepted and must not move
        // the kind a second time.
        EXPECT_TRUE(enter(view.row(entered), drag.mimeData()));
        targetHighlighted = view.row(entered)->isDropHighlighted();
        EXPECT_TRUE(dropOn(view.row(entered), drag.mimeData()));
        return Qt::MoveAction;
    });
    // The runner's ownership goes to the pane on the next line, so this reference is kept to read
    // its run count.
    ScriptedDragRunner& script = *runner;
    view.reorder().setDragRunner(std::move(runner));
    // The whole scripted drag, from enter to drop, happens inside this call.
    pressAndPull(view.row(dragged));
    ASSERT_EQ(script.runs, 1);

    std::vector<WidgetType> expected;
    for (int i : c.after)
        expected.push_back(abcd[size_t(i)]);
    EXPECT_EQ(firstFour(), expected);
    EXPECT_EQ(prefix(view.shownOrder()), expected) << "the rows follow";
    // A dropped onto B changes nothing, because A already stands before B, and neither does A onto
    // itself. Writing the same order again must not announce anything.
    EXPECT_EQ(posts.order, expected == abcd ? 0 : 1) << "one assignment per step, none when unchanged";
    EXPECT_EQ(draggedOpacity, 0.5);
    EXPECT_EQ(otherOpacity, 1.0);
    // The highlight does not depend on whether the order changes: A over B lights up although
    // nothing moves, and just the dragged row itself stays plain.
    EXPECT_EQ(targetHighlighted, dragged != entered);
    for (WidgetType kind : WidgetTypes::allCases()) {
        EXPECT_EQ(view.row(kind), rows[kind]) << "moved, not rebuilt";
        EXPECT_EQ(view.row(kind)->opacity(), 1.0);
        EXPECT_FALSE(view.row(kind)->isDropHighlighted());
    }
    EXPECT_EQ(view.reorder().draggedWidget(), std::nullopt);
}

// The dragged kind is taken out and put back directly before the entered one. For A onto C,
// removing A leaves B, C, D, and inserting it before C gives B, A, C, D, which is {1, 0, 2, 3}.
// Dropping onto D therefore ends in third place, not last.
INSTANTIATE_TEST_SUITE_P(
    Table, WidgetReorderTest,
    ::testing::Values(ReorderCase{"AOntoB", 0, 1, {0, 1, 2, 3}}, ReorderCase{"AOntoC", 0, 2, {1, 0, 2, 3}},
                      ReorderCase{"AOntoD", 0, 3, {1, 2, 0, 3}}, ReorderCase{"DOntoC", 3, 2, {0, 1, 3, 2}},
                      ReorderCase{"DOntoA", 3, 0, {3, 0, 1, 2}},
                      ReorderCase{"AOntoItself", 0, 0, {0, 1, 2, 3}}),
    [](const ::testing::TestParamInfo<ReorderCase>& info) { return std::string(info.param.name); });

struct RefusedCase
{
    const char* name;
    /// Whether the payload arrives while a drag of this pane runs.
    bool duringDrag;
    // A factory, because each check needs its own data object, built at the moment it is sent and
    // freed straight afterwards.
    std::function<std::unique_ptr<QMimeData>()> payload;
};

class WidgetRefusedDropTest : public WidgetsSettingsViewTest,
                              public ::testing::WithParamInterface<RefusedCase>
{};

TEST_P(WidgetRefusedDropTest, ForeignPayloadsShowNoHighlightAndChangeNothing)
{
    const RefusedCase& c = GetParam();
    WidgetsSettingsView& view = make(WidgetsSettingsView::Form::Cards);
    const std::vector<WidgetType> before = WidgetOrderManager::shared().order();
    WidgetsPostCounter posts;
    // Even after a refused enter the drop is sent, so the drop handler must refuse by itself and
    // not count on the enter having filtered it.
    auto check = [&] {
        const std::unique_ptr<QMimeData> data = c.payload();
        WidgetCard* target = view.card(W::timer);
        EXPECT_FALSE(enter(target, data.get()));
        EXPECT_FALSE(target->isDropHighlighted());
        EXPECT_FALSE(dropOn(target, data.get()));
    };
    if (c.duringDrag) {
        // A real drag of the weather card is running here, but the script sends the foreign
        // payload in place of the drag's own data.
        view.reorder().setDragRunner(std::make_unique<ScriptedDragRunner>([&](QDrag&) {
            check();
            return Qt::IgnoreAction;
        }));
        pressAndPull(view.card(W::weather)->titleButton());
    } else {
        check();
    }
    EXPECT_EQ(WidgetOrderManager::shared().order(), before);
    // Checks every counted signal, not just the order one, so a refused payload may not touch
    // other settings either.
    EXPECT_EQ(posts.total, 0);
}

// Each row breaks one or more conditions for acceptance: the data has the pane's own format, a
// drag of this pane is running, and the payload can be read and names the dragged kind.
INSTANTIATE_TEST_SUITE_P(
    Table, WidgetRefusedDropTest,
    ::testing::Values(RefusedCase{"plainTextKind", false,
                                  [] {
                                      auto data = std::make_unique<QMimeData>();
                                      data->setText(QStringLiteral("clipboard"));
                                      return data;
                                  }},
                      RefusedCase{"plainTextDuringADrag", true,
                                  [] {
                                      auto data = std::make_unique<QMimeData>();
                                      // The text names the very kind being dragged, so the format
                                      // alone has to cause the refusal.
                                      data->setText(QStringLiteral("weather"));
                                      return data;
                                  }},
                      RefusedCase{"ourKindWithoutADragOfThisPane", false,
                                  [] { return WidgetReorderController::payload(W::clipboard); }},
                      RefusedCase{"anotherKindThanTheDraggedOne", true,
                                  [] { return WidgetReorderController::payload(W::clipboard); }},
                      RefusedCase{"garbledPayload", true,
                                  [] {
                                      auto data = std::make_unique<QMimeData>();
                                      // The format is right, but 4096 repeated letters name no
                                      // widget, so reading the payload has to fail without an
                                      // effect.
                                      data->setData(QString::fromLatin1(WidgetReorderController::mimeType),
                                                    QByteArray(4096, 'w'));
                                      return data;
                                  }}),
    [](const ::testing::TestParamInfo<RefusedCase>& info) { return std::string(info.param.name); });

TEST_F(WidgetsSettingsViewTest, ACancelledDragRestoresEveryCardAndLeavesNoStaleKind)
{
    WidgetsSettingsView& view = make(WidgetsSettingsView::Form::Cards);
    const std::vector<WidgetType> abcd = firstFour();
    std::vector<qreal> during;
    view.reorder().setDragRunner(std::make_unique<ScriptedDragRunner>([&](QDrag& drag) {
        // Entering C moves A directly before it, so the order is already B, A, C, D when the drag
        // is cancelled.
        EXPECT_TRUE(enter(view.card(abcd[2]), drag.mimeData()));
        for (WidgetType kind : WidgetTypes::allCases())
            during.push_back(view.card(kind)->opacity());
        // Released outside the pane: no drop reaches a card.
        return Qt::IgnoreAction;
    }));
    pressAndPull(view.card(abcd[0])->titleButton());
    // Opacity was sampled for every kind during the drag; exactly one value of 0.5 means that no
    // second card was dimmed.
    EXPECT_EQ(std::count(during.begin(), during.end(), 0.5), 1) << "only the dragged card is dimmed";
    // Cancelling does not roll back: the order reached by the last enter is the one that is kept.
    EXPECT_EQ(firstFour(), (std::vector<WidgetType>{abcd[1], abcd[0], abcd[2], abcd[3]}))
        << "the live move stays";
    for (WidgetType kind : WidgetTypes::allCases()) {
        EXPECT_EQ(view.card(kind)->opacity(), 1.0) << WidgetTypes::rawValue(kind).toStdString();
        EXPECT_FALSE(view.card(kind)->isDropHighlighted());
    }
    // The pull sends no button release, so the title button would stay pressed if the end of the
    // drag did not reset it.
    EXPECT_FALSE(view.card(abcd[0])->titleButton()->isDown());
    EXPECT_EQ(view.reorder().draggedWidget(), std::nullopt);

    // A later drag carrying the old kind is not taken for the cancelled one.
    const std::vector<WidgetType> after = WidgetOrderManager::shared().order();
    const std::unique_ptr<QMimeData> stale = WidgetReorderController::payload(abcd[0]);
    // The payload is well formed and names a real kind, but no drag is running any more. The enter
    // is refused because the dragged kind was cleared.
    EXPECT_FALSE(enter(view.card(abcd[3]), stale.get()));
    EXPECT_EQ(WidgetOrderManager::shared().order(), after);
}

TEST_F(WidgetsSettingsViewTest, ADragBegunInOnePaneDoesNotReorderThroughAnother)
{
    WidgetsSettingsView& sidebar = make(WidgetsSettingsView::Form::Sidebar);
    WidgetsSettingsView& cards = make(WidgetsSettingsView::Form::Cards);
    const std::vector<WidgetType> before = WidgetOrderManager::shared().order();
    // Starts as true so that the test also fails if the script never runs.
    bool acceptedElsewhere = true;
    sidebar.reorder().setDragRunner(std::make_unique<ScriptedDragRunner>([&](QDrag& drag) {
        // The payload is valid and both panes share one order manager, yet a pane accepts just the
        // drags that its own reorder controller began. Had this one been accepted, the first kind
        // would have moved before the fourth.
        acceptedElsewhere = enter(cards.card(before[3]), drag.mimeData());
        return Qt::IgnoreAction;
    }));
    pressAndPull(sidebar.row(before[0]));
    EXPECT_FALSE(acceptedElsewhere);
    EXPECT_EQ(WidgetOrderManager::shared().order(), before);
}

TEST_F(WidgetsSettingsViewTest, TheOtherPaneFollowsALiveReorder)
{
    WidgetsSettingsView& sidebar = make(WidgetsSettingsView::Form::Sidebar);
    WidgetsSettingsView& cards = make(WidgetsSettingsView::Form::Cards);
    // The move is made on the shared manager without any drag, so both panes have to learn of it
    // from the manager.
    WidgetOrderManager::shared().move(W::timer, W::clipboard);
    EXPECT_EQ(sidebar.shownOrder().front(), W::timer);
    EXPECT_EQ(cards.shownOrder().front(), W::timer);
}

// ---- Hosted in the links editor --------------------------------------------------------------

class WidgetsInLinksEditorTest : public WidgetsSettingsViewTest
{
protected:
    // The base class runs first because it creates the store. One note is added so that the tests
    // have a link to select, and the events are processed so that the editor has its final layout.
    void SetUp() override
    {
        WidgetsSettingsViewTest::SetUp();
        store->setLinks({LinkItem::makeNote(QStringLiteral("Memo"))});
        editor =
            std::make_unique<SettingsView>(SettingsView::Mode::Content, *store, workspace, nullptr, &checker);
        editor->resize(800, 600);
        editor->show();
        QCoreApplication::processEvents();
    }
    // The editor is destroyed before the base class delivers the deferred deletions, while the
    // store, the workspace and the checker it was given still exist.
    void TearDown() override
    {
        editor.reset();
        WidgetsSettingsViewTest::TearDown();
    }
    QWidget* currentDetail() const
    {
        return editor->findChild<QStackedWidget*>(QStringLiteral("detailStack"))->currentWidget();
    }

    // The two fakes are handed to the editor by reference and by pointer, so they are declared
    // ahead of it and outlive it.
    test::FakeWorkspace workspace;
    test::FakeExistenceChecker checker;
    std::unique_ptr<SettingsView> editor;
};

TEST_F(WidgetsInLinksEditorTest, ARowClickShowsTheWidgetAndALinkTakesTheDetailBack)
{
    ASSERT_TRUE(editor->widgetList());
    // A link is selected first, so the click on the row has an earlier selection to replace.
    editor->controller().selectLink(store->links().front());
    ASSERT_TRUE(editor->inspector());
    WidgetSidebarRow* row = editor->widgetList()->row(W::weather);
    QTest::mouseClick(row, Qt::LeftButton, {}, QPoint(30, centre(row).y()));
    // Link and widget exclude each other: choosing one clears the other in the controller's state,
    // and the detail stack and the row's mark follow that state.
    EXPECT_EQ(editor->controller().state().selectedWidget, W::weather);
    EXPECT_FALSE(editor->controller().state().selectedLink);
    EXPECT_EQ(currentDetail(), editor->widgetDetail());
    EXPECT_EQ(editor->widgetDetail()->focused(), W::weather);
    EXPECT_TRUE(row->isSelected());

    editor->controller().selectLink(store->links().front());
    EXPECT_EQ(editor->controller().state().selectedWidget, std::nullopt);
    EXPECT_NE(currentDetail(), editor->widgetDetail());
    EXPECT_FALSE(row->isSelected());
}

TEST_F(WidgetsInLinksEditorTest, SwitchingAWidgetOnOpensItsDetail)
{
    editor->controller().selectLink(store->links().front());
    // The row's switch reports the activation, and the editor answers by selecting the widget and
    // bringing its detail page forward.
    QTest::mouseClick(editor->widgetList()->row(W::timer)->enableSwitch(), Qt::LeftButton);
    EXPECT_TRUE(TimerManager::shared().isEnabled());
    EXPECT_EQ(editor->controller().state().selectedWidget, W::timer);
    EXPECT_EQ(currentDetail(), editor->widgetDetail());
    EXPECT_TRUE(editor->widgetDetail()->menuBarOnlyRow()->isVisibleTo(editor->widgetDetail()));

    // Switching it off keeps the detail where it is.
    QTest::mouseClick(editor->widgetList()->row(W::timer)->enableSwitch(), Qt::LeftButton);
    // Switching off is not reported as an activation, so the selection stays and the open detail
    // shows the new state.
    EXPECT_EQ(editor->controller().state().selectedWidget, W::timer);
    EXPECT_FALSE(editor->widgetDetail()->detailSwitch()->isChecked());
}

TEST_F(WidgetsInLinksEditorTest, TheListHasItsBoundedHeightAndScrollsDuringADrag)
{
    // The three results fit 30 percent of the editor's height, held between 150 and 220: for 400
    // the share of 120 is raised to 150, for 600 it is 180, and for 1000 the share of 300 is cut
    // to 220.
    EXPECT_EQ(SettingsView::widgetListHeight(400), 150);
    EXPECT_EQ(SettingsView::widgetListHeight(600), 180);
    EXPECT_EQ(SettingsView::widgetListHeight(1000), 220);
    auto* area = editor->findChild<QScrollArea*>(QStringLiteral("widgetListScrollArea"));
    ASSERT_TRUE(area);
    EXPECT_GE(area->height(), 150);
    EXPECT_LE(area->height(), 220);
    QCoreApplication::processEvents();
    QScrollBar* bar = area->verticalScrollBar();
    // Without hidden rows there would be nothing to scroll and the rest of the test would prove
    // nothing.
    ASSERT_GT(bar->maximum(), 0) << "eight rows do not fit";
    ASSERT_EQ(bar->value(), 0);

    WidgetsSettingsView* list = editor->widgetList();
    const WidgetType first = list->shownOrder().front();
    bool scrolled = false;
    list->reorder().setDragRunner(std::make_unique<ScriptedDragRunner>([&](QDrag& drag) {
        // Hover near the bottom edge of the visible part of the list, over a row.
        QPoint inViewport;
        WidgetSidebarRow* under = nullptr;
        // Searches upwards from 3 to 19 pixels above the bottom edge, because the lowest points
        // may fall into a gap between rows. The first row found there is used.
        for (int dy = 3; dy < 20 && !under; ++dy) {
            inViewport = QPoint(20, area->viewport()->height() - dy);
            for (WidgetType kind : WidgetTypes::allCases()) {
                WidgetSidebarRow* row = list->row(kind);
                // Rows live in the scrolled content, so their rectangles are mapped to the
                // viewport before they are compared with a point in it.
                if (QRect(row->mapTo(area->viewport(), QPoint(0, 0)), row->size()).contains(inViewport))
                    under = row;
            }
        }
        EXPECT_TRUE(under);
        // The expectation above does not stop the script, and a fatal assertion cannot be used in
        // a function that returns a value, so the null case leaves here.
        if (!under)
            return Qt::IgnoreAction;
        EXPECT_TRUE(enter(under, drag.mimeData()));
        // The move event goes to the row, so the same spot has to be expressed in the row's own
        // coordinates.
        const QPoint local = under->mapFrom(area->viewport(), inViewport);
        QDragMoveEvent move(local, Qt::MoveAction, drag.mimeData(), Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(under, &move);
        EXPECT_TRUE(move.isAccepted());
        // One move is sent and the pointer then rests, so the scrolling has to continue by its own
        // timer. Waiting inside the script keeps the drag running while the event loop turns.
        scrolled = QTest::qWaitFor([&] { return bar->value() > 0; }, marbletray::test::waitMs);
        return Qt::IgnoreAction;
    }));
    pressAndPull(list->row(first));
    EXPECT_TRUE(scrolled);
    const int reached = bar->value();
    // Three timer intervals are enough for a scroller that was still running to take another step.
    QTest::qWait(3 * DragEdgeScroller::intervalMs);
    EXPECT_EQ(bar->value(), reached) << "scrolling stops with the drag";
}

// ---- Previews --------------------------------------------------------------------------------

TEST_F(WidgetsSettingsViewTest, StyleCardsPreviewTheSamplesAndWriteOnlyANewStyle)
{
    const std::vector<WeatherDisplayStyle> order = WidgetPreviews::weatherStyleOrder();
    EXPECT_EQ(order,
              (std::vector<WeatherDisplayStyle>{WeatherDisplayStyle::Aurora, WeatherDisplayStyle::Horizon,
                                                WeatherDisplayStyle::Brume, WeatherDisplayStyle::Cristal,
                                                WeatherDisplayStyle::Zephyr}));
    // Parent of all the cards made in this test, so they are freed with it.
    QWidget host;
    std::vector<WidgetStyleCard*> cards;
    for (WeatherDisplayStyle style : order)
        cards.push_back(WidgetPreviews::weatherStyleCard(style, *weather, &host));
    EXPECT_EQ(std::count_if(cards.begin(), cards.end(), [](auto* c) { return c->isSelected(); }), 1);
    // Nothing has been stored yet, so the mark comes from the default style.
    EXPECT_TRUE(cards[0]->isSelected()) << "aurora when nothing is stored";
    auto* row = qobject_cast<WeatherRowView*>(cards[1]->preview());
    ASSERT_TRUE(row);
    // The preview lets the mouse through, so a click on it reaches the card underneath.
    EXPECT_TRUE(row->testAttribute(Qt::WA_TransparentForMouseEvents));
    // The place comes from the sample data; the fixture's silent location supplies none.
    EXPECT_TRUE(row->text(WeatherRowView::Item::Place).contains(QStringLiteral("Paris")));

    WidgetsPostCounter posts;
    cards[0]->click();
    EXPECT_EQ(posts.total, 0) << "the marked card again writes nothing";
    // Index 3 in the order checked above is Cristal.
    cards[3]->click();
    EXPECT_EQ(weather->displayStyle(), WeatherDisplayStyle::Cristal);
    EXPECT_GT(posts.total, 0);
    EXPECT_TRUE(cards[3]->isSelected());
    EXPECT_FALSE(cards[0]->isSelected());

    SystemInfoManager& system = SystemInfoManager::shared();
    // Starts from another mode, so the terminal card is unmarked at first and its click makes a
    // real change.
    system.setDisplayMode(SystemInfoDisplayMode::Discreet);
    WidgetStyleCard* terminal =
        WidgetPreviews::systemInfoStyleCard(SystemInfoDisplayMode::Terminal, system, &host);
    auto* meter = qobject_cast<SystemInfoRowView*>(terminal->preview());
    ASSERT_TRUE(meter);
    // The preview shows the mode the card offers, although the service is still set to Discreet.
    EXPECT_EQ(meter->mode(), SystemInfoDisplayMode::Terminal);
    ASSERT_TRUE(meter->info());
    EXPECT_EQ(meter->info()->totalRAM, 16'000'000'000ULL) << "the sample, not the live load";
    EXPECT_FALSE(terminal->isSelected());
    terminal->click();
    EXPECT_EQ(system.displayMode(), SystemInfoDisplayMode::Terminal);
    EXPECT_TRUE(terminal->isSelected());
}

} // namespace
} // namespace marbletray
