#pragma once

#include <QColor>
#include <QWidget>

class QPainter;

namespace marbletray {

/// A signal meter of `count` bars rising left to right; the lit ones in the tint, the
/// others faint. Any signal above zero lights at least one bar.
class SignalBarsView final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SignalBarsView)

public:
    static constexpr double gap = 1.5;

    /// `tint` invalid: cyan.
    explicit SignalBarsView(double fraction, const QColor& tint = {}, int count = 6,
                            QWidget* parent = nullptr);

    void setFraction(double fraction);
    /// The bar rectangles for an area of `size`, left to right.
    static QList<QRectF> barRects(const QSizeF& size, int count);
    /// Draws the meter into `area`.
    static void paint(QPainter& painter, const QRectF& area, double fraction, const QColor& tint, int count);

    QSize sizeHint() const override { return {26, 8}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    double m_fraction;
    QColor m_tint;
    int m_count;
};

} // namespace marbletray
