#pragma once

#include <QWidget>

namespace marbletray {

/// A top-level window opened by the menu-bar controller (panels, note and settings
/// windows). It tells its owner when it closes: `closing` is emitted once per accepted close
/// event, synchronously inside `close()`, before the window hides. A window destroyed without
/// being closed emits nothing, so a late signal can never clear a field that already holds a
/// newer window. Subclasses that override `closeEvent` decide first, then call this one.
class AuxiliaryWindow : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(AuxiliaryWindow)

public:
    explicit AuxiliaryWindow(Qt::WindowFlags flags, QWidget* parent = nullptr);

Q_SIGNALS:
    void closing();

protected:
    void closeEvent(QCloseEvent* event) override;
};

} // namespace marbletray
