#pragma once

#include <QColor>
#include <QWidget>

class QPalette;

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

    /// Draws a line of `borderWidth` along the window's edge, inside it, and keeps its
    /// content clear of it. For frameless panels: the window manager draws them no frame, and
    /// on X11 without a compositor no shadow either, so without a line of their own they
    /// melt into a window of the same colours behind them.
    void setDrawsBorder(bool draws);
    bool drawsBorder() const { return m_drawsBorder; }

    static constexpr int borderWidth = 1;
    /// The line's colour: darker than the window in a light palette, lighter in a dark one,
    /// so that it stands apart from the panel and from a window of the same palette behind.
    static QColor borderColor(const QPalette& palette);

Q_SIGNALS:
    void closing();

protected:
    void closeEvent(QCloseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    bool m_drawsBorder = false;
};

} // namespace marbletray
