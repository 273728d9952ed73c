/*
 * Builds selectable cards that show the menu's rows with fixed sample values. A click on a card
 * writes the style to the manager and does not mark the card; the manager's change signal then
 * makes the cards compare their own style with the stored one, which marks the new card and
 * unmarks the old. The rows inside ignore the mouse and get a workspace that opens nothing.
 */
#include "settings/widgets/WidgetPreviews.h"

#include "menu/SystemInfoRowView.h"
#include "menu/WeatherRowView.h"
#include "platform/desktop/Workspace.h"
#include "settings/widgets/WidgetStyleCard.h"
#include "widgets/WeatherManager.h"

#include <QDateTime>

namespace marbletray {
namespace WidgetPreviews {
namespace {

// A preview takes no clicks, so its row never opens anything.
class InertWorkspace final : public Workspace
{
public:
    // Reports completion at once, before returning, so that code waiting for the callback still
    // goes on although nothing was opened.
    void openAsync(const QUrl&, std::function<void()> completion = {}) override
    {
        if (completion)
            completion();
    }
    void openViaFinder(const QUrl&) override {}
    void reveal(const QString&) override {}
};

// Made on first use and kept until the program ends, so a reference held by a preview row stays
// valid for the row's whole life.
InertWorkspace& inertWorkspace()
{
    static InertWorkspace instance;
    return instance;
}

} // namespace

const WeatherData& sampleWeather()
{
    static const WeatherData sample = [] {
        WeatherData data;
        data.temperatureCurrent = 21;
        data.temperatureMin = 14;
        data.temperatureMax = 24;
        data.weatherCode = 2;
        data.isDay = true;
        data.cityName = QStringLiteral("Paris");
        // A fixed time keeps the sample the same on every run, independent of the clock.
        data.fetchDate = QDateTime::fromSecsSinceEpoch(0, Qt::UTC);
        return data;
    }();
    return sample;
}

const SystemInfoData& sampleSystemInfo()
{
    // The values are matched by position, so their order must follow that of SystemInfoData:
    // processor, the two memory figures, then the two disk figures.
    static const SystemInfoData sample{38.0, 6'500'000'000ULL, 16'000'000'000ULL, 200'000'000'000ULL,
                                       500'000'000'000ULL};
    return sample;
}

// Holds the display order of the cards, which need not be the order of the enum.
const std::vector<WeatherDisplayStyle>& weatherStyleOrder()
{
    static const std::vector<WeatherDisplayStyle> order{
        WeatherDisplayStyle::Aurora, WeatherDisplayStyle::Horizon, WeatherDisplayStyle::Brume,
        WeatherDisplayStyle::Cristal, WeatherDisplayStyle::Zephyr};
    return order;
}

bool weatherStyleHasBackground(WeatherDisplayStyle style)
{
    return style == WeatherDisplayStyle::Aurora || style == WeatherDisplayStyle::Horizon;
}

const std::vector<SystemInfoDisplayMode>& systemInfoStyleOrder()
{
    static const std::vector<SystemInfoDisplayMode> order{SystemInfoDisplayMode::Discreet,
                                                          SystemInfoDisplayMode::Terminal};
    return order;
}

QWidget* weatherPreview(WeatherDisplayStyle style, WeatherTemperatureUnit unit, QWidget* parent)
{
    auto* row = new WeatherRowView(sampleWeather(), unit, inertWorkspace(), style, parent);
    // Mouse events skip the row and its children and go to the widget beneath, so a click on a
    // preview placed in a card counts as a click on the card.
    row->setAttribute(Qt::WA_TransparentForMouseEvents);
    return row;
}

QWidget* systemInfoPreview(SystemInfoDisplayMode mode, SystemInfoManager& manager, QWidget* parent)
{
    // The sample is handed in beside the manager, so the row has values to show without a reading.
    auto* row = new SystemInfoRowView(manager, mode, sampleSystemInfo(), parent);
    row->setAttribute(Qt::WA_TransparentForMouseEvents);
    return row;
}

WidgetStyleCard* weatherStyleCard(WeatherDisplayStyle style, WeatherManager& manager, QWidget* parent)
{
    // The preview has no parent here, as the card receives it. The unit is read once, when the
    // card is built. The second argument is false for Aurora and Horizon, which paint their own
    // background, and true for the others.
    auto* card = new WidgetStyleCard(weatherPreview(style, WeatherManager::temperatureUnit()),
                                     !weatherStyleHasBackground(style), parent);
    card->setObjectName(QStringLiteral("weatherStyleCard_") + rawValue(style));
    card->setSelected(manager.displayStyle() == style);
    QObject::connect(card, &WidgetStyleCard::clicked, card, [&manager, style] {
        // The marked card again would store and announce the same style.
        if (manager.displayStyle() != style)
            manager.setDisplayStyle(style);
    });
    // With the card as context the connection ends when the card is destroyed, so the lambda never
    // runs on a deleted card. The manager is captured by reference and must outlive any click.
    QObject::connect(&manager, &WeatherManager::displayStyleChanged, card,
                     [card, &manager, style] { card->setSelected(manager.displayStyle() == style); });
    return card;
}

WidgetStyleCard* systemInfoStyleCard(SystemInfoDisplayMode mode, SystemInfoManager& manager, QWidget* parent)
{
    // The second argument is true for both modes, unlike the weather cards, where it depends on
    // the style.
    auto* card = new WidgetStyleCard(systemInfoPreview(mode, manager), true, parent);
    card->setObjectName(QStringLiteral("systemInfoStyleCard_") + rawValue(mode));
    card->setSelected(manager.displayMode() == mode);
    QObject::connect(card, &WidgetStyleCard::clicked, card, [&manager, mode] {
        // Choosing the mode already stored writes nothing, so no change is announced.
        if (manager.displayMode() != mode)
            manager.setDisplayMode(mode);
    });
    QObject::connect(&manager, &SystemInfoManager::displayModeChanged, card,
                     [card, &manager, mode] { card->setSelected(manager.displayMode() == mode); });
    return card;
}

} // namespace WidgetPreviews
} // namespace marbletray
