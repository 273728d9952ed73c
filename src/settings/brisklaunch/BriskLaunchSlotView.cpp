/*
 * Shows one slot and turns mouse, keyboard and drag input into signals. The tile does not alter
 * its own content: a signal goes out, and the new content comes back through setApp, which
 * refreshes texts, badge and painting. A press inside the square is remembered until it becomes
 * either a click on release or a drag once the pointer has moved far enough. Hovering and dropping
 * ask the same acceptableDrop, so what lights the tile up is what it takes.
 */
#include "settings/brisklaunch/BriskLaunchSlotView.h"

#include "launch/BriskLaunchManager.h"
#include "menu/BriskLaunchIconImage.h"
#include "platform/Strings.h"
#include "platform/look/Palette.h"
#include "platform/look/PlainText.h"
#include "platform/look/Symbols.h"
#include "views/DragRunner.h"
#include "views/TextStyles.h"

#include <QApplication>
#include <QDrag>
#include <QDragEnterEvent>
#include <QMenu>
#include <QMimeData>
#include <QPainter>
#include <QPainterPath>
#include <QTimer>
#include <QToolButton>

namespace marbletray {
namespace {

constexpr qreal slotCornerRadius = 16;
constexpr int badgeSize = 18;

QColor accent(const QWidget& widget)
{
    return widget.palette().color(QPalette::Highlight);
}

QPixmap symbolPixmap(const QString& name, int size, const QColor& color, qreal ratio)
{
    return QPixmap::fromImage(Symbols::image(name, size, color, ratio));
}

} // namespace

BriskLaunchSlotView::BriskLaunchSlotView(int index, std::optional<BriskLaunchApp> app,
                                         BriskLaunchManager& manager, QWidget* parent)
    : QWidget(parent)
    , m_index(index)
    , m_manager(manager)
{
    setObjectName(QStringLiteral("slotTile%1").arg(index));
    setAcceptDrops(true);
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_Hover);
    // Has to come before the badge is placed, since the geometry below reads width(), which is 76
    // from here on.
    setFixedSize(sizeHint());

    m_removeButton = new QToolButton(this);
    m_removeButton->setObjectName(QStringLiteral("removeSlotButton"));
    m_removeButton->setAutoRaise(true);
    // The badge can be reached with Tab, but clicking it does not pull the focus away from where
    // it is.
    m_removeButton->setFocusPolicy(Qt::TabFocus);
    m_removeButton->setToolTip(Strings::text(QStringLiteral("brisklaunch.remove")));
    m_removeButton->setAccessibleName(Strings::text(QStringLiteral("brisklaunch.remove")));
    m_removeButton->setIconSize(QSize(14, 14));
    m_removeButton->setIcon(symbolPixmap(QStringLiteral("xmark.circle.fill"), 14, Palette::secondaryLabel(),
                                         devicePixelRatioF()));
    // The badge covers x 58 to 76 and y 0 to 18, while the square covers x 0 to 72 and y 4 to 76,
    // so it sticks out by 4 pixels at the top and at the right.
    m_removeButton->setGeometry(width() - badgeSize, 0, badgeSize, badgeSize);
    m_removeButton->setStyleSheet(QStringLiteral("QToolButton { border: none; padding: 0; }"));
    connect(m_removeButton, &QToolButton::clicked, this, &BriskLaunchSlotView::removeRequested);

    m_app = std::move(app);
    // Shows or hides the badge, so the button must exist by now.
    updateLook();
}

BriskLaunchSlotView::~BriskLaunchSlotView() = default;

QSize BriskLaunchSlotView::sizeHint() const
{
    return {tileSize + overhang, tileSize + overhang};
}

// The square sits at the bottom left, leaving a strip of 4 pixels above and to the right for the
// badge. Painting, clicks and the drag picture go by this rectangle, so a press on the strip does
// not start a click or a drag.
QRect BriskLaunchSlotView::tileRect() const
{
    return {0, overhang, tileSize, tileSize};
}

// The runner is borrowed, not owned: it has to outlive its use here. Null returns to the runner
// that startDrag makes for itself.
void BriskLaunchSlotView::setDragRunner(DragRunner* runner)
{
    m_dragRunner = runner;
}

// The panel refreshes all tiles on any change, so equal content returns early and costs no
// repaint.
void BriskLaunchSlotView::setApp(std::optional<BriskLaunchApp> app)
{
    if (app == m_app)
        return;
    m_app = std::move(app);
    updateLook();
}

void BriskLaunchSlotView::updateLook()
{
    m_removeButton->setVisible(m_app.has_value());
    if (!m_app) {
        setToolTip(Strings::text(QStringLiteral("brisklaunch.addWeb")));
        setAccessibleName(Strings::text(QStringLiteral("brisklaunch.empty")));
    } else if (m_app->isWeb()) {
        setToolTip(Strings::text(QStringLiteral("brisklaunch.edit")));
        setAccessibleName(m_app->name);
    } else {
        // Names come from desktop entries: plain text.
        setToolTip(PlainText::toolTip(m_app->name));
        setAccessibleName(m_app->name);
    }
    update();
}

// Paints from back to front: fill, icon and text, outline, and last the focus ring, so that the
// ring lies over the outline.
void BriskLaunchSlotView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF tile = QRectF(tileRect());
    const QColor secondary = Palette::secondaryLabel();
    const QColor highlight = accent(*this);

    if (!m_app) {
        if (m_targeted) {
            painter.setPen(Qt::NoPen);
            painter.setBrush(Palette::withAlpha(highlight, 0.10));
            painter.drawRoundedRect(tile, slotCornerRadius, slotCornerRadius);
        }
        const QColor content = Palette::withAlpha(secondary, 0.5);
        const QFont font = TextStyles::font(TextStyles::Style::Caption2);
        const int textHeight = QFontMetrics(font).height();
        // Centres icon, gap and text as one block. With a text height of 14 the block is 34 high;
        // the square's centre is at y 40, so the plus starts at 23 and the text at 23 + 20 = 43.
        const int top = int(tile.center().y()) - (16 + 4 + textHeight) / 2;
        const QPixmap plus = symbolPixmap(QStringLiteral("plus"), 16, content, devicePixelRatioF());
        painter.drawPixmap(QPointF(tile.center().x() - 8, top), plus);
        painter.setFont(font);
        painter.setPen(content);
        painter.drawText(QRectF(tile.left(), top + 20, tile.width(), textHeight), Qt::AlignCenter,
                         Strings::text(QStringLiteral("brisklaunch.empty")));
        // Dash lengths count in pen widths, so dividing by 1.5 gives dashes of 5 pixels and gaps
        // of 3. The flat cap keeps them so: Qt's default square cap would add 0.75 at both ends of
        // a dash and halve the gap.
        QPen dashed(m_targeted ? highlight : Palette::withAlpha(secondary, 0.3), 1.5);
        dashed.setDashPattern({5.0 / 1.5, 3.0 / 1.5});
        dashed.setCapStyle(Qt::FlatCap);
        painter.setPen(dashed);
        painter.setBrush(Qt::NoBrush);
        // Inset by half the pen width, which keeps the whole stroke inside the square.
        painter.drawRoundedRect(tile.adjusted(0.75, 0.75, -0.75, -0.75), slotCornerRadius, slotCornerRadius);
    } else {
        painter.setPen(Qt::NoPen);
        painter.setBrush(m_targeted ? Palette::withAlpha(highlight, 0.12)
                                    : Palette::withAlpha(secondary, 0.06));
        painter.drawRoundedRect(tile, slotCornerRadius, slotCornerRadius);

        const QFont font = TextStyles::font(TextStyles::Style::Caption2);
        const int textHeight = QFontMetrics(font).height();
        // The same centring with a 36-pixel band for the icon. With a text height of 14 the block
        // is 54 high and starts at y 13; the 32-pixel icon sits 2 lower to be centred in its band,
        // and the name starts at 53.
        const int top = int(tile.center().y()) - (36 + 4 + textHeight) / 2;
        const QPixmap icon = BriskLaunchIconImage::pixmap(*m_app, 32, devicePixelRatioF(),
                                                          palette().color(QPalette::Text), m_manager);
        painter.drawPixmap(QPointF(tile.center().x() - 16, top + 2), icon);
        painter.setFont(font);
        painter.setPen(palette().color(QPalette::Text));
        // 64 is the square's width less 4 pixels at either side, the same width as the text
        // rectangle below.
        const QString name = QFontMetrics(font).elidedText(m_app->name, Qt::ElideRight, 64);
        painter.drawText(QRectF(tile.center().x() - 32, top + 40, 64, textHeight),
                         Qt::AlignCenter | Qt::TextSingleLine, name);
        // The pencil hints that a click edits, which holds for web links but not for applications.
        if (m_app->isWeb() && m_hovered) {
            const QPixmap pencil = symbolPixmap(QStringLiteral("pencil"), 14, secondary, devicePixelRatioF());
            painter.drawPixmap(QPointF(tile.right() - 4 - 14, tile.bottom() - 4 - 14), pencil);
        }
        const qreal width = m_targeted ? 1.5 : 1.0;
        painter.setPen(QPen(m_targeted ? highlight : Palette::withAlpha(secondary, 0.2), width));
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(tile, slotCornerRadius, slotCornerRadius);
    }
    // The 2-pixel ring is inset by 1 and its radius reduced by 1, so its outer edge follows the
    // square's own rounded corner.
    if (hasFocus()) {
        painter.setPen(QPen(highlight, 2));
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(tile.adjusted(1, 1, -1, -1), slotCornerRadius - 1, slotCornerRadius - 1);
    }
}

// ---- Clicks and keys ------------------------------------------------------------------------

void BriskLaunchSlotView::activate()
{
    // A filled application tile falls through both branches: a click or Return on it does nothing,
    // and it is changed by dropping, dragging or removing.
    if (!m_app)
        showAddMenu();
    else if (m_app->isWeb())
        Q_EMIT editRequested();
}

void BriskLaunchSlotView::showAddMenu()
{
    // At most one menu per tile. The menu deletes itself on closing, and the QPointer then reads
    // null.
    if (m_addMenu)
        m_addMenu->close();
    auto* menu = new QMenu(this);
    menu->setObjectName(QStringLiteral("slotAddMenu"));
    menu->setAttribute(Qt::WA_DeleteOnClose);
    QAction* app = menu->addAction(Strings::text(QStringLiteral("brisklaunch.addApp")));
    app->setObjectName(QStringLiteral("addAppAction"));
    connect(app, &QAction::triggered, this, &BriskLaunchSlotView::addAppRequested);
    QAction* web = menu->addAction(Strings::text(QStringLiteral("brisklaunch.addWebLink")));
    web->setObjectName(QStringLiteral("addWebAction"));
    connect(web, &QAction::triggered, this, &BriskLaunchSlotView::addWebRequested);
    m_addMenu = menu;
    // popup() returns at once, so the mouse or key handler that led here finishes while the menu
    // is open; the choice arrives later through the actions' signals.
    menu->popup(mapToGlobal(tileRect().bottomLeft()));
}

void BriskLaunchSlotView::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton && tileRect().contains(event->position().toPoint()))
        m_pressPosition = event->position().toPoint();
    QWidget::mousePressEvent(event);
}

void BriskLaunchSlotView::mouseMoveEvent(QMouseEvent* event)
{
    // The distance is the sum of the horizontal and vertical offsets: with a drag distance of 10,
    // a move by 6 and 4 starts the drag, one by 6 and 3 does not. An empty tile has nothing to
    // drag.
    if (m_pressPosition && m_app && (event->buttons() & Qt::LeftButton) &&
        (event->position().toPoint() - *m_pressPosition).manhattanLength() >=
            QApplication::startDragDistance()) {
        // Forgotten before the drag runs, so a release that follows is not taken for a click as
        // well.
        m_pressPosition.reset();
        startDrag();
        return;
    }
    QWidget::mouseMoveEvent(event);
}

void BriskLaunchSlotView::mouseReleaseEvent(QMouseEvent* event)
{
    // A click needs both press and release inside the square; sliding off before letting go
    // cancels it.
    const bool click = m_pressPosition && event->button() == Qt::LeftButton &&
                       tileRect().contains(event->position().toPoint());
    m_pressPosition.reset();
    if (click)
        activate();
    QWidget::mouseReleaseEvent(event);
}

void BriskLaunchSlotView::keyPressEvent(QKeyEvent* event)
{
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Space:
        activate();
        event->accept();
        return;
    case Qt::Key_Delete:
    case Qt::Key_Backspace:
        // On an empty tile the key goes on to the base class, which leaves it unaccepted for the
        // parent widget.
        if (m_app) {
            Q_EMIT removeRequested();
            event->accept();
            return;
        }
        break;
    default:
        break;
    }
    QWidget::keyPressEvent(event);
}

void BriskLaunchSlotView::enterEvent(QEnterEvent* event)
{
    m_hovered = m_app.has_value();
    update();
    QWidget::enterEvent(event);
}

void BriskLaunchSlotView::leaveEvent(QEvent* event)
{
    m_hovered = false;
    update();
    QWidget::leaveEvent(event);
}

// ---- Dragging a slot ------------------------------------------------------------------------

void BriskLaunchSlotView::startDrag()
{
    auto* drag = new QDrag(this);
    // The payload names this slot by its index, which the receiving tile hands on in
    // moveRequested. The result of the drag is not used here, as the move is reported by the
    // target.
    drag->setMimeData(BriskLaunchDrop::slotMimeData(m_index));
    drag->setPixmap(grab(tileRect()));
    // The middle of the square, at 36, 36, so the picture hangs centred under the pointer wherever
    // the press was.
    drag->setHotSpot(QPoint(tileSize / 2, tileSize / 2));
    DragRunner ownRunner;
    DragRunner& runner = m_dragRunner ? *m_dragRunner : ownRunner;
    runner.exec(*drag, Qt::MoveAction);
    drag->deleteLater();
}

// ---- Drops ----------------------------------------------------------------------------------

std::optional<BriskLaunchDrop> BriskLaunchSlotView::acceptableDrop(const QMimeData& data) const
{
    // Parsed anew on each call, against the manager's present list of desktop applications.
    std::optional<BriskLaunchDrop> drop = BriskLaunchDrop::parse(data, m_manager.desktopApps());
    // A slot dropped on itself would change nothing.
    if (drop && drop->kind == BriskLaunchDrop::Kind::Move && drop->source == m_index)
        return std::nullopt;
    return drop;
}

// Called for each drag move, so it repaints just when the state flips.
void BriskLaunchSlotView::setTargeted(bool targeted)
{
    if (m_targeted == targeted)
        return;
    m_targeted = targeted;
    update();
}

void BriskLaunchSlotView::dragEnterEvent(QDragEnterEvent* event)
{
    // Entering is the first move: the same payload decides.
    dragMoveEvent(event);
}

// Decided again at each move; a refusal also takes the highlight away.
void BriskLaunchSlotView::dragMoveEvent(QDragMoveEvent* event)
{
    if (event->mimeData() && acceptableDrop(*event->mimeData())) {
        event->acceptProposedAction();
        setTargeted(true);
    } else {
        event->ignore();
        setTargeted(false);
    }
}

void BriskLaunchSlotView::dragLeaveEvent(QDragLeaveEvent* event)
{
    setTargeted(false);
    QWidget::dragLeaveEvent(event);
}

void BriskLaunchSlotView::dropEvent(QDropEvent* event)
{
    // A drop ends the drag without a leave event, so the highlight has to be cleared here, whether
    // or not the data is taken.
    setTargeted(false);
    // The payload is read again rather than kept from the hover, so the decision rests on the data
    // and the slots' state at the drop.
    const std::optional<BriskLaunchDrop> drop =
        event->mimeData() ? acceptableDrop(*event->mimeData()) : std::nullopt;
    if (!drop) {
        event->ignore();
        return;
    }
    event->acceptProposedAction();
    // The model changes after the drop event has returned, never inside it.
    QTimer::singleShot(0, this, [this, drop = *drop] {
        // Runs from the event loop with its own copy of the parsed drop, as the event and its data
        // may be gone by then. The tile is the timer's context: if it is destroyed first, nothing
        // is emitted.
        switch (drop.kind) {
        case BriskLaunchDrop::Kind::Move:
            Q_EMIT moveRequested(drop.source);
            break;
        case BriskLaunchDrop::Kind::Web:
            Q_EMIT webDropped(drop.address);
            break;
        case BriskLaunchDrop::Kind::App:
            Q_EMIT appDropped(drop.file);
            break;
        }
    });
}

} // namespace marbletray
