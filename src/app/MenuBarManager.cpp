#include "app/MenuBarManager.h"

#include "menu/MenuPlacement.h"
#include "menu/SymbolIconCache.h"
#include "model/LinkStore.h"
#include "platform/AppEvents.h"
#include "platform/Log.h"
#include "platform/Strings.h"
#include "platform/Timings.h"
#include "platform/desktop/DesktopApps.h"
#include "platform/desktop/HotKey.h"
#include "platform/desktop/KeyCodes.h"
#include "platform/desktop/PlainMessageBox.h"
#include "platform/desktop/Tray.h"
#include "platform/desktop/Workspace.h"
#include "platform/look/Sentence.h"
#include "platform/look/Symbols.h"
#include "platform/settings/Defaults.h"
#include "sync/ExportLimit.h"
#include "views/ShortcutRecorderView.h"
#include "widgets/ClipboardManager.h"
#include "widgets/NetworkManager.h"
#include "widgets/SystemInfoManager.h"
#include "widgets/WiFiManager.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QCursor>
#include <QMenu>
#include <QMessageBox>
#include <QPainter>
#include <QScreen>
#include <QTimer>
#include <QWindow>

namespace marbletray {
namespace {
const Log menuBarManagerLog("MenuBarManager");

const QString menuletIconKey = QStringLiteral("MenuletIcon");
const QString shortcutEnabledKey = QStringLiteral("GlobalShortcutEnabled");
const QString shortcutKeyCodeKey = QStringLiteral("GlobalShortcutKeyCode");
const QString shortcutModifiersKey = QStringLiteral("GlobalShortcutModifiers");

constexpr int bookmarkCheckDelayMs = 1000;
constexpr const char* popupMenuName = "popupLinksMenu";
constexpr int firstRunEditorDelayMs = 500;

// A tray icon must stay visible on light and dark panels alike: a light glyph with a
// dark rim.
QIcon trayIcon(const QString& symbol)
{
    QIcon icon;
    for (const int size : {16, 22, 24, 32, 48, 64}) {
        const int glyph = size - 2;
        const QImage light = Symbols::image(symbol, glyph, QColor(250, 250, 250));
        const QImage rim = Symbols::image(symbol, glyph, QColor(0, 0, 0, 150));
        QImage canvas(size, size, QImage::Format_ARGB32_Premultiplied);
        canvas.fill(Qt::transparent);
        QPainter p(&canvas);
        for (const QPoint offset : {QPoint(0, 1), QPoint(2, 1), QPoint(1, 0), QPoint(1, 2)}) {
            p.drawImage(offset, rim);
        }
        p.drawImage(QPoint(1, 1), light);
        p.end();
        icon.addPixmap(QPixmap::fromImage(canvas));
    }
    return icon;
}
} // namespace

MenuBarManager::MenuBarManager(Workspace& workspace, HotKey* hotKey, QObject* parent)
    : QObject(parent)
    , m_workspace(workspace)
    , m_hotKey(hotKey)
{
    if (m_hotKey) {
        connect(m_hotKey, &HotKey::fired, this, [] { Q_EMIT AppEvents::instance().globalShortcutFired(); });
        // A keyboard-layout change may grab the key again, or lose it.
        connect(m_hotKey, &HotKey::statusChanged, this, [this] {
            m_hotKeyRegistered = m_hotKey->isRegistered() && !m_isRecordingShortcut;
            updateHotKeyNotice();
        });
    }
    connect(&AppEvents::instance(), &AppEvents::globalShortcutFired, this,
            &MenuBarManager::handleHotKeyFired);
}

MenuBarManager::~MenuBarManager()
{
    removeGlobalShortcut();
    for (QPointer<QWidget> window :
         {m_settingsWindow, m_appSettingsWindow, m_briskAddWindow, m_customTimerWindow, m_timerDoneWindow,
          m_wifiAPNameWindow, m_brokenLinkWindow}) {
        if (window) {
            window->close();
        }
    }
    // Each close handler removes its own entry: close from a copy.
    const QHash<QUuid, QPointer<QWidget>> noteWindows = m_noteWindows;
    for (const QPointer<QWidget>& window : noteWindows) {
        if (window) {
            window->close();
        }
    }
    m_noteWindows.clear();
}

void MenuBarManager::setupMenuBar()
{
    m_tray = new Tray(this);
    refreshToolTip();
    updateSyncNotice();
    connect(&Defaults::instance(), &Defaults::savingChanged, this, &MenuBarManager::updateSettingsNotice,
            Qt::UniqueConnection);
    updateSettingsNotice();
    updateMenuletIcon();
    connect(m_tray, &Tray::leftClicked, this, [this] { statusItemClicked(false); });
    connect(m_tray, &Tray::rightClicked, this, [this] { statusItemClicked(true); });
    m_tray->show();

    AppEvents& events = AppEvents::instance();
    connect(&events, &AppEvents::openBriskAdd, this, &MenuBarManager::openBriskAdd);
    connect(&events, &AppEvents::openNoteEditor, this, &MenuBarManager::handleOpenNoteEditor);
    connect(&events, &AppEvents::openTimerCustom, this, &MenuBarManager::handleOpenTimerCustom);
    connect(&events, &AppEvents::timerFinished, this, &MenuBarManager::handleTimerFinished);
    connect(&events, &AppEvents::openWiFiAPNaming, this, &MenuBarManager::handleOpenWiFiAPNaming);
    connect(&events, &AppEvents::openAppSettings, this, &MenuBarManager::openAppSettings);
    connect(&events, &AppEvents::menuletIconChanged, this, [this](const QString&) { updateMenuletIcon(); });
    connect(qApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
        if (state == Qt::ApplicationActive) {
            handleAppDidBecomeActive();
        }
    });
    connect(&events, &AppEvents::globalShortcutChanged, this, &MenuBarManager::setupGlobalShortcut);
    connect(&events, &AppEvents::shortcutRecordingChanged, this, [this](bool recording) {
        m_isRecordingShortcut = recording;
        if (recording) {
            removeGlobalShortcut();
        } else {
            setupGlobalShortcut();
        }
    });
    // A key another program held may be free by the time the user comes to our settings.
    connect(qApp, &QGuiApplication::focusWindowChanged, this, [this](QWindow* focused) {
        for (QWidget* window : {m_settingsWindow.data(), m_appSettingsWindow.data()}) {
            if (focused && window && window->windowHandle() == focused) {
                retryGlobalShortcut();
            }
        }
    });

    // Right after start-up, so the user's first menu does not pay for Qt's set-up.
    QTimer::singleShot(0, this, &MenuBarManager::warmUpMenus);
    QTimer::singleShot(bookmarkCheckDelayMs, this, &MenuBarManager::checkAndRepairBookmarks);
    if (m_linkStore && m_linkStore->links().empty()) {
        QTimer::singleShot(firstRunEditorDelayMs, this, &MenuBarManager::openSettings);
    }
    QTimer::singleShot(Timings::current().trayHostWaitMs, this, &MenuBarManager::checkTrayHost);
    setupGlobalShortcut();
}

void MenuBarManager::checkTrayHost()
{
    if (m_trayHostChecked || !m_tray || m_tray->isVisible()) {
        return;
    }
    m_trayHostChecked = true;
    if (Defaults::instance().boolValue(noTrayHostNoticeHiddenKey).value_or(false)) {
        menuBarManagerLog.notice("No tray host (the user keeps the notice hidden)");
        return;
    }
    menuBarManagerLog.notice("No tray host: the notice is shown and the links editor opened");
    openSettings();
    // The program's one message box: plain text, and wide enough for its title.
    auto* box =
        new PlainMessageBox(QMessageBox::Information, Strings::text(QStringLiteral("tray.missingTitle")),
                            Strings::text(QStringLiteral("tray.missingTitle")));
    box->setObjectName(QStringLiteral("noTrayHostMessageBox"));
    QString message = Strings::text(QStringLiteral("tray.missingMessage"));
    if (m_hotKeyRegistered) {
        // The grab does not need a tray: the key the user has works already.
        const Defaults& defaults = Defaults::instance();
        const Shortcut shortcut = KeyCodes::fromSettings(defaults.intValue(shortcutKeyCodeKey),
                                                         defaults.intValue(shortcutModifiersKey));
        message += QStringLiteral("\n\n") +
                   Sentence::text("tray.missingShortcutWorks %@", OwnWords(KeyCodes::displayText(shortcut)));
    }
    box->setInformativeText(message);
    box->setTextFormat(Qt::PlainText);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setStandardButtons(QMessageBox::Ok);
    auto* hide = new QCheckBox(Strings::text(QStringLiteral("tray.missingDontShow")), box);
    hide->setObjectName(QStringLiteral("dontShowAgainCheckBox"));
    box->setCheckBox(hide);
    connect(box, &QMessageBox::finished, this, [hide] {
        if (hide->isChecked()) {
            Defaults::instance().setValue(noTrayHostNoticeHiddenKey, true);
        }
    });
    m_noTrayHostNotice = box;
    // In front of the links editor, which is up by now.
    box->show();
    activateApp(box);
}

// ---- Tray icon and clicks ----------------------------------------------------------------

QString MenuBarManager::menuletSymbol(const QString& iconKey)
{
    static const QHash<QString, QString> map{
        {QStringLiteral("link"), QStringLiteral("link")},
        {QStringLiteral("link.circle"), QStringLiteral("link.circle.fill")},
        {QStringLiteral("star"), QStringLiteral("star.fill")},
        {QStringLiteral("bolt"), QStringLiteral("bolt.fill")},
        {QStringLiteral("bookmark"), QStringLiteral("bookmark.fill")},
        // No ⌘ key here: the stored key "command" shows a keyboard.
        {QStringLiteral("command"), QStringLiteral("keyboard")},
        {QStringLiteral("globe"), QStringLiteral("globe")},
        {QStringLiteral("sparkle"), QStringLiteral("sparkle")},
    };
    return map.value(iconKey, QStringLiteral("link"));
}

void MenuBarManager::updateMenuletIcon()
{
    if (!m_tray) {
        return;
    }
    const QString key = Defaults::instance().stringValue(menuletIconKey).value_or(QStringLiteral("link"));
    m_tray->setIcon(trayIcon(menuletSymbol(key)));
}

bool MenuBarManager::isMenuOpen() const
{
    return m_openMenu && m_openMenu->isVisible();
}

bool MenuBarManager::isShowingPopupMenu() const
{
    // Until it is gone, not only until it hides: a key press that arrives while the menu
    // closes must not open it again at once.
    return m_openMenu && m_openMenu->objectName() == QLatin1String(popupMenuName);
}

void MenuBarManager::statusItemClicked(bool rightClick)
{
    // A click on the icon while a menu of ours is open closes the menu, as with any menu
    // button; whatever closed the menu before, the click opens a new one.
    if (isMenuOpen()) {
        m_openMenu->close();
        return;
    }
    if (rightClick) {
        showRightClickMenu();
        return;
    }
    retryGlobalShortcut();
    startLiveWidgets();
    QMenu* menu = buildMainMenu();
    connect(menu, &QMenu::aboutToHide, this, &MenuBarManager::stopLiveWidgets);
    // The press on the icon that closes the menu is not given to the icon again: it
    // would open the menu anew.
    menu->setAttribute(Qt::WA_NoMouseReplay);
    popUp(menu, trayMenuPosition(*menu));
}

QPoint MenuBarManager::trayMenuPosition(const QMenu& menu) const
{
    const QPoint pointer = QCursor::pos();
    QRect icon = m_tray ? m_tray->geometry() : QRect();
    QScreen* screen = QGuiApplication::screenAt(icon.isValid() ? icon.center() : pointer);
    if (screen == nullptr)
        screen = QGuiApplication::primaryScreen();
    if (screen == nullptr)
        return pointer;
    const QRect frame = screen->geometry();
    const QRect available = screen->availableGeometry();
    if (!icon.isValid())
        icon = MenuPlacement::iconAround(pointer, frame, available);
    return MenuPlacement::besideIcon(icon, menu.sizeHint(), frame, available);
}

void MenuBarManager::showRightClickMenu()
{
    auto* menu = new QMenu;
    menu->setObjectName(QStringLiteral("rightClickMenu"));
    addSettingsAndQuit(menu);
    menu->setAttribute(Qt::WA_NoMouseReplay);
    popUp(menu, trayMenuPosition(*menu));
}

void MenuBarManager::addSettingsAndQuit(QMenu* menu)
{
    QAction* settings = menu->addAction(Strings::text(QStringLiteral("menu.settings")));
    settings->setObjectName(QStringLiteral("settingsAction"));
    connect(settings, &QAction::triggered, this, &MenuBarManager::openSettings);
    QAction* quit = menu->addAction(Strings::text(QStringLiteral("menu.quit")));
    quit->setObjectName(QStringLiteral("quitAction"));
    setMenuImage(
        quit, SymbolIconCache::icon(QStringLiteral("power"), 32, menu->palette().color(QPalette::Text), 1.0));
    connect(quit, &QAction::triggered, this, &MenuBarManager::quitApp);
}

bool MenuBarManager::hasTrayIcon() const
{
    return m_tray && m_tray->isVisible();
}

void MenuBarManager::popUp(QMenu* menu, const QPoint& at)
{
    // Each click builds its own menu; it goes when it closes, however it is closed. Whether
    // a menu is open is asked of the menu itself (`isMenuOpen`).
    menu->setAttribute(Qt::WA_DeleteOnClose);
    connect(menu, &QMenu::aboutToHide, menu, [menu] { QTimer::singleShot(0, menu, &QMenu::close); });
    m_openMenu = menu;
    if (menuShownHookForTesting) {
        menuShownHookForTesting(menu);
    }
    // A popup grabs pointer and keyboard by itself; the focus stays with the window the
    // user was in and returns to it when the menu closes.
    menu->popup(at);
}

void MenuBarManager::quitApp()
{
    Defaults::instance().setValue(skipQuitConfirmationKey, true);
    Q_EMIT quitRequested();
}

// ---- Hot key -----------------------------------------------------------------------------

void MenuBarManager::setupGlobalShortcut()
{
    removeGlobalShortcut();
    Defaults& defaults = Defaults::instance();
    if (!defaults.boolValue(shortcutEnabledKey).value_or(true)) {
        return;
    }
    const Shortcut shortcut = KeyCodes::fromSettings(defaults.intValue(shortcutKeyCodeKey),
                                                     defaults.intValue(shortcutModifiersKey));
    if (!KeyCodes::isAcceptable(shortcut)) {
        menuBarManagerLog.error(
            "Global shortcut refused (key %lld, modifiers 0x%llx): it needs Ctrl, Alt or Super",
            shortcut.keyCode, shortcut.modifiers);
        return;
    }
    if (!m_hotKey) {
        return;
    }
    m_hotKeyRegistered = m_hotKey->registerShortcut(shortcut);
    updateHotKeyNotice();
}

void MenuBarManager::updateHotKeyNotice()
{
    if (!m_tray || !m_hotKey || m_isRecordingShortcut) {
        return;
    }
    Defaults& defaults = Defaults::instance();
    const bool wanted = defaults.boolValue(shortcutEnabledKey).value_or(true);
    QString key;
    if (wanted && !m_hotKey->isRegistered()) {
        switch (m_hotKey->failure()) {
        case HotKey::Failure::Taken:
            key = QStringLiteral("hotKey.notice.taken %@");
            break;
        case HotKey::Failure::NoSuchKey:
            key = QStringLiteral("hotKey.notice.noKey %@");
            break;
        case HotKey::Failure::None:
        case HotKey::Failure::Refused:
        case HotKey::Failure::NoDisplay:
        case HotKey::Failure::Other:
            break;
        }
    }
    if (key.isEmpty()) {
        m_hotKeyNotice.clear();
        refreshToolTip();
        // Only a key that works (or is no longer wanted) is news again when it fails; a
        // registration in progress is not.
        if (!wanted || m_hotKey->isRegistered()) {
            m_toldHotKeyFailure.clear();
        }
        return;
    }
    const Shortcut shortcut = KeyCodes::fromSettings(defaults.intValue(shortcutKeyCodeKey),
                                                     defaults.intValue(shortcutModifiersKey));
    const QString text = Sentence::text(
        key, OwnWords(ShortcutRecorderView::displayString(shortcut.keyCode, shortcut.modifiers)));
    m_hotKeyNotice = text;
    refreshToolTip();
    // Told once when it happens; the tool tip keeps saying it while it lasts.
    const QString told = key + QLatin1Char(' ') + text;
    if (told != m_toldHotKeyFailure) {
        m_toldHotKeyFailure = told;
        m_tray->showMessage(Strings::text(QStringLiteral("hotKey.notice.title")), text);
    }
}

void MenuBarManager::updateSyncNotice()
{
    // Each reason by a name of its own, so that words that change while it lasts (the notes
    // named) are not told again.
    std::vector<std::pair<QString, QString>> notices;
    if (m_linkStore != nullptr) {
        if (m_linkStore->isSyncMergeHeld()) {
            notices.emplace_back(QStringLiteral("held"),
                                 Strings::text(QStringLiteral("cloudSync.notice.held")));
        }
        if (const std::optional<QString> tooLarge = m_linkStore->syncTooLarge()) {
            notices.emplace_back(QStringLiteral("tooLarge"), *tooLarge);
        }
        if (m_linkStore->isSyncFileTooLarge()) {
            const OwnWords limit(ExportLimit::sizeText(ExportCoding::maxDocumentBytes));
            // One too large to keep a copy of is never replaced: moving it out is the way.
            if (m_linkStore->isSyncFileTooLargeToKeep()) {
                notices.emplace_back(QStringLiteral("fileTooLargeToKeep"),
                                     Sentence::text("cloudSync.notice.fileTooLargeToKeep %@", limit));
            } else {
                notices.emplace_back(QStringLiteral("fileTooLarge"),
                                     Sentence::text("cloudSync.notice.fileTooLarge %@", limit));
            }
        }
    }
    QStringList texts;
    QStringList told;
    for (const auto& [reason, text] : notices) {
        texts << text;
        // Told once when it begins; the tool tip keeps saying it while it lasts.
        if (m_toldSyncNotices.contains(reason)) {
            told << reason;
        } else if (m_tray) {
            m_tray->showMessage(Strings::text(QStringLiteral("cloudSync.notice.heldTitle")), text);
            told << reason;
        }
    }
    m_toldSyncNotices = told;
    m_syncNotice = texts.join(QLatin1Char('\n'));
    refreshToolTip();
}

void MenuBarManager::updateSettingsNotice()
{
    const Defaults& defaults = Defaults::instance();
    const bool saving = defaults.savesChanges();
    if (saving) {
        m_settingsNotice.clear();
    } else if (!defaults.isPersistent()) {
        // What is in the file's place keeps every write away until it is moved.
        m_settingsNotice = Sentence::text("settings.notice.notSaved %@", defaults.filePath());
    } else {
        // A write failed (a full disk, a read-only mount): the next change tries again.
        m_settingsNotice =
            Sentence::text("settings.notice.writeFailed %@ %@", defaults.filePath(), defaults.writeFailure());
    }
    refreshToolTip();
    if (saving) {
        m_toldSettingsNotSaved = false;
        return;
    }
    // Told once when it begins, in a window (a desktop without a tray shows no tray
    // message); the tool tip keeps saying it while it lasts.
    if (m_toldSettingsNotSaved) {
        return;
    }
    m_toldSettingsNotSaved = true;
    const QString title = Strings::text(QStringLiteral("settings.notice.notSavedTitle"));
    auto* box = new PlainMessageBox(QMessageBox::Warning, title, title, QMessageBox::Ok);
    box->setObjectName(QStringLiteral("settingsNotSavedMessageBox"));
    box->setInformativeText(m_settingsNotice);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->show();
    activateApp(box);
}

void MenuBarManager::refreshToolTip()
{
    if (!m_tray) {
        return;
    }
    QString text = QStringLiteral("marbleTray");
    for (const QString& notice : {m_settingsNotice, m_hotKeyNotice, m_syncNotice}) {
        if (!notice.isEmpty()) {
            text += QLatin1Char('\n') + notice;
        }
    }
    m_tray->setToolTip(text);
}

void MenuBarManager::retryGlobalShortcut()
{
    // Only a key that was wanted and could not be had; never while the recorder listens.
    if (m_hotKeyRegistered || m_isRecordingShortcut || !m_hotKey || m_hotKey->isRegistered()) {
        return;
    }
    const HotKey::Failure failure = m_hotKey->failure();
    if (failure != HotKey::Failure::Taken && failure != HotKey::Failure::Other) {
        return;
    }
    menuBarManagerLog.debug("Trying the hot key again");
    setupGlobalShortcut();
}

void MenuBarManager::removeGlobalShortcut()
{
    if (m_hotKey) {
        m_hotKey->unregisterShortcut();
    }
    m_hotKeyRegistered = false;
}

void MenuBarManager::handleHotKeyFired()
{
    if (!m_hotKeyRegistered) {
        return;
    }
    showMenuAtMouseLocation();
}

void MenuBarManager::showMenuAtMouseLocation()
{
    // One menu at a time: the hot key leaves an open menu (or one that is closing) alone.
    if (isMenuOpen() || isShowingPopupMenu()) {
        return;
    }
    retryGlobalShortcut();
    startLiveWidgets();
    QMenu* menu = buildLinksOnlyMenu();
    menu->setObjectName(QLatin1String(popupMenuName));
    connect(menu, &QMenu::aboutToHide, this, &MenuBarManager::stopLiveWidgets);
    popUp(menu, QCursor::pos());
}

// ---- Windows -----------------------------------------------------------------------------

void MenuBarManager::handleOpenNoteEditor(const QUuid& noteId)
{
    if (!m_linkStore) {
        return;
    }
    const LinkLocation location = m_linkStore->findLinkLocation(noteId);
    if (location.link && location.link->type == LinkType::Note) {
        openNoteEditor(*location.link);
    }
}

void MenuBarManager::startLiveWidgets()
{
    // First samples are taken here, before the menu is built, so its rows show them.
    SystemInfoManager& system = SystemInfoManager::shared();
    NetworkManager& network = NetworkManager::shared();
    WiFiManager& wifi = WiFiManager::shared();
    if (system.isEnabled())
        system.startLiveRefresh();
    if (network.isEnabled())
        network.startLiveRefresh();
    if (wifi.isEnabled())
        wifi.startLiveRefresh();
    ClipboardManager::shared().setMenuOpen(true);
    // Every menu does this: for whoever asks for the debug lines.
    menuBarManagerLog.debug(
        "Live widgets started (system %{bool,public}d, network %{bool,public}d, Wi-Fi %{bool,public}d)",
        system.isEnabled(), network.isEnabled(), wifi.isEnabled());
}

void MenuBarManager::stopLiveWidgets()
{
    if (SystemInfoManager::shared().isEnabled())
        SystemInfoManager::shared().stopLiveRefresh();
    if (NetworkManager::shared().isEnabled())
        NetworkManager::shared().stopLiveRefresh();
    if (WiFiManager::shared().isEnabled())
        WiFiManager::shared().stopLiveRefresh();
    ClipboardManager::shared().setMenuOpen(false);
    menuBarManagerLog.debug("Live widgets stopped");
}

} // namespace marbletray
