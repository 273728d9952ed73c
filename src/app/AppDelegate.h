#pragma once

#include <QList>
#include <QObject>
#include <QStringList>
#include <QUrl>

#include <functional>
#include <memory>
#include <optional>

namespace marbletray {

class Defaults;
class ExportFileOpener;
class ImportAlertPresenter;
class FileChooser;
class HotKey;
class LinkStore;
class MenuBarManager;
struct StartRequest;
class TipAlertPresenter;
class TipManager;
class UpdateManager;
class UpdatePanelPresenter;
class Workspace;

/// Builds the object graph at launch (the one link store and the menu-bar controller),
/// starts the delayed start-up jobs, and guards quitting. Owns the store and the
/// controller for the life of the process.
class AppDelegate final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(AppDelegate)

public:
    enum class QuitDecision
    {
        QuitNow,
        Ask
    };
    enum class TerminateReply
    {
        TerminateNow,
        TerminateCancel
    };

    /// `hotKey` may be null where no global key can be grabbed. Nothing is owned.
    AppDelegate(Defaults& defaults, Workspace& workspace, HotKey* hotKey, FileChooser* chooser,
                QObject* parent = nullptr);
    ~AppDelegate() override;

    /// Creates the store and the controller, sets the controller up and schedules the
    /// delayed jobs.
    void applicationDidFinishLaunching();
    /// The machine or the session is going down: quit without asking.
    void systemWillPowerOff();
    bool isSystemShutdown() const { return m_isSystemShutdown; }

    /// Whether a quit may go ahead at once or must ask first. Consumes the one-shot
    /// "SkipQuitConfirmation" flag.
    static QuitDecision quitDecision(bool isSystemShutdown, Defaults& defaults);
    /// The quit decision, asking the user when needed. "quit.closeWindow" closes the
    /// links editor and cancels the quit.
    TerminateReply applicationShouldTerminate();
    /// Quits when `applicationShouldTerminate` allows it (Ctrl+Q in our windows comes here).
    void requestQuit();

    /// What this start asks for: the links menu at the pointer ("--popup"), export files
    /// (handed to `openURLs`).
    void handleStart(const StartRequest& request);
    /// The command line a later start of the program handed over (`StartRequest`): the same,
    /// and a start that asks for nothing brings the settings window forward.
    void handleLaterStart(const QStringList& message);
    /// Files opened from the file manager: the first "*.mtexport" file is offered for import.
    void openURLs(const QList<QUrl>& urls);

    /// Asks whether the calendar widget may read the user's calendars: "Allow" answers true,
    /// "Don't Allow" false; "Not Now", Escape or closing the dialog answer nothing.
    static void askCalendarConsent(std::function<void(std::optional<bool>)> reply);

    /// The start-up steps of the update check and the tip prompt, in this order: the launch
    /// check `updateCheckDelayMs` later, the launch day at once, the tip prompt
    /// `tipPromptDelayMs` later. Nothing else calls these three operations.
    static void startApplicationServices(QObject* context, UpdateManager& updates, TipManager& tips,
                                         int updateCheckDelayMs = 3000, int tipPromptDelayMs = 5000);

    /// The start-up step of the favicons: every web link's icon is searched for `delayMs`
    /// after the start, while `context` and the store live.
    static void startFaviconSearch(QObject* context, LinkStore& store, int delayMs = 1000);

    LinkStore* linkStore() const { return m_linkStore.get(); }
    MenuBarManager* menuBarManager() const { return m_menuBarManager.get(); }

private:
    void applicationWillTerminate();

    Defaults& m_defaults;
    Workspace& m_workspace;
    HotKey* m_hotKey = nullptr;
    FileChooser* m_chooser = nullptr;
    /// Answers the store's sync set-up question; outlives the store.
    std::unique_ptr<ImportAlertPresenter> m_syncSetupPrompt;
    std::unique_ptr<LinkStore> m_linkStore;
    std::unique_ptr<MenuBarManager> m_menuBarManager;
    std::unique_ptr<ExportFileOpener> m_exportFileOpener;
    std::unique_ptr<UpdatePanelPresenter> m_updatePresenter;
    std::unique_ptr<TipAlertPresenter> m_tipPresenter;
    bool m_isSystemShutdown = false;
    /// The quit alert is up: a second request waits for its answer.
    bool m_askingToQuit = false;
};

} // namespace marbletray
