/*
 * Checks the arithmetic behind a timer ruler, with no view involved. Positions on the ruler are
 * tick indexes, while values are minutes, and the spacing in minutes grows along the way, so the
 * two must not be mixed. A drag becomes a fractional index, is damped past the ends, and finally
 * snaps to a tick.
 */
#include "widgets/TimerRulerModel.h"

#include <gtest/gtest.h>

using namespace marbletray;
namespace Model = TimerRulerModel;

namespace {

TEST(TimerRulerModelTest, tickTable)
{
    const std::vector<int>& ticks = Model::tickValues();
    // Steps of 1 up to 60 give 60 ticks, steps of 5 up to 240 give 36 and steps of 30 up to 1440
    // give 40, together 136. The indexes below sit on both sides of each change of step.
    ASSERT_EQ(ticks.size(), 136u);
    EXPECT_EQ(ticks[0], 1);
    EXPECT_EQ(ticks[59], 60);
    EXPECT_EQ(ticks[60], 65);
    EXPECT_EQ(ticks[95], 240);
    EXPECT_EQ(ticks[96], 270);
    EXPECT_EQ(ticks[135], 1440);
    EXPECT_EQ(Model::maxIndex(), 135);
    EXPECT_TRUE(std::is_sorted(ticks.begin(), ticks.end()));
    // The ribbon the view draws once.
    EXPECT_DOUBLE_EQ(Model::maxIndex() * Model::pointsPerTick + Model::tickWidth, 1758.0);
}

TEST(TimerRulerModelTest, labels)
{
    QStringList labelled;
    for (int v : Model::tickValues()) {
        if (Model::isLabelled(v))
            labelled << Model::label(v);
    }
    // The count fits a label every 5 minutes up to 60, every 30 up to 240 and every 120 beyond: 12
    // + 6 + 10 = 28.
    EXPECT_EQ(labelled.size(), 28);
    EXPECT_EQ(labelled.first(), QStringLiteral("5"));
    EXPECT_TRUE(labelled.contains(QStringLiteral("55")));
    EXPECT_TRUE(labelled.contains(QStringLiteral("1h30")));
    EXPECT_EQ(labelled.last(), QStringLiteral("24h"));
    EXPECT_FALSE(Model::isLabelled(65));
    EXPECT_FALSE(Model::isLabelled(270));
    EXPECT_EQ(Model::label(60), QStringLiteral("1h"));
    EXPECT_EQ(Model::label(90), QStringLiteral("1h30"));
    EXPECT_EQ(Model::labelEvery(5000), 120);
}

TEST(TimerRulerModelTest, nearestIndex)
{
    // Pairs hold minutes and the tick's minutes, not its index. A tie goes to the lower tick: 255
    // lies midway between 240 and 270 and gives 240. Values off the ruler land on its first or
    // last tick.
    const std::vector<std::pair<int, int>> cases{{-5, 1},    {0, 1},       {1, 1},       {5, 5},
                                                 {62, 60},   {63, 65},     {241, 240},   {255, 240},
                                                 {256, 270}, {1425, 1410}, {1440, 1440}, {2000, 1440}};
    for (const auto& [minutes, tick] : cases)
        EXPECT_EQ(Model::tickValues()[std::size_t(Model::nearestIndex(minutes))], tick) << minutes;
    EXPECT_EQ(Model::nearestIndex(5), 4);
    EXPECT_EQ(Model::nearestIndex(62), 59);
    EXPECT_EQ(Model::nearestIndex(1425), 134);
}

TEST(TimerRulerModelTest, snapRoundsHalvesAwayFromZeroAndClamps)
{
    // Position 2.5 rounds to index 3, which is 4 minutes; 59.5 rounds to index 60, which is 65.
    // Clamping follows the rounding, so -0.5 becomes -1 and then 0.
    const std::vector<std::pair<double, int>> cases{{-3.0, 1},  {-0.5, 1},     {0.49, 1},    {2.5, 4},
                                                    {59.5, 65}, {134.6, 1440}, {200.0, 1440}};
    for (const auto& [position, minutes] : cases)
        EXPECT_EQ(Model::snappedMinutes(position), minutes) << position;
}

TEST(TimerRulerModelTest, rubberBand)
{
    // Inside 0 to 135 the position is unchanged. Outside, a quarter of the excess shows: 139 is 4
    // too far and appears at 136.
    const std::vector<std::pair<double, double>> cases{{-4.0, -1.0},   {-8.0, -2.0},   {0.0, 0.0},
                                                       {70.25, 70.25}, {135.0, 135.0}, {139.0, 136.0}};
    for (const auto& [raw, shown] : cases)
        EXPECT_DOUBLE_EQ(Model::rubberBanded(raw), shown) << raw;
    EXPECT_DOUBLE_EQ(Model::clamped(5.0, 0.0, 3.0), 3.0);
    EXPECT_DOUBLE_EQ(Model::clamped(-1.0, 0.0, 3.0), 0.0);
}

// Dragging left raises the index by one for each 13 points. The target lies 55 % of the way from
// the current to the predicted index: 12 + 0.55 * 8 = 16.4, which snaps to 16.
TEST(TimerRulerModelTest, flingInertia)
{
    // Start 10, translation -26, predicted -130: current 12, predicted 20, target 16.4.
    EXPECT_EQ(Model::inertiaTargetIndex(10, -26, -130), 16);
    EXPECT_EQ(Model::tickValues()[16], 17);
    // A flick far past either end comes to rest on the end tick.
    EXPECT_EQ(Model::inertiaTargetIndex(10, 500, 5000), 0);
    EXPECT_EQ(Model::inertiaTargetIndex(130, -500, -5000), 135);
    // No velocity: where the pointer left it.
    EXPECT_DOUBLE_EQ(Model::predictedEndTranslation(-26, 0), -26);
    EXPECT_EQ(Model::inertiaTargetIndex(10, -26, Model::predictedEndTranslation(-26, 0)), 12);
}

} // namespace
