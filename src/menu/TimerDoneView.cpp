/*
 * Lays out the end of a countdown once, in the constructor; no text or colour in it changes
 * afterwards. The OK button and the keyboard lead to the same exit, the callback handed in by the
 * owner. The view neither hides nor closes itself, so taking the panel away is up to that
 * callback.
 */
#include "menu/TimerDoneView.h"

#include "platform/Strings.h"
#include "platform/look/Palette.h"
#include "platform/look/Sentence.h"
#include "widgets/TimerManager.h"

#include <QGraphicsDropShadowEffect>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace marbletray {

TimerDoneView::TimerDoneView(const QString& durationLabel, std::function<void()> onDismiss, QWidget* parent)
    : QWidget(parent)
    , m_onDismiss(std::move(onDismiss))
{
    setObjectName(QStringLiteral("timerDoneView"));
    setFixedWidth(panelWidth);
    // Lets the view take the keyboard focus by click or Tab; the dismissing keys are handled in
    // this widget's own keyPressEvent.
    setFocusPolicy(Qt::StrongFocus);
    const QColor orange = Palette::system(Palette::SystemColor::Orange);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(28, 28, 28, 28);
    layout->setSpacing(16);

    auto* countdown = new QLabel(TimerManager::countdown(0), this);
    countdown->setObjectName(QStringLiteral("countdownLabel"));
    QFont big = font();
    big.setPixelSize(56);
    big.setWeight(QFont::Medium);
    countdown->setFont(big);
    QPalette orangeText = countdown->palette();
    orangeText.setColor(QPalette::WindowText, orange);
    countdown->setPalette(orangeText);
    layout->addWidget(countdown, 0, Qt::AlignHCenter);

    auto* texts = new QVBoxLayout;
    texts->setSpacing(3);
    auto* title = new QLabel(Strings::text(QStringLiteral("timer.doneTitle")), this);
    title->setObjectName(QStringLiteral("titleLabel"));
    QFont headline = font();
    headline.setWeight(QFont::DemiBold);
    headline.setPointSizeF(headline.pointSizeF() * 1.1);
    title->setFont(headline);
    title->setWordWrap(true);
    title->setAlignment(Qt::AlignHCenter);
    auto* message = new QLabel(Sentence::text("timer.doneMessage %@", OwnWords(durationLabel)), this);
    message->setObjectName(QStringLiteral("messageLabel"));
    // The duration text comes from the caller. Left on automatic detection, the label could read
    // markup into it.
    message->setTextFormat(Qt::PlainText);
    message->setWordWrap(true);
    message->setAlignment(Qt::AlignHCenter);
    QPalette secondary = message->palette();
    secondary.setColor(QPalette::WindowText, Palette::secondaryLabel());
    message->setPalette(secondary);
    texts->addWidget(title);
    texts->addWidget(message);
    layout->addLayout(texts);

    auto* ok = new QPushButton(Strings::text(QStringLiteral("OK")), this);
    ok->setObjectName(QStringLiteral("okPushButton"));
    ok->setCursor(Qt::PointingHandCursor);
    ok->setMinimumWidth(130);
    ok->setFixedHeight(32);
    QColor bottom = orange;
    // An alpha of 0.82 becomes 209 of 255, hex d1. The lower colour is therefore written as
    // HexArgb below, since HexRgb would drop the alpha.
    bottom.setAlphaF(0.82);
    // The radius of 16 is half the fixed height of 32, which makes the ends half circles; change
    // the two together.
    ok->setStyleSheet(QStringLiteral("QPushButton { color: white; font-size: 14px; font-weight: 600;"
                                     " border: 1px solid rgba(255, 255, 255, 140); border-radius: 16px;"
                                     " padding: 0 16px; background: qlineargradient(x1:0, y1:0, x2:0, y2:1,"
                                     " stop:0 %1, stop:1 %2); }")
                          .arg(orange.name(QColor::HexRgb), bottom.name(QColor::HexArgb)));
    auto* shadow = new QGraphicsDropShadowEffect(ok);
    shadow->setColor(QColor(0, 0, 0, qRound(0.18 * 255)));
    shadow->setBlurRadius(2);
    shadow->setOffset(0, 1);
    ok->setGraphicsEffect(shadow);
    connect(ok, &QPushButton::clicked, this, [this] {
        // Calling an empty std::function throws, so without a callback the click does nothing.
        if (m_onDismiss)
            m_onDismiss();
    });
    layout->addWidget(ok, 0, Qt::AlignHCenter);
}

void TimerDoneView::keyPressEvent(QKeyEvent* event)
{
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Escape:
        event->accept();
        if (m_onDismiss)
            m_onDismiss();
        return;
    default:
        // The base class ignores keys it has no use for, which passes them on to the parent
        // widget.
        QWidget::keyPressEvent(event);
    }
}

} // namespace marbletray
