/*
 * Lets the user pick a number of minutes and hands it to the host in seconds. The ruler's signal
 * leads to setMinutes, which stores the choice at once and then lets the animation feed
 * intermediate values to showMinutes. The chosen and the displayed minutes can therefore differ
 * for a moment, and starting uses the chosen ones. The Start button's enabled state follows the
 * choice, and the Return key obeys it too.
 */
#include "menu/CustomTimerView.h"

#include "platform/Strings.h"
#include "platform/look/Motion.h"
#include "platform/look/Palette.h"
#include "platform/look/Symbols.h"
#include "views/TextStyles.h"
#include "views/TimerRulerView.h"
#include "widgets/TimerManager.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>
#include <QVariantAnimation>

namespace marbletray {
namespace {

// Draws a white symbol on an orange disc. The image is allocated in device pixels but painted in
// logical ones: at a ratio of 2 it holds 80 by 80 pixels, while the coordinates below still run
// from 0 to 40.
QPixmap badge(qreal dpr)
{
    constexpr int side = 40;
    QImage image(QSize(side, side) * dpr, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(dpr);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(Palette::system(Palette::SystemColor::Orange));
    painter.drawEllipse(QRectF(0, 0, side, side));
    const QImage symbol = Symbols::image(QStringLiteral("timer"), 22, Qt::white, dpr);
    // Centres the symbol: (40 - 22) / 2 leaves 9 on each side.
    painter.drawImage(QRectF((side - 22) / 2.0, (side - 22) / 2.0, 22, 22), symbol);
    return QPixmap::fromImage(image);
}

} // namespace

CustomTimerView::CustomTimerView(std::function<void(int)> onStart, std::function<void()> onCancel,
                                 QWidget* parent)
    : QWidget(parent)
    , m_onStart(std::move(onStart))
    , m_onCancel(std::move(onCancel))
{
    setObjectName(QStringLiteral("customTimerView"));
    setFixedWidth(sheetWidth);
    setFocusPolicy(Qt::StrongFocus);
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(22, 22, 22, 22);
    root->setSpacing(18);

    auto* header = new QHBoxLayout;
    header->setSpacing(12);
    auto* badgeLabel = new QLabel(this);
    badgeLabel->setPixmap(badge(devicePixelRatioF()));
    badgeLabel->setFixedSize(40, 40);
    header->addWidget(badgeLabel);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    auto* title = new QLabel(Strings::text(QStringLiteral("timer.customTitle")), this);
    title->setObjectName(QStringLiteral("titleLabel"));
    QFont headline = font();
    headline.setWeight(QFont::DemiBold);
    headline.setPointSizeF(headline.pointSizeF() * 1.1);
    title->setFont(headline);
    auto* subtitle = new QLabel(Strings::text(QStringLiteral("timer.customSubtitle")), this);
    subtitle->setObjectName(QStringLiteral("subtitleLabel"));
    QPalette secondary = subtitle->palette();
    secondary.setColor(QPalette::WindowText, Palette::secondaryLabel());
    subtitle->setPalette(secondary);
    texts->addWidget(title);
    texts->addWidget(subtitle);
    header->addLayout(texts, 1);
    root->addLayout(header);

    auto* display = new QVBoxLayout;
    display->setSpacing(6);
    m_display = new QLabel(this);
    m_display->setObjectName(QStringLiteral("durationLabel"));
    QFont digits = font();
    digits.setPixelSize(44);
    digits.setWeight(QFont::Medium);
    m_display->setFont(digits);
    m_display->setAlignment(Qt::AlignCenter);
    m_counting.setEasingCurve(QEasingCurve::OutCubic);
    // Each animation step is turned into whole minutes, so the digits never show a fraction.
    connect(&m_counting, &QVariantAnimation::valueChanged, this,
            [this](const QVariant& value) { showMinutes(value.toInt()); });
    QPalette orange = m_display->palette();
    orange.setColor(QPalette::WindowText, Palette::system(Palette::SystemColor::Orange));
    m_display->setPalette(orange);
    display->addWidget(m_display, 0, Qt::AlignHCenter);
    m_ruler = new TimerRulerView(m_minutes, this);
    // Connected to setMinutes, which uses the Start button created further down; the ruler must
    // not report a change before that button exists.
    connect(m_ruler, &TimerRulerView::minutesChanged, this, &CustomTimerView::setMinutes);
    display->addWidget(m_ruler);
    root->addLayout(display);

    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(10);
    buttons->addStretch(1);
    auto* cancel = new QPushButton(Strings::text(QStringLiteral("sheet.cancel")), this);
    cancel->setObjectName(QStringLiteral("cancelPushButton"));
    cancel->setMinimumWidth(64);
    // In a dialog an auto-default button becomes the default while it has the focus. Switching
    // that off for Cancel leaves Start as the default.
    cancel->setAutoDefault(false);
    connect(cancel, &QPushButton::clicked, this, [this] {
        if (m_onCancel)
            m_onCancel();
    });
    m_startButton = new QPushButton(Strings::text(QStringLiteral("timer.startButton")), this);
    m_startButton->setObjectName(QStringLiteral("startPushButton"));
    m_startButton->setMinimumWidth(64);
    m_startButton->setAutoDefault(false);
    m_startButton->setDefault(true);
    connect(m_startButton, &QPushButton::clicked, this, &CustomTimerView::start);
    buttons->addWidget(cancel);
    buttons->addWidget(m_startButton);
    root->addLayout(buttons);

    // Runs last because it needs both the label and the Start button. Nothing has been shown yet,
    // so the initial 5 minutes appear without counting.
    setMinutes(m_minutes);
    // The ruler takes the keys (arrows); Return and Escape come up to the view.
    setFocusProxy(m_ruler);
    // Focus asked for before the window is active is given once it becomes active.
    m_ruler->setFocus();
}

// Makes a new choice take effect immediately and only delays the digits. A change during a count
// starts from the number on display: going from 5 to 30 and then to 10 while 17 is shown counts
// from 17 down to 10.
void CustomTimerView::setMinutes(int minutes)
{
    const int shown = m_shownMinutes;
    m_minutes = minutes;
    m_startButton->setEnabled(minutes > 0);
    // An older count left running would keep writing its own values over the new ones.
    m_counting.stop();
    const int duration = Motion::duration(countingMs);
    // Shows the value directly when there is no time to animate, when nothing was shown before
    // (-1), or when the digits already stand at the target.
    if (duration <= 0 || shown < 0 || shown == minutes) {
        showMinutes(minutes);
        return;
    }
    // The digits count to the new value, easing out.
    m_counting.setStartValue(shown);
    m_counting.setEndValue(minutes);
    m_counting.setDuration(duration);
    m_counting.start();
}

void CustomTimerView::showMinutes(int minutes)
{
    m_shownMinutes = minutes;
    // Widened before multiplying, so the seconds are computed in 64 bits.
    const QString text = TimerManager::countdown(qint64(minutes) * 60);
    m_display->setText(text);
    // Monospaced digits: the display keeps its width while it counts.
    m_display->setMinimumWidth(TextStyles::monospacedDigitsWidth(m_display->fontMetrics(), text));
}

void CustomTimerView::start()
{
    // Passes seconds, so 5 minutes become 300. Zero minutes start nothing, whichever way the call
    // came.
    if (m_minutes > 0 && m_onStart)
        m_onStart(m_minutes * 60);
}

void CustomTimerView::keyPressEvent(QKeyEvent* event)
{
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // Return is consumed even while Start is disabled, so it does not travel on to the parent.
        event->accept();
        if (m_startButton->isEnabled())
            start();
        return;
    case Qt::Key_Escape:
        event->accept();
        if (m_onCancel)
            m_onCancel();
        return;
    default:
        QWidget::keyPressEvent(event);
    }
}

} // namespace marbletray
