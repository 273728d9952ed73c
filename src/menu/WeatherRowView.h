#pragma once

#include "widgets/WeatherData.h"

#include <QUrl>
#include <QWidget>

namespace marbletray {

class Workspace;

/// The weather row of the menu in one of five looks: condition symbol, current
/// temperature, place and, by look, the day's minimum and maximum and the condition in
/// words. A value of the weather at the time the menu was built: it follows no service. A
/// click anywhere opens a forecast page of the place in the browser.
class WeatherRowView final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(WeatherRowView)

public:
    /// The texts a look shows, leading to trailing, line by line.
    enum class Item
    {
        Symbol,
        Current,
        Place,
        MinMax,
        Condition,
    };

    WeatherRowView(const WeatherData& weather, WeatherTemperatureUnit unit, Workspace& workspace,
                   WeatherDisplayStyle style = WeatherDisplayStyle::Aurora, QWidget* parent = nullptr);

    /// The row's height in a look: 30, 28, 44, 44, 24.
    static int rowHeight(WeatherDisplayStyle style);
    /// The items of each line of a look, in order.
    static QList<QList<Item>> items(WeatherDisplayStyle style);
    /// Whether a look draws the temperature gradient behind its content.
    static bool hasGradient(WeatherDisplayStyle style);
    /// The page a click opens: an https forecast page at the observation's coordinates.
    static QUrl forecastPage(const WeatherData& weather);

    /// The text of an item as the row shows it.
    QString text(Item item) const;
    WeatherDisplayStyle style() const { return m_style; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    WeatherData m_weather;
    WeatherTemperatureUnit m_unit;
    Workspace& m_workspace;
    WeatherDisplayStyle m_style;
};

} // namespace marbletray
