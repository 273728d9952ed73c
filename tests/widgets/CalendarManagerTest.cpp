/*
 * Tests CalendarManager against a fake event source, a fake clock and temporary settings. A test
 * first prepares the stored settings and the source, then builds the manager, which reads its
 * settings while being constructed. Enabling it without a stored consent raises a prompt, whose
 * reply the fixture keeps so that the test can answer when it likes. With access granted, fetches
 * finish later, so results are waited for, and the tests count queries, watches and signals to
 * show what was done and how often.
 */
#include "widgets/CalendarManager.h"

#include "model/DebugModeManager.h"
#include "platform/AppEvents.h"
#include "platform/calendar/CalendarSource.h"
#include "platform/settings/Defaults.h"
#include "support/TempEnvironment.h"
#include "support/Waits.h"

#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>

using namespace marbletray;

namespace {

// Stands in for the calendar database. It ignores the asked range and returns the whole stored
// list, so what the manager leaves out is its own doing. The mutex and the atomic counter let
// events() run on another thread while a test changes the list or reads the count.
class FakeCalendarSource final : public CalendarSource
{
public:
    std::vector<CalendarEvent> events(const QDateTime&, const QDateTime&) const override
    {
        ++queries;
        std::lock_guard lock(mutex);
        return stored;
    }
    void startWatching() override { ++watches; }
    void stopWatching() override { --watches; }
    QStringList standardLocations() const override { return standard; }
    void setExtraLocations(const QStringList& locations) override { extra = locations; }

    void set(std::vector<CalendarEvent> events)
    {
        std::lock_guard lock(mutex);
        stored = std::move(events);
    }

    mutable std::atomic<int> queries{0};
    // Starts minus stops, so 1 means watched exactly once and a doubled start would show as 2.
    int watches = 0;
    QStringList standard;
    QStringList extra;

private:
    mutable std::mutex mutex;
    std::vector<CalendarEvent> stored;
};

// An event of half an hour: with hoursFromNow 1 it runs from 3600 to 5400 seconds after now().
CalendarEvent upcoming(const char* title, int hoursFromNow)
{
    CalendarEvent e;
    e.title = QString::fromLatin1(title);
    e.startDate = now().addSecs(hoursFromNow * 3600);
    e.endDate = e.startDate.addSecs(1800);
    return e;
}

class CalendarManagerTest : public ::testing::Test
{
protected:
    void SetUp() override { DebugModeManager::shared().disableDebugMode(); }
    void TearDown() override
    {
        // The manager goes first, so that it does not react to debug mode being turned off, and
        // while the members its prompt writes to still exist: pendingReply is declared after it
        // and would otherwise be destroyed before it.
        manager.reset();
        DebugModeManager::shared().disableDebugMode();
    }
    // Builds the manager on request and not in SetUp, since whatever a test stores in Defaults
    // must be there before the constructor loads it.
    CalendarManager& make()
    {
        manager = std::make_unique<CalendarManager>(Defaults::instance(), source);
        manager->setConsentPrompt([this](std::function<void(std::optional<bool>)> reply) {
            ++prompts;
            // Kept, not called: a test replies later with true for a grant, false for a refusal or
            // nullopt for a dismissal. A further prompt replaces the reply.
            pendingReply = std::move(reply);
        });
        return *manager;
    }
    // Stores the consent as an earlier run would have left it, so no prompt is needed. The tests
    // call it before make().
    void grant() { Defaults::instance().setValue(QStringLiteral("CalendarAccessConsent"), true); }

    // Declared first, so the temporary settings are set up before the other members and outlive
    // them.
    test::TempEnvironment env;
    test::FakeClock::Guard clock =
        test::FakeClock::install(QDateTime(QDate(2026, 12, 15), QTime(9, 0), Qt::UTC));
    FakeCalendarSource source;
    std::unique_ptr<CalendarManager> manager;
    int prompts = 0;
    std::function<void(std::optional<bool>)> pendingReply;
};

TEST_F(CalendarManagerTest, defaultsWhenNothingIsStored)
{
    CalendarManager& m = make();
    EXPECT_FALSE(m.isEnabled());
    EXPECT_FALSE(m.menuBarOnly());
    EXPECT_EQ(m.iconColor(), QStringLiteral("red"));
    EXPECT_EQ(m.maxEvents(), 1);
    EXPECT_EQ(m.displayScope(), 0);
    EXPECT_FALSE(m.accessGranted());
    // Loading falls back to defaults in memory and writes none of them back.
    EXPECT_TRUE(Defaults::instance().keys().isEmpty());
}

struct CalendarLoadCase
{
    const char* name;
    // Put into Defaults before the manager is built.
    QVariantMap stored;
    int maxEvents;
    int scope;
    QVariantMap after; // keys checked after loading (invalid value: absent)
};

class CalendarLoadTest : public CalendarManagerTest, public ::testing::WithParamInterface<CalendarLoadCase>
{};

TEST_P(CalendarLoadTest, loadsAndMigrates)
{
    for (auto it = GetParam().stored.begin(); it != GetParam().stored.end(); ++it)
        Defaults::instance().setValue(it.key(), it.value());
    CalendarManager& m = make();
    EXPECT_EQ(m.maxEvents(), GetParam().maxEvents);
    EXPECT_EQ(m.displayScope(), GetParam().scope);
    for (auto it = GetParam().after.begin(); it != GetParam().after.end(); ++it)
        EXPECT_EQ(Defaults::instance().value(it.key()), it.value()) << it.key().toStdString();
}

// A stored maximum outside 1 to 5 loads as 1, so 9 becomes 1 here, though the setter would make it
// 5. The old today-only flag turns into scope 0 for true and 1 for false, and its key is removed.
// That happens only when it is a real boolean and no scope is stored: a string stays untouched,
// and with both keys the stored scope 2 wins and the old key remains. A stored scope of 7 loads
// unchanged.
INSTANTIATE_TEST_SUITE_P(
    Table, CalendarLoadTest,
    ::testing::Values(
        CalendarLoadCase{"maxZero", {{"CalendarMaxEvents", qint64(0)}}, 1, 0, {}},
        CalendarLoadCase{"maxNine", {{"CalendarMaxEvents", qint64(9)}}, 1, 0, {}},
        CalendarLoadCase{"maxThree", {{"CalendarMaxEvents", qint64(3)}}, 3, 0, {}},
        CalendarLoadCase{"legacyTrue",
                         {{"CalendarTodayOnly", true}},
                         1,
                         0,
                         {{"CalendarDisplayScope", qint64(0)}, {"CalendarTodayOnly", QVariant()}}},
        CalendarLoadCase{"legacyFalse",
                         {{"CalendarTodayOnly", false}},
                         1,
                         1,
                         {{"CalendarDisplayScope", qint64(1)}, {"CalendarTodayOnly", QVariant()}}},
        CalendarLoadCase{
            "legacyString",
            {{"CalendarTodayOnly", QStringLiteral("yes")}},
            1,
            0,
            {{"CalendarDisplayScope", QVariant()}, {"CalendarTodayOnly", QStringLiteral("yes")}}},
        CalendarLoadCase{"bothKeys",
                         {{"CalendarTodayOnly", true}, {"CalendarDisplayScope", qint64(2)}},
                         1,
                         2,
                         {{"CalendarTodayOnly", true}}},
        CalendarLoadCase{"scopeSeven", {{"CalendarDisplayScope", qint64(7)}}, 1, 7, {}}),
    [](const ::testing::TestParamInfo<CalendarLoadCase>& info) { return std::string(info.param.name); });

TEST_F(CalendarManagerTest, outOfRangeAssignmentsAreClampedByASecondAssignment)
{
    CalendarManager& m = make();
    QSignalSpy syncable(&AppEvents::instance(), &AppEvents::syncableSettingsChanged);
    QSignalSpy calendar(&AppEvents::instance(), &AppEvents::calendarChanged);
    QSignalSpy seen(&m, &CalendarManager::maxEventsChanged);
    m.setMaxEvents(9);
    EXPECT_EQ(m.maxEvents(), 5);
    // The setter announces 9 first and then the corrected 5, so a listener can briefly see a value
    // out of range.
    EXPECT_EQ(seen.count(), 2);
    EXPECT_EQ(seen.at(0).at(0).toInt(), 9);
    // One change, 1 to 5: one post.
    EXPECT_EQ(syncable.count(), 1);
    EXPECT_EQ(calendar.count(), 0);
    m.setMaxEvents(0);
    EXPECT_EQ(m.maxEvents(), 1);
    m.setMaxEvents(3);
    EXPECT_EQ(m.maxEvents(), 3);
    EXPECT_EQ(Defaults::instance().intValue(QStringLiteral("CalendarMaxEvents")), 3);
    m.setDisplayScope(7);
    // Scopes run from 0 to 2, so 7 ends at 2, and the corrected value is the one stored.
    EXPECT_EQ(m.displayScope(), 2);
    EXPECT_EQ(Defaults::instance().intValue(QStringLiteral("CalendarDisplayScope")), 2);
}

TEST_F(CalendarManagerTest, enablingAsksOnceAndAGrantFetches)
{
    source.set({upcoming("Soon", 1)});
    CalendarManager& m = make();
    QSignalSpy calendar(&AppEvents::instance(), &AppEvents::calendarChanged);
    m.setIsEnabled(true);
    // Enabling again while the question is still open must not ask a second time.
    m.setIsEnabled(true);
    EXPECT_EQ(prompts, 1);
    ASSERT_TRUE(pendingReply);
    pendingReply(true);
    EXPECT_TRUE(m.accessGranted());
    EXPECT_EQ(Defaults::instance().boolValue(QStringLiteral("CalendarAccessConsent")), true);
    ASSERT_TRUE(test::waitFor([&] { return m.nextEvents().size() == 1u; })) << m.nextEvents().size();
    EXPECT_EQ(m.nextEvents().front().title, QStringLiteral("Soon"));
    // Granted with the widget on: database changes are followed at once.
    EXPECT_EQ(source.watches, 1);
    // Monitoring already runs, so further starts must not add a second watch to the source.
    m.startMonitoring();
    m.startMonitoring();
    EXPECT_EQ(source.watches, 1);
}

TEST_F(CalendarManagerTest, aDismissedQuestionIsNoRefusal)
{
    CalendarManager& m = make();
    m.setIsEnabled(true);
    ASSERT_EQ(prompts, 1);
    pendingReply(std::nullopt); // Escape, "Not Now", the window closed
    EXPECT_FALSE(m.accessGranted());
    // A dismissal stores nothing, which keeps the status apart from Denied and lets the question
    // come up again.
    EXPECT_EQ(m.accessStatus(), CalendarManager::AccessStatus::NotDetermined);
    EXPECT_FALSE(Defaults::instance().contains(QStringLiteral("CalendarAccessConsent")));
    // The next start of the widget asks again.
    m.setIsEnabled(false);
    m.setIsEnabled(true);
    EXPECT_EQ(prompts, 2);
}

TEST_F(CalendarManagerTest, aRefusalCanBeTakenBackAndAGrantWithdrawn)
{
    source.set({upcoming("Soon", 1)});
    CalendarManager& m = make();
    m.setIsEnabled(true);
    pendingReply(false);
    ASSERT_EQ(m.accessStatus(), CalendarManager::AccessStatus::Denied);
    // The calendar pane asks again.
    m.requestAccess();
    EXPECT_EQ(prompts, 2);
    pendingReply(true);
    EXPECT_TRUE(m.accessGranted());
    EXPECT_EQ(m.accessStatus(), CalendarManager::AccessStatus::FullAccess);
    ASSERT_TRUE(test::waitFor([&] { return m.nextEvents().size() == 1u; })) << m.nextEvents().size();
    EXPECT_TRUE(m.isWatching());
    // Withdrawn: nothing is read any more, the list empties.
    QSignalSpy granted(&m, &CalendarManager::accessGrantedChanged);
    // Withdrawing ends as Denied, not as NotDetermined, so enabling the widget later does not
    // bring the question back.
    m.withdrawAccess();
    EXPECT_FALSE(m.accessGranted());
    EXPECT_EQ(granted.count(), 1);
    EXPECT_EQ(m.accessStatus(), CalendarManager::AccessStatus::Denied);
    EXPECT_TRUE(m.nextEvents().empty());
    EXPECT_FALSE(m.isWatching());
    const int queries = source.queries;
    // Even a direct call must not reach the source without consent.
    m.fetchNextEvent();
    EXPECT_EQ(source.queries, queries);
}

TEST_F(CalendarManagerTest, theUsersFoldersAreStoredAndRead)
{
    const QString standard = env.dataHome() + QStringLiteral("/calendars");
    source.standard = {standard};
    const QString mine = env.filesDir() + QStringLiteral("/mine");
    Defaults::instance().setValue(QStringLiteral("CalendarFolders"),
                                  QVariantList{mine, 7, mine}); // not a path, a repeat: dropped
    grant();
    CalendarManager& m = make();
    EXPECT_EQ(m.userLocations(), QStringList{mine});
    EXPECT_EQ(source.extra, QStringList{mine});
    EXPECT_EQ(m.standardLocations(), QStringList{standard});

    QSignalSpy changed(&m, &CalendarManager::locationsChanged);
    // The path is cleaned before it is compared and stored: /other/../other2 becomes /other2, so
    // adding the clean form next is a repeat.
    const QString other = env.filesDir() + QStringLiteral("/other/../other2");
    const QString clean = env.filesDir() + QStringLiteral("/other2");
    const int queries = source.queries;
    EXPECT_TRUE(m.addUserLocation(other));
    EXPECT_FALSE(m.addUserLocation(clean));    // already read
    EXPECT_FALSE(m.addUserLocation(standard)); // a standard place
    EXPECT_FALSE(m.addUserLocation(QString()));
    EXPECT_EQ(m.userLocations(), (QStringList{mine, clean}));
    EXPECT_EQ(source.extra, (QStringList{mine, clean}));
    EXPECT_EQ(Defaults::instance().arrayValue(QStringLiteral("CalendarFolders")),
              (QVariantList{mine, clean}));
    // Only the one accepted folder is announced; the three rejected ones leave the list alone and
    // emit nothing.
    EXPECT_EQ(changed.count(), 1);
    ASSERT_TRUE(test::waitFor([&] { return source.queries > queries; })); // read again at once

    m.removeUserLocation(mine);
    // Removing a folder that is no longer listed does nothing, so the count below rises by one,
    // from 1 to 2.
    m.removeUserLocation(mine);
    EXPECT_EQ(m.userLocations(), QStringList{clean});
    EXPECT_EQ(source.extra, QStringList{clean});
    EXPECT_EQ(Defaults::instance().arrayValue(QStringLiteral("CalendarFolders")), QVariantList{clean});
    EXPECT_EQ(changed.count(), 2);
}

TEST_F(CalendarManagerTest, aRefusalIsStoredAndNotAskedAgain)
{
    CalendarManager& m = make();
    m.setIsEnabled(true);
    pendingReply(false);
    EXPECT_FALSE(m.accessGranted());
    m.setIsEnabled(false);
    m.setIsEnabled(true);
    EXPECT_EQ(prompts, 1);
    EXPECT_EQ(m.accessStatus(), CalendarManager::AccessStatus::Denied);
    // Without consent the source is not read at all, not even to throw the result away.
    EXPECT_EQ(source.queries, 0);
}

TEST_F(CalendarManagerTest, disablingEmptiesTheListAndStopsWatching)
{
    grant();
    source.set({upcoming("Soon", 1)});
    CalendarManager& m = make();
    m.setIsEnabled(true);
    ASSERT_TRUE(test::waitFor([&] { return m.nextEvents().size() == 1u; })) << m.nextEvents().size();
    EXPECT_TRUE(m.isWatching());
    QStringList order;
    // AppEvents outlives the test, so the manager serves as context: its destruction in TearDown
    // ends both connections, which write to a local list.
    QObject::connect(&AppEvents::instance(), &AppEvents::calendarChanged, &m,
                     [&order] { order << "calendar"; });
    QObject::connect(&AppEvents::instance(), &AppEvents::syncableSettingsChanged, &m,
                     [&order] { order << "sync"; });
    m.setIsEnabled(false);
    EXPECT_TRUE(m.nextEvents().empty());
    EXPECT_FALSE(m.isWatching());
    EXPECT_EQ(source.watches, 0);
    // The emptied list is announced before the changed setting.
    EXPECT_EQ(order, (QStringList{"calendar", "sync"}));
}

TEST_F(CalendarManagerTest, changesAreDebouncedIntoOneFetch)
{
    grant();
    CalendarManager& m = make();
    m.setDebounceInterval(200);
    m.setIsEnabled(true);
    // Enabling starts a fetch of its own, which has to be over before the baseline is taken.
    ASSERT_TRUE(test::waitFor([&] { return !m.isFetching(); }));
    const int before = source.queries;
    Q_EMIT source.changed();
    Q_EMIT source.changed();
    ASSERT_TRUE(test::waitFor([&] { return source.queries.load() == before + 1; })) << source.queries.load();
    // Waits longer than the 200 ms debounce, so a second fetch for the second signal would have
    // shown up by now.
    QTest::qWait(300);
    EXPECT_EQ(source.queries, before + 1);
}

TEST_F(CalendarManagerTest, refreshIsThrottledOnTheMonotonicClock)
{
    grant();
    CalendarManager& m = make();
    m.refreshIfNeeded(); // never fetched: fetches
    ASSERT_TRUE(test::waitFor([&] { return !m.isFetching(); }));
    EXPECT_EQ(source.queries, 1);
    // 59 s after the fetch is still too early; one more second makes 60000 ms, at which a refresh
    // is allowed again.
    clock->advanceMs(59000);
    m.refreshIfNeeded();
    EXPECT_EQ(source.queries, 1);
    clock->advanceMs(1000);
    m.refreshIfNeeded();
    ASSERT_TRUE(test::waitFor([&] { return !m.isFetching(); }));
    EXPECT_EQ(source.queries, 2);
}

TEST_F(CalendarManagerTest, anUnchangedResultPostsNothing)
{
    grant();
    source.set({upcoming("Same", 2)});
    CalendarManager& m = make();
    m.fetchNextEvent();
    ASSERT_TRUE(test::waitFor([&] { return !m.isFetching(); }));
    // The spies are made after the first fetch has ended, so they count the second one alone.
    QSignalSpy calendar(&AppEvents::instance(), &AppEvents::calendarChanged);
    QSignalSpy published(&m, &CalendarManager::nextEventsChanged);
    m.fetchNextEvent();
    ASSERT_TRUE(test::waitFor([&] { return !m.isFetching(); }));
    // The manager's own signal is emitted even for an equal list; only the application-wide
    // calendarChanged is held back.
    EXPECT_EQ(published.count(), 1);
    EXPECT_EQ(calendar.count(), 0);
}

TEST_F(CalendarManagerTest, aFetchOvertakenByANewerOneIsDropped)
{
    grant();
    source.set({upcoming("One", 2), upcoming("Two", 3)});
    CalendarManager& m = make();
    m.setIsEnabled(true); // fetches with max 1
    m.setMaxEvents(2);    // a newer fetch
    ASSERT_TRUE(test::waitFor([&] { return !m.isFetching(); }));
    // Two events prove that the newer fetch won: the first was asked for with a maximum of 1, and
    // its result must not replace the list, whichever ends first.
    EXPECT_EQ(m.nextEvents().size(), 2u);
    m.fetchNextEvent();
    // The running fetch still holds both events, and its late result must not refill the list of a
    // disabled widget.
    m.setIsEnabled(false); // turned off while a fetch runs
    ASSERT_TRUE(test::waitFor([&] { return !m.isFetching(); }));
    EXPECT_TRUE(m.nextEvents().empty());
}

TEST_F(CalendarManagerTest, debugModeReloadsFromTheDebugKeys)
{
    Defaults::instance().setValue(QStringLiteral("CalendarIconColor"), QStringLiteral("blue"));
    CalendarManager& m = make();
    QSignalSpy syncable(&AppEvents::instance(), &AppEvents::syncableSettingsChanged);
    DebugModeManager::shared().enableDebugMode();
    // Debug mode reads keys with a debug_ prefix. None is stored for the colour, so the default
    // red replaces the blue of the normal keys.
    EXPECT_EQ(m.iconColor(), QStringLiteral("red"));
    // Only the colour differs between the two data sets.
    EXPECT_EQ(syncable.count(), 1);
    // Entering debug mode writes the defaults to the debug keys, whereas a normal load leaves the
    // store empty.
    EXPECT_EQ(Defaults::instance().intValue(QStringLiteral("debug_CalendarMaxEvents")), 1);
    EXPECT_EQ(Defaults::instance().intValue(QStringLiteral("debug_CalendarDisplayScope")), 0);
}

} // namespace
