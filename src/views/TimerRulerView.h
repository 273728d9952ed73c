#pragma once

#include <QElapsedTimer>
#include <QImage>
#include <QTimer>
#include <QVariantAnimation>
#include <QWidget>

#include <optional>
#include <utility>
#include <vector>

namespace marbletray {

class HoverFade;

/// A horizontal ruler of minute values (1 to 1440, zoned) slid under a fixed centre marker.
/// It moves by dragging (rubber band past the ends, flick inertia, spring snap), by
/// horizontal scrolling (snap 0.18 s after the last event), by the arrow keys and by the
/// accessibility increment and decrement actions. It is bound two-way to its owner's
/// minutes: the owner sets them with `setMinutes`, the ruler reports its writes with
/// `minutesChanged` (only tick values, also when unchanged).
class TimerRulerView final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TimerRulerView)
    Q_PROPERTY(int minutes READ minutes WRITE setMinutes NOTIFY minutesChanged)

public:
    static constexpr int scrollSnapDelayMs = 180;
    static constexpr int springMs = 450;

    explicit TimerRulerView(int minutes = 5, QWidget* parent = nullptr);

    int minutes() const { return m_minutes; }
    /// The owner's change: moves the ruler without animation and writes nothing back;
    /// ignored for the position while a drag is in progress.
    void setMinutes(int minutes);

    /// The ruler coordinate in tick-index units (the tick under the marker).
    double position() const { return m_position; }
    bool isDragging() const { return m_dragStartPosition.has_value(); }
    /// The centre marker's size: 1.25 while dragging, 1 otherwise, eased over 0.15 s.
    double markerScale() const;
    bool isScrollSnapPending() const { return m_scrollSnap.isActive(); }

    /// One tick up or down from the bound value (the accessibility actions and arrow keys).
    void increment();
    void decrement();

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

Q_SIGNALS:
    /// The ruler wrote `minutes` to its owner.
    void minutesChanged(int minutes);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void write(int minutes);
    void setPosition(double position);
    void springTo(int index);
    void dragChanged(double translation);
    void dragEnded(double translation, double velocity);
    void scrollSnap();
    const QImage& ribbon();
    double velocity() const;

    int m_minutes = 5;
    double m_position = 0.0;
    std::optional<double> m_dragStartPosition;
    HoverFade* m_markerGrowth = nullptr;
    std::optional<double> m_pressX;
    QTimer m_scrollSnap;
    QVariantAnimation m_spring;
    QImage m_ribbon;
    /// Recent pointer samples (ms, x) of the drag, for the release velocity.
    std::vector<std::pair<qint64, double>> m_samples;
    QElapsedTimer m_dragClock;
};

} // namespace marbletray
