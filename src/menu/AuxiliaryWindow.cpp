/*
 * Base behaviour of the top-level windows: it reports an accepted close through a signal and can
 * paint a thin line along the window's edge. The line's flag and the contents margins change
 * together, and the paint handler reads the flag and takes the colour from the current palette.
 */
#include "menu/AuxiliaryWindow.h"

#include <QCloseEvent>
#include <QPainter>
#include <QPalette>

namespace marbletray {

AuxiliaryWindow::AuxiliaryWindow(Qt::WindowFlags flags, QWidget* parent)
    : QWidget(parent, flags | Qt::Window)
{}

void AuxiliaryWindow::setDrawsBorder(bool draws)
{
    m_drawsBorder = draws;
    const int margin = draws ? borderWidth : 0;
    setContentsMargins(margin, margin, margin, margin);
    update();
}

QColor AuxiliaryWindow::borderColor(const QPalette& palette)
{
    // The Active group is named outright, so the line keeps its colour when the window becomes
    // inactive.
    const QColor window = palette.color(QPalette::Active, QPalette::Window);
    const bool dark = window.lightnessF() < 0.5;
    // A third of the way toward black (light palettes) or white (dark ones).
    const float toward = dark ? 1.0F : 0.0F;
    // A white channel gives 1 + (0 - 1) * 0.3 = 0.7; a dark one of 0.2 gives 0.2 + 0.8 * 0.35 =
    // 0.48.
    const float amount = dark ? 0.35F : 0.3F;
    const auto mix = [&](float channel) { return channel + (toward - channel) * amount; };
    return QColor::fromRgbF(mix(window.redF()), mix(window.greenF()), mix(window.blueF()));
}

void AuxiliaryWindow::closeEvent(QCloseEvent* event)
{
    QWidget::closeEvent(event);
    if (event->isAccepted()) {
        Q_EMIT closing();
    }
}

void AuxiliaryWindow::paintEvent(QPaintEvent* event)
{
    QWidget::paintEvent(event);
    if (!m_drawsBorder) {
        return;
    }
    QPainter painter(this);
    painter.setPen(QPen(borderColor(palette()), borderWidth));
    painter.setBrush(Qt::NoBrush);
    // The pen is centred on the path, so half a pixel inward puts the line exactly on the
    // outermost pixels.
    painter.drawRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5));
}

} // namespace marbletray
