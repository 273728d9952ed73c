/*
 * Fills a new window's view state from the stored preferences, with one reader per setting so that
 * a single value can be read again later with the same fallback.
 */
#include "settings/SettingsState.h"

#include "platform/settings/Defaults.h"

namespace marbletray {

SettingsState SettingsState::initial(const Defaults& defaults, bool launchAtLogin)
{
    SettingsState state;
    // Passed in by the caller, as it is not read from the defaults.
    state.launchAtLogin = launchAtLogin;
    state.confirmBeforeQuit = readConfirmBeforeQuit(defaults);
    state.selectedMenuletIcon = readMenuletIcon(defaults);
    state.globalShortcutEnabled = readGlobalShortcutEnabled(defaults);
    // Read once, so that key code and modifiers come from the same result.
    const Shortcut shortcut = readShortcut(defaults);
    state.shortcutKeyCode = shortcut.keyCode;
    state.shortcutModifiers = shortcut.modifiers;
    return state;
}

bool SettingsState::readConfirmBeforeQuit(const Defaults& defaults)
{
    // The fallback applies only when no Boolean is found; a stored false stays false.
    return defaults.boolValue(QStringLiteral("ConfirmBeforeQuit")).value_or(true);
}

QString SettingsState::readMenuletIcon(const Defaults& defaults)
{
    return defaults.stringValue(QStringLiteral("MenuletIcon")).value_or(QStringLiteral("link"));
}

bool SettingsState::readGlobalShortcutEnabled(const Defaults& defaults)
{
    return defaults.boolValue(QStringLiteral("GlobalShortcutEnabled")).value_or(true);
}

Shortcut SettingsState::readShortcut(const Defaults& defaults)
{
    // The same reader as the hot-key registration, so the window never shows another key.
    return KeyCodes::fromSettings(defaults.intValue(QStringLiteral("GlobalShortcutKeyCode")),
                                  defaults.intValue(QStringLiteral("GlobalShortcutModifiers")));
}

} // namespace marbletray
