/*
 * Builds the warning box once in the constructor and from then on only shows or hides it. A show
 * event or a changed link starts a test in `m_existence`, whose callback leads to `setBroken`, the
 * one place where the state, the box's visibility and the signal change together. The box's
 * background is painted by the outer widget, around the geometry the layout gave `m_box`.
 */
#include "views/BrokenLinkWarningView.h"

#include "platform/Strings.h"
#include "platform/files/ExistenceChecker.h"
#include "platform/look/Palette.h"
#include "platform/look/Symbols.h"
#include "views/CapsuleButton.h"
#include "views/TextStyles.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QShowEvent>
#include <QVBoxLayout>

namespace marbletray {
namespace {
constexpr int boxPadding = 10;
} // namespace

// `m_existence` is the last member declared, so it is built after `m_box` and `m_isBroken`, which
// its callback reaches through `setBroken`, and destroyed before them.
BrokenLinkWarningView::BrokenLinkWarningView(const LinkItem& link, std::function<void()> onLocate,
                                             std::function<void()> onDelete, ExistenceChecker* checker,
                                             QWidget* parent)
    : QWidget(parent)
    , m_link(link)
    , m_box(new QWidget(this))
    , m_existence(this, checker, [this](bool broken) { setBroken(broken); })
{
    setObjectName(QStringLiteral("brokenLinkWarningView"));
    const QColor orange = Palette::system(Palette::SystemColor::Orange);
    auto* outer = new QVBoxLayout(this);
    // Without margins here, and since a layout skips hidden widgets, the view asks for no space
    // while the box is hidden.
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(m_box);
    m_box->setObjectName(QStringLiteral("brokenLinkBox"));
    auto* box = new QVBoxLayout(m_box);
    box->setContentsMargins(boxPadding, boxPadding, boxPadding, boxPadding);
    box->setSpacing(10);

    auto* message = new QHBoxLayout;
    message->setSpacing(6);
    const QFont caption = TextStyles::font(TextStyles::Style::Caption, font());
    // The symbol is as tall as one caption line, so that, aligned to the top, it sits beside the
    // first line when the text wraps.
    const int glyph = QFontMetrics(caption).height();
    auto* symbol = new QLabel(m_box);
    symbol->setPixmap(QPixmap::fromImage(
        Symbols::image(QStringLiteral("exclamationmark.triangle.fill"), glyph, orange, devicePixelRatio())));
    message->addWidget(symbol, 0, Qt::AlignTop);
    auto* text = new QLabel(Strings::text(QStringLiteral("edit.brokenLink")), m_box);
    text->setObjectName(QStringLiteral("brokenLinkLabel"));
    text->setTextFormat(Qt::PlainText);
    text->setWordWrap(true);
    text->setFont(caption);
    QPalette textPalette = text->palette();
    textPalette.setColor(QPalette::WindowText, orange);
    text->setPalette(textPalette);
    message->addWidget(text, 1);
    box->addLayout(message);

    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(8);
    auto* locate =
        new CapsuleButton(QStringLiteral("edit.locate"), QStringLiteral("folder.badge.questionmark"), orange,
                          true, true, std::move(onLocate), m_box);
    locate->setObjectName(QStringLiteral("locateButton"));
    auto* remove = new CapsuleButton(QStringLiteral("edit.deleteLink"), QStringLiteral("trash"),
                                     Palette::system(Palette::SystemColor::Red), false, true,
                                     std::move(onDelete), m_box);
    remove->setObjectName(QStringLiteral("deleteLinkButton"));
    buttons->addWidget(locate);
    buttons->addWidget(remove);
    buttons->addStretch(1);
    box->addLayout(buttons);
    // Matches the initial `m_isBroken` of false; `setBroken(false)` would return early and leave
    // the box showing.
    m_box->hide();
}

// Only path and type decide whether the target is tested again, so a link changed in other fields
// keeps its answer. The comparison has to come before `m_link` is overwritten.
void BrokenLinkWarningView::setLink(const LinkItem& link)
{
    const bool recheck = link.path != m_link.path || link.type != m_link.type;
    m_link = link;
    if (recheck) {
        if (isVisible()) {
            m_existence.start(m_link);
        } else {
            // A hidden view starts no test; `showEvent` does so with the new link.
            m_existence.cancel();
        }
    }
}

void BrokenLinkWarningView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Spontaneous show events come from the window system, for example when a minimised window is
    // restored, and start no new test.
    if (!event->spontaneous()) {
        m_existence.start(m_link);
    }
}

void BrokenLinkWarningView::setBroken(bool broken)
{
    if (broken == m_isBroken) {
        return;
    }
    m_isBroken = broken;
    m_box->setVisible(broken);
    updateGeometry();
    // The background belongs to this widget and not to `m_box`, so it needs a repaint of its own.
    update();
    // Emitted last, so that listeners already find the new state and visibility.
    Q_EMIT brokenChanged(broken);
}

void BrokenLinkWarningView::paintEvent(QPaintEvent*)
{
    if (!m_isBroken) {
        return;
    }
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QColor fill = Palette::system(Palette::SystemColor::Orange);
    QColor stroke = fill;
    fill.setAlphaF(0.08);
    stroke.setAlphaF(0.3);
    QPainterPath shape;
    // The half-pixel inset keeps the 1-pixel pen, which is centred on the path, within the box: at
    // a width of 200 the path runs from 0.5 to 199.5 and the stroke covers 0 to 200.
    shape.addRoundedRect(QRectF(m_box->geometry()).adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);
    painter.fillPath(shape, fill);
    painter.setPen(QPen(stroke, 1));
    painter.drawPath(shape);
}

} // namespace marbletray
