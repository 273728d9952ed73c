/*
 * Turns the activations of a system tray icon into separate left and right click signals. Showing
 * runs through one check: with a tray host present the icon appears and the retry timer stops,
 * otherwise the timer repeats the check. Both kinds of click share one timestamp.
 */
#include "platform/Tray.h"

#include "platform/Clock.h"
#include "platform/Log.h"

#include <QSystemTrayIcon>

namespace marbletray {
namespace {
const Log log("MenuBarManager");
// Some tray hosts report one click twice (press and release, or click and double click).
constexpr qint64 activationDebounceMs = 250;
constexpr int hostRetryMs = 3000;
} // namespace

Tray::Tray(QObject* parent)
    : QObject(parent)
    , m_icon(new QSystemTrayIcon(this))
{
    m_retry.setInterval(hostRetryMs);
    connect(&m_retry, &QTimer::timeout, this, &Tray::showWhenAvailable);
    connect(m_icon, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
        const qint64 nowMs = Clock::current().monotonicMs();
        // A dropped repeat leaves the stamp alone: after a click at 1000 ms, one at 1100 is
        // ignored and one at 1250 passes. A negative stamp means no activation yet.
        if (m_lastActivationMs >= 0 && nowMs - m_lastActivationMs < activationDebounceMs) {
            return;
        }
        // Set before the reason is looked at, so an activation that emits nothing also holds back
        // the next.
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
    });
}

Tray::~Tray() = default;

void Tray::setIcon(const QIcon& icon)
{
    m_icon->setIcon(icon);
}
QIcon Tray::icon() const
{
    return m_icon->icon();
}
void Tray::setToolTip(const QString& text)
{
    m_icon->setToolTip(text);
}
bool Tray::isVisible() const
{
    return m_icon->isVisible();
}

void Tray::show()
{
    showWhenAvailable();
}

void Tray::showWhenAvailable()
{
    if (QSystemTrayIcon::isSystemTrayAvailable()) {
        m_retry.stop();
        m_icon->show();
        return;
    }
    // While the timer runs, further failed checks neither log again nor restart the interval.
    if (!m_retry.isActive()) {
        log.notice("No system tray available yet; trying again every %d s", hostRetryMs / 1000);
        m_retry.start();
    }
}

} // namespace marbletray
