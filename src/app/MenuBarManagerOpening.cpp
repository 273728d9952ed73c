/*
 * Opens what a link points to and shows the windows needed when that cannot be done. A menu action
 * is turned back into its link, which is sent by type to the address opener, the note editor or
 * the file path. Files are checked on a background thread, and the result comes back to the
 * manager, which opens the file or shows the broken link panel. That panel and the bookmark repair
 * question both hand their work to the link store, after testing that manager and store still
 * exist. The window helpers at the end build, place and activate such panels.
 */
#include "app/MenuBarManager.h"

#include "menu/ActivationFocus.h"
#include "menu/AuxiliaryWindow.h"
#include "menu/BrokenLinkPopupView.h"
#include "menu/WindowPlacement.h"
#include "model/LinkStore.h"
#include "platform/Dispatch.h"
#include "platform/Log.h"
#include "platform/Strings.h"
#include "platform/desktop/LinkOpener.h"
#include "platform/desktop/PlainMessageBox.h"
#include "platform/desktop/WindowActivation.h"
#include "platform/desktop/Workspace.h"
#include "platform/files/Bookmarks.h"
#include "platform/look/WindowFit.h"

#include <QAction>
#include <QApplication>
#include <QCursor>
#include <QFileInfo>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>
#include <QWindow>

namespace marbletray {
namespace {
const Log menuBarManagerOpeningLog("MenuBarManager");

// How long the access to an opened file is held after the open was handed over.
constexpr int fileAccessHoldMs = 2000;

// Carries the result of the background check to the callback that acts on it, so the callback does
// not have to touch the file system again before deciding.
struct FileCheck
{
    std::optional<QUrl> url;
    bool exists = false;
    // When true, the access must be ended with one stopAccess for the same path, whether or not
    // the file exists.
    bool accessStarted = false;
    /// What opening it does (a program is not run unasked).
    LinkTarget target;
};
} // namespace

// An action that carries no link, such as a disabled placeholder item, is ignored.
void MenuBarManager::openLink(const QAction* action)
{
    if (const std::optional<LinkItem> link = linkOf(action)) {
        openLink(*link);
    }
}

void MenuBarManager::openLink(const LinkItem& link)
{
    switch (link.type) {
    case LinkType::File:
    case LinkType::Folder:
        openFileLink(link);
        break;
    case LinkType::Url:
        LinkOpener(m_workspace).openAddress(link.path, this);
        break;
    // A group has nothing to open: its members are reached through its submenu.
    case LinkType::Group:
        break;
    case LinkType::Note:
        openNoteEditor(link);
        break;
    }
}

// Both lambdas hold their own copy of the link, so the caller's reference need not outlive this
// call. The first only fills a FileCheck; everything that shows a window or uses the manager's
// members stays in the second.
void MenuBarManager::openFileLink(const LinkItem& link)
{
    // Resolving the bookmark and checking the file both touch the file system: off the main
    // thread, so that a hung network mount cannot freeze the menu.
    Dispatch::background(
        this,
        [link] {
            FileCheck check;
            check.url = link.getSecureURL();
            if (check.url) {
                const QString path = check.url->toLocalFile();
                check.accessStarted = Bookmarks::startAccess(path);
                check.exists = QFileInfo::exists(path);
                // A missing file keeps the default target, which is not read: the callback opens
                // the target only when exists is true.
                if (check.exists) {
                    check.target = LinkTarget::ofFile(path);
                }
            }
            return check;
        },
        [this, link](FileCheck check) {
            if (!check.url) {
                presentBrokenLink(link);
                return;
            }
            const QString path = check.url->toLocalFile();
            if (check.exists) {
                if (check.accessStarted) {
                    // Opening may go on after openFile returns, so the access is ended by a timer
                    // rather than here.
                    QTimer::singleShot(fileAccessHoldMs, this, [path] { Bookmarks::stopAccess(path); });
                }
                LinkOpener(m_workspace).openFile(check.target);
                return;
            }
            if (check.accessStarted) {
                Bookmarks::stopAccess(path);
            }
            presentBrokenLink(link);
        });
}

// Shows one panel at a time: a panel still open is closed before the new one is built. The panel's
// buttons act on a copy of the link taken now.
void MenuBarManager::presentBrokenLink(const LinkItem& link)
{
    if (m_brokenLinkWindow) {
        m_brokenLinkWindow->close();
    }
    QPointer<MenuBarManager> guard(this);
    auto closePanel = [guard] {
        if (guard && guard->m_brokenLinkWindow) {
            guard->m_brokenLinkWindow->close();
        }
    };
    // The store's work runs after the panel is gone, outside the button's click handler.
    auto afterClose = [guard](std::function<void(LinkStore&)> work) {
        // A zero delay queues the work for the event loop, after the current click has been
        // handled. The store is looked up again then, since it may have been replaced or unset
        // meanwhile.
        QTimer::singleShot(0, guard.data(), [guard, work = std::move(work)] {
            if (guard && guard->m_linkStore) {
                work(*guard->m_linkStore);
            }
        });
    };
    // The first callback relocates the link, the second removes it, and the last only closes the
    // panel.
    auto* view = new BrokenLinkPopupView(
        link.name, link.path,
        [closePanel, afterClose, link] {
            closePanel();
            afterClose([link](LinkStore& store) { store.relocateLink(link); });
        },
        [closePanel, afterClose, link] {
            closePanel();
            afterClose([link](LinkStore& store) { store.removeLink(link); });
        },
        closePanel);
    AuxiliaryWindow* panel = makeFixedPopup(view);
    panel->setObjectName(QStringLiteral("brokenLinkWindow"));
    m_brokenLinkWindow = panel;
    onWindowClose(panel, [guard, panel] {
        // Only the panel still on record clears the pointer, so a close of an older one cannot
        // drop a newer panel.
        if (guard && guard->m_brokenLinkWindow == panel) {
            guard->m_brokenLinkWindow = nullptr;
        }
    });
    panel->show();
    activateApp(panel);
    ActivationFocus::give(view);
}

void MenuBarManager::checkAndRepairBookmarks()
{
    if (!m_linkStore) {
        return;
    }
    QPointer<MenuBarManager> guard(this);
    m_linkStore->refreshStaleBookmarks([guard](bool unreachable) {
        if (!unreachable || !guard || !guard->m_linkStore) {
            return;
        }
        auto alert = std::make_unique<PlainMessageBox>(QMessageBox::Warning,
                                                       Strings::text(QStringLiteral("repair.alertTitle")),
                                                       Strings::text(QStringLiteral("repair.alertMessage")));
        alert->setObjectName(QStringLiteral("repairMessageBox"));
        QPushButton* fix =
            alert->addButton(Strings::text(QStringLiteral("repair.fix")), QMessageBox::AcceptRole);
        QPushButton* later =
            alert->addButton(Strings::text(QStringLiteral("repair.later")), QMessageBox::RejectRole);
        fix->setObjectName(QStringLiteral("fixPushButton"));
        later->setObjectName(QStringLiteral("laterPushButton"));
        alert->setDefaultButton(fix);
        alert->setEscapeButton(later);
        // The answer is the object name of the pressed button, so this text must match the name
        // given to the button above. The guard is tested again because the manager may have gone
        // while the question was open.
        if (PlainMessageBox::ask(std::move(alert)) == QLatin1String("fixPushButton") && guard &&
            guard->m_linkStore) {
            guard->m_linkStore->repairBookmarks();
        }
    });
}

// ---- Window utilities ------------------------------------------------------------------

AuxiliaryWindow* MenuBarManager::makeFixedPopup(QWidget* content)
{
    auto* panel = new AuxiliaryWindow(Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    // The panel is the only owner of its content; it goes once closed.
    panel->setAttribute(Qt::WA_DeleteOnClose);
    // No frame from the window manager: a line of its own sets it apart.
    panel->setDrawsBorder(true);
    auto* layout = new QVBoxLayout(panel);
    layout->setContentsMargins(0, 0, 0, 0);
    // The panel keeps to the size hint of its content and cannot be resized by the user.
    layout->setSizeConstraint(QLayout::SetFixedSize);
    layout->addWidget(content);
    // Sized before it is placed, because centring uses the panel's size.
    panel->adjustSize();
    noteWindowPlacementLimits();
    if (QScreen* screen = screenForMouseLocation(QCursor::pos())) {
        WindowFit::fit(*panel, screen->availableGeometry());
        panel->move(WindowPlacement::centredIn(screen->availableGeometry(), panel->size()));
    }
    return panel;
}

void MenuBarManager::onWindowClose(AuxiliaryWindow* window, std::function<void()> handler)
{
    // Each registration is its own one-shot connection: every handler runs once, on the
    // first accepted close, inside the `close()` call.
    connect(window, &AuxiliaryWindow::closing, window, std::move(handler), Qt::SingleShotConnection);
}

void MenuBarManager::activateApp(QWidget* window, const LaunchToken& token)
{
    noteWindowPlacementLimits();
    if (!window) {
        WindowActivation::endLaunch(token);
        return;
    }
    window->raise();
    // A widget has a window handle only once its native window exists, so callers show the window
    // first. Without a handle or a token, plain activation is requested and the launch is ended
    // here.
    if (QWindow* handle = window->windowHandle(); handle && !token.isEmpty()) {
        WindowActivation::activate(handle, token);
        return;
    }
    window->activateWindow();
    WindowActivation::endLaunch(token);
}

QScreen* MenuBarManager::screenForMouseLocation(const QPoint& point)
{
    const QList<QScreen*> screens = QGuiApplication::screens();
    QList<QRect> frames;
    frames.reserve(screens.size());
    for (const QScreen* screen : screens) {
        frames.append(screen->geometry());
    }
    // The frames are in the same order as the screens, so the index found for one is valid for the
    // other. The last argument is the primary screen's position in that list.
    const std::optional<qsizetype> index =
        WindowPlacement::screenIndexAt(frames, point, screens.indexOf(QGuiApplication::primaryScreen()));
    return index ? screens.at(*index) : nullptr;
}

void MenuBarManager::noteWindowPlacementLimits()
{
    // A Wayland compositor places windows itself, hides the pointer position from clients and
    // decides about focus: placement and activation are requests there.
    static bool noted = false;
    if (noted || !QGuiApplication::platformName().startsWith(QLatin1String("wayland"))) {
        return;
    }
    noted = true;
    menuBarManagerOpeningLog.notice(
        "Native Wayland session: window placement, stay-on-top and activation are best effort");
}

} // namespace marbletray
