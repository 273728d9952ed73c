#pragma once

#include <QColor>
#include <QWidget>

class QPainter;

namespace marbletray {

/// A progress bar drawn as a row of small rounded ticks that light up from the left. Used by
/// the timer row and by the system-load row's gauges.
class TimerTicksProgress final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TimerTicksProgress)

public:
    /// `tint` invalid: the system orange.
    explicit TimerTicksProgress(double progress = 0.0, const QColor& tint = {}, double tickWidth = 3.0,
                                double spacing = 4.0, QWidget* parent = nullptr);

    double progress() const { return m_progress; }
    /// Values outside 0…1 are clamped when drawn.
    void setProgress(double progress);
    QColor tint() const;
    double tickWidth() const { return m_tickWidth; }
    double spacing() const { return m_spacing; }

    /// The number of ticks in `width` points: as many as fit, but at least 2.
    static int tickCount(double width, double tickWidth, double spacing);
    /// How many of `count` ticks are lit at `progress` (clamped, rounded half away from zero).
    static int filledCount(int count, double progress);

    /// Draws the ticks of a bar into `area`; for rows that draw their own gauges.
    static void paintTicks(QPainter& painter, const QRectF& area, double progress, const QColor& tint,
                           double tickWidth, double spacing);

    QSize sizeHint() const override { return {100, 14}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    double m_progress = 0.0;
    QColor m_tint;
    double m_tickWidth = 3.0;
    double m_spacing = 4.0;
};

} // namespace marbletray
