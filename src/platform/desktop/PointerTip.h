#pragma once

#include <QLabel>
#include <QTimer>

namespace marbletray {

/// Words beside the pointer while something is dragged, in the look of a tool tip. Unlike
/// Qt's tool tip, which stays where it was first shown (and so in the way of a pointer that
/// goes on past it, taking the drag off the window below), it goes where the pointer goes, on
/// the side a drag usually comes from: above and to the left, where the screen has room. It
/// takes no input. Like a tool tip it goes after a while without a move (a drag whose
/// program died says nothing more).
class PointerTip final : public QLabel
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(PointerTip)

public:
    explicit PointerTip(QWidget* parent = nullptr);

    /// Shows `text` (plain text) beside the pointer at the global position `pointer`, or moves
    /// it there.
    void showAt(const QString& text, const QPoint& pointer);

    /// The room left between the pointer and the tip's nearest corner.
    static constexpr int gap = 12;
    /// How long it stays without a move, as Qt's tool tip does.
    static constexpr int shownForMs = 10000;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QTimer m_expiry;
};

} // namespace marbletray
