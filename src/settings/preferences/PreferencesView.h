#pragma once

#include <QWidget>

#include <memory>
#include <optional>

class QStackedWidget;
class QTabBar;

namespace marbletray {

class AboutSettingsTab;
class FileChooser;
class GeneralSettingsTab;
class HotKey;
class LinkStore;
class PreferencesAlertPresenter;
class PreferencesController;
class SyncSettingsTab;
class UpdateManager;
class Workspace;

/// The content of the preferences window: a tab bar over the General, Sync and About tabs.
/// A new view opens on General; the chosen tab is not kept. Main thread only.
class PreferencesView final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(PreferencesView)

public:
    /// What the window is given; anything left out is the application's own.
    struct Services
    {
        /// The file and folder dialogs (modal file dialogs when null).
        FileChooser* chooser = nullptr;
        /// Questions and messages (message boxes when null).
        PreferencesAlertPresenter* presenter = nullptr;
        /// Whether a global key can be grabbed (the X11 platform when unset).
        std::optional<bool> keyGrabAvailable;
        /// The update checker (the shared one when null).
        UpdateManager* updates = nullptr;
        /// The global hot key, whose registration the General tab shows (none when null).
        HotKey* hotKey = nullptr;
    };

    /// Links open through `workspace`, which must outlive the view.
    PreferencesView(LinkStore& store, Workspace& workspace, QWidget* parent = nullptr);
    PreferencesView(LinkStore& store, Workspace& workspace, const Services& services,
                    QWidget* parent = nullptr);
    ~PreferencesView() override;

    PreferencesController& controller() const { return *m_controller; }
    QTabBar* tabBar() const { return m_tabBar; }
    GeneralSettingsTab* generalTab() const { return m_general; }
    SyncSettingsTab* syncTab() const { return m_sync; }
    AboutSettingsTab* aboutTab() const { return m_about; }

    /// Whether the desktop session lets us grab a key: the X11 platform.
    static bool platformGrabsKeys();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void render();

    std::unique_ptr<FileChooser> m_ownChooser;
    std::unique_ptr<PreferencesAlertPresenter> m_ownPresenter;
    PreferencesController* m_controller;
    QTabBar* m_tabBar = nullptr;
    QStackedWidget* m_pages = nullptr;
    GeneralSettingsTab* m_general = nullptr;
    SyncSettingsTab* m_sync = nullptr;
    AboutSettingsTab* m_about = nullptr;
};

} // namespace marbletray
