#include "app/QuitShortcut.h"

#include <QApplication>
#include <QKeyEvent>
#include <QWidget>

namespace marbletray {

QuitShortcut::QuitShortcut(QObject* parent)
    : QObject(parent)
{
    qApp->installEventFilter(this);
}

QuitShortcut::~QuitShortcut()
{
    if (qApp) {
        qApp->removeEventFilter(this);
    }
}

bool QuitShortcut::eventFilter(QObject* watched, QEvent* event)
{
    // A key press travels from the focus widget up to its window: the first delivery is
    // the one to take, before a field or a dialog treats the keys as its own.
    if (event->type() != QEvent::KeyPress) {
        return false;
    }
    auto* key = static_cast<QKeyEvent*>(event);
    // Ctrl+Q, also where the platform theme binds no Quit keys (it then falls back to a
    // scheme without them).
    const bool ctrlQ =
        key->key() == Qt::Key_Q && (key->modifiers() & ~Qt::KeypadModifier) == Qt::ControlModifier;
    if ((!ctrlQ && !key->matches(QKeySequence::Quit)) || key->isAutoRepeat()) {
        return false;
    }
    auto* widget = qobject_cast<QWidget*>(watched);
    if (!widget || widget->window()->windowType() == Qt::Popup) {
        return false;
    }
    Q_EMIT triggered();
    return true;
}

} // namespace marbletray
