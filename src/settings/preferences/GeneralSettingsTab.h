#pragma once

#include "platform/desktop/KeyCodes.h"

#include <QPointer>
#include <QWidget>

#include <map>

class QCheckBox;
class QLabel;
class QToolButton;

namespace marbletray {

class HotKey;
class PreferencesAlertPresenter;
class PreferencesController;
class ShortcutRecorderView;
class UpdateManager;

/// The General tab: the tray icon, the global shortcut (with a note where no key can be
/// grabbed), launch at login, the quit confirmation and the update section. Controls act
/// on the user's clicks only; bringing them in step with the settings acts on nothing.
class GeneralSettingsTab final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(GeneralSettingsTab)

public:
    /// `keyGrabAvailable`: whether this desktop lets us grab a key for the whole session.
    /// `updates`: the update checker (the shared one when null). `hotKey`: the global hot
    /// key, whose failure to register is shown under the shortcut (nothing when null).
    GeneralSettingsTab(PreferencesController& controller, PreferencesAlertPresenter& presenter,
                       bool keyGrabAvailable, UpdateManager* updates = nullptr, QWidget* parent = nullptr,
                       HotKey* hotKey = nullptr);

    ShortcutRecorderView* recorder() const { return m_recorder; }

private:
    QWidget* buildIconSection();
    QWidget* buildShortcutSection(bool keyGrabAvailable);
    QWidget* buildSystemSection();
    void changeLaunchAtLogin(bool enabled);
    void shortcutRecorded();
    /// Brings every control in step with the controller's state, under signal blockers.
    void render();
    /// Shows why the shortcut could not be registered, or nothing.
    void renderHotKeyStatus();

    PreferencesController& m_controller;
    PreferencesAlertPresenter& m_presenter;
    std::map<QString, QToolButton*> m_iconButtons;
    QCheckBox* m_shortcutSwitch = nullptr;
    QWidget* m_recorderRow = nullptr;
    ShortcutRecorderView* m_recorder = nullptr;
    /// The shortcut last put on the key cap.
    Shortcut m_renderedShortcut;
    QCheckBox* m_launchSwitch = nullptr;
    QCheckBox* m_quitSwitch = nullptr;
    QPointer<HotKey> m_hotKey;
    QLabel* m_hotKeyStatus = nullptr;
};

} // namespace marbletray
