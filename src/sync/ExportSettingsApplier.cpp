/*
 * Carries the settings of an export document over into the running services. Each block is handled
 * on its own, so an absent one leaves its service untouched, while a present one goes setter by
 * setter to the service's shared instance. Text values are first turned into enum values, and a
 * failed lookup skips that one setter without stopping the rest. The quit confirmation and the
 * icon have no service here: they go straight into the defaults. Nothing is rolled back or
 * reported to the caller.
 */
#include "sync/ExportSettingsApplier.h"

#include "platform/AppEvents.h"
#include "platform/settings/Defaults.h"
#include "widgets/CalendarManager.h"
#include "widgets/ClipboardManager.h"
#include "widgets/NetworkManager.h"
#include "widgets/SystemInfoManager.h"
#include "widgets/WeatherData.h"
#include "widgets/WeatherManager.h"
#include "widgets/WiFiManager.h"
#include "widgets/WidgetOrderManager.h"

#include <algorithm>

namespace marbletray::ExportSettingsApplier {

void applyWidgetBlocks(const ExportData& d)
{
    if (const auto& block = d.weatherSettings) {
        WeatherManager& weather = WeatherManager::shared();
        if (const auto mode = weatherLocationModeFrom(block->locationMode)) {
            weather.setLocationMode(*mode);
        }
        // Set whatever the mode lookup gave: even a block with an unknown location mode replaces
        // the city, also with an empty one.
        weather.setManualCity(block->manualCity);
        weather.setMenuBarOnly(block->menuBarOnly.value_or(false));
        if (block->displayStyle) {
            if (const auto style = weatherDisplayStyleFrom(*block->displayStyle)) {
                weather.setDisplayStyle(*style);
            }
        }
    }
    if (const auto& block = d.systemInfoSettings) {
        SystemInfoManager& system = SystemInfoManager::shared();
        if (const auto mode = systemInfoDisplayModeFrom(block->displayMode)) {
            system.setDisplayMode(*mode);
        }
        system.setMenuBarOnly(block->menuBarOnly.value_or(false));
    }
    if (const auto& block = d.networkSettings) {
        NetworkManager& network = NetworkManager::shared();
        // "graph" is accepted as another spelling of the discreet mode and is tested before the
        // general lookup.
        if (block->displayMode == QLatin1String("graph")) {
            network.setDisplayMode(NetworkDisplayMode::Discreet);
        } else if (const auto mode = networkDisplayModeFrom(block->displayMode)) {
            network.setDisplayMode(*mode);
        }
        network.setMenuBarOnly(block->menuBarOnly.value_or(false));
    }
    if (const auto& block = d.wifiSettings) {
        WiFiManager& wifi = WiFiManager::shared();
        wifi.setIsEnabled(block->isEnabled);
        // An absent map keeps the present names, whereas an empty map is still handed over as the
        // new set.
        if (block->apNames) {
            wifi.replaceAPNames(*block->apNames);
        }
    }
    if (const auto& block = d.clipboardSettings) {
        ClipboardManager& clipboard = ClipboardManager::shared();
        clipboard.setIsEnabled(block->isEnabled);
        clipboard.setMenuBarOnly(block->menuBarOnly.value_or(false));
        clipboard.setIconColor(block->iconColor.value_or(QStringLiteral("purple")));
    }
    if (const auto& block = d.calendarSettings) {
        CalendarManager& calendar = CalendarManager::shared();
        calendar.setIsEnabled(block->isEnabled);
        calendar.setMenuBarOnly(block->menuBarOnly.value_or(false));
        calendar.setIconColor(block->iconColor.value_or(QStringLiteral("red")));
        // The service clamps; a value far outside int must not wrap into the range.
        const auto toInt = [](qint64 v) { return int(std::clamp<qint64>(v, -1000, 1000)); };
        // For example, 4294967301 (2^32 + 5) cast straight to int would become 5 and look like a
        // real choice; clamped first, it arrives as 1000.
        if (block->maxEvents) {
            calendar.setMaxEvents(toInt(*block->maxEvents));
        }
        if (block->displayScope) {
            calendar.setDisplayScope(toInt(*block->displayScope));
        }
    }
    if (d.widgetOrder) {
        // None means that no known kind was named; the user's order then stays.
        if (auto order = widgetOrder(*d.widgetOrder)) {
            WidgetOrderManager::shared().setOrder(std::move(*order));
        }
    }
}

// The block's global shortcut fields are not applied here. The icon is stored before the signal
// goes out, so a slot that reads the setting finds the new value.
void applyGeneralDisplay(Defaults& defaults, const ExportGeneralSettings& general)
{
    if (general.confirmBeforeQuit) {
        defaults.setValue(QStringLiteral("ConfirmBeforeQuit"), *general.confirmBeforeQuit);
    }
    if (general.menuletIcon) {
        defaults.setValue(QStringLiteral("MenuletIcon"), *general.menuletIcon);
        Q_EMIT AppEvents::instance().menuletIconChanged(*general.menuletIcon);
    }
}

std::optional<std::vector<WidgetType>> widgetOrder(const QStringList& kinds)
{
    std::vector<WidgetType> order;
    for (const QString& raw : kinds) {
        const auto kind = WidgetTypes::fromRawValue(raw);
        // The first mention of a kind fixes its place.
        if (kind && std::find(order.begin(), order.end(), *kind) == order.end()) {
            order.push_back(*kind);
        }
    }
    // Must come before the filling below, which would otherwise turn a list of unknown kinds into
    // the default order.
    if (order.empty()) {
        return std::nullopt;
    }
    for (WidgetType kind : WidgetTypes::defaultOrder()) {
        if (std::find(order.begin(), order.end(), kind) == order.end()) {
            order.push_back(kind);
        }
    }
    return order;
}

} // namespace marbletray::ExportSettingsApplier
