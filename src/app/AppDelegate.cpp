#include "app/AppDelegate.h"

#include "app/ExportFileOpener.h"
#include "app/ImportAlertPresenter.h"
#include "app/MenuBarManager.h"
#include "app/QuitShortcut.h"
#include "app/StartRequest.h"
#include "app/TipAlertPresenter.h"
#include "app/UpdatePanelPresenter.h"
#include "capture/BriskNoteEditorView.h"
#include "launch/BriskLaunchManager.h"
#include "model/LinkStore.h"
#include "platform/HeapTrim.h"
#include "platform/Log.h"
#include "platform/Strings.h"
#include "platform/desktop/PlainMessageBox.h"
#include "platform/desktop/Session.h"
#include "platform/desktop/WindowActivation.h"
#include "platform/settings/Defaults.h"
#include "platform/system/HostName.h"
#include "services/LaunchAtLoginManager.h"
#include "services/TipManager.h"
#include "services/UpdateManager.h"
#include "settings/SettingsView.h"
#include "widgets/CalendarManager.h"
#include "widgets/ClipboardManager.h"
#include "widgets/WeatherManager.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QSessionManager>
#include <QTimer>

#include <unistd.h>

namespace marbletray {
namespace {
const Log appDelegateLog("Lifecycle");

const QString confirmBeforeQuitKey = QStringLiteral("ConfirmBeforeQuit");

// By then the saved tree is read, the menus warmed up and the favicons restored: what that
// work freed goes back to the system.
constexpr int startTrimDelayMs = 2500;
} // namespace

AppDelegate::AppDelegate(Defaults& defaults, Workspace& workspace, HotKey* hotKey, FileChooser* chooser,
                         QObject* parent)
    : QObject(parent)
    , m_defaults(defaults)
    , m_workspace(workspace)
    , m_hotKey(hotKey)
    , m_chooser(chooser)
{}

AppDelegate::~AppDelegate()
{
    // The controller holds a pointer to the store: it goes first.
    m_menuBarManager.reset();
    m_linkStore.reset();
    // The shared services outlive the delegate: they must not keep its presenters.
    if (m_updatePresenter) {
        UpdateManager::shared().setPresenter(nullptr);
        UpdateManager::shared().setWorkspace(nullptr);
    }
    if (m_tipPresenter) {
        TipManager::shared().setPresenter(nullptr);
        TipManager::shared().setWorkspace(nullptr);
    }
}

void AppDelegate::applicationDidFinishLaunching()
{
    appDelegateLog.notice("▶︎ Démarrage de l'app (PID %{public}d)", static_cast<int>(::getpid()));
    // The machine's name for export files arrives in the background.
    HostName::prefetch();
    // Installed since launch at login was turned on from the checkout: the entry follows.
    LaunchAtLoginManager::shared().followInstallation();
    // Web slots open through the same workspace as every link.
    BriskLaunchManager::shared().setWorkspace(&m_workspace);
    m_linkStore = std::make_unique<LinkStore>(m_defaults);
    m_linkStore->setFileChooser(m_chooser);
    m_syncSetupPrompt = std::make_unique<ImportAlertPresenter>();
    m_linkStore->setSyncSetupPrompt(m_syncSetupPrompt.get());
    m_menuBarManager = std::make_unique<MenuBarManager>(m_workspace, m_hotKey);
    m_menuBarManager->setLinkStore(m_linkStore.get());
    m_menuBarManager->setNoteEditorFactory([](const QUuid& noteId, LinkStore& store) -> QWidget* {
        return new BriskNoteEditorView(noteId, store);
    });
    // The links editor and the preferences: one view type in two modes.
    m_menuBarManager->setSettingsContentFactory(
        [&workspace = m_workspace, hotKey = m_hotKey](MenuBarManager::SettingsMode mode,
                                                      LinkStore& store) -> QWidget* {
            const SettingsView::Mode viewMode = mode == MenuBarManager::SettingsMode::Content
                                                    ? SettingsView::Mode::Content
                                                    : SettingsView::Mode::Settings;
            return new SettingsView(viewMode, store, workspace, nullptr, nullptr, hotKey);
        });
    connect(m_menuBarManager.get(), &MenuBarManager::quitRequested, this, &AppDelegate::requestQuit);
    // The tray menu's Quit is not the only way out: Ctrl+Q in our windows asks first (while
    // "Ask before quitting" is on).
    connect(new QuitShortcut(this), &QuitShortcut::triggered, this, &AppDelegate::requestQuit);
    m_menuBarManager->setupMenuBar();

    if (WeatherManager::shared().isEnabled())
        WeatherManager::shared().startMonitoring();
    // The clipboard history starts when it is on (its first use empties the image cache).
    if (ClipboardManager::shared().isEnabled())
        ClipboardManager::shared().startMonitoring();
    CalendarManager& calendar = CalendarManager::shared();
    calendar.setConsentPrompt(&AppDelegate::askCalendarConsent);
    if (calendar.isEnabled())
        calendar.startMonitoring();

    startFaviconSearch(this, *m_linkStore);

    QTimer::singleShot(startTrimDelayMs, this, [] { HeapTrim::now(); });

    m_updatePresenter = std::make_unique<UpdatePanelPresenter>();
    m_tipPresenter = std::make_unique<TipAlertPresenter>();
    UpdateManager::shared().setPresenter(m_updatePresenter.get());
    UpdateManager::shared().setWorkspace(&m_workspace);
    TipManager::shared().setPresenter(m_tipPresenter.get());
    TipManager::shared().setWorkspace(&m_workspace);
    startApplicationServices(this, UpdateManager::shared(), TipManager::shared());

    connect(&Session::instance(), &Session::willPowerOff, this, &AppDelegate::systemWillPowerOff);
    connect(qApp, &QGuiApplication::commitDataRequest, this,
            [this](QSessionManager&) { systemWillPowerOff(); });
    connect(qApp, &QCoreApplication::aboutToQuit, this, &AppDelegate::applicationWillTerminate);
}

void AppDelegate::startApplicationServices(QObject* context, UpdateManager& updates, TipManager& tips,
                                           int updateCheckDelayMs, int tipPromptDelayMs)
{
    const QPointer<UpdateManager> updateGuard(&updates);
    QTimer::singleShot(updateCheckDelayMs, context, [updateGuard] {
        if (updateGuard) {
            updateGuard->checkForUpdatesIfNeeded();
        }
    });
    // The day is counted before the prompt is decided: the 30th day's start asks at once.
    tips.recordLaunch();
    const QPointer<TipManager> tipGuard(&tips);
    QTimer::singleShot(tipPromptDelayMs, context, [tipGuard] {
        if (tipGuard) {
            tipGuard->presentTipPromptIfNeeded();
        }
    });
}

void AppDelegate::startFaviconSearch(QObject* context, LinkStore& store, int delayMs)
{
    const QPointer<LinkStore> guard(&store);
    QTimer::singleShot(delayMs, context, [guard] {
        if (guard) {
            guard->fetchAllFavicons();
        }
    });
}

void AppDelegate::askCalendarConsent(std::function<void(std::optional<bool>)> reply)
{
    // This desktop has no calendar permission of its own: the user's answer is ours to keep.
    auto* box =
        new PlainMessageBox(QMessageBox::Question, Strings::text(QStringLiteral("calendar.consentTitle")),
                            Strings::text(QStringLiteral("calendar.consentMessage")));
    box->setObjectName(QStringLiteral("calendarConsentMessageBox"));
    box->setAttribute(Qt::WA_DeleteOnClose);
    QPushButton* allow =
        box->addButton(Strings::text(QStringLiteral("calendar.consentAllow")), QMessageBox::AcceptRole);
    QPushButton* deny =
        box->addButton(Strings::text(QStringLiteral("calendar.consentDeny")), QMessageBox::DestructiveRole);
    QPushButton* later =
        box->addButton(Strings::text(QStringLiteral("calendar.consentLater")), QMessageBox::RejectRole);
    allow->setObjectName(QStringLiteral("allowPushButton"));
    deny->setObjectName(QStringLiteral("denyPushButton"));
    later->setObjectName(QStringLiteral("laterPushButton"));
    box->setDefaultButton(allow);
    // Escape and closing the window answer nothing: only "Don't Allow" is a refusal.
    box->setEscapeButton(later);
    QObject::connect(box, &QMessageBox::finished, box, [box, allow, deny, reply = std::move(reply)] {
        const QAbstractButton* clicked = box->clickedButton();
        reply(clicked == allow  ? std::optional<bool>(true)
              : clicked == deny ? std::optional<bool>(false)
                                : std::nullopt);
    });
    box->open();
}

void AppDelegate::systemWillPowerOff()
{
    if (m_isSystemShutdown) {
        return;
    }
    m_isSystemShutdown = true;
    appDelegateLog.notice("⏻ Extinction/redémarrage système détecté (willPowerOff)");
    // The session may end the process soon: nothing may wait in memory.
    m_defaults.flush();
}

void AppDelegate::applicationWillTerminate()
{
    appDelegateLog.notice("■ Arrêt volontaire de l'app (willTerminate) — shutdown système: %{bool,public}d",
                          m_isSystemShutdown);
    m_defaults.flush();
}

AppDelegate::QuitDecision AppDelegate::quitDecision(bool isSystemShutdown, Defaults& defaults)
{
    if (isSystemShutdown) {
        return QuitDecision::QuitNow;
    }
    if (defaults.boolValue(MenuBarManager::skipQuitConfirmationKey).value_or(false)) {
        defaults.remove(MenuBarManager::skipQuitConfirmationKey);
        return QuitDecision::QuitNow;
    }
    return defaults.boolValue(confirmBeforeQuitKey).value_or(true) ? QuitDecision::Ask
                                                                   : QuitDecision::QuitNow;
}

AppDelegate::TerminateReply AppDelegate::applicationShouldTerminate()
{
    if (quitDecision(m_isSystemShutdown, m_defaults) == QuitDecision::QuitNow) {
        return TerminateReply::TerminateNow;
    }
    auto alert = std::make_unique<PlainMessageBox>(QMessageBox::Warning,
                                                   Strings::text(QStringLiteral("quit.confirmTitle")),
                                                   Strings::text(QStringLiteral("quit.confirmMessage")));
    alert->setObjectName(QStringLiteral("quitMessageBox"));
    QPushButton* confirm =
        alert->addButton(Strings::text(QStringLiteral("quit.confirm")), QMessageBox::AcceptRole);
    QPushButton* closeWindow =
        alert->addButton(Strings::text(QStringLiteral("quit.closeWindow")), QMessageBox::RejectRole);
    confirm->setObjectName(QStringLiteral("confirmPushButton"));
    closeWindow->setObjectName(QStringLiteral("closeWindowPushButton"));
    alert->setDefaultButton(confirm);
    alert->setEscapeButton(closeWindow);
    if (PlainMessageBox::ask(std::move(alert)) == QLatin1String("confirmPushButton")) {
        return TerminateReply::TerminateNow;
    }
    // Every links editor on screen: one already closed and not yet deleted is not the one.
    const QWidgetList windows = QApplication::topLevelWidgets();
    for (QWidget* window : windows) {
        if (window->objectName() == QLatin1String("SettingsWindow") && window->isVisible()) {
            window->close();
        }
    }
    return TerminateReply::TerminateCancel;
}

void AppDelegate::requestQuit()
{
    if (m_askingToQuit) {
        return;
    }
    m_askingToQuit = true;
    const TerminateReply reply = applicationShouldTerminate();
    m_askingToQuit = false;
    if (reply == TerminateReply::TerminateNow) {
        QCoreApplication::quit();
    }
}

void AppDelegate::handleStart(const StartRequest& request)
{
    if (request.popup && m_menuBarManager) {
        m_menuBarManager->showMenuAtMouseLocation();
    }
    // URLs that keep the files' bytes, UTF-8 or not.
    if (!request.files.isEmpty()) {
        openURLs(request.fileUrls());
    }
}

void AppDelegate::handleLaterStart(const QStringList& message)
{
    const StartRequest request = StartRequest::fromMessage(message);
    if (!request.asksForNothing() || !m_menuBarManager) {
        handleStart(request);
        WindowActivation::endLaunch(request.token);
        return;
    }
    // Without a tray host, starting the program again is the way back to it.
    appDelegateLog.info("Started again without arguments: the settings window comes forward");
    m_menuBarManager->bringSettingsForward(request.token);
}

void AppDelegate::openURLs(const QList<QUrl>& urls)
{
    if (!m_exportFileOpener) {
        m_exportFileOpener = std::make_unique<ExportFileOpener>();
    }
    m_exportFileOpener->open(urls, m_linkStore.get());
}

} // namespace marbletray
