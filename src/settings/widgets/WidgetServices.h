#pragma once

#include "widgets/WidgetType.h"

#include <QMetaObject>

#include <functional>

class QObject;

namespace marbletray {

class BriskLaunchManager;
class CalendarManager;
class ClipboardManager;
class NetworkManager;
class SystemInfoManager;
class TimerManager;
class WeatherManager;
class WiFiManager;
class WidgetOrderManager;

/// The nine services the widgets pane observes, and the pane's two switches of each widget
/// mapped onto their settings. The pane owns no state of its own: every value is read from
/// the services afresh, and a write happens only when it changes something (the services
/// store and announce every assignment, equal or not). Main thread only.
struct WidgetServices
{
    BriskLaunchManager& briskLaunch;
    WeatherManager& weather;
    SystemInfoManager& systemInfo;
    NetworkManager& network;
    WiFiManager& wifi;
    ClipboardManager& clipboard;
    CalendarManager& calendar;
    WidgetOrderManager& order;
    TimerManager& timer;

    /// The shared instances (each made on first use).
    static WidgetServices shared();

    /// Whether the widget is on. Weather is on unless its location mode is "disabled"; the
    /// system and network meters unless their display mode is.
    bool isEnabled(WidgetType kind) const;
    /// Switches the widget on or off; false (nothing written) when it already is. Weather
    /// goes to automatic mode, the meters to discreet mode; off writes "disabled".
    bool setEnabled(WidgetType kind, bool enabled) const;
    bool menuBarOnly(WidgetType kind) const;
    /// False (nothing written) when the value is already `menuBarOnly`.
    bool setMenuBarOnly(WidgetType kind, bool menuBarOnly) const;

    /// Calls `onChange` (with `context`) whenever the widget's on state, menu-bar-only state
    /// or icon colour may have changed.
    void connectLook(WidgetType kind, const QObject* context, const std::function<void()>& onChange) const;
};

} // namespace marbletray
