/*
 * Checks the weather row of the menu: the height, items and gradient of each display style, the
 * texts in both units, and the forecast page a click opens. All rows are built from the same
 * sample observation and a fake workspace, which records the addresses it is asked to open instead
 * of starting a browser.
 */
#include "menu/WeatherRowView.h"
#include "platform/Strings.h"
#include "support/FakeWorkspace.h"

#include <QCoreApplication>
#include <QImage>
#include <QTest>

#include <gtest/gtest.h>

using namespace marbletray;
using Item = WeatherRowView::Item;

namespace {

// The values are picked for their rounding: 21.5 becomes 22, -3.2 becomes -3 and 4.6 becomes +5.
// The city name carries an ampersand and tags, so a view that treated it as rich text would be
// caught.
WeatherData sample()
{
    WeatherData data;
    data.temperatureCurrent = 21.5;
    data.temperatureMin = -3.2;
    data.temperatureMax = 4.6;
    data.weatherCode = 2;
    data.isDay = true;
    data.cityName = QStringLiteral("Lyon & <b>Villeurbanne</b>");
    data.latitude = 45.75;
    data.longitude = 4.85;
    return data;
}

} // namespace

TEST(WeatherRowViewTest, EachStyleHasItsHeightAndItems)
{
    struct Case
    {
        WeatherDisplayStyle style;
        int height;
        // Items grouped by line, in order. The two styles with two groups are the ones 44 high;
        // those with one group are between 24 and 30.
        QList<QList<Item>> items;
        bool gradient;
    };
    const Case cases[] = {
        {WeatherDisplayStyle::Aurora, 30, {{Item::Symbol, Item::Current, Item::Place, Item::MinMax}}, true},
        {WeatherDisplayStyle::Brume, 28, {{Item::Symbol, Item::Current, Item::Place, Item::MinMax}}, false},
        {WeatherDisplayStyle::Horizon,
         44,
         {{Item::Symbol, Item::Current, Item::Place}, {Item::MinMax, Item::Condition}},
         true},
        {WeatherDisplayStyle::Cristal,
         44,
         {{Item::Symbol, Item::Current, Item::Place, Item::MinMax}, {Item::Condition}},
         false},
        {WeatherDisplayStyle::Zephyr, 24, {{Item::Symbol, Item::Place, Item::Current}}, false},
    };
    test::FakeWorkspace workspace;
    for (const Case& c : cases) {
        EXPECT_EQ(WeatherRowView::rowHeight(c.style), c.height);
        EXPECT_EQ(WeatherRowView::items(c.style), c.items);
        EXPECT_EQ(WeatherRowView::hasGradient(c.style), c.gradient);
        // Every look draws something on a row of its size.
        WeatherRowView row(sample(), WeatherTemperatureUnit::Celsius, workspace, c.style);
        row.resize(240, c.height);
        QImage image(row.size(), QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        row.render(&image);
        int painted = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                painted += qAlpha(image.pixel(x, y)) > 0 ? 1 : 0;
        EXPECT_GT(painted, 50) << int(c.style);
    }
    // With no style given, the row takes Aurora.
    WeatherRowView defaultRow(sample(), WeatherTemperatureUnit::Celsius, workspace);
    EXPECT_EQ(defaultRow.style(), WeatherDisplayStyle::Aurora);
}

TEST(WeatherRowViewTest, TextsFollowTheUnit)
{
    ASSERT_TRUE(Strings::install(*QCoreApplication::instance(), QLocale(QLocale::English)));
    test::FakeWorkspace workspace;
    WeatherRowView celsius(sample(), WeatherTemperatureUnit::Celsius, workspace);
    EXPECT_EQ(celsius.text(Item::Current), QStringLiteral("22°"));
    EXPECT_EQ(celsius.text(Item::MinMax), QStringLiteral("-3° / +5°"));
    // The place is the service's text, shown as it is.
    EXPECT_EQ(celsius.text(Item::Place), QStringLiteral("Lyon & <b>Villeurbanne</b>"));
    WeatherRowView fahrenheit(sample(), WeatherTemperatureUnit::Fahrenheit, workspace);
    // The conversion comes before the rounding: 21.5 °C is 70.7 °F, shown as 71, while converting
    // the rounded 22 would give 72. In the same way -3.2 gives 26.24 and 4.6 gives 40.28, shown as
    // 26 and 40.
    EXPECT_EQ(fahrenheit.text(Item::Current), QStringLiteral("71°F"));
    EXPECT_EQ(fahrenheit.text(Item::MinMax), QStringLiteral("26°F / 40°F"));
}

TEST(WeatherRowViewTest, AClickAnywhereOpensAnHttpsForecastPage)
{
    test::FakeWorkspace workspace;
    WeatherRowView row(sample(), WeatherTemperatureUnit::Celsius, workspace, WeatherDisplayStyle::Brume);
    row.resize(225, 28);
    // Between the place and the minimum: empty space counts as the row.
    QTest::mouseClick(&row, Qt::LeftButton, {}, QPoint(150, 14));
    // Must stop here when nothing was opened, since front() on an empty list is undefined.
    ASSERT_EQ(workspace.opened.size(), 1U);
    const QUrl page = workspace.opened.front();
    EXPECT_EQ(page.scheme(), QStringLiteral("https"));
    // The forecast of the observation's point.
    EXPECT_EQ(page.path(), QStringLiteral("/45.750/4.850")) << page.toString().toStdString();
    EXPECT_TRUE(page.query().startsWith(QStringLiteral("45.750,4.850"))) << page.toString().toStdString();
    // Without coordinates the site's own page.
    WeatherData nowhere = sample();
    // Only the latitude is removed. The longitude is still there, but half a position is not used.
    nowhere.latitude.reset();
    EXPECT_EQ(WeatherRowView::forecastPage(nowhere).scheme(), QStringLiteral("https"));
    EXPECT_TRUE(WeatherRowView::forecastPage(nowhere).query().isEmpty());
    EXPECT_EQ(WeatherRowView::forecastPage(nowhere).path(), QStringLiteral("/"));
    WeatherData offTheGlobe = sample();
    // A latitude ends at 90 degrees, so 200 is treated like a missing one and leads to the same
    // general page.
    offTheGlobe.latitude = 200;
    EXPECT_EQ(WeatherRowView::forecastPage(offTheGlobe), WeatherRowView::forecastPage(nowhere));
    // Only the left button opens the page, so the count stays at the one from the first click.
    QTest::mouseClick(&row, Qt::RightButton, {}, QPoint(150, 14));
    EXPECT_EQ(workspace.opened.size(), 1U);
}
