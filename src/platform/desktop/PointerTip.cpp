#include "platform/desktop/PointerTip.h"

#include <QGuiApplication>
#include <QScreen>
#include <QStyleOption>
#include <QStylePainter>

namespace marbletray {

PointerTip::PointerTip(QWidget* parent)
    // On top, as a tool tip is anyway: without the hint asked here, Qt on X11 makes the window
    // again when it is first shown, and the new one takes input after all (a drag's source
    // then finds the words, not the window under them).
    : QLabel(parent, Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint |
                         Qt::WindowTransparentForInput | Qt::WindowDoesNotAcceptFocus)
{
    setObjectName(QStringLiteral("pointerTipLabel"));
    setAttribute(Qt::WA_ShowWithoutActivating);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setTextFormat(Qt::PlainText);
    setWordWrap(true);
    setForegroundRole(QPalette::ToolTipText);
    setBackgroundRole(QPalette::ToolTipBase);
    setPalette(QPalette(palette().color(QPalette::ToolTipText), palette().color(QPalette::ToolTipBase)));
    const int frame = style()->pixelMetric(QStyle::PM_ToolTipLabelFrameWidth, nullptr, this);
    setMargin(1 + frame);
    setIndent(1);
    setMaximumWidth(fontMetrics().averageCharWidth() * 48);
    m_expiry.setSingleShot(true);
    m_expiry.setInterval(shownForMs);
    connect(&m_expiry, &QTimer::timeout, this, &QWidget::hide);
}

void PointerTip::showAt(const QString& text, const QPoint& pointer)
{
    if (text != this->text()) {
        setText(text);
        adjustSize();
    }
    QScreen* screen = QGuiApplication::screenAt(pointer);
    const QRect room =
        screen ? screen->availableGeometry() : QRect(pointer - QPoint(4096, 4096), QSize(8192, 8192));
    // Behind the pointer on the way drags usually come (from above and to the left), so that
    // it is not where the pointer goes; where the screen has no room for that, another corner
    // beside the pointer, never over it.
    const QSize size = this->size();
    const int left = pointer.x() - gap - size.width();
    const int right = pointer.x() + gap;
    const int above = pointer.y() - gap - size.height();
    const int below = pointer.y() + gap;
    QPoint at(left, above);
    for (const QPoint& corner :
         {QPoint(left, above), QPoint(right, above), QPoint(left, below), QPoint(right, below)}) {
        if (room.contains(QRect(corner, size))) {
            at = corner;
            break;
        }
    }
    move(at);
    if (!isVisible()) {
        show();
    }
    m_expiry.start();
}

void PointerTip::paintEvent(QPaintEvent* event)
{
    QStylePainter painter(this);
    QStyleOptionFrame option;
    option.initFrom(this);
    painter.drawPrimitive(QStyle::PE_PanelTipLabel, option);
    painter.end();
    QLabel::paintEvent(event);
}

} // namespace marbletray
