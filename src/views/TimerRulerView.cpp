/*
 * Draws a strip of minute ticks that slides over a fixed centre marker, and picks a value by drag,
 * sideways scroll, keys or accessibility action. m_position is a fractional tick index and
 * m_minutes the value last set or written. User input moves the position and calls write(), which
 * stores the minutes and emits minutesChanged; the end of a drag or scroll also picks a whole tick
 * and lets m_spring carry the position there. The owner's setMinutes emits nothing, so an owner
 * may answer the signal with it without causing a loop.
 */
#include "views/TimerRulerView.h"

#include "platform/Strings.h"
#include "platform/look/Motion.h"
#include "platform/look/Palette.h"
#include "platform/look/Symbols.h"
#include "views/HoverFade.h"
#include "widgets/TimerManager.h"
#include "widgets/TimerRulerModel.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QWheelEvent>

#include <cmath>

namespace marbletray {
namespace Model = TimerRulerModel;
namespace {

constexpr int markerSide = 11;
constexpr int markerGap = 4;
// Pointer samples older than this do not count towards the release velocity.
constexpr qint64 velocityWindowMs = 100;

/// The ruler as one adjustable accessibility element.
// QAccessibleWidget already is the action interface; the value interface is added here.
class TimerRulerAccessible final : public QAccessibleWidget, public QAccessibleValueInterface
{
public:
    explicit TimerRulerAccessible(QWidget* widget)
        : QAccessibleWidget(widget, QAccessible::Slider)
    {}

    // The base class does not hand out the value interface, so without this override assistive
    // tools could not read the ruler's value.
    void* interface_cast(QAccessible::InterfaceType type) override
    {
        if (type == QAccessible::ValueInterface)
            return static_cast<QAccessibleValueInterface*>(this);
        return QAccessibleWidget::interface_cast(type);
    }
    int childCount() const override { return 0; }
    QString text(QAccessible::Text t) const override
    {
        if (t == QAccessible::Name)
            return Strings::text(QStringLiteral("timer.customSubtitle"));
        // The label is made from seconds: 25 minutes pass as 1500. Widening comes before the
        // multiplication, so the product cannot overflow an int.
        if (t == QAccessible::Value)
            return TimerManager::label(qint64(ruler()->minutes()) * 60);
        return QAccessibleWidget::text(t);
    }

    QVariant currentValue() const override { return ruler()->minutes(); }
    void setCurrentValue(const QVariant& value) override { ruler()->setMinutes(value.toInt()); }
    QVariant maximumValue() const override { return Model::tickValues().back(); }
    QVariant minimumValue() const override { return Model::tickValues().front(); }
    QVariant minimumStepSize() const override { return 1; }

    QStringList actionNames() const override { return {increaseAction(), decreaseAction()}; }
    void doAction(const QString& name) override
    {
        // The actions take the same path as the arrow keys, so the owner hears of the change
        // through minutesChanged.
        if (name == increaseAction())
            ruler()->increment();
        else if (name == decreaseAction())
            ruler()->decrement();
    }
    QStringList keyBindingsForAction(const QString&) const override { return {}; }

private:
    // The cast holds because rulerAccessibleFactory creates this object only for the ruler's class
    // name.
    TimerRulerView* ruler() const { return static_cast<TimerRulerView*>(widget()); }
};

QAccessibleInterface* rulerAccessibleFactory(const QString& className, QObject* object)
{
    // The name must equal the meta-object's class name, namespace included. Returning null for
    // other classes lets Qt ask the remaining factories.
    if (className == QLatin1String("marbletray::TimerRulerView") && object && object->isWidgetType())
        return new TimerRulerAccessible(static_cast<QWidget*>(object));
    return nullptr;
}

} // namespace

TimerRulerView::TimerRulerView(int minutes, QWidget* parent)
    : QWidget(parent)
    , m_minutes(minutes)
{
    // A static local runs its initialiser once, so the factory is installed with the first ruler
    // and not again for later ones.
    static const bool factoryInstalled = [] {
        QAccessible::installFactory(&rulerAccessibleFactory);
        return true;
    }();
    Q_UNUSED(factoryInstalled);
    setObjectName(QStringLiteral("timerRulerView"));
    m_markerGrowth = new HoverFade(
        150, QEasingCurve::OutCubic, [this] { update(); }, this);
    setFocusPolicy(Qt::StrongFocus);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setCursor(Qt::OpenHandCursor);
    // On appearance the ruler shows the owner's value; it writes nothing.
    m_position = Model::nearestIndex(minutes);

    m_scrollSnap.setSingleShot(true);
    m_scrollSnap.setInterval(scrollSnapDelayMs);
    connect(&m_scrollSnap, &QTimer::timeout, this, &TimerRulerView::scrollSnap);
    m_spring.setDuration(springMs);
    // Stands in for a spring of response 0.45 s and damping 0.8: fast start, no overshoot.
    m_spring.setEasingCurve(QEasingCurve::OutCubic);
    // The animation moves only the position. The value was written before it started, so its steps
    // emit nothing.
    connect(&m_spring, &QVariantAnimation::valueChanged, this,
            [this](const QVariant& value) { setPosition(value.toDouble()); });
}

QSize TimerRulerView::sizeHint() const
{
    return {336, minimumSizeHint().height()};
}

QSize TimerRulerView::minimumSizeHint() const
{
    // The spare 2 leaves room for the grown marker, which at 11 * 1.25 = 13.75 reaches 1.375 below
    // its resting place.
    return {60, int(Model::rulerHeight) + markerGap + markerSide + 2};
}

void TimerRulerView::setMinutes(int minutes)
{
    m_minutes = minutes;
    // During a drag the pointer decides the position; only the value is taken over.
    if (isDragging())
        return;
    // A position that already snaps to this value is left alone, so an owner that echoes the
    // minutes written during a scroll does not pull the ruler onto the whole tick.
    if (Model::snappedMinutes(m_position) != minutes) {
        m_spring.stop();
        setPosition(Model::nearestIndex(minutes));
    }
}

void TimerRulerView::write(int minutes)
{
    // Stored before the signal, so a slot that calls back into the ruler works with the new value.
    // The signal is sent on each call, even when the minutes are the same, so slots must accept
    // repeats.
    m_minutes = minutes;
    Q_EMIT minutesChanged(minutes);
    QAccessibleValueChangeEvent event(this, minutes);
    QAccessible::updateAccessibility(&event);
}

void TimerRulerView::setPosition(double position)
{
    if (position == m_position)
        return;
    m_position = position;
    update();
}

void TimerRulerView::springTo(int index)
{
    m_spring.stop();
    // With reduced motion the ruler jumps to the tick at once.
    if (Motion::reduced()) {
        setPosition(double(index));
        return;
    }
    m_spring.setStartValue(m_position);
    m_spring.setEndValue(double(index));
    m_spring.start();
}

void TimerRulerView::increment()
{
    // The step counts from m_minutes and not from the position, so quick presses add up even if
    // the ruler was still moving. At the last tick the position stays and the same value is
    // written again.
    m_spring.stop();
    setPosition(std::min(Model::nearestIndex(m_minutes) + 1, Model::maxIndex()));
    write(Model::snappedMinutes(m_position));
}

void TimerRulerView::decrement()
{
    m_spring.stop();
    setPosition(std::max(Model::nearestIndex(m_minutes) - 1, 0));
    write(Model::snappedMinutes(m_position));
}

double TimerRulerView::markerScale() const
{
    return m_markerGrowth->between(1.0, 1.25);
}

void TimerRulerView::dragChanged(double translation)
{
    // The first call of a drag stops a running spring and fixes the start. `translation` is the
    // whole distance since the press, so each call computes from that start and no rounding adds
    // up.
    if (!m_dragStartPosition) {
        m_spring.stop();
        m_dragStartPosition = m_position;
        m_markerGrowth->setHovered(true); // the marker grows
    }
    // Moving right shows earlier ticks: from position 10, a drag two ticks to the right gives 8
    // before rubber-banding.
    setPosition(Model::rubberBanded(*m_dragStartPosition - translation / Model::pointsPerTick));
    write(Model::snappedMinutes(m_position));
}

void TimerRulerView::dragEnded(double translation, double velocity)
{
    const double start = m_dragStartPosition.value_or(m_position);
    m_dragStartPosition.reset();
    m_markerGrowth->setHovered(false);
    const int index =
        Model::inertiaTargetIndex(start, translation, Model::predictedEndTranslation(translation, velocity));
    write(Model::tickValues()[std::size_t(index)]);
    springTo(index);
}

void TimerRulerView::scrollSnap()
{
    const int index = Model::roundedIndex(m_position);
    write(Model::tickValues()[std::size_t(index)]);
    springTo(index);
}

double TimerRulerView::velocity() const
{
    if (m_samples.size() < 2)
        return 0.0;
    const auto& last = m_samples.back();
    for (const auto& sample : m_samples) {
        // Samples are in time order, so the first hit is the oldest one inside the window. With (0
        // ms, 100), (40 ms, 110) and (120 ms, 150), the first is too old and the second gives 40 *
        // 1000 / 80 = 500 per second. Samples with the last one's timestamp are skipped, as they
        // would divide by zero.
        if (last.first - sample.first <= velocityWindowMs && sample.first != last.first)
            return (last.second - sample.second) * 1000.0 / double(last.first - sample.first);
    }
    return 0.0;
}

void TimerRulerView::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    m_pressX = event->position().x();
    m_samples.clear();
    m_dragClock.start();
    m_samples.emplace_back(0, *m_pressX);
    event->accept();
}

void TimerRulerView::mouseMoveEvent(QMouseEvent* event)
{
    if (!m_pressX)
        return;
    const double translation = event->position().x() - *m_pressX;
    m_samples.emplace_back(m_dragClock.elapsed(), event->position().x());
    // Bounds the list during long drags; the oldest sample goes first, as velocity() looks at
    // recent ones.
    if (m_samples.size() > 32)
        m_samples.erase(m_samples.begin());
    // A drag begins after one point of movement.
    if (!isDragging() && std::abs(translation) < 1.0)
        return;
    setCursor(Qt::ClosedHandCursor);
    dragChanged(translation);
}

void TimerRulerView::mouseReleaseEvent(QMouseEvent* event)
{
    if (!m_pressX)
        return;
    const double translation = event->position().x() - *m_pressX;
    // Without a press position, later moves return early in mouseMoveEvent.
    m_pressX.reset();
    setCursor(Qt::OpenHandCursor);
    // A click that never became a drag leaves the value unchanged.
    if (isDragging())
        dragEnded(translation, velocity());
    update();
}

void TimerRulerView::wheelEvent(QWheelEvent* event)
{
    // Pixel deltas from touchpads; a wheel notch (120 eighths of a degree) moves one tick.
    const QPointF delta = !event->pixelDelta().isNull()
                              ? QPointF(event->pixelDelta())
                              : QPointF(event->angleDelta()) / 120.0 * Model::pointsPerTick;
    // Equal deltas, including zero for both, count as vertical and are left to the enclosing view.
    if (!(std::abs(delta.x()) > std::abs(delta.y()))) {
        // Mostly vertical: the enclosing view scrolls.
        event->ignore();
        return;
    }
    event->accept();
    if (isDragging())
        return;
    m_spring.stop();
    // A sideways angle delta of 120 is one pointsPerTick, so it lowers the position by one tick
    // before rubber-banding.
    setPosition(Model::rubberBanded(m_position - delta.x() / Model::pointsPerTick));
    write(Model::snappedMinutes(m_position));
    // Starting a running timer restarts it, so the snap comes only after scrollSnapDelayMs without
    // another scroll event.
    m_scrollSnap.start();
}

void TimerRulerView::keyPressEvent(QKeyEvent* event)
{
    switch (event->key()) {
    case Qt::Key_Right:
    case Qt::Key_Up:
        increment();
        event->accept();
        return;
    case Qt::Key_Left:
    case Qt::Key_Down:
        decrement();
        event->accept();
        return;
    default:
        QWidget::keyPressEvent(event);
    }
}

void TimerRulerView::changeEvent(QEvent* event)
{
    // The ribbon has font and colours painted in; a null image makes ribbon() draw it anew at the
    // next paint.
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::FontChange)
        m_ribbon = QImage();
    QWidget::changeEvent(event);
}

const QImage& TimerRulerView::ribbon()
{
    const qreal dpr = devicePixelRatioF();
    // A different pixel ratio, as after a move to another screen, also forces a new drawing.
    if (!m_ribbon.isNull() && m_ribbon.devicePixelRatio() == dpr)
        return m_ribbon;
    // Drawn once: moving the ruler only moves this image.
    const double width = Model::maxIndex() * Model::pointsPerTick + Model::tickWidth;
    m_ribbon = QImage(QSize(std::ceil(width * dpr), std::ceil(Model::rulerHeight * dpr)),
                      QImage::Format_ARGB32_Premultiplied);
    m_ribbon.setDevicePixelRatio(dpr);
    m_ribbon.fill(Qt::transparent);
    QPainter painter(&m_ribbon);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    const QColor orange = Palette::system(Palette::SystemColor::Orange);
    QFont labelFont = font();
    labelFont.setPixelSize(14);
    labelFont.setWeight(QFont::DemiBold);
    painter.setFont(labelFont);
    const std::vector<int>& ticks = Model::tickValues();
    QPainterPath marks;
    for (std::size_t i = 0; i < ticks.size(); ++i) {
        const double x = double(i) * Model::pointsPerTick + Model::tickWidth / 2;
        marks.addRoundedRect(
            QRectF(x - Model::tickWidth / 2, Model::labelHeight, Model::tickWidth, Model::tickHeight),
            Model::tickWidth / 2, Model::tickWidth / 2);
        if (Model::isLabelled(ticks[i])) {
            painter.setPen(orange);
            painter.drawText(QRectF(x - 30, 0, 60, 18), Qt::AlignCenter, Model::label(ticks[i]));
        }
    }
    painter.fillPath(marks, orange);
    return m_ribbon;
}

void TimerRulerView::paintEvent(QPaintEvent*)
{
    const double w = width();
    const qreal dpr = devicePixelRatioF();
    // The fade is applied to a separate image, because DestinationIn on the widget itself would
    // erase the background as well.
    QImage strip(QSize(std::ceil(w * dpr), std::ceil(Model::rulerHeight * dpr)),
                 QImage::Format_ARGB32_Premultiplied);
    strip.setDevicePixelRatio(dpr);
    strip.fill(Qt::transparent);
    {
        QPainter painter(&strip);
        // Tick i has its centre at i * pointsPerTick + tickWidth / 2 in the ribbon, so this offset
        // brings the tick at m_position to the middle: in a width of 336, its centre lands at 168.
        const double offset = w * 0.5 - Model::tickWidth / 2 - m_position * Model::pointsPerTick;
        painter.drawImage(QPointF(offset, 0), ribbon());
        // The edge fade: ticks and labels fade out towards both ends.
        QLinearGradient fade(0, 0, w, 0);
        fade.setColorAt(0.0, QColor(0, 0, 0, 0));
        fade.setColorAt(0.14, QColor(0, 0, 0, 64));
        fade.setColorAt(0.4, QColor(0, 0, 0, 255));
        fade.setColorAt(0.6, QColor(0, 0, 0, 255));
        fade.setColorAt(0.86, QColor(0, 0, 0, 64));
        fade.setColorAt(1.0, QColor(0, 0, 0, 0));
        // This mode keeps what is already drawn and multiplies it by the gradient's alpha: 255
        // leaves a tick as it is, 64 keeps about a quarter. The gradient's black never shows.
        painter.setCompositionMode(QPainter::CompositionMode_DestinationIn);
        painter.fillRect(QRectF(0, 0, w, Model::rulerHeight), fade);
    }
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.drawImage(QPointF(0, 0), strip);

    const double side = markerSide * markerScale();
    const QImage marker = Symbols::image(QStringLiteral("arrowtriangle.up.fill"), int(std::ceil(side)),
                                         Palette::system(Palette::SystemColor::Orange), dpr);
    // Keeps the marker's centre in place as it grows: at a side of 13.75 the top moves up by
    // 1.375.
    const double top = Model::rulerHeight + markerGap + (markerSide - side) / 2;
    painter.drawImage(QRectF((w - side) / 2, top, side, side), marker);
    if (hasFocus()) {
        QPen pen(palette().color(QPalette::Highlight), 1.0);
        painter.setPen(pen);
        painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 4, 4);
    }
}

} // namespace marbletray
