/*
 * Drives the calendar settings panel through its child widgets, found by object name, and compares
 * what they show with the calendar manager and the stored defaults. The main fixture catches the
 * consent reply, so a test decides when and how the question is answered. Clicks on the panel must
 * reach the manager and the defaults, while changes made on the manager must show in the panel.
 * Folder picking and slow calendars are played by small test doubles for the chooser and the
 * source. A parameterised suite then checks the pickers' texts in the languages of the installed
 * tables.
 */
#include "settings/widgets/panels/CalendarPanel.h"

#include "platform/AppEvents.h"
#include "platform/calendar/CalendarSource.h"
#include "platform/desktop/FileChooser.h"
#include "platform/settings/Defaults.h"
#include "settings/widgets/WidgetColorPicker.h"
#include "settings/widgets/panels/CalendarLocationsView.h"
#include "support/InstalledStrings.h"
#include "support/TempEnvironment.h"
#include "support/Waits.h"
#include "views/ColorGridView.h"
#include "widgets/CalendarManager.h"

#include <QAbstractButton>
#include <QDir>
#include <QListWidget>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <utility>

namespace marbletray {
namespace {

/// Answers the folder question with the next path it was given.
class CalendarFolderChooser final : public FileChooser
{
public:
    std::optional<QString> chooseRelocation(bool, const QString&, const QString&) override { return {}; }
    std::optional<QString> chooseRootFolder(const QString&, const QString&, const QString&) override
    {
        return {};
    }
    std::optional<QString> chooseCalendarFolder(const QString&, const QString&) override
    {
        ++asked;
        return answer;
    }
    // Empty stands for a cancelled dialog. The value is not used up, so later questions get the
    // same answer until a test changes it.
    std::optional<QString> answer;
    int asked = 0;
};

class CalendarPanelTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The consent question stays open until the test answers it.
        m_calendar.setConsentPrompt(
            [this](std::function<void(std::optional<bool>)> reply) { m_reply = std::move(reply); });
    }

    QWidget* part(const char* name) { return m_panel.findChild<QWidget*>(QLatin1String(name)); }
    // The tests index this list, so they rely on the buttons coming in their order in the picker:
    // in the event picker, index 0 is one event.
    QList<QAbstractButton*> segments(const char* picker)
    {
        return part(picker)->findChildren<QAbstractButton*>();
    }

    // Declared first, so the environment is in place before the shared manager is reached and the
    // panel built, and goes away after the panel.
    test::TempEnvironment m_env;
    CalendarManager& m_calendar = CalendarManager::shared();
    CalendarPanel m_panel{m_calendar};
    // Empty until the manager asks. Tests assert it before calling it, both to prove the question
    // was put and because calling an empty std::function throws.
    std::function<void(std::optional<bool>)> m_reply;
};

TEST_F(CalendarPanelTest, OffShowsOnlyTheCaption)
{
    // isVisibleTo tells whether the widget would show if the panel did, so this test needs no
    // window.
    EXPECT_FALSE(part("accessNoteWidget")->isVisibleTo(&m_panel));
    EXPECT_FALSE(part("optionsWidget")->isVisibleTo(&m_panel));
}

TEST_F(CalendarPanelTest, TheAccessNoteShowsWhileTheQuestionIsOpenAndGoesOnYes)
{
    m_calendar.setIsEnabled(true);
    ASSERT_TRUE(m_reply);
    EXPECT_TRUE(part("accessNoteWidget")->isVisibleTo(&m_panel));
    EXPECT_TRUE(part("optionsWidget")->isVisibleTo(&m_panel));

    m_reply(true);
    EXPECT_FALSE(part("accessNoteWidget")->isVisibleTo(&m_panel));
    EXPECT_TRUE(part("optionsWidget")->isVisibleTo(&m_panel));
}

TEST_F(CalendarPanelTest, DefaultsAreMarkedAndOnlyAChangedChoiceIsWritten)
{
    m_calendar.setIsEnabled(true);
    m_panel.show();
    const QList<QAbstractButton*> counts = segments("maxEventsPicker");
    const QList<QAbstractButton*> scopes = segments("scopePicker");
    ASSERT_EQ(counts.size(), 5);
    ASSERT_EQ(scopes.size(), 3);
    // Nothing has been chosen yet, so these marks come from the defaults: one event, the first
    // scope and red.
    EXPECT_TRUE(counts.at(0)->isChecked());
    EXPECT_EQ(counts.at(2)->text(), QStringLiteral("3"));
    EXPECT_TRUE(scopes.at(0)->isChecked());
    EXPECT_EQ(m_panel.findChild<WidgetColorPicker*>()->grid()->selectedKey(), QStringLiteral("red"));

    QSignalSpy synced(&AppEvents::instance(), &AppEvents::syncableSettingsChanged);
    QTest::mouseClick(counts.at(0), Qt::LeftButton);
    QTest::mouseClick(scopes.at(0), Qt::LeftButton);
    ColorGridView* grid = m_panel.findChild<WidgetColorPicker*>()->grid();
    QTest::mouseClick(grid, Qt::LeftButton, Qt::NoModifier, grid->swatchRect(QStringLiteral("red")).center());
    EXPECT_EQ(synced.count(), 0);
    // An empty optional shows that the key is still unset, not that it holds the default number.
    EXPECT_FALSE(Defaults::instance().intValue(QLatin1String(CalendarManager::baseMaxEventsKey)).has_value());

    QTest::mouseClick(counts.at(2), Qt::LeftButton);
    QTest::mouseClick(scopes.at(2), Qt::LeftButton);
    QTest::mouseClick(grid, Qt::LeftButton, Qt::NoModifier,
                      grid->swatchRect(QStringLiteral("pink")).center());
    // Counts start at one and scopes at zero: index 2 means three events in one picker and the
    // value 2 in the other. Three changed choices give three signals.
    EXPECT_EQ(m_calendar.maxEvents(), 3);
    EXPECT_EQ(m_calendar.displayScope(), 2);
    EXPECT_EQ(m_calendar.iconColor(), QStringLiteral("pink"));
    EXPECT_EQ(synced.count(), 3);
}

TEST_F(CalendarPanelTest, AccessIsGivenAgainAndWithdrawnHere)
{
    m_calendar.setIsEnabled(true);
    m_panel.show();
    ASSERT_TRUE(m_reply);
    // Taking the reply out leaves m_reply empty, so the next assertion on it can pass only if the
    // manager has put a new question.
    auto reply = std::exchange(m_reply, nullptr);
    reply(false);
    EXPECT_TRUE(part("accessNoteWidget")->isVisible());
    EXPECT_FALSE(part("accessGrantedWidget")->isVisible());
    ASSERT_TRUE(m_panel.allowAccessButton()->isVisible());

    QTest::mouseClick(m_panel.allowAccessButton(), Qt::LeftButton);
    ASSERT_TRUE(m_reply); // asked again after the refusal
    std::exchange(m_reply, nullptr)(true);
    EXPECT_TRUE(m_calendar.accessGranted());
    EXPECT_FALSE(part("accessNoteWidget")->isVisible());
    EXPECT_TRUE(part("accessGrantedWidget")->isVisible());

    QTest::mouseClick(m_panel.withdrawAccessButton(), Qt::LeftButton);
    EXPECT_FALSE(m_calendar.accessGranted());
    EXPECT_EQ(Defaults::instance().boolValue(QLatin1String(CalendarManager::accessConsentKey)), false);
    EXPECT_TRUE(part("accessNoteWidget")->isVisible());
    EXPECT_FALSE(part("accessGrantedWidget")->isVisible());
}

TEST_F(CalendarPanelTest, TheCalendarsReadAreListedAndTheUsersOwnChosenHere)
{
    const QString standard = m_env.dataHome() + QStringLiteral("/calendars");
    ASSERT_TRUE(QDir().mkpath(standard));
    const QString mine = m_env.filesDir() + QStringLiteral("/Team <b>calendars</b>");
    ASSERT_TRUE(QDir().mkpath(mine));
    CalendarFolderChooser chooser;
    CalendarPanel panel(m_calendar, &chooser);
    m_calendar.setIsEnabled(true);
    panel.show();
    CalendarLocationsView* view = panel.locations();
    ASSERT_TRUE(view->isVisible());
    QListWidget* list = view->list();
    ASSERT_EQ(list->count(), 1);
    EXPECT_EQ(list->item(0)->text(), QDir::toNativeSeparators(standard));
    EXPECT_FALSE(view->removeButton()->isEnabled());

    // A cancelled choice adds nothing; a chosen folder is read and listed.
    QTest::mouseClick(view->addButton(), Qt::LeftButton);
    EXPECT_EQ(list->count(), 1);
    chooser.answer = mine;
    QTest::mouseClick(view->addButton(), Qt::LeftButton);
    EXPECT_EQ(chooser.asked, 2);
    ASSERT_EQ(list->count(), 2);
    EXPECT_EQ(list->item(1)->text(), QDir::toNativeSeparators(mine));
    // The list shows the standard folder and the user's, but the manager's user locations and the
    // stored setting hold just the user's.
    EXPECT_EQ(m_calendar.userLocations(), QStringList{mine});
    EXPECT_EQ(Defaults::instance().arrayValue(QLatin1String(CalendarManager::extraLocationsKey)),
              QVariantList{mine});

    // The standard place cannot be removed; the user's can.
    list->setCurrentRow(0);
    EXPECT_FALSE(view->removeButton()->isEnabled());
    list->setCurrentRow(1);
    ASSERT_TRUE(view->removeButton()->isEnabled());
    QTest::mouseClick(view->removeButton(), Qt::LeftButton);
    EXPECT_EQ(list->count(), 1);
    EXPECT_TRUE(m_calendar.userLocations().isEmpty());
}

TEST_F(CalendarPanelTest, ChangesFromElsewhereMoveTheMarks)
{
    // No clicks here: the setters are called directly, and the marks must follow. Four events is
    // index 3, while scope 1 is index 1.
    m_calendar.setIsEnabled(true);
    m_calendar.setMaxEvents(4);
    m_calendar.setDisplayScope(1);
    EXPECT_TRUE(segments("maxEventsPicker").at(3)->isChecked());
    EXPECT_TRUE(segments("scopePicker").at(1)->isChecked());
    // The consent question is still unanswered, so the note would remain if it depended on consent
    // alone; switching off hides it too.
    m_calendar.setIsEnabled(false);
    EXPECT_FALSE(part("optionsWidget")->isVisibleTo(&m_panel));
    EXPECT_FALSE(part("accessNoteWidget")->isVisibleTo(&m_panel));
}

/// Calendars of which some took too long to read, until they are read again.
class SkippingSource final : public CalendarSource
{
public:
    std::vector<CalendarEvent> events(const QDateTime&, const QDateTime&) const override
    {
        ++reads;
        return {};
    }
    void startWatching() override {}
    void stopWatching() override {}
    QStringList skippedFiles() const override
    {
        std::lock_guard lock(m_mutex);
        return skipped;
    }
    void readSkippedAgain() override
    {
        std::lock_guard lock(m_mutex);
        skipped.clear();
        ++askedAgain;
    }

    QStringList skipped;
    // Atomic because a read may run on another thread while the test polls the number, and mutable
    // because events() is const.
    mutable std::atomic<int> reads{0};
    int askedAgain = 0;

private:
    mutable std::mutex m_mutex;
};

// Builds its own manager on SkippingSource instead of using the shared one. The locals are
// destroyed in reverse, so the panel goes before the manager and the manager before the source it
// reads.
TEST(CalendarPanelSkippedTest, ACalendarLeftOutForTakingTooLongIsShownAndReadAgainHere)
{
    test::TempEnvironment env;
    SkippingSource source;
    const QString slow = env.filesDir() + QStringLiteral("/<b>Team</b>/slow.ics");
    source.skipped = {slow};
    // Consent is stored before the manager is built, so enabling it can start reading without a
    // prompt.
    Defaults::instance().setValue(QLatin1String(CalendarManager::accessConsentKey), true);
    CalendarManager manager(Defaults::instance(), source);
    CalendarPanel panel(manager);
    panel.show();
    CalendarLocationsView* view = panel.locations();
    EXPECT_FALSE(view->skippedPart()->isVisibleTo(&panel)); // nothing read yet

    manager.setIsEnabled(true);
    ASSERT_TRUE(QTest::qWaitFor([&] { return view->skippedPart()->isVisible(); }, test::waitMs));
    EXPECT_EQ(manager.skippedFiles(), QStringList{slow});
    ASSERT_EQ(view->skippedList()->count(), 1);
    EXPECT_EQ(view->skippedList()->item(0)->text(), QDir::toNativeSeparators(slow)); // as written

    // The count is taken before the click because isFetching() is also false before a fetch
    // begins; the higher count proves that a new read took place.
    const int reads = source.reads;
    QTest::mouseClick(view->readAgainButton(), Qt::LeftButton);
    EXPECT_EQ(source.askedAgain, 1);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !manager.isFetching() && source.reads > reads; }, test::waitMs));
    EXPECT_FALSE(view->skippedPart()->isVisible());
    EXPECT_TRUE(manager.skippedFiles().isEmpty());
}

// With the program's own tables, as a user sees the pane.
class CalendarPanelTextTest : public ::testing::TestWithParam<QLocale::Language>
{
protected:
    test::TempEnvironment m_env;
    test::InstalledStrings m_tables{GetParam()};
};

TEST_P(CalendarPanelTextTest, EventCountsReadAsNumbers)
{
    CalendarManager& calendar = CalendarManager::shared();
    // The reply is dropped and the question stays open, which is enough: the options show as soon
    // as the calendar is enabled.
    calendar.setConsentPrompt([](std::function<void(std::optional<bool>)>) {});
    CalendarPanel panel(calendar);
    calendar.setIsEnabled(true);
    const QList<QAbstractButton*> counts =
        panel.findChild<QWidget*>(QStringLiteral("maxEventsPicker"))->findChildren<QAbstractButton*>();
    ASSERT_EQ(counts.size(), 5);
    // The number n stands on button n - 1. QLocale() gives the expected digits, so a language with
    // its own numerals is compared with those.
    for (int n = 1; n <= 5; ++n)
        EXPECT_EQ(counts.at(n - 1)->text(), QLocale().toString(n));
}

TEST_P(CalendarPanelTextTest, EveryChoiceShowsItsWholeTitle)
{
    CalendarManager& calendar = CalendarManager::shared();
    calendar.setConsentPrompt([](std::function<void(std::optional<bool>)>) {});
    CalendarPanel panel(calendar);
    calendar.setIsEnabled(true);
    // The hint is taken after enabling, because a layout leaves hidden widgets, here the options,
    // out of its size.
    panel.resize(panel.sizeHint());
    panel.show();
    for (const char* picker : {"maxEventsPicker", "scopePicker"}) {
        for (QAbstractButton* segment :
             panel.findChild<QWidget*>(QLatin1String(picker))->findChildren<QAbstractButton*>()) {
            SCOPED_TRACE(segment->text().toStdString());
            // A tool button clips its text: it is whole only when the button is as wide as
            // the text and its margins ask.
            EXPECT_GE(segment->width(), segment->sizeHint().width());
            EXPECT_GT(segment->width(), segment->fontMetrics().horizontalAdvance(segment->text()));
        }
    }
}

INSTANTIATE_TEST_SUITE_P(CalendarPanelTest, CalendarPanelTextTest, ::testing::ValuesIn(test::tableLanguages),
                         test::languageName);

} // namespace
} // namespace marbletray
