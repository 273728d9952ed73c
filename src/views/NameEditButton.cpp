/*
 * Draws a name with a pencil beside it as one button, and on a click opens a pop-up where a copy
 * of that name can be edited. The edited text lives in the button rather than in the field: typing
 * writes it through `setEditingName`, and the host's two callbacks set it before the pop-up opens
 * and read it when it is confirmed. The displayed name stays separate and changes only through
 * `setDisplayName`. Size hint, shortening and painting share one set of paddings and font metrics,
 * so they must change together.
 */
#include "views/NameEditButton.h"

#include "platform/Strings.h"
#include "platform/look/Palette.h"
#include "platform/look/PlainText.h"
#include "platform/look/Symbols.h"
#include "views/HoverFade.h"
#include "views/TextStyles.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QToolButton>

#include <cmath>

namespace marbletray {
namespace {
constexpr int namePencilSize = 14;
constexpr int glyphGap = 6;
constexpr int confirmSize = 22;
} // namespace

NameEditButton::NameEditButton(const QString& displayName, std::function<void()> onOpen,
                               std::function<void()> onSave, QWidget* parent)
    : QAbstractButton(parent)
    , m_displayName(displayName)
    , m_onOpen(std::move(onOpen))
    , m_onSave(std::move(onSave))
{
    setObjectName(QStringLiteral("nameEditButton"));
    setCursor(Qt::PointingHandCursor);
    setAttribute(Qt::WA_Hover);
    // Set before the tool tip at the end, which measures the name in this font.
    setFont(TextStyles::font(TextStyles::Style::Title2, font()));
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    m_hover = new HoverFade(
        120, QEasingCurve::OutCubic, [this] { update(); }, this);
    connect(this, &QAbstractButton::clicked, this, &NameEditButton::open);
    updateToolTip();
}

void NameEditButton::setDisplayName(const QString& name)
{
    if (name != m_displayName) {
        m_displayName = name;
        updateGeometry();
        update();
        // A new name need not change the button's size, so no resize event can be relied on to
        // refresh the tool tip.
        updateToolTip();
    }
}

void NameEditButton::resizeEvent(QResizeEvent* event)
{
    QAbstractButton::resizeEvent(event);
    updateToolTip();
}

void NameEditButton::updateToolTip()
{
    // A shortened name is read whole in the tool tip; a whole one is told what a click does.
    setToolTip(shownName() == m_displayName ? Strings::text(QStringLiteral("edit.saveName"))
                                            : PlainText::toolTip(m_displayName));
}

// The equality check ends repeated calls early, and the signal goes out last, when field and
// button already agree with the new text.
void NameEditButton::setEditingName(const QString& name)
{
    if (name == m_editingName) {
        return;
    }
    m_editingName = name;
    // While the user types, the field already holds this text; setting it again would move the
    // cursor to the end.
    if (m_field && m_field->text() != name) {
        m_field->setText(name);
    }
    if (m_confirm) {
        m_confirm->setEnabled(canConfirm());
    }
    Q_EMIT editingNameChanged(name);
}

// Blanks are trimmed only for this test: " a " passes and stays in `m_editingName` with its
// blanks.
bool NameEditButton::canConfirm() const
{
    return !m_editingName.trimmed().isEmpty();
}

int NameEditButton::nameWidth() const
{
    // Measured as it is drawn: the exact advance rounded up, never down (a name that
    // fits must not be shortened for a fraction of a pixel).
    return int(std::ceil(QFontMetricsF(font(), this).horizontalAdvance(m_displayName)));
}

QString NameEditButton::shownName() const
{
    // The inverse of `sizeHint`: a name 100 wide asks for 136, and 136 - 16 - 6 - 14 leaves 100
    // again, so it is drawn whole. Widths below 36 give 0, not a negative room.
    const int textRoom = std::max(0, width() - 2 * horizontalPadding - glyphGap - namePencilSize);
    if (nameWidth() <= textRoom) {
        return m_displayName;
    }
    return QFontMetricsF(font(), this).elidedText(m_displayName, Qt::ElideMiddle, textRoom);
}

QSize NameEditButton::sizeHint() const
{
    return {horizontalPadding + nameWidth() + glyphGap + namePencilSize + horizontalPadding, fixedHeight};
}

QSize NameEditButton::minimumSizeHint() const
{
    // Room for about three average characters, so a layout can squeeze the button and `shownName`
    // then shortens the name.
    return {2 * horizontalPadding + glyphGap + namePencilSize + QFontMetrics(font()).averageCharWidth() * 3,
            fixedHeight};
}

void NameEditButton::enterEvent(QEnterEvent* event)
{
    m_hover->setHovered(true);
    QAbstractButton::enterEvent(event);
}

void NameEditButton::leaveEvent(QEvent* event)
{
    m_hover->setHovered(false);
    QAbstractButton::leaveEvent(event);
}

void NameEditButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor primary = palette().color(QPalette::WindowText);
    if (m_hover->progress() > 0) {
        QColor fill = primary;
        fill.setAlphaF(m_hover->between(0, 0.07));
        QPainterPath shape;
        shape.addRoundedRect(QRectF(rect()), 8, 8);
        painter.fillPath(shape, fill);
    }
    const QFontMetricsF metrics(font(), this);
    const QString shown = shownName();
    painter.setPen(primary);
    const QRect textRect(horizontalPadding, 0, int(std::ceil(metrics.horizontalAdvance(shown))), height());
    painter.drawText(textRect, Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine, shown);
    QColor pencil = Palette::secondaryLabel();
    pencil.setAlphaF(pencil.alphaF() * m_hover->between(0.4, 1.0));
    // `QRect::right()` is the last pixel inside, hence the + 1: text 100 wide from 8 ends at 107,
    // and the pencil starts at 114.
    const QRectF glyph(textRect.right() + 1 + glyphGap, (height() - namePencilSize) / 2.0, namePencilSize,
                       namePencilSize);
    painter.drawImage(glyph, Symbols::image(QStringLiteral("pencil"), namePencilSize, pencil, 2.0));
}

bool NameEditButton::isPopoverShown() const
{
    return m_popover && m_popover->isVisible();
}

void NameEditButton::open()
{
    // The host prepares the text first, so the field shows it when it opens.
    if (m_onOpen) {
        m_onOpen();
    }
    // Tested after the callback, so a click with the pop-up open still refreshes its text.
    // Visibility counts too, since a closed pop-up is deleted later and its pointer can still be
    // set.
    if (isPopoverShown()) {
        return;
    }
    auto* frame = new QFrame(this, Qt::Popup);
    frame->setObjectName(QStringLiteral("namePopover"));
    frame->setAttribute(Qt::WA_DeleteOnClose);
    frame->setFrameShape(QFrame::StyledPanel);
    auto* layout = new QHBoxLayout(frame);
    layout->setContentsMargins(popoverPadding, popoverPadding, popoverPadding, popoverPadding);
    layout->setSpacing(6);

    auto* field = new QLineEdit(m_editingName, frame);
    field->setObjectName(QStringLiteral("nameLineEdit"));
    field->setFixedWidth(fieldWidth);
    layout->addWidget(field);
    auto* confirmButton = new QToolButton(frame);
    confirmButton->setObjectName(QStringLiteral("confirmNameButton"));
    confirmButton->setAutoRaise(true);
    // A click on the button leaves the keyboard focus in the field.
    confirmButton->setFocusPolicy(Qt::NoFocus);
    confirmButton->setIconSize(QSize(confirmSize, confirmSize));
    confirmButton->setIcon(QIcon(QPixmap::fromImage(Symbols::image(
        QStringLiteral("checkmark.circle.fill"), confirmSize, palette().color(QPalette::Highlight), 2.0))));
    layout->addWidget(confirmButton);
    m_popover = frame;
    m_field = field;
    m_confirm = confirmButton;
    // Needed here because `setEditingName` returns early when the text has not changed since the
    // last opening.
    confirmButton->setEnabled(canConfirm());

    connect(field, &QLineEdit::textEdited, this, &NameEditButton::setEditingName);
    // Return and the button run the same confirm; the button is no default button, so
    // Return acts once.
    connect(field, &QLineEdit::returnPressed, this, &NameEditButton::confirm);
    connect(confirmButton, &QToolButton::clicked, this, &NameEditButton::confirm);

    frame->adjustSize();
    // Centred under the button, which needs the size just adjusted: a button 200 wide and a frame
    // 260 wide give x = -30.
    frame->move(mapToGlobal(QPoint(width() / 2 - frame->width() / 2, height())));
    frame->show();
    field->setFocus(Qt::PopupFocusReason);
}

void NameEditButton::confirm()
{
    if (!canConfirm()) {
        return;
    }
    if (m_onSave) {
        // Saved before closing; the guarded pointer is tested afterwards because host code has run
        // in between.
        m_onSave();
    }
    if (m_popover) {
        m_popover->close();
    }
}

} // namespace marbletray
