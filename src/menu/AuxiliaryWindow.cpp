#include "menu/AuxiliaryWindow.h"

#include <QCloseEvent>

namespace marbletray {

AuxiliaryWindow::AuxiliaryWindow(Qt::WindowFlags flags, QWidget* parent)
    : QWidget(parent, flags | Qt::Window)
{}

void AuxiliaryWindow::closeEvent(QCloseEvent* event)
{
    QWidget::closeEvent(event);
    if (event->isAccepted()) {
        Q_EMIT closing();
    }
}

} // namespace marbletray
