/*
 * Translates the two switches of the pane, on and menu-bar-only, into the setting that each
 * widget's service has for them. Some services have a plain on flag, while weather and the two
 * meters express being off as one value of a mode. The setters first read through the matching
 * getter and stop when nothing would change. The struct holds just references, so its methods are
 * const although they change the services, and a copy works on the same services. connectLook is
 * the way back: it tells a view when to read the values again.
 */
#include "settings/widgets/WidgetServices.h"

#include "launch/BriskLaunchManager.h"
#include "widgets/CalendarManager.h"
#include "widgets/ClipboardManager.h"
#include "widgets/NetworkManager.h"
#include "widgets/SystemInfoManager.h"
#include "widgets/TimerManager.h"
#include "widgets/WeatherManager.h"
#include "widgets/WiFiManager.h"
#include "widgets/WidgetOrderManager.h"

namespace marbletray {

WidgetServices WidgetServices::shared()
{
    // Filled by position, so this list must follow the order in which the struct declares its
    // references.
    return WidgetServices{
        BriskLaunchManager::shared(), WeatherManager::shared(),     SystemInfoManager::shared(),
        NetworkManager::shared(),     WiFiManager::shared(),        ClipboardManager::shared(),
        CalendarManager::shared(),    WidgetOrderManager::shared(), TimerManager::shared()};
}

bool WidgetServices::isEnabled(WidgetType kind) const
{
    // There is no default case, so a compiler that checks switches over enums can point out a kind
    // added without one. A value that matches no case reads as off.
    switch (kind) {
    case WidgetType::clipboard:
        return clipboard.isEnabled();
    case WidgetType::briskLaunch:
        return briskLaunch.isEnabled();
    case WidgetType::calendar:
        return calendar.isEnabled();
    case WidgetType::weather:
        return weather.isEnabled();
    case WidgetType::systemInfo:
        return systemInfo.isEnabled();
    case WidgetType::network:
        return network.isEnabled();
    case WidgetType::wifi:
        return wifi.isEnabled();
    case WidgetType::timer:
        return timer.isEnabled();
    }
    return false;
}

// Returns whether the request differed from the current state, so a caller can tell a change from
// a repeat. Turning on a weather widget that already reports on ends at the comparison, which
// keeps the location mode it has.
bool WidgetServices::setEnabled(WidgetType kind, bool enabled) const
{
    // An equal write would still be stored and announced as a synced change.
    if (isEnabled(kind) == enabled)
        return false;
    switch (kind) {
    case WidgetType::clipboard:
        clipboard.setIsEnabled(enabled);
        break;
    case WidgetType::briskLaunch:
        briskLaunch.setIsEnabled(enabled);
        break;
    case WidgetType::calendar:
        calendar.setIsEnabled(enabled);
        break;
    case WidgetType::weather:
        // Manual mode is never written here: off then on comes back automatic.
        weather.setLocationMode(enabled ? WeatherLocationMode::Automatic : WeatherLocationMode::Disabled);
        break;
    case WidgetType::systemInfo:
        // Just two modes are written here. A meter in another display mode keeps it when switched
        // on again while already on, but switching it off and then on brings it back as Discreet.
        systemInfo.setDisplayMode(enabled ? SystemInfoDisplayMode::Discreet
                                          : SystemInfoDisplayMode::Disabled);
        break;
    case WidgetType::network:
        network.setDisplayMode(enabled ? NetworkDisplayMode::Discreet : NetworkDisplayMode::Disabled);
        break;
    case WidgetType::wifi:
        wifi.setIsEnabled(enabled);
        break;
    case WidgetType::timer:
        timer.setIsEnabled(enabled);
        break;
    }
    return true;
}

// Reads the setting by itself, without looking at whether the widget is on, so the choice can
// still be read while the widget is off.
bool WidgetServices::menuBarOnly(WidgetType kind) const
{
    switch (kind) {
    case WidgetType::clipboard:
        return clipboard.menuBarOnly();
    case WidgetType::briskLaunch:
        return briskLaunch.menuBarOnly();
    case WidgetType::calendar:
        return calendar.menuBarOnly();
    case WidgetType::weather:
        return weather.menuBarOnly();
    case WidgetType::systemInfo:
        return systemInfo.menuBarOnly();
    case WidgetType::network:
        return network.menuBarOnly();
    case WidgetType::wifi:
        return wifi.menuBarOnly();
    case WidgetType::timer:
        return timer.menuBarOnly();
    }
    return false;
}

bool WidgetServices::setMenuBarOnly(WidgetType kind, bool value) const
{
    // The same guard as in setEnabled: when the service already reports true, asking for true
    // returns false and no setter runs.
    if (menuBarOnly(kind) == value)
        return false;
    switch (kind) {
    case WidgetType::clipboard:
        clipboard.setMenuBarOnly(value);
        break;
    case WidgetType::briskLaunch:
        briskLaunch.setMenuBarOnly(value);
        break;
    case WidgetType::calendar:
        calendar.setMenuBarOnly(value);
        break;
    case WidgetType::weather:
        weather.setMenuBarOnly(value);
        break;
    case WidgetType::systemInfo:
        systemInfo.setMenuBarOnly(value);
        break;
    case WidgetType::network:
        network.setMenuBarOnly(value);
        break;
    case WidgetType::wifi:
        wifi.setMenuBarOnly(value);
        break;
    case WidgetType::timer:
        timer.setMenuBarOnly(value);
        break;
    }
    return true;
}

// Connects the signals behind the values that a row, card or header shows. The context ends the
// connections when it is destroyed, so a callback that captures the context is not called after
// that. The connections are not handed back and they add up: calling this twice for the same kind
// and context runs the callback twice for each change.
void WidgetServices::connectLook(WidgetType kind, const QObject* context,
                                 const std::function<void()>& onChange) const
{
    switch (kind) {
    case WidgetType::clipboard:
        QObject::connect(&clipboard, &ClipboardManager::isEnabledChanged, context, onChange);
        QObject::connect(&clipboard, &ClipboardManager::menuBarOnlyChanged, context, onChange);
        // The clipboard and the calendar are the kinds whose icon colour signal is followed too;
        // the other cases connect just the on state and the menu-bar-only state.
        QObject::connect(&clipboard, &ClipboardManager::iconColorChanged, context, onChange);
        break;
    case WidgetType::briskLaunch:
        QObject::connect(&briskLaunch, &BriskLaunchManager::isEnabledChanged, context, onChange);
        QObject::connect(&briskLaunch, &BriskLaunchManager::menuBarOnlyChanged, context, onChange);
        break;
    case WidgetType::calendar:
        QObject::connect(&calendar, &CalendarManager::isEnabledChanged, context, onChange);
        QObject::connect(&calendar, &CalendarManager::menuBarOnlyChanged, context, onChange);
        QObject::connect(&calendar, &CalendarManager::iconColorChanged, context, onChange);
        break;
    case WidgetType::weather:
        // The on state of weather is derived from the location mode, so the mode's signal stands
        // in for an enabled signal. It may also fire for a change between two modes that both
        // count as on, which costs one needless refresh.
        QObject::connect(&weather, &WeatherManager::locationModeChanged, context, onChange);
        QObject::connect(&weather, &WeatherManager::menuBarOnlyChanged, context, onChange);
        break;
    case WidgetType::systemInfo:
        // As with weather, the display mode carries the on state of both meters.
        QObject::connect(&systemInfo, &SystemInfoManager::displayModeChanged, context, onChange);
        QObject::connect(&systemInfo, &SystemInfoManager::menuBarOnlyChanged, context, onChange);
        break;
    case WidgetType::network:
        QObject::connect(&network, &NetworkManager::displayModeChanged, context, onChange);
        QObject::connect(&network, &NetworkManager::menuBarOnlyChanged, context, onChange);
        break;
    case WidgetType::wifi:
        QObject::connect(&wifi, &WiFiManager::isEnabledChanged, context, onChange);
        QObject::connect(&wifi, &WiFiManager::menuBarOnlyChanged, context, onChange);
        break;
    case WidgetType::timer:
        QObject::connect(&timer, &TimerManager::isEnabledChanged, context, onChange);
        QObject::connect(&timer, &TimerManager::menuBarOnlyChanged, context, onChange);
        break;
    }
}

} // namespace marbletray
