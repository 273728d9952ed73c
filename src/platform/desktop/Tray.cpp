#include "platform/desktop/Tray.h"

#include "platform/Clock.h"
#include "platform/Log.h"
#include "platform/desktop/TrayHostWatcher.h"

#include <QGuiApplication>
#include <QEvent>
#include <QSystemTrayIcon>
#include <QWidget>

namespace marbletray {
namespace {
const Log trayLog("MenuBarManager");
// Some tray hosts report one click twice (press and release, or click and double click):
// a second report this soon is the same click, unless the user acted in a menu of ours
// in between.
constexpr qint64 activationDebounceMs = 250;
} // namespace

Tray::Tray(QObject* parent)
    : QObject(parent)
{
    // The X11 tray (XEmbed) is usable only through the X11 platform plugin.
    const bool onX11 = QGuiApplication::platformName() == QLatin1String("xcb");
    m_hosts = new TrayHostWatcher(onX11 ? qgetenv("DISPLAY") : QByteArray(), this);
    // Presses and keys in our menus are seen, so that a click on the icon right after one
    // is taken as the new click it is.
    QCoreApplication::instance()->installEventFilter(this);
    connect(m_hosts, &TrayHostWatcher::statusNotifierHostChanged, this, [this](bool available) {
        if (available) {
            showWhenAvailable();
        }
    });
    connect(m_hosts, &TrayHostWatcher::x11TrayAppeared, this, &Tray::onX11TrayAppeared);
}

Tray::~Tray() = default;

void Tray::setIcon(const QIcon& icon)
{
    m_iconImage = icon;
    if (m_icon) {
        m_icon->setIcon(icon);
    }
}

void Tray::setToolTip(const QString& text)
{
    m_toolTip = text;
    if (m_icon) {
        m_icon->setToolTip(text);
    }
}

void Tray::showMessage(const QString& title, const QString& text)
{
    m_lastMessage = title + QLatin1Char('\n') + text;
    if (m_icon && m_icon->isVisible()) {
        m_icon->showMessage(title, text, QSystemTrayIcon::Warning);
        return;
    }
    m_pendingMessage = std::make_pair(title, text);
}

bool Tray::isVisible() const
{
    return m_icon && m_icon->isVisible();
}

QRect Tray::geometry() const
{
    return isVisible() ? m_icon->geometry() : QRect();
}

void Tray::show()
{
    m_wanted = true;
    showWhenAvailable();
}

void Tray::showWhenAvailable()
{
    if (!m_wanted || m_icon) {
        return;
    }
    if (!m_hosts->hasHost()) {
        if (!m_waitLogged) {
            m_waitLogged = true;
            trayLog.notice("No system tray available yet; the icon appears when a tray starts");
        }
        return;
    }
    createIcon();
    m_icon->show();
    if (m_pendingMessage) {
        m_icon->showMessage(m_pendingMessage->first, m_pendingMessage->second, QSystemTrayIcon::Warning);
        m_pendingMessage.reset();
    }
}

void Tray::onX11TrayAppeared()
{
    if (!m_icon) {
        showWhenAvailable();
        return;
    }
    // An icon embedded in a tray that went away is not re-embedded by Qt on its own:
    // showing it again docks it in the new tray.
    if (m_usesXEmbed && m_wanted) {
        m_icon->hide();
        m_icon->show();
    }
}

void Tray::createIcon()
{
    // Qt decides once per process, when the first icon is made, whether to use the
    // status-notifier protocol; the icon is therefore made only once a host is known, so
    // that a watcher starting after us is not missed.
    m_usesXEmbed = !m_hosts->hasStatusNotifierHost();
    m_icon = new QSystemTrayIcon(m_iconImage, this);
    if (!m_toolTip.isEmpty()) {
        m_icon->setToolTip(m_toolTip);
    }
    connect(m_icon, &QSystemTrayIcon::activated, this,
            [this](QSystemTrayIcon::ActivationReason reason) { onActivated(reason); });
    trayLog.info("Tray icon shown (%{public}s)", m_usesXEmbed ? "X11 tray" : "status notifier");
}

bool Tray::eventFilter(QObject* watched, QEvent* event)
{
    const QEvent::Type type = event->type();
    if (type == QEvent::MouseButtonPress || type == QEvent::KeyPress) {
        const auto* widget = qobject_cast<QWidget*>(watched);
        if (widget != nullptr && widget->window()->windowType() == Qt::Popup) {
            m_lastActivationMs = -1;
        }
    }
    return QObject::eventFilter(watched, event);
}

void Tray::onActivated(int reason)
{
    const qint64 nowMs = Clock::current().monotonicMs();
    if (m_lastActivationMs >= 0 && nowMs - m_lastActivationMs < activationDebounceMs) {
        return;
    }
    m_lastActivationMs = nowMs;
    switch (reason) {
    case QSystemTrayIcon::Trigger:
    case QSystemTrayIcon::DoubleClick:
        Q_EMIT leftClicked();
        break;
    case QSystemTrayIcon::Context:
        Q_EMIT rightClicked();
        break;
    default:
        break;
    }
}

} // namespace marbletray
