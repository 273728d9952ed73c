/*
 * Tests the timer settings panel, in which numbered capsules select a preset and a ruler edits the
 * selected one. Presets are stored in seconds, while labels and the ruler speak in minutes.
 * Selecting moves the ruler without writing; a ruler change goes to the manager, whose presets
 * then give the capsule its new label.
 */
#include "settings/widgets/panels/TimerPanel.h"

#include "support/TempEnvironment.h"
#include "views/TimerRulerView.h"
#include "widgets/TimerManager.h"

#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

namespace marbletray {
namespace {

class TimerPanelTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_timer.setIsEnabled(true);
        m_panel.show();
    }

    QPushButton* capsule(int index) const
    {
        return m_panel.findChild<QPushButton*>(QStringLiteral("presetCapsule_%1").arg(index));
    }
    QStringList labels() const
    {
        QStringList texts;
        // Stops at the first index without a capsule, so it also proves how many there are.
        for (int i = 0; capsule(i); ++i)
            texts << capsule(i)->text();
        return texts;
    }

    test::TempEnvironment m_env;
    TimerManager& m_timer = TimerManager::shared();
    TimerPanel m_panel{m_timer};
};

TEST(TimerPanelLabelTest, PresetLabelsInWholeMinutes)
{
    // Seconds are cut to whole minutes with a minimum of one: 30 gives 1m, 119 still 1m and 150
    // gives 2m. From an hour on, the minutes follow unpadded and a zero is left out: 3900 is 65
    // minutes, so 1h5, and 3600 is 1h.
    const std::vector<std::pair<int, QString>> table{
        {300, QStringLiteral("5m")},    {600, QStringLiteral("10m")},   {1500, QStringLiteral("25m")},
        {30, QStringLiteral("1m")},     {0, QStringLiteral("1m")},      {119, QStringLiteral("1m")},
        {150, QStringLiteral("2m")},    {3600, QStringLiteral("1h")},   {3900, QStringLiteral("1h5")},
        {5400, QStringLiteral("1h30")}, {86400, QStringLiteral("24h")},
    };
    for (const auto& [seconds, label] : table) {
        SCOPED_TRACE(seconds);
        EXPECT_EQ(TimerPanel::presetLabel(seconds), label);
    }
}

TEST_F(TimerPanelTest, DefaultsShowWithTheFirstSelectedAndATapMovesTheRuler)
{
    EXPECT_EQ(labels(), QStringList({QStringLiteral("5m"), QStringLiteral("10m"), QStringLiteral("25m")}));
    EXPECT_TRUE(capsule(0)->isChecked());
    EXPECT_EQ(m_panel.ruler()->minutes(), 5);

    QSignalSpy written(&m_timer, &TimerManager::presetsChanged);
    QTest::mouseClick(capsule(2), Qt::LeftButton);
    EXPECT_EQ(m_panel.editingPreset(), 2);
    EXPECT_TRUE(capsule(2)->isChecked());
    EXPECT_FALSE(capsule(0)->isChecked());
    EXPECT_EQ(m_panel.ruler()->minutes(), 25);
    EXPECT_EQ(written.count(), 0);
}

TEST_F(TimerPanelTest, TheRulerWritesOnlyTheSelectedPresetAndOnlyOnAChange)
{
    QTest::mouseClick(capsule(1), Qt::LeftButton);
    QSignalSpy written(&m_timer, &TimerManager::presetsChanged);
    // Emitting the ruler's signal plays a user's move. Preset 1 already holds 600 seconds, so 10
    // minutes is no change.
    Q_EMIT m_panel.ruler()->minutesChanged(10); // the same tick again
    EXPECT_EQ(written.count(), 0);

    Q_EMIT m_panel.ruler()->minutesChanged(90);
    EXPECT_EQ(m_timer.presets(), QList<int>({300, 5400, 1500}));
    EXPECT_EQ(capsule(1)->text(), QStringLiteral("1h30"));
    EXPECT_EQ(written.count(), 1);

    // The step is five minutes. Arriving at 95 also shows that the ruler had followed the stored
    // 90, since the signal above was emitted without moving it.
    m_panel.ruler()->increment();
    EXPECT_EQ(m_timer.presets().at(1), 95 * 60);

    // A change made elsewhere relabels the capsule and moves the ruler.
    m_timer.setPresets({300, 3900, 1500});
    EXPECT_EQ(capsule(1)->text(), QStringLiteral("1h5"));
    EXPECT_EQ(m_panel.ruler()->minutes(), 65);
}

TEST_F(TimerPanelTest, AnEmptyOrShortListShowsTheDefaultsAndNeverReadsPastTheEnd)
{
    // Index 2 lies past the end of each list below, the case where a stored list must not be read
    // at the selected index.
    QTest::mouseClick(capsule(2), Qt::LeftButton);
    for (const QList<int>& presets : {QList<int>(), QList<int>({120}), QList<int>({120, 240})}) {
        SCOPED_TRACE(presets.size());
        m_timer.setPresets(presets);
        EXPECT_EQ(labels(),
                  QStringList({QStringLiteral("5m"), QStringLiteral("10m"), QStringLiteral("25m")}));
        EXPECT_EQ(m_panel.rulerIndex(), 2);
        EXPECT_EQ(m_panel.ruler()->minutes(), 25);
    }
    // A write then stores a whole list: the defaults with the edited preset.
    Q_EMIT m_panel.ruler()->minutesChanged(30);
    // The short list is not patched: 120 and 240 give way to the defaults, with 30 minutes stored
    // as 1800.
    EXPECT_EQ(m_timer.presets(), QList<int>({300, 600, 1800}));
}

TEST_F(TimerPanelTest, OffShowsOnlyTheCaptionAndTheSelectionSurvives)
{
    QTest::mouseClick(capsule(1), Qt::LeftButton);
    QWidget* options = m_panel.findChild<QWidget*>(QStringLiteral("optionsWidget"));
    m_timer.setIsEnabled(false);
    EXPECT_FALSE(options->isVisibleTo(&m_panel));
    m_timer.setIsEnabled(true);
    EXPECT_TRUE(options->isVisibleTo(&m_panel));
    EXPECT_TRUE(capsule(1)->isChecked());
}

} // namespace
} // namespace marbletray
