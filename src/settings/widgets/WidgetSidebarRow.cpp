/*
 * Shows one widget as a sidebar row and keeps it in step with the widget's service. Signals from
 * the service lead to refresh, which reads the on state and the icon colour afresh. Clicks,
 * hovering and switch flips leave as signals carrying the row's kind; the row writes no setting
 * and does not select itself. The host answers by calling setSelected, setHandleVisible and
 * refresh. The arrow keys are the exception: they move the focus straight to a sibling row and
 * leave the selection alone.
 */
#include "settings/widgets/WidgetSidebarRow.h"

#include "platform/look/Palette.h"
#include "platform/look/Symbols.h"
#include "settings/SwitchButton.h"
#include "settings/widgets/WidgetLook.h"
#include "views/HoverFade.h"
#include "views/TextStyles.h"

#include <QEnterEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QScrollArea>

#include <algorithm>

namespace marbletray {

WidgetSidebarRow::WidgetSidebarRow(WidgetType kind, const WidgetServices& services,
                                   WidgetReorderController& reorder, QWidget* parent)
    : WidgetReorderItem(kind, reorder, parent)
    , m_services(services)
    , m_icon(new QLabel(this))
    , m_title(new QLabel(WidgetLook::title(kind), this))
    , m_switch(new SwitchButton(this))
    , m_handle(new QLabel(this))
{
    setObjectName(WidgetTypes::rawValue(kind) + QStringLiteral("SidebarRow"));
    setAttribute(Qt::WA_Hover);
    // Focus comes by Tab or by setFocus from a sibling; a mouse click selects the row without
    // taking the keyboard focus.
    setFocusPolicy(Qt::TabFocus);
    setAccessibleName(WidgetLook::title(kind));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(10, 6, 10, 6);
    row->setSpacing(4);
    row->addSpacing(12);
    m_icon->setFixedSize(16, 16);
    m_icon->setAlignment(Qt::AlignCenter);
    row->addWidget(m_icon);
    m_title->setObjectName(QStringLiteral("titleLabel"));
    m_title->setTextFormat(Qt::PlainText);
    m_title->setFont(TextStyles::font(TextStyles::Style::Body));
    row->addWidget(m_title);
    // The stretch pushes the switch and the handle to the trailing edge, whatever the length of
    // the title.
    row->addStretch(1);
    m_switch->setObjectName(QStringLiteral("enableSwitchButton"));
    m_switch->setAccessibleName(WidgetLook::title(kind));
    row->addWidget(m_switch);
    // The handle keeps its place while hidden, so the switch never shifts.
    m_handle->setFixedSize(14, 14);
    m_handle->setAlignment(Qt::AlignCenter);
    row->addWidget(m_handle);

    // Passed on rather than written here: the host writes the setting and then calls refresh,
    // which shows what the service holds.
    connect(m_switch, &SwitchButton::clicked, this,
            [this](bool on) { Q_EMIT enableToggled(this->kind(), on); });
    m_handleFade = new HoverFade(
        120, QEasingCurve::InOutCubic, [this] { drawHandle(); }, this);
    // The row is the context, so the callback ends with it.
    m_services.connectLook(kind, this, [this] { refresh(); });
    refresh();
}

void WidgetSidebarRow::refresh()
{
    m_switch->setChecked(m_services.isEnabled(kind()));
    m_icon->setPixmap(QPixmap::fromImage(Symbols::image(
        WidgetLook::symbolName(kind()), 14, WidgetLook::iconColor(kind(), m_services), devicePixelRatioF())));
    drawHandle();
}

void WidgetSidebarRow::drawHandle()
{
    // The fade is null until the constructor has assigned it; a draw before that counts as hidden.
    const qreal shown = m_handleFade ? m_handleFade->progress() : 0.0;
    if (shown <= 0) {
        m_handle->setPixmap(QPixmap());
        return;
    }
    // The strength follows the fade up to a half: progress 0.5 gives 0.25, progress 1 gives 0.5.
    m_handle->setPixmap(QPixmap::fromImage(
        Symbols::image(QStringLiteral("line.3.horizontal"), 12,
                       Palette::withAlpha(Palette::secondaryLabel(), 0.5 * shown), devicePixelRatioF())));
}

// Changes the look and sends no signal, so the host can call it while it handles a click.
void WidgetSidebarRow::setSelected(bool selected)
{
    if (m_selected == selected)
        return;
    m_selected = selected;
    update();
}

void WidgetSidebarRow::setHandleVisible(bool visible)
{
    if (m_handleVisible == visible)
        return;
    m_handleVisible = visible;
    // The flag flips at once while the fade takes its time, so isHandleVisible can be ahead of
    // what is drawn.
    m_handleFade->setHovered(visible);
}

void WidgetSidebarRow::clickedOnItem()
{
    Q_EMIT clicked(kind());
}

// Painted from back to front: selection, focus ring, then the drop outline, which must stay
// visible on a selected row. The labels and the switch are children and appear above all three.
void WidgetSidebarRow::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (m_selected) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(Palette::withAlpha(palette().color(QPalette::Highlight), 0.18));
        painter.drawRoundedRect(QRectF(rect()), 6, 6);
    }
    if (hasFocus()) {
        painter.setPen(QPen(Palette::withAlpha(palette().color(QPalette::Highlight), 0.6), 1.5));
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 6, 6);
    }
    paintDropOutline(painter, 6);
}

void WidgetSidebarRow::keyPressEvent(QKeyEvent* event)
{
    switch (event->key()) {
    case Qt::Key_Space:
    case Qt::Key_Return:
    case Qt::Key_Enter:
        Q_EMIT clicked(kind());
        event->accept();
        return;
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_Home:
    case Qt::Key_End:
        // With a modifier held, these keys go to the base class like unknown ones, so a parent can
        // still use them.
        if (event->modifiers() == Qt::NoModifier) {
            focusSibling(Qt::Key(event->key()));
            event->accept();
            return;
        }
        break;
    default:
        break;
    }
    WidgetReorderItem::keyPressEvent(event);
}

void WidgetSidebarRow::focusSibling(Qt::Key key)
{
    // The list is one Tab stop, like the links tree: the arrows move within it.
    QList<WidgetSidebarRow*> rows =
        parentWidget()->findChildren<WidgetSidebarRow*>(Qt::FindDirectChildrenOnly);
    // isHidden is true for rows hidden explicitly, not for rows whose window is not shown yet.
    rows.removeIf([](const WidgetSidebarRow* row) { return row->isHidden(); });
    // Children are listed in the order they were added, which a reordering of the layout does not
    // change, so the position on screen decides.
    std::stable_sort(rows.begin(), rows.end(),
                     [](const WidgetSidebarRow* a, const WidgetSidebarRow* b) { return a->y() < b->y(); });
    const qsizetype at = rows.indexOf(this);
    if (at < 0 || rows.isEmpty()) {
        return;
    }
    // The ends do not wrap: with 8 rows, Up on row 0 stays at 0 and Down on row 7 stays at 7.
    qsizetype to = at;
    switch (key) {
    case Qt::Key_Up:
        to = std::max<qsizetype>(0, at - 1);
        break;
    case Qt::Key_Down:
        to = std::min<qsizetype>(rows.size() - 1, at + 1);
        break;
    case Qt::Key_Home:
        to = 0;
        break;
    // Stands for End, the one key left of the four that keyPressEvent passes on.
    default:
        to = rows.size() - 1;
        break;
    }
    WidgetSidebarRow* target = rows.at(to);
    target->setFocus(Qt::OtherFocusReason);
    // A scroll area follows the focus by itself when Tab moves it, but not for setFocus, so the
    // nearest one is asked to scroll. Without one, nothing more happens.
    for (QWidget* w = target->parentWidget(); w; w = w->parentWidget()) {
        if (auto* area = qobject_cast<QScrollArea*>(w)) {
            area->ensureWidgetVisible(target, 0, 0);
            break;
        }
    }
}

void WidgetSidebarRow::focusInEvent(QFocusEvent* event)
{
    update();
    WidgetReorderItem::focusInEvent(event);
}

void WidgetSidebarRow::focusOutEvent(QFocusEvent* event)
{
    update();
    WidgetReorderItem::focusOutEvent(event);
}

void WidgetSidebarRow::enterEvent(QEnterEvent* event)
{
    Q_EMIT hoverChanged(kind(), true);
    WidgetReorderItem::enterEvent(event);
}

// Moving onto the row's own switch does not count as leaving, so the handle stays while the
// pointer is there.
void WidgetSidebarRow::leaveEvent(QEvent* event)
{
    Q_EMIT hoverChanged(kind(), false);
    WidgetReorderItem::leaveEvent(event);
}

void WidgetSidebarRow::changeEvent(QEvent* event)
{
    // Colours follow a change of the desktop's appearance.
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::StyleChange)
        refresh();
    WidgetReorderItem::changeEvent(event);
}

} // namespace marbletray
