#pragma once

#include <QApplication>
#include <QMessageBox>
#include <QWidget>

namespace marbletray::test {

/// The alert that a link or a slot could not be opened, once it is on screen; null before.
inline QMessageBox* openFailedBox()
{
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (widget->objectName() == QLatin1String("openFailedMessageBox") && widget->isVisible())
            return qobject_cast<QMessageBox*>(widget);
    }
    return nullptr;
}

} // namespace marbletray::test
