#pragma once

#include <QTimer>
#include <QWidget>

namespace marbletray {

/// A small indeterminate circular progress indicator: an arc turning while the widget is
/// shown; standing still where the desktop asks for less motion.
class ActivitySpinner final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ActivitySpinner)

public:
    explicit ActivitySpinner(int diameter, QWidget* parent = nullptr);

    bool isTurning() const { return m_timer.isActive(); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    QTimer m_timer;
    int m_angle = 0;
};

} // namespace marbletray
