/*
 * Drives the calendar settings panel against the shared CalendarManager and checks both directions
 * between them. Clicks on the panel must reach the manager, the stored settings and AppEvents,
 * while changes made on the manager must move the panel's marks. The fixture holds back the answer
 * to the access question, so a test can look at the panel before and after the reply.
 */
#include "settings/CalendarPanel.h"

#include "platform/AppEvents.h"
#include "platform/Defaults.h"
#include "settings/WidgetColorPicker.h"
#include "support/TempEnvironment.h"
#include "views/ColorGridView.h"
#include "widgets/CalendarManager.h"

#include <QAbstractButton>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

namespace marbletray {
namespace {

class CalendarPanelTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The consent question stays open until the test answers it.
        m_calendar.setConsentPrompt([this](std::function<void(bool)> reply) { m_reply = std::move(reply); });
    }

    QWidget* part(const char* name) { return m_panel.findChild<QWidget*>(QLatin1String(name)); }
    // The tests use a button's place in this list as its place in the picker, so index 2 is the
    // third choice.
    QList<QAbstractButton*> segments(const char* picker)
    {
        return part(picker)->findChildren<QAbstractButton*>();
    }

    // Stays the first member: members are built in the order declared, so the environment is in
    // place before the manager is fetched and the panel is built.
    test::TempEnvironment m_env;
    CalendarManager& m_calendar = CalendarManager::shared();
    CalendarPanel m_panel{m_calendar};
    std::function<void(bool)> m_reply;
};

TEST_F(CalendarPanelTest, OffShowsOnlyTheCaption)
{
    // isVisibleTo() asks whether the part would show if the panel did. isVisible() would be false
    // here in any case, as this test does not show the panel.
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
    // The clicks below aim at positions inside the widgets, so the panel has to be laid out first.
    m_panel.show();
    const QList<QAbstractButton*> counts = segments("maxEventsPicker");
    const QList<QAbstractButton*> scopes = segments("scopePicker");
    ASSERT_EQ(counts.size(), 5);
    ASSERT_EQ(scopes.size(), 3);
    EXPECT_TRUE(counts.at(0)->isChecked());
    EXPECT_EQ(counts.at(2)->text(), qtTrId("%lld", 3));
    EXPECT_TRUE(scopes.at(0)->isChecked());
    EXPECT_EQ(m_panel.findChild<WidgetColorPicker*>()->grid()->selectedKey(), QStringLiteral("red"));

    QSignalSpy synced(&AppEvents::instance(), &AppEvents::syncableSettingsChanged);
    QTest::mouseClick(counts.at(0), Qt::LeftButton);
    QTest::mouseClick(scopes.at(0), Qt::LeftButton);
    ColorGridView* grid = m_panel.findChild<WidgetColorPicker*>()->grid();
    QTest::mouseClick(grid, Qt::LeftButton, Qt::NoModifier, grid->swatchRect(QStringLiteral("red")).center());
    // The three clicks hit choices that were already marked. They announce nothing, and the
    // count's key stays absent instead of receiving the default.
    EXPECT_EQ(synced.count(), 0);
    EXPECT_FALSE(Defaults::instance().intValue(QLatin1String(CalendarManager::baseMaxEventsKey)).has_value());

    QTest::mouseClick(counts.at(2), Qt::LeftButton);
    QTest::mouseClick(scopes.at(2), Qt::LeftButton);
    QTest::mouseClick(grid, Qt::LeftButton, Qt::NoModifier,
                      grid->swatchRect(QStringLiteral("pink")).center());
    EXPECT_EQ(m_calendar.maxEvents(), 3);
    EXPECT_EQ(m_calendar.displayScope(), 2);
    EXPECT_EQ(m_calendar.iconColor(), QStringLiteral("pink"));
    // One signal for each of the three changed choices.
    EXPECT_EQ(synced.count(), 3);
}

TEST_F(CalendarPanelTest, ChangesFromElsewhereMoveTheMarks)
{
    m_calendar.setIsEnabled(true);
    m_calendar.setMaxEvents(4);
    m_calendar.setDisplayScope(1);
    // Counts start at 1, so 4 is at index 3. Scopes start at 0, so scope 1 is at index 1.
    EXPECT_TRUE(segments("maxEventsPicker").at(3)->isChecked());
    EXPECT_TRUE(segments("scopePicker").at(1)->isChecked());
    m_calendar.setIsEnabled(false);
    EXPECT_FALSE(part("optionsWidget")->isVisibleTo(&m_panel));
    EXPECT_FALSE(part("accessNoteWidget")->isVisibleTo(&m_panel));
}

} // namespace
} // namespace marbletray
