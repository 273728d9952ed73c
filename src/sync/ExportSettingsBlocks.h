#pragma once

#include <QMap>
#include <QString>

#include <optional>

namespace marbletray {

// The seven settings blocks of the export document. Enumerated values stay plain text and
// integers stay plain integers: the readers decide what a value outside the lists means.

/// "weatherSettings".
struct ExportWeatherSettings
{
    QString locationMode;
    QString manualCity;
    /// Never written; read and dropped by every reader.
    std::optional<QString> temperatureUnit;
    std::optional<bool> menuBarOnly;
    std::optional<QString> displayStyle;

    bool operator==(const ExportWeatherSettings&) const = default;
};

/// "systemInfoSettings".
struct ExportSystemInfoSettings
{
    QString displayMode;
    std::optional<bool> menuBarOnly;

    bool operator==(const ExportSystemInfoSettings&) const = default;
};

/// "networkSettings".
struct ExportNetworkSettings
{
    QString displayMode;
    std::optional<bool> menuBarOnly;

    bool operator==(const ExportNetworkSettings&) const = default;
};

/// "wifiSettings".
struct ExportWiFiSettings
{
    bool isEnabled = false;
    /// Normalised BSSID to the user's name.
    std::optional<QMap<QString, QString>> apNames;

    bool operator==(const ExportWiFiSettings&) const = default;
};

/// "clipboardSettings".
struct ExportClipboardSettings
{
    bool isEnabled = false;
    std::optional<bool> menuBarOnly;
    std::optional<QString> iconColor;

    bool operator==(const ExportClipboardSettings&) const = default;
};

/// "calendarSettings".
struct ExportCalendarSettings
{
    bool isEnabled = false;
    std::optional<bool> menuBarOnly;
    std::optional<QString> iconColor;
    std::optional<qint64> maxEvents;
    std::optional<qint64> displayScope;

    bool operator==(const ExportCalendarSettings&) const = default;
};

/// "generalSettings": every field optional. A key code or modifier value of 0 stands for
/// the default (X, Command+Option).
struct ExportGeneralSettings
{
    std::optional<bool> confirmBeforeQuit;
    std::optional<QString> menuletIcon;
    std::optional<bool> globalShortcutEnabled;
    std::optional<qint64> globalShortcutKeyCode;
    std::optional<qint64> globalShortcutModifiers;

    bool operator==(const ExportGeneralSettings&) const = default;
};

} // namespace marbletray
