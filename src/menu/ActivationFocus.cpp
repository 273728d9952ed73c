#include "menu/ActivationFocus.h"

#include <QApplication>
#include <QEvent>
#include <QWidget>

namespace marbletray {

ActivationFocus::ActivationFocus(QWidget* field)
    : QObject(field->window())
    , m_field(field)
{
    field->window()->installEventFilter(this);
}

void ActivationFocus::give(QWidget* field)
{
    if (!field) {
        return;
    }
    field->setFocus(Qt::OtherFocusReason);
    if (!field->window()->isActiveWindow()) {
        new ActivationFocus(field);
    }
}

bool ActivationFocus::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::WindowActivate && watched == parent()) {
        QWidget* window = static_cast<QWidget*>(watched);
        QWidget* focus = QApplication::focusWidget();
        // Whatever the activation did, the keys go to the field unless the user has put
        // the focus on another control of the window already.
        if (m_field && (!focus || focus == window || focus->window() != window)) {
            m_field->setFocus(Qt::ActiveWindowFocusReason);
        }
        window->removeEventFilter(this);
        deleteLater();
    }
    return false;
}

} // namespace marbletray
