/*
 * Drives TipManager through the settings it keeps in Defaults: the count of days of use, the
 * conditions for showing the tip prompt, and what each answer leaves stored. The clock and
 * workspace are fakes and the presenter answers at once, so results can be checked right after a
 * call. Building a new manager over the same Defaults plays the part of restarting the
 * application. Tests that write settings directly mostly build a new manager afterwards, so that
 * it starts from those values.
 */
#include "services/TipManager.h"

#include "platform/settings/Defaults.h"
#include "support/FakeWorkspace.h"
#include "support/TempEnvironment.h"

#include <gtest/gtest.h>

#include <ostream>

#include <functional>
#include <memory>
#include <optional>

namespace marbletray {
namespace {

// Has the https scheme, a host and no user part; the refused addresses in OnlyAnHttpsPageIsTaken
// each break at least one of these.
const QUrl tipPage(QStringLiteral("https://tips.example.org/marbletray"));

/// Answers the tip alert with a set answer and counts how often it was asked.
class AnsweringTipPresenter final : public TipPresenter
{
public:
    // The answer is given before this returns, so the manager has handled it by the time
    // presentTipPromptIfNeeded is done. A test must therefore set reply before it prompts.
    void askForTip(std::function<void(Answer)> answer) override
    {
        ++asked;
        answer(reply);
    }
    Answer reply = Answer::None;
    int asked = 0;
};

// Local time, because the days of use are counted by the local date and not by the UTC one.
QDateTime local(int year, int month, int day, int hour, int minute)
{
    return QDateTime(QDate(year, month, day), QTime(hour, minute), Qt::LocalTime);
}

// Members are destroyed in reverse order, which the declarations below rely on: the manager goes
// before the presenter and the workspace it was given by pointer, and the environment goes last.
class TipManagerTest : public ::testing::Test
{
protected:
    void SetUp() override { manager = makeManager(); }

    // Reads whatever Defaults holds at this moment, and sets page, presenter and workspace before
    // handing the manager out. Calling it again keeps the stored state and drops only what the old
    // manager held in memory.
    std::unique_ptr<TipManager> makeManager()
    {
        auto made = std::make_unique<TipManager>(Defaults::instance());
        made->setTipURLForTesting(tipPage);
        made->setPresenter(&presenter);
        made->setWorkspace(&workspace);
        return made;
    }
    Defaults& defaults() { return Defaults::instance(); }
    // Stores the count first and then replaces the manager, so the new one starts with it.
    void setDays(qint64 days)
    {
        defaults().setValue(QLatin1String(TipManager::usageDaysKey), days);
        manager = makeManager();
    }

    test::TempEnvironment env;
    // Every test starts at 10:00 on 1 March 2026; the dates expected below are reckoned from
    // there.
    test::FakeClock::Guard clock = test::FakeClock::install(local(2026, 3, 1, 10, 0));
    AnsweringTipPresenter presenter;
    test::FakeWorkspace workspace;
    std::unique_ptr<TipManager> manager;
};

struct LaunchCase
{
    const char* name;
    // Without a value neither the day nor the count is stored, as on a fresh installation.
    std::optional<const char*> storedDay;
    QDateTime launch;
    qint64 countAfter; // from a stored count of 4 (0 when no day is stored)

    // gtest finds this by argument lookup and prints the name instead of the raw bytes of the
    // struct.
    friend void PrintTo(const LaunchCase& c, std::ostream* os) { *os << c.name; }
};

class RecordLaunchTest : public TipManagerTest, public ::testing::WithParamInterface<LaunchCase>
{};

TEST_P(RecordLaunchTest, CountsEachNewLocalDay)
{
    const LaunchCase& c = GetParam();
    if (c.storedDay) {
        defaults().setValue(QLatin1String(TipManager::usageDaysKey), qint64(4));
        defaults().setValue(QLatin1String(TipManager::lastUsageDayKey), QString::fromUtf8(*c.storedDay));
        manager = makeManager();
    }
    // The clock moves after the manager was made, so the day has to be read when recordLaunch
    // runs.
    clock->set(c.launch);
    manager->recordLaunch();
    EXPECT_EQ(manager->distinctUsageDays(), c.countAfter) << c.name;
    // The count is checked in the manager and in the settings, since only the stored one outlives
    // a restart.
    EXPECT_EQ(defaults().intValue(QLatin1String(TipManager::usageDaysKey)), c.countAfter) << c.name;
    EXPECT_EQ(defaults().stringValue(QLatin1String(TipManager::lastUsageDayKey)),
              c.launch.date().toString(Qt::ISODate))
        << c.name;
}

// A launch counts when its date differs from the stored one. From 4 days, 00:05 on 2 March gives 5
// although midnight was just passed, while 23:59 on the stored day leaves 4. An earlier date
// differs too: 1 March after a stored 5 March gives 5, and 1 March becomes the stored day.
INSTANTIATE_TEST_SUITE_P(
    Table, RecordLaunchTest,
    ::testing::Values(LaunchCase{"first launch", std::nullopt, local(2026, 3, 1, 10, 0), 1},
                      LaunchCase{"same day", "2026-03-01", local(2026, 3, 1, 23, 59), 4},
                      LaunchCase{"23:55 then 00:05", "2026-03-01", local(2026, 3, 2, 0, 5), 5},
                      LaunchCase{"an earlier date", "2026-03-05", local(2026, 3, 1, 10, 0), 5}));

TEST_F(TipManagerTest, TheSecondLaunchOfADayChangesNothing)
{
    clock->set(local(2026, 3, 1, 23, 55));
    manager->recordLaunch();
    // The second launch runs in a new manager, so it can know of the first only through the stored
    // day.
    manager = makeManager();
    manager->recordLaunch();
    EXPECT_EQ(manager->distinctUsageDays(), 1);
    clock->set(local(2026, 3, 2, 0, 5));
    manager = makeManager();
    manager->recordLaunch();
    EXPECT_EQ(manager->distinctUsageDays(), 2);
}

// One combination of stored state and page, with the outcome expected from it. The cases with 80
// days are well past the threshold, so there the other condition decides.
struct PromptCase
{
    const char* name;
    qint64 days;
    bool declined;
    std::optional<qint64> deferredBySeconds; // relative to now; none: not stored
    bool withPage;
    bool asks;

    friend void PrintTo(const PromptCase& c, std::ostream* os) { *os << c.name; }
};

class TipPromptConditionsTest : public TipManagerTest, public ::testing::WithParamInterface<PromptCase>
{};

TEST_P(TipPromptConditionsTest, AsksOnlyWhenDue)
{
    const PromptCase& c = GetParam();
    defaults().setValue(QLatin1String(TipManager::usageDaysKey), c.days);
    defaults().setValue(QLatin1String(TipManager::declinedKey), c.declined);
    // Without a value the key stays absent, which is a different case from a deferral of 0 seconds
    // that ends right now.
    if (c.deferredBySeconds) {
        defaults().setValue(QLatin1String(TipManager::deferredUntilKey),
                            clock->now().addSecs(*c.deferredBySeconds));
    }
    manager = makeManager();
    if (!c.withPage) {
        // makeManager always sets a page, so it has to be taken away afterwards.
        manager->setTipURLForTesting(QUrl());
    }
    manager->presentTipPromptIfNeeded();
    EXPECT_EQ(presenter.asked, c.asks ? 1 : 0) << c.name;
}

// Both limits are inclusive: 30 days ask and 29 do not, and a deferral that ends exactly now no
// longer holds the prompt back, while one with 60 seconds left does.
INSTANTIATE_TEST_SUITE_P(Table, TipPromptConditionsTest,
                         ::testing::Values(PromptCase{"29 days", 29, false, std::nullopt, true, false},
                                           PromptCase{"30 days", 30, false, std::nullopt, true, true},
                                           PromptCase{"declined", 80, true, std::nullopt, true, false},
                                           PromptCase{"deferred a minute more", 80, false, 60, true, false},
                                           PromptCase{"deferral reached", 80, false, 0, true, true},
                                           PromptCase{"deferral passed", 80, false, -60, true, true},
                                           PromptCase{"no donation page", 80, false, std::nullopt, false,
                                                      false}));

TEST_F(TipManagerTest, ADeferralThatIsNoDateDoesNotStopThePrompt)
{
    setDays(30);
    // Stored as text, not as a date. Read as a date it would lie far ahead of the clock and block
    // the prompt; instead it counts as no deferral.
    defaults().setValue(QLatin1String(TipManager::deferredUntilKey), QStringLiteral("2099-01-01"));
    manager = makeManager();
    manager->presentTipPromptIfNeeded();
    EXPECT_EQ(presenter.asked, 1);
}

TEST_F(TipManagerTest, TheThirtiethDayAsksOnItsOwnStart)
{
    defaults().setValue(QLatin1String(TipManager::usageDaysKey), qint64(29));
    defaults().setValue(QLatin1String(TipManager::lastUsageDayKey), QStringLiteral("2026-02-28"));
    manager = makeManager();
    // The stored day is the day before the clock's, so this launch raises 29 to 30. It has to run
    // before the prompt check: the other way round, the check would still see 29 days.
    manager->recordLaunch();
    manager->presentTipPromptIfNeeded();
    EXPECT_EQ(presenter.asked, 1);
}

TEST_F(TipManagerTest, BuyOpensThePageAndNeverAsksAgain)
{
    setDays(30);
    presenter.reply = TipPresenter::Answer::Buy;
    manager->presentTipPromptIfNeeded();
    ASSERT_EQ(workspace.opened.size(), 1u);
    EXPECT_EQ(workspace.opened[0], tipPage);
    EXPECT_TRUE(manager->permanentlyDeclined());
    EXPECT_EQ(defaults().boolValue(QLatin1String(TipManager::declinedKey)), true);
    // The new manager has only the settings to go by, so the refusal must have been stored and not
    // just remembered.
    manager = makeManager();
    manager->presentTipPromptIfNeeded();
    EXPECT_EQ(presenter.asked, 1);
}

TEST_F(TipManagerTest, NeverAgainDeclinesWithoutOpening)
{
    setDays(45);
    presenter.reply = TipPresenter::Answer::NeverAgain;
    manager->presentTipPromptIfNeeded();
    EXPECT_TRUE(workspace.opened.empty());
    EXPECT_TRUE(manager->permanentlyDeclined());
    manager->presentTipPromptIfNeeded();
    EXPECT_EQ(presenter.asked, 1);
}

TEST_F(TipManagerTest, LaterPutsThePromptOffForNinetyCalendarDays)
{
    setDays(30);
    presenter.reply = TipPresenter::Answer::Later;
    manager->presentTipPromptIfNeeded();
    EXPECT_FALSE(manager->permanentlyDeclined());
    const std::optional<QDateTime> until = defaults().dateValue(QLatin1String(TipManager::deferredUntilKey));
    ASSERT_TRUE(until);
    // 90 days from 1 March: 30 lead to 31 March, 30 more to 30 April and 30 more to 30 May. The
    // time of day stays 10:00 even where the clocks change in between, which adding 90 times 24
    // hours would not give.
    EXPECT_EQ(until->toLocalTime(), local(2026, 5, 30, 10, 0));

    clock->set(local(2026, 5, 30, 9, 59));
    manager->presentTipPromptIfNeeded();
    EXPECT_EQ(presenter.asked, 1);
    clock->set(local(2026, 5, 30, 10, 0));
    // Answering Later again would store a new deferral; None leaves the state as it is.
    presenter.reply = TipPresenter::Answer::None;
    manager->presentTipPromptIfNeeded();
    EXPECT_EQ(presenter.asked, 2);
}

TEST_F(TipManagerTest, OtherAnswersChangeNothing)
{
    setDays(30);
    // The presenter's reply is still None here. The checks below ask whether the keys exist at
    // all, so even storing a false or an empty date would fail.
    manager->presentTipPromptIfNeeded();
    EXPECT_FALSE(manager->permanentlyDeclined());
    EXPECT_FALSE(defaults().contains(QLatin1String(TipManager::deferredUntilKey)));
    EXPECT_FALSE(defaults().contains(QLatin1String(TipManager::declinedKey)));
}

TEST_F(TipManagerTest, OpeningThePageLeavesThePromptStateAlone)
{
    setDays(12);
    defaults().setValue(QLatin1String(TipManager::lastUsageDayKey), QStringLiteral("2026-03-01"));
    manager->openTipURL();
    ASSERT_EQ(workspace.opened.size(), 1u);
    EXPECT_EQ(manager->distinctUsageDays(), 12);
    EXPECT_FALSE(manager->permanentlyDeclined());
    EXPECT_FALSE(defaults().contains(QLatin1String(TipManager::deferredUntilKey)));
    EXPECT_FALSE(defaults().contains(QLatin1String(TipManager::declinedKey)));
    EXPECT_EQ(defaults().intValue(QLatin1String(TipManager::usageDaysKey)), 12);
}

TEST_F(TipManagerTest, OnlyAnHttpsPageIsTaken)
{
    for (const char* refused : {"http://tips.example.org/marbletray", "javascript:alert(1)",
                                "https://user:pw@tips.example.org/marbletray", "/marbletray"}) {
        // SetUp has already set a valid page, so hasTipURL being false shows that a refused
        // address clears the old page instead of leaving it in place.
        manager->setTipURLForTesting(QUrl(QString::fromUtf8(refused)));
        EXPECT_FALSE(manager->hasTipURL()) << refused;
        manager->openTipURL();
    }
    EXPECT_TRUE(workspace.opened.empty());
    // The build's default has no page: no prompt, no tip buttons.
    EXPECT_FALSE(TipManager::configuredTipURL().isValid());
}

} // namespace
} // namespace marbletray
