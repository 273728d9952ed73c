#include "app/MenuBarManager.h"

#include "capture/BriskAddLinkView.h"
#include "capture/BriskNoteEditorView.h"
#include "menu/ActivationFocus.h"
#include "menu/AuxiliaryWindow.h"
#include "menu/CustomTimerView.h"
#include "menu/HideWhileInactive.h"
#include "menu/NoteWindow.h"
#include "menu/TimerDoneView.h"
#include "menu/WiFiAPNameView.h"
#include "menu/WindowPlacement.h"
#include "model/LinkItemTables.h"
#include "model/LinkStore.h"
#include "platform/Log.h"
#include "platform/Strings.h"
#include "platform/desktop/Tray.h"
#include "platform/desktop/WindowActivation.h"
#include "platform/look/WindowFit.h"
#include "settings/SettingsController.h"
#include "settings/SettingsView.h"
#include "widgets/TimerManager.h"
#include "widgets/WiFiManager.h"

#include <QApplication>
#include <QCursor>
#include <QMenu>
#include <QMessageBox>
#include <QRandomGenerator>
#include <QScreen>
#include <QVBoxLayout>
#include <QWindow>

#include <iterator>

namespace marbletray {
namespace {
const Log menuBarManagerWindowsLog("MenuBarManager");

struct SettingsWindowShape
{
    const char* titleKey;
    QSize size;
    QSize minimum;
    std::optional<QSize> maximum;
    const char* objectName;
};

SettingsWindowShape shapeOf(MenuBarManager::SettingsMode mode)
{
    if (mode == MenuBarManager::SettingsMode::Content) {
        // Without the program's name: the desktop adds it after every title of ours.
        return {"settings.windowName", {800, 600}, {700, 500}, QSize(1200, 800), "SettingsWindow"};
    }
    return {"settings.showSettings", {580, 520}, {560, 480}, std::nullopt, "appSettingsWindow"};
}

/// Our questions on screen that wait for an answer on their own, with no window of ours
/// under them (the calendar access question, asked at start).
QList<QMessageBox*> waitingQuestions()
{
    QList<QMessageBox*> questions;
    const QWidgetList windows = QApplication::topLevelWidgets();
    for (QWidget* window : windows) {
        auto* question = qobject_cast<QMessageBox*>(window);
        if (question && question->isVisible() && question->parentWidget() == nullptr) {
            questions.append(question);
        }
    }
    return questions;
}

void bringWaitingQuestionsForward()
{
    const QList<QMessageBox*> questions = waitingQuestions();
    for (QMessageBox* question : questions) {
        MenuBarManager::activateApp(question);
    }
}

/// A question that waits for an answer stays in front of `window`, just shown: under a
/// settings window or its welcome sheet the user would not see that the program asks something.
void keepWaitingQuestionsInFront(QWidget* window)
{
    if (waitingQuestions().isEmpty()) {
        return;
    }
    if (window->isActiveWindow()) {
        bringWaitingQuestionsForward();
        return;
    }
    // A window just shown is activated once the desktop has mapped it, and raised with it:
    // the questions come forward after that, not before.
    if (QWindow* handle = window->windowHandle()) {
        QObject::connect(
            handle, &QWindow::activeChanged, window,
            [window] {
                if (window->isActiveWindow()) {
                    bringWaitingQuestionsForward();
                }
            },
            Qt::SingleShotConnection);
    }
}

/// Shows an open window again (restoring it when minimised) and raises it, the questions
/// that wait for an answer in front of it.
void bringForward(QWidget* window, const LaunchToken& token = {})
{
    if (window->isMinimized()) {
        window->showNormal();
    } else {
        window->show();
    }
    MenuBarManager::activateApp(window, token);
    keepWaitingQuestionsInFront(window);
}

} // namespace

void MenuBarManager::closeOpenMenus()
{
    // Submenus first: each close leaves the menu beneath it as the active popup.
    while (QWidget* popup = QApplication::activePopupWidget()) {
        if (!qobject_cast<QMenu*>(popup)) {
            return;
        }
        popup->close();
        if (QApplication::activePopupWidget() == popup) {
            return;
        }
    }
}

// ---- Settings windows ----------------------------------------------------------------------

AuxiliaryWindow* MenuBarManager::makeSettingsWindow(SettingsMode mode)
{
    if (!m_linkStore) {
        return nullptr;
    }
    const SettingsWindowShape shape = shapeOf(mode);
    Qt::WindowFlags flags = Qt::Window;
    if (mode == SettingsMode::Settings) {
        // The preferences can be closed, not minimised or zoomed from their title bar.
        flags |= Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint;
    }
    auto* window = new AuxiliaryWindow(flags);
    window->setObjectName(QLatin1String(shape.objectName));
    window->setAttribute(Qt::WA_DeleteOnClose);
    window->setWindowTitle(Strings::text(QLatin1String(shape.titleKey)));
    window->setMinimumSize(shape.minimum);
    if (shape.maximum) {
        window->setMaximumSize(*shape.maximum);
    }
    window->resize(shape.size);
    auto* layout = new QVBoxLayout(window);
    layout->setContentsMargins(0, 0, 0, 0);
    // The links editor and the preferences views come with the settings window; until a
    // factory is set the frame opens empty.
    if (m_settingsContentFactory) {
        if (QWidget* content = m_settingsContentFactory(mode, *m_linkStore)) {
            layout->addWidget(content);
            // The welcome sheet opens a moment after the window, on top of it.
            if (auto* view = qobject_cast<SettingsView*>(content)) {
                connect(view, &SettingsView::infoViewShown, window, &keepWaitingQuestionsInFront);
            }
        }
    }
    if (QScreen* screen = screenForMouseLocation(QCursor::pos())) {
        WindowFit::fit(*window, screen->availableGeometry());
        window->move(WindowPlacement::centredIn(screen->availableGeometry(),
                                                window->size().grownBy(WindowFit::frameOf(*window))));
    }
    return window;
}

void MenuBarManager::openSettings()
{
    showSettingsWindow({});
}

void MenuBarManager::bringSettingsForward(const LaunchToken& token)
{
    showSettingsWindow(token);
}

void MenuBarManager::showSettingsWindow(const LaunchToken& token)
{
    closeOpenMenus();
    if (m_settingsWindow) {
        bringForward(m_settingsWindow, token);
        return;
    }
    AuxiliaryWindow* window = makeSettingsWindow(SettingsMode::Content);
    if (!window) {
        WindowActivation::endLaunch(token);
        return;
    }
    m_settingsWindow = window;
    bringForward(window, token);
    const QPointer<MenuBarManager> guard(this);
    onWindowClose(window, [guard, window] {
        if (guard && guard->m_settingsWindow == window) {
            guard->m_settingsWindow = nullptr;
        }
    });
}

void MenuBarManager::openWidgetSettings(WidgetType kind)
{
    openSettings();
    if (!m_settingsWindow) {
        return;
    }
    if (auto* view = m_settingsWindow->findChild<SettingsView*>()) {
        view->controller().selectWidget(kind);
    }
}

void MenuBarManager::openAppSettings()
{
    closeOpenMenus();
    if (m_appSettingsWindow) {
        bringForward(m_appSettingsWindow);
        return;
    }
    AuxiliaryWindow* window = makeSettingsWindow(SettingsMode::Settings);
    if (!window) {
        return;
    }
    m_appSettingsWindow = window;
    bringForward(window);
    const QPointer<MenuBarManager> guard(this);
    onWindowClose(window, [guard, window] {
        if (guard && guard->m_appSettingsWindow == window) {
            guard->m_appSettingsWindow = nullptr;
        }
    });
}

void MenuBarManager::handleAppDidBecomeActive()
{
    // Here the application becomes active through one of its windows. One that stands on its
    // own (a timer panel, a note, the brisk-add window) comes alone: the settings windows
    // stay where the user left them, behind other programs' windows.
    if (QWindow* focus = QGuiApplication::focusWindow()) {
        const auto holdsFocus = [focus](QWidget* window) {
            return window && window->windowHandle() == focus;
        };
        if (!holdsFocus(m_settingsWindow.data()) && !holdsFocus(m_appSettingsWindow.data())) {
            return;
        }
    }
    QList<QWidget*> shown;
    for (QWidget* window : {m_settingsWindow.data(), m_appSettingsWindow.data()}) {
        if (window && window->isVisible() && !window->isMinimized()) {
            shown.append(window);
        }
    }
    for (QWidget* window : std::as_const(shown)) {
        window->raise();
    }
    if (!shown.isEmpty() && !QApplication::activeWindow()) {
        shown.first()->activateWindow();
    }
}

// ---- Access-point naming -------------------------------------------------------------------

void MenuBarManager::handleOpenWiFiAPNaming(const QString& bssid)
{
    closeOpenMenus();
    // A name can only be stored under a valid BSSID: a panel for anything else could not
    // save what the user types.
    if (!WiFiManager::normalizedBSSID(bssid)) {
        menuBarManagerWindowsLog.info("Access-point naming refused: not a BSSID");
        return;
    }
    if (m_wifiAPNameWindow) {
        // Its close handler empties the field during this call.
        m_wifiAPNameWindow->close();
    }
    WiFiManager& wifi = WiFiManager::shared();
    std::optional<QString> details;
    if (const std::optional<WiFiInfo>& info = wifi.currentInfo(); info && info->bssid == bssid) {
        details = info->technicalSummary();
    }
    const QPointer<MenuBarManager> guard(this);
    auto closePanel = [guard] {
        if (guard && guard->m_wifiAPNameWindow) {
            guard->m_wifiAPNameWindow->close();
        }
    };
    auto* view = new WiFiAPNameView(
        bssid, details, wifi.apName(bssid).value_or(QString()),
        [closePanel, bssid](const QString& name) {
            WiFiManager::shared().setAPName(name, bssid);
            closePanel();
        },
        closePanel);
    AuxiliaryWindow* panel = makeFixedPopup(view);
    panel->setObjectName(QStringLiteral("wifiAPNameWindow"));
    m_wifiAPNameWindow = panel;
    onWindowClose(panel, [guard, panel] {
        if (guard && guard->m_wifiAPNameWindow == panel) {
            guard->m_wifiAPNameWindow = nullptr;
        }
    });
    panel->show();
    activateApp(panel);
    ActivationFocus::give(view);
}

// ---- Timer panels --------------------------------------------------------------------------

void MenuBarManager::handleTimerFinished(qint64 seconds)
{
    if (m_timerDoneWindow) {
        // Its close handler empties the field during this call, before the new panel is kept.
        m_timerDoneWindow->close();
    }
    const QPointer<MenuBarManager> guard(this);
    auto* view = new TimerDoneView(TimerManager::label(seconds), [guard] {
        if (guard && guard->m_timerDoneWindow) {
            guard->m_timerDoneWindow->close();
        }
    });
    AuxiliaryWindow* panel = makeFixedPopup(view);
    panel->setObjectName(QStringLiteral("timerDoneWindow"));
    new HideWhileInactive(panel);
    m_timerDoneWindow = panel;
    onWindowClose(panel, [guard, panel] {
        if (guard && guard->m_timerDoneWindow == panel) {
            guard->m_timerDoneWindow = nullptr;
        }
    });
    panel->show();
    activateApp(panel);
    ActivationFocus::give(view);
}

void MenuBarManager::handleOpenTimerCustom()
{
    closeOpenMenus();
    if (m_customTimerWindow) {
        bringForward(m_customTimerWindow);
        return;
    }
    const QPointer<MenuBarManager> guard(this);
    auto closePanel = [guard] {
        if (guard && guard->m_customTimerWindow) {
            guard->m_customTimerWindow->close();
        }
    };
    auto* view = new CustomTimerView(
        [closePanel](int seconds) {
            if (seconds > 0) {
                TimerManager::shared().start(seconds);
            }
            closePanel();
        },
        closePanel);
    AuxiliaryWindow* panel = makeFixedPopup(view);
    panel->setObjectName(QStringLiteral("customTimerWindow"));
    new HideWhileInactive(panel);
    m_customTimerWindow = panel;
    onWindowClose(panel, [guard, panel] {
        if (guard && guard->m_customTimerWindow == panel) {
            guard->m_customTimerWindow = nullptr;
        }
    });
    panel->show();
    activateApp(panel);
    ActivationFocus::give(view);
}

// ---- Notes and brisk add -------------------------------------------------------------------

void MenuBarManager::openBriskAdd(std::optional<QUuid> preselectedGroupId)
{
    closeOpenMenus();
    if (m_briskAddWindow) {
        // An open window keeps what the user has begun in it, its group included.
        bringForward(m_briskAddWindow);
        return;
    }
    if (!m_linkStore) {
        return;
    }
    const QPointer<MenuBarManager> guard(this);
    auto* view = new BriskAddLinkView(*m_linkStore, preselectedGroupId, [guard] {
        if (guard && guard->m_briskAddWindow) {
            guard->m_briskAddWindow->close();
        }
    });
    AuxiliaryWindow* panel = makeFixedPopup(view);
    panel->setObjectName(QStringLiteral("briskAddWindow"));
    panel->setAutoFillBackground(true);
    m_briskAddWindow = panel;
    panel->show();
    activateApp(panel);
    ActivationFocus::give(view);
    onWindowClose(panel, [guard, panel] {
        if (guard && guard->m_briskAddWindow == panel) {
            guard->m_briskAddWindow = nullptr;
        }
    });
}

void MenuBarManager::openNoteEditor(const LinkItem& note)
{
    if (QWidget* open = m_noteWindows.value(note.id)) {
        // The open window stays as it is: its title, colour and editor are not rebuilt.
        bringForward(open);
        return;
    }
    if (!m_linkStore) {
        return;
    }
    // The note editor comes with the capture windows; until a factory is set no note opens.
    if (!m_noteEditorFactory) {
        menuBarManagerWindowsLog.info("No note editor: the note is not opened");
        return;
    }
    const QPoint pointer = QCursor::pos();
    QScreen* screen = screenForMouseLocation(pointer);
    if (!screen) {
        return;
    }
    auto* window = new NoteWindow(note, m_linkStore, m_noteEditorFactory(note.id, *m_linkStore));
    // Opened from the tray, the pointer is at the icon: the window goes below (or beside)
    // its panel, also where the panel reserves no room of the screen.
    const QRect area = WindowPlacement::clearOf(screen->availableGeometry(), screen->geometry(),
                                                m_tray ? m_tray->geometry() : QRect());
    WindowFit::fit(*window, area);
    window->move(
        WindowPlacement::aroundPointer(area, window->size().grownBy(WindowFit::frameOf(*window)), pointer));
    m_noteWindows.insert(note.id, window);
    window->show();
    activateApp(window);
    ActivationFocus::give(window->editor());
    const QPointer<MenuBarManager> guard(this);
    if (auto* editor = qobject_cast<BriskNoteEditorView*>(window->editor())) {
        // The note deleted meanwhile: nothing unsaved closes the window; typed text went to a
        // new note, which the window shows from now on.
        connect(editor, &BriskNoteEditorView::noteRemoved, window, &QWidget::close);
        // Style buttons only above text they can style.
        window->setStyleButtonsEnabled(editor->isTextEditable());
        connect(editor, &BriskNoteEditorView::textEditableChanged, window,
                &NoteWindow::setStyleButtonsEnabled);
        connect(editor, &BriskNoteEditorView::noteReplaced, window,
                [guard, window](const QUuid& removedId, const QUuid& keptId, const QString& keptName) {
                    if (!guard || guard->m_noteWindows.value(removedId) != window) {
                        return; // closing already
                    }
                    guard->m_noteWindows.remove(removedId);
                    guard->m_noteWindows.insert(keptId, window);
                    window->showNote(keptId, keptName);
                });
    }
    onWindowClose(window, [guard, window] {
        if (!guard) {
            return;
        }
        for (auto it = guard->m_noteWindows.begin(); it != guard->m_noteWindows.end();) {
            it = it.value() == window ? guard->m_noteWindows.erase(it) : std::next(it);
        }
    });
}

void MenuBarManager::createAndOpenBriskNote()
{
    closeOpenMenus();
    if (!m_linkStore) {
        return;
    }
    LinkItem note = LinkItem::makeNote(Strings::text(QStringLiteral("note.defaultName")));
    note.customIconColor = LinkItem::randomNoteColor(*QRandomGenerator::global());
    note.noteContent = QString();
    m_linkStore->addLink(note);
    openNoteEditor(note);
}

} // namespace marbletray
