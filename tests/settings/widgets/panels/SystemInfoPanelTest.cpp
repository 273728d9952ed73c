/*
 * Checks that the system info panel and its manager follow each other: the display mode decides
 * whether the style cards show and which is marked, and a click on a card sets the mode. Cards are
 * looked up by an object name ending in the mode. The previews must draw fixed sample figures
 * without starting the live sampling.
 */
#include "settings/widgets/panels/SystemInfoPanel.h"

#include "menu/SystemInfoRowView.h"
#include "platform/AppEvents.h"
#include "settings/widgets/WidgetStyleCard.h"
#include "support/TempEnvironment.h"
#include "support/Waits.h"

#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

namespace marbletray {
namespace {

class SystemInfoPanelTest : public ::testing::Test
{
protected:
    WidgetStyleCard* card(const char* mode)
    {
        // The mode completes the object name: "discreet" gives systemInfoStyleCard_discreet.
        return m_panel.findChild<WidgetStyleCard*>(QStringLiteral("systemInfoStyleCard_") +
                                                   QLatin1String(mode));
    }

    test::TempEnvironment m_env;
    SystemInfoManager& m_system = SystemInfoManager::shared();
    SystemInfoPanel m_panel{m_system};
};

TEST_F(SystemInfoPanelTest, OffShowsOnlyTheCaptionAndOnShowsTwoCardsDiscreetFirst)
{
    QWidget* options = m_panel.findChild<QWidget*>(QStringLiteral("optionsWidget"));
    EXPECT_FALSE(options->isVisibleTo(&m_panel));

    m_system.setDisplayMode(SystemInfoDisplayMode::Discreet);
    EXPECT_TRUE(options->isVisibleTo(&m_panel));
    // Found in child order, which the next checks use to prove that the discreet card comes first.
    const QList<WidgetStyleCard*> cards = m_panel.findChildren<WidgetStyleCard*>();
    ASSERT_EQ(cards.size(), 2);
    EXPECT_EQ(cards.at(0), card("discreet"));
    EXPECT_TRUE(card("discreet")->isSelected());
    EXPECT_FALSE(card("terminal")->isSelected());
}

TEST_F(SystemInfoPanelTest, PreviewsDrawTheSampleNotTheLiveMeter)
{
    for (WidgetStyleCard* each : m_panel.findChildren<WidgetStyleCard*>()) {
        auto* row = qobject_cast<SystemInfoRowView*>(each->preview());
        ASSERT_NE(row, nullptr);
        ASSERT_TRUE(row->info().has_value());
        EXPECT_EQ(row->info()->cpuUsage, 38.0);
        EXPECT_EQ(row->info()->totalRAM, 16000000000ULL);
        // The preview must let the mouse through, or a press on it would not reach the card that
        // makes the choice.
        EXPECT_TRUE(row->testAttribute(Qt::WA_TransparentForMouseEvents));
    }
    EXPECT_FALSE(m_system.isSampling());
}

TEST_F(SystemInfoPanelTest, AClickOnThePreviewChoosesAndTheMarkedCardPostsNothing)
{
    m_system.setDisplayMode(SystemInfoDisplayMode::Discreet);
    m_panel.resize(400, 200);
    m_panel.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&m_panel, marbletray::test::waitMs));
    // Made after the mode is set to Discreet, so the one signal counted at the end belongs to the
    // switch to Terminal.
    QSignalSpy synced(&AppEvents::instance(), &AppEvents::syncableSettingsChanged);

    QTest::mouseClick(card("discreet"), Qt::LeftButton);
    EXPECT_EQ(synced.count(), 0);

    WidgetStyleCard* terminal = card("terminal");
    // Through the window, so that the press lands where a pointer would: on the preview.
    const QPoint onPreview = terminal->preview()->mapTo(&m_panel, terminal->preview()->rect().center());
    QTest::mouseClick(m_panel.windowHandle(), Qt::LeftButton, Qt::NoModifier, onPreview);
    EXPECT_EQ(m_system.displayMode(), SystemInfoDisplayMode::Terminal);
    EXPECT_EQ(synced.count(), 1);
    EXPECT_TRUE(terminal->isSelected());
    EXPECT_FALSE(card("discreet")->isSelected());
}

} // namespace
} // namespace marbletray
