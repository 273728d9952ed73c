/*
 * Fits a window to a screen area by size alone, without moving it. The frame is subtracted from
 * the area to get the room; content that needs more is moved into a scroll area, and the window's
 * minimum and current sizes are then capped.
 */
#include "platform/look/WindowFit.h"

#include <QLayout>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyle>
#include <QWidget>

#include <algorithm>

namespace marbletray::WindowFit {

QMargins frameOf(const QWidget& window)
{
    if (window.windowFlags().testFlag(Qt::FramelessWindowHint) || window.windowType() == Qt::Popup) {
        return {};
    }
    const QRect frame = window.frameGeometry();
    const QRect client = window.geometry();
    // Equal rectangles mean that no frame is known yet, so the guess below is used.
    if (window.isVisible() && frame != client) {
        return {client.left() - frame.left(), client.top() - frame.top(), frame.right() - client.right(),
                frame.bottom() - client.bottom()};
    }
    // Not mapped yet: a title bar and thin borders, as most window managers draw them.
    const int title = std::max(window.style()->pixelMetric(QStyle::PM_TitleBarHeight), 24) + 8;
    return {4, title, 4, 4};
}

QSize room(const QRect& area, const QMargins& frame)
{
    return {std::max(1, area.width() - frame.left() - frame.right()),
            std::max(1, area.height() - frame.top() - frame.bottom())};
}

void fit(QWidget& window, const QRect& area)
{
    const QSize space = room(area, frameOf(window));
    QLayout* layout = window.layout();
    const QSize needed = layout ? layout->totalMinimumSize() : window.minimumSizeHint();
    QWidget* content = layout && layout->count() == 1 ? layout->itemAt(0)->widget() : nullptr;
    // Content that is already a scroll area is left alone, so a repeated call does not wrap it
    // twice.
    if (content && !qobject_cast<QScrollArea*>(content) &&
        (needed.width() > space.width() || needed.height() > space.height())) {
        // Too long for this screen: the content scrolls instead of going past its edge.
        const QSize wanted = content->sizeHint();
        layout->removeWidget(content);
        auto* scroll = new QScrollArea(&window);
        scroll->setObjectName(QStringLiteral("windowScrollArea"));
        scroll->setFrameShape(QFrame::NoFrame);
        scroll->setWidgetResizable(true);
        scroll->setWidget(content);
        layout->addWidget(scroll);
        // Another constraint could let the layout override the sizes set below.
        layout->setSizeConstraint(QLayout::SetDefaultConstraint);
        const int bar = window.style()->pixelMetric(QStyle::PM_ScrollBarExtent);
        window.setMinimumSize(QSize(0, 0));
        window.resize(QSize(wanted.width() + bar, wanted.height() + bar).boundedTo(space));
    }
    // The minimum is lowered first, because a resize cannot go below it.
    window.setMinimumSize(window.minimumSize().boundedTo(space));
    window.resize(window.size().boundedTo(space));
}

} // namespace marbletray::WindowFit
