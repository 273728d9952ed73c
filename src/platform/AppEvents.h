#pragma once

#include <QColor>
#include <QObject>
#include <QString>
#include <QUuid>

#include <optional>

namespace marbletray {

/// The application's notifications: one signal per notification name, emitted on the main
/// thread; connections are direct, so posting is synchronous. A poster that changes a
/// stored setting writes it first and emits afterwards; observers read the stored value.
class AppEvents final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(AppEvents)

public:
    static AppEvents& instance();

Q_SIGNALS:
    /// The debug-mode switch has flipped; every debug-aware key now names the other data set.
    void debugModeChanged();
    /// A setting that travels in the export file changed.
    void syncableSettingsChanged();

    /// Open the brisk-add window, with a destination group preselected or none.
    void openBriskAdd(std::optional<QUuid> groupId);
    /// The brisk-add window stored a new link (the store holds it): the links editor shows it.
    void linkAdded(QUuid id);
    /// Open (or bring forward) the note window of the note link with this `id`.
    void openNoteEditor(QUuid noteId);
    /// Open (or bring forward) the preferences window.
    void openAppSettings();
    /// "MenuletIcon" was written; the payload is informative only.
    void menuletIconChanged(QString iconKey);
    /// The hot-key settings were written; register the hot key again.
    void globalShortcutChanged();
    /// The registered hot key was pressed.
    void globalShortcutFired();
    /// The shortcut recorder started (true) or stopped (false) recording.
    void shortcutRecordingChanged(bool recording);
    /// General settings (quit confirmation, menu-bar icon, hot key) were written.
    void generalSettingsChanged();
    /// A note window's title bar applied a colour.
    void noteColorChanged(QUuid noteId, QColor color);

    /// The Wi-Fi row asks to name the access point with this BSSID.
    void openWiFiAPNaming(QString bssid);
    /// The timer row asks for a custom duration.
    void openTimerCustom();
    /// A countdown of this many whole seconds ended.
    void timerFinished(qint64 seconds);
    /// A note's content was saved by the editor `editorId`, or changed by the store.
    void noteContentDidChange(QUuid noteId, QUuid editorId);
    /// The brisk-launch slots or switches changed (stored first).
    void briskLaunchChanged();
    /// The weather service's settings or data changed.
    void weatherChanged();
    /// The system meter's settings or sample changed.
    void systemInfoChanged();
    /// The network meter's settings or sample changed.
    void networkChanged();
    /// The Wi-Fi service's settings, names or live values changed.
    void wifiChanged();

    /// A timer setting was written or the countdown started, was cancelled or ended.
    void timerChanged();
    /// A clipboard-history setting was written.
    void clipboardChanged();
    /// A calendar setting was written, access changed or the upcoming events changed.
    void calendarChanged();
    /// The widget order was written.
    void widgetOrderChanged();

private:
    AppEvents() = default;
};

} // namespace marbletray
