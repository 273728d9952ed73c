/*
 * Draws the drop target and decides, through two callbacks, which drags it takes. A drag's
 * acceptance is settled on entry and kept in `m_targeted`, which then steers the move replies, the
 * colours, the circle's size and the dash animation. Painting reads only stored state, so each
 * change of state asks for a repaint. The caption is a child label, laid out anew whenever the
 * address or the widget's size changes.
 */
#include "capture/BriskAddDropZone.h"

#include "platform/look/Motion.h"
#include "platform/look/Palette.h"
#include "platform/look/PlainText.h"
#include "platform/look/Symbols.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFontMetrics>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QVariantAnimation>

namespace marbletray {
namespace {

constexpr int circleSize = 40;
constexpr int captionPadding = 8;
constexpr int symbolPixels = 20;

} // namespace

BriskAddDropZone::BriskAddDropZone(std::function<bool(const QMimeData*)> accepts,
                                   std::function<bool(const QMimeData*)> onDrop, QWidget* parent)
    : QWidget(parent)
    , m_accepts(std::move(accepts))
    , m_onDrop(std::move(onDrop))
    , m_caption(new QLabel(this))
    , m_dashAnimation(new QVariantAnimation(this))
{
    setObjectName(QStringLiteral("dropZoneWidget"));
    setAcceptDrops(true);
    setAttribute(Qt::WA_Hover);
    setFixedHeight(zoneHeight);
    m_caption->setObjectName(QStringLiteral("captionLabel"));
    // Keeps markup in a typed address from being interpreted as rich text.
    m_caption->setTextFormat(Qt::PlainText);
    m_caption->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    m_caption->setWordWrap(false);
    m_dashAnimation->setStartValue(0.0);
    m_dashAnimation->setEndValue(dashTravel);
    m_dashAnimation->setDuration(dashCycleMs);
    // A negative count loops until `stop` is called.
    m_dashAnimation->setLoopCount(-1);
    connect(m_dashAnimation, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        m_dashPhase = value.toReal();
        update();
    });
    // Comes last because it lays out the label created above; the empty address brings up the
    // hint.
    setCaption(QString());
}

void BriskAddDropZone::setIconName(const QString& name)
{
    if (name != m_iconName) {
        m_iconName = name;
        update();
    }
}

void BriskAddDropZone::setCaption(const QString& address)
{
    m_address = address;
    layoutCaption();
}

// Returns what the label shows, which may be the hint or an elided address with a line break, not
// the address as typed.
QString BriskAddDropZone::captionText() const
{
    return m_caption->text();
}

bool BriskAddDropZone::isAnimating() const
{
    return m_dashAnimation->state() == QAbstractAnimation::Running;
}

QString BriskAddDropZone::elideTwoLines(const QString& text, const QFontMetrics& metrics, int width)
{
    // A widget with no usable width yet gets its text back whole; the next resize lays it out
    // again.
    if (width <= 0) {
        return text;
    }
    // Middle elision over the room of two lines, then a break where the first line is full.
    const QString elided = metrics.elidedText(text, Qt::ElideMiddle, 2 * width - metrics.averageCharWidth());
    if (metrics.horizontalAdvance(elided) <= width) {
        return elided;
    }
    qsizetype cut = elided.size();
    // Shortens the first line from its end until it fits, but keeps at least one character so that
    // the loop ends even in a very narrow widget.
    while (cut > 1 && metrics.horizontalAdvance(elided.left(cut)) > width) {
        --cut;
    }
    // A cut inside a surrogate pair would leave half a character on each line, so the whole pair
    // moves to the second line.
    if (cut < elided.size() && elided.at(cut).isLowSurrogate()) {
        --cut;
    }
    QString second = elided.mid(cut);
    // Whatever the first line could not hold may make the second too wide, so that one is elided
    // once more on its own.
    if (metrics.horizontalAdvance(second) > width) {
        second = metrics.elidedText(second, Qt::ElideMiddle, width);
    }
    return elided.left(cut) + QLatin1Char('\n') + second;
}

void BriskAddDropZone::layoutCaption()
{
    const int width = std::max(0, this->width() - 2 * captionPadding);
    QPalette palette = m_caption->palette();
    if (m_address.isEmpty()) {
        m_caption->setWordWrap(true);
        m_caption->setText(qtTrId("briskAdd.dropHint"));
        palette.setColor(QPalette::WindowText, Palette::secondaryLabel());
    } else {
        m_caption->setWordWrap(false);
        // Tabs and line breaks would break the two-line layout: shown as spaces. Other
        // controls, and those that turn text around, are shown and do not act.
        QString shown = m_address;
        for (QChar& c : shown) {
            if (c == QLatin1Char('\t') || c == QLatin1Char('\n') || c == QLatin1Char('\r')) {
                c = QLatin1Char(' ');
            }
        }
        m_caption->setText(elideTwoLines(PlainText::oneLine(shown), m_caption->fontMetrics(), width));
        // Taken from the zone, not from the label, whose own palette may still hold the hint's
        // secondary colour.
        palette.setColor(QPalette::WindowText, this->palette().color(QPalette::WindowText));
    }
    m_caption->setPalette(palette);
    // The first part is the circle's top edge, as in `paintEvent`: 35 - 14 = 21. Adding the
    // circle's 40 and a gap of 8 puts the caption at 69, which leaves it 110 - 69 - 4 = 37 pixels
    // of height. Move the circle in both places or the two drift apart.
    const int top = (zoneHeight - circleSize) / 2 - 14 + circleSize + 8;
    m_caption->setGeometry(captionPadding, top, width, std::max(0, zoneHeight - top - 4));
}

void BriskAddDropZone::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    layoutCaption();
}

void BriskAddDropZone::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor accent = palette().color(QPalette::Highlight);
    const QColor primary = palette().color(QPalette::WindowText);
    const QColor secondary = Palette::secondaryLabel();

    // A stroke lies half on each side of its path, so the frame is inset by half the line width,
    // 0.75, to keep the border inside the widget.
    const QRectF frame =
        QRectF(rect()).adjusted(lineWidth / 2, lineWidth / 2, -lineWidth / 2, -lineWidth / 2);
    QPainterPath outline;
    outline.addRoundedRect(frame, cornerRadius, cornerRadius);
    painter.fillPath(outline, m_targeted ? Palette::withAlpha(accent, 0.1)
                                         : Palette::withAlpha(primary, m_hovering ? 0.05 : 0.03));

    // Qt counts dash lengths and offsets in pen widths.
    QPen pen(m_targeted ? accent : Palette::withAlpha(secondary, 0.35), lineWidth, Qt::CustomDashLine,
             Qt::FlatCap, Qt::MiterJoin);
    // Dashes of 6 and gaps of 5 become 4 and 3.33 pen widths. The phase is divided likewise: at
    // -11, one full period, the offset is 7.33 and the pattern looks as it did at 0.
    pen.setDashPattern({dashOn / lineWidth, dashOff / lineWidth});
    pen.setDashOffset(-m_dashPhase / lineWidth);
    pen.setMiterLimit(10);
    painter.strokePath(outline, pen);

    const qreal scale = m_targeted ? 1.12 : 1.0;
    const qreal diameter = circleSize * scale;
    // The circle grows around a fixed centre at y = 41. Targeted, its diameter is 44.8 and it
    // reaches down to 63.4, still clear of the caption at 69.
    const QPointF centre(width() / 2.0, (zoneHeight - circleSize) / 2.0 - 14 + circleSize / 2.0);
    const QRectF circle(centre.x() - diameter / 2, centre.y() - diameter / 2, diameter, diameter);
    painter.setPen(Qt::NoPen);
    painter.setBrush(m_targeted ? accent : Palette::withAlpha(secondary, 0.15));
    painter.drawEllipse(circle);
    if (!m_iconName.isEmpty()) {
        const qreal dpr = devicePixelRatioF();
        // The symbol grows with the circle, from 20 to 22 pixels, rounded to a whole size.
        const int pixels = qRound(symbolPixels * scale);
        const QImage glyph =
            Symbols::image(m_iconName, pixels, m_targeted ? QColor(Qt::white) : secondary, dpr);
        painter.drawImage(QRectF(centre.x() - pixels / 2.0, centre.y() - pixels / 2.0, pixels, pixels),
                          glyph);
    }
}

void BriskAddDropZone::enterEvent(QEnterEvent* event)
{
    m_hovering = true;
    update();
    QWidget::enterEvent(event);
}

void BriskAddDropZone::leaveEvent(QEvent* event)
{
    m_hovering = false;
    update();
    QWidget::leaveEvent(event);
}

void BriskAddDropZone::setTargeted(bool targeted)
{
    // Without this, a repeated call with the same value would restart the animation or repaint for
    // nothing.
    if (targeted == m_targeted) {
        return;
    }
    m_targeted = targeted;
    if (targeted && !Motion::reduced()) {
        // With less motion asked for, the dashes stand still; the accent colour remains.
        m_dashAnimation->start();
    } else {
        // At rest nothing runs: the dashes go back to where they started.
        m_dashAnimation->stop();
        // Stopping leaves the last phase in place, so it is reset by hand before the repaint.
        m_dashPhase = 0;
    }
    update();
}

void BriskAddDropZone::dragEnterEvent(QDragEnterEvent* event)
{
    // A missing callback refuses the drag, and a refused drag never changes the look.
    if (m_accepts && m_accepts(event->mimeData())) {
        event->acceptProposedAction();
        setTargeted(true);
    } else {
        event->ignore();
    }
}

void BriskAddDropZone::dragMoveEvent(QDragMoveEvent* event)
{
    // Repeats the verdict given on entry instead of asking `m_accepts` again for each movement.
    if (m_targeted) {
        event->acceptProposedAction();
    } else {
        event->ignore();
    }
}

void BriskAddDropZone::dragLeaveEvent(QDragLeaveEvent* event)
{
    setTargeted(false);
    QWidget::dragLeaveEvent(event);
}

void BriskAddDropZone::dropEvent(QDropEvent* event)
{
    // Qt sends no leave event after a drop, so the highlight is cleared here, before `m_onDrop`
    // runs and whatever it answers.
    setTargeted(false);
    if (m_onDrop && m_onDrop(event->mimeData())) {
        event->acceptProposedAction();
    } else {
        event->ignore();
    }
}

} // namespace marbletray
