#pragma once

#include "widgets/SystemInfoManager.h"
#include "widgets/WeatherData.h"

#include <vector>

class QWidget;

namespace marbletray {

class WeatherManager;
class WidgetStyleCard;

/// The style previews of the widgets pane: the menu's own rows drawn from fixed sample
/// values, in selectable cards that write the chosen style to their service (only when it
/// changes) and follow the service's style in place.
namespace WidgetPreviews {

/// Paris, 21° (14° to 24°), partly cloudy, by day, fetched at the epoch.
const WeatherData& sampleWeather();
/// 38 % processor; 6.5 of 16 GB memory and 200 of 500 GB disk free (powers of 1000).
const SystemInfoData& sampleSystemInfo();
/// The cards' order: aurora, horizon, brume, cristal, zephyr.
const std::vector<WeatherDisplayStyle>& weatherStyleOrder();
/// Whether the weather row paints its own background in `style` (aurora and horizon).
bool weatherStyleHasBackground(WeatherDisplayStyle style);
/// The system row's styles offered as cards: discreet, terminal.
const std::vector<SystemInfoDisplayMode>& systemInfoStyleOrder();

/// The weather row of the sample in `style` and `unit`; it opens nothing.
QWidget* weatherPreview(WeatherDisplayStyle style, WeatherTemperatureUnit unit, QWidget* parent = nullptr);
/// The system row of the sample in `mode`; it starts no sampling.
QWidget* systemInfoPreview(SystemInfoDisplayMode mode, SystemInfoManager& manager, QWidget* parent = nullptr);

/// The card of a weather style on `manager`'s `displayStyle`.
WidgetStyleCard* weatherStyleCard(WeatherDisplayStyle style, WeatherManager& manager,
                                  QWidget* parent = nullptr);
/// The card of a system row style on `manager`'s `displayMode`.
WidgetStyleCard* systemInfoStyleCard(SystemInfoDisplayMode mode, SystemInfoManager& manager,
                                     QWidget* parent = nullptr);

} // namespace WidgetPreviews
} // namespace marbletray
