/*
 * Shows a label beside a triangle and opens a pop-up frame on a click. Each opening builds a new
 * frame and asks the content callback for a new widget; closing deletes the frame. The guarded
 * pointer to the frame is the only record of whether a pop-up is open.
 */
#include "views/IconPopoverButton.h"

#include "platform/Strings.h"
#include "platform/look/Palette.h"
#include "platform/look/Symbols.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QScreen>
#include <QVBoxLayout>

namespace marbletray {
namespace {
constexpr int triangleSize = 9;
} // namespace

IconPopoverButton::IconPopoverButton(QWidget* label, std::function<QWidget*()> content, QWidget* parent)
    : QAbstractButton(parent)
    , m_label(label)
    , m_content(std::move(content))
{
    setObjectName(QStringLiteral("iconPopoverButton"));
    setToolTip(Strings::text(QStringLiteral("edit.icon")));
    setCursor(Qt::PointingHandCursor);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(3);
    if (m_label) {
        // Lets the mouse events through to the button; otherwise the label would be their target.
        m_label->setAttribute(Qt::WA_TransparentForMouseEvents);
        layout->addWidget(m_label);
    }
    auto* triangle = new QLabel(this);
    triangle->setPixmap(
        QPixmap::fromImage(Symbols::image(QStringLiteral("arrowtriangle.down.fill"), triangleSize,
                                          Palette::secondaryLabel(), devicePixelRatio())));
    triangle->setAttribute(Qt::WA_TransparentForMouseEvents);
    layout->addWidget(triangle);
    connect(this, &QAbstractButton::clicked, this, &IconPopoverButton::showPopover);
}

QSize IconPopoverButton::sizeHint() const
{
    return layout() ? layout()->sizeHint() : QAbstractButton::sizeHint();
}

void IconPopoverButton::paintEvent(QPaintEvent*)
{
    // Plain: the label and the triangle are the whole look.
}

bool IconPopoverButton::isPopoverShown() const
{
    return m_popover && m_popover->isVisible();
}

void IconPopoverButton::showPopover()
{
    if (isPopoverShown()) {
        return; // the click never closes it
    }
    auto* frame = new QFrame(this, Qt::Popup);
    frame->setObjectName(QStringLiteral("iconPopover"));
    // Deletes the frame and the content inside it on closing; the QPointer then turns null by
    // itself, so no stale frame is reached.
    frame->setAttribute(Qt::WA_DeleteOnClose);
    frame->setFrameShape(QFrame::StyledPanel);
    auto* layout = new QVBoxLayout(frame);
    layout->setContentsMargins(contentPadding, contentPadding, contentPadding, contentPadding);
    if (QWidget* content = m_content ? m_content() : nullptr) {
        layout->addWidget(content);
    }
    // The frame needs its final size here, because the centring below uses its width.
    frame->adjustSize();
    // Below the button, centred on it, kept on the screen.
    QPoint topLeft = mapToGlobal(QPoint(width() / 2 - frame->width() / 2, height()));
    if (const QScreen* screen = this->screen()) {
        const QRect available = screen->availableGeometry();
        // With an available area from 0 to 1919 and a frame 200 wide, x stays between 0 and 1719.
        // The inner max matters for a frame wider than the screen: std::clamp needs an upper bound
        // that is not below the lower one.
        topLeft.setX(std::clamp(topLeft.x(), available.left(),
                                std::max(available.left(), available.right() - frame->width())));
    }
    frame->move(topLeft);
    m_popover = frame;
    frame->show();
}

} // namespace marbletray
