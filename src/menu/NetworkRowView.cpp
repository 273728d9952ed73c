/*
 * Paints the download and upload rates as two blocks, each an arrow followed by a fixed-width slot
 * for its value. A signal from the manager only requests a repaint; paintEvent then reads the
 * current speed through downloadText and uploadText, so the row keeps no rate of its own. The
 * manager is held by reference and has to outlive the row.
 */
#include "menu/NetworkRowView.h"

#include "menu/MenuRowHost.h"
#include "platform/look/Palette.h"
#include "widgets/MenuRowValues.h"
#include "widgets/NetworkManager.h"

#include <QFontMetrics>
#include <QPainter>

namespace marbletray {

namespace {

constexpr int rateWidth = 64;
constexpr int blockSpacing = 4;
const QString noValue = QStringLiteral("—");

// The same sum as the offsets in drawBlock, which lets the upload block be placed from its right
// end; change both together.
int blockWidth(const QFontMetrics& metrics, const QString& arrow)
{
    return metrics.horizontalAdvance(arrow) + blockSpacing + rateWidth;
}

void drawBlock(QPainter& painter, int x, const QRect& band, const QString& arrow, const QColor& arrowColor,
               const QString& value, const QColor& valueColor)
{
    const QFontMetrics metrics = painter.fontMetrics();
    const int arrowWidth = metrics.horizontalAdvance(arrow);
    painter.setPen(arrowColor);
    painter.drawText(QRect(x, band.top(), arrowWidth + 1, band.height()), Qt::AlignLeft | Qt::AlignVCenter,
                     arrow);
    painter.setPen(valueColor);
    // Right-aligned in a slot of constant width, so the arrow stays put while the number of digits
    // changes.
    painter.drawText(QRect(x + arrowWidth + blockSpacing, band.top(), rateWidth, band.height()),
                     Qt::AlignRight | Qt::AlignVCenter, value);
}

} // namespace

NetworkRowView::NetworkRowView(NetworkManager& manager, QWidget* parent)
    : QWidget(parent)
    , m_manager(manager)
{
    setObjectName(QStringLiteral("networkRowView"));
    connect(&manager, &NetworkManager::currentSpeedChanged, this, qOverload<>(&QWidget::update));
}

QString NetworkRowView::downloadText() const
{
    const auto& speed = m_manager.currentSpeed();
    return speed ? MenuRowValues::formatSpeed(speed->bytesInPerSec) : noValue;
}

QString NetworkRowView::uploadText() const
{
    const auto& speed = m_manager.currentSpeed();
    return speed ? MenuRowValues::formatSpeed(speed->bytesOutPerSec) : noValue;
}

QSize NetworkRowView::sizeHint() const
{
    return {MenuRowHost::rowWidth, rowHeight};
}

void NetworkRowView::paintEvent(QPaintEvent*)
{
    ++m_paintCount;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    MenuRowHost::drawBand(painter, rect(), MenuRowHost::primary(this, 0.04));
    // Set before anything is measured: blockWidth and drawBlock both take their metrics from the
    // painter's current font.
    painter.setFont(MenuRowHost::font(10));
    const QRect band = rect().adjusted(14, 5, -14, -5);
    const QColor primary = MenuRowHost::primary(this);
    const QString up = QStringLiteral("↑");
    drawBlock(painter, band.left(), band, QStringLiteral("↓"), Palette::system(Palette::SystemColor::Cyan),
              downloadText(), primary);
    // QRect::right() is left + width - 1, hence the + 1: in a row 200 px wide the band covers 14
    // to 185 and the block ends flush at 186.
    drawBlock(painter, band.right() + 1 - blockWidth(painter.fontMetrics(), up), band, up,
              Palette::system(Palette::SystemColor::Orange), uploadText(), primary);
}

} // namespace marbletray
