/*
 * The flag is set only when a visible window is hidden here, so activation does not bring back one
 * that was already hidden.
 */
#include "menu/HideWhileInactive.h"

#include <QGuiApplication>
#include <QWidget>

namespace marbletray {

HideWhileInactive::HideWhileInactive(QWidget* window)
    : QObject(window)
    , m_window(window)
{
    setObjectName(QStringLiteral("hideWhileInactive"));
    connect(qApp, &QGuiApplication::applicationStateChanged, this,
            &HideWhileInactive::applicationStateChanged);
}

void HideWhileInactive::applicationStateChanged(Qt::ApplicationState state)
{
    if (state == Qt::ApplicationActive) {
        if (m_hidden) {
            m_hidden = false;
            m_window->show();
            m_window->raise();
        }
        return;
    }
    // A further inactive state finds the window hidden already and leaves the flag set for the
    // next activation.
    if (m_window->isVisible()) {
        m_hidden = true;
        m_window->hide();
    }
}

} // namespace marbletray
