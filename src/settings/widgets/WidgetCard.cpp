/*
 * Builds one widget's card as a header row over an optional panel, and animates that panel open
 * and closed. Clicks on the title, chevron and switch only leave as signals: the handlers here
 * change neither the open state nor the service, and the card follows later through setExpanded
 * and refresh. A panel handed over before setExpanded is revealed by its height, while one that
 * comes after it takes the state in m_expanded at once. The symbols are pixmaps with their colours
 * drawn in, so refresh draws the title icon and chevron again when the palette or style changes.
 */
#include "settings/widgets/WidgetCard.h"

#include "platform/look/Motion.h"
#include "platform/look/Palette.h"
#include "platform/look/Symbols.h"
#include "settings/SwitchButton.h"
#include "settings/widgets/WidgetLook.h"
#include "views/TextStyles.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QToolButton>
#include <QVBoxLayout>

namespace marbletray {

WidgetCard::WidgetCard(WidgetType kind, const WidgetServices& services, WidgetReorderController& reorder,
                       QWidget* parent)
    : WidgetReorderItem(kind, reorder, parent)
    , m_services(services)
    , m_handle(new QLabel(this))
    , m_titleButton(new QToolButton(this))
    , m_switch(new SwitchButton(this))
    , m_chevron(new QToolButton(this))
    , m_column(new QVBoxLayout(this))
{
    setObjectName(WidgetTypes::rawValue(kind) + QStringLiteral("Card"));
    m_column->setContentsMargins(14, 14, 14, 14);
    m_column->setSpacing(8);
    auto* header = new QHBoxLayout;
    header->setSpacing(6);
    m_handle->setPixmap(QPixmap::fromImage(Symbols::image(
        QStringLiteral("line.3.horizontal"), 10, Palette::withAlpha(Palette::secondaryLabel(), 0.4), 2.0)));
    header->addWidget(m_handle);

    m_titleButton->setObjectName(QStringLiteral("titleToolButton"));
    m_titleButton->setAutoRaise(true);
    m_titleButton->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    m_titleButton->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    m_titleButton->setText(WidgetLook::title(kind));
    QFont titleFont = TextStyles::font(TextStyles::Style::Subheadline);
    titleFont.setWeight(QFont::Medium);
    m_titleButton->setFont(titleFont);
    m_titleButton->setStyleSheet(QStringLiteral("QToolButton { text-align: left; border: none; }"));
    header->addWidget(m_titleButton, 1);

    m_switch->setObjectName(QStringLiteral("enableSwitchButton"));
    m_switch->setAccessibleName(WidgetLook::title(kind));
    header->addWidget(m_switch);

    m_chevron->setObjectName(QStringLiteral("chevronToolButton"));
    m_chevron->setAutoRaise(true);
    header->addWidget(m_chevron);
    m_column->addLayout(header);

    // The handle, title and chevron cover parts of the card and get the mouse events there, so
    // they are watched as well; the switch is not.
    watchForDrag(m_handle);
    watchForDrag(m_titleButton);
    watchForDrag(m_chevron);
    // The constructor's parameter hides the method kind() here, so the lambdas reach the method
    // through this.
    connect(m_titleButton, &QToolButton::clicked, this, [this] { Q_EMIT toggleRequested(this->kind()); });
    connect(m_chevron, &QToolButton::clicked, this, [this] { Q_EMIT toggleRequested(this->kind()); });
    connect(m_switch, &SwitchButton::clicked, this,
            [this](bool on) { Q_EMIT enableToggled(this->kind(), on); });
    m_services.connectLook(kind, this, [this] { refresh(); });
    m_reveal.setEasingCurve(QEasingCurve::InOutCubic);
    connect(&m_reveal, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        if (m_panel)
            m_panel->setMaximumHeight(value.toInt());
    });
    // Runs when a reveal reaches its end, not when stop() cuts it short. Lifting the limit lets an
    // open panel grow with its content; a closed one is hidden and leaves the layout.
    connect(&m_reveal, &QVariantAnimation::finished, this, [this] {
        if (!m_panel)
            return;
        m_panel->setMaximumHeight(QWIDGETSIZE_MAX);
        m_panel->setVisible(m_expanded);
    });
    refresh();
}

void WidgetCard::refresh()
{
    m_switch->setChecked(m_services.isEnabled(kind()));
    m_titleButton->setIcon(QIcon(
        QPixmap::fromImage(Symbols::image(WidgetLook::symbolName(kind()), 16,
                                          WidgetLook::iconColor(kind(), m_services), devicePixelRatioF()))));
    drawChevron();
}

void WidgetCard::drawChevron()
{
    const QString name = m_expanded ? QStringLiteral("chevron.up") : QStringLiteral("chevron.down");
    m_chevron->setIcon(
        QIcon(QPixmap::fromImage(Symbols::image(name, 12, Palette::secondaryLabel(), devicePixelRatioF()))));
    m_chevron->setProperty("symbolName", name);
    m_chevron->setAccessibleName(name);
}

// Asking for the present state does nothing, so a running reveal is not restarted.
void WidgetCard::setExpanded(bool expanded)
{
    if (m_expanded == expanded)
        return;
    m_expanded = expanded;
    drawChevron();
    update();
    if (!m_panel)
        return;
    m_reveal.stop();
    // A duration of zero or less skips the animation and sets the end state that the finished
    // handler would leave.
    const int duration = Motion::duration(revealMs);
    if (duration <= 0) {
        m_panel->setMaximumHeight(QWIDGETSIZE_MAX);
        m_panel->setVisible(expanded);
        return;
    }
    // The panel opens and closes by its height, easing in and out.
    const int from = expanded ? 0 : m_panel->height();
    // With a size hint of 120, opening runs from 0 to 120; closing a panel 120 high runs from 120
    // to 0.
    const int to = expanded ? m_panel->sizeHint().height() : 0;
    // The limit comes before showing, or an opening panel could appear at full height first. A
    // closing panel stays visible until the finished handler hides it.
    m_panel->setMaximumHeight(from);
    m_panel->setVisible(true);
    m_reveal.setStartValue(from);
    m_reveal.setEndValue(to);
    m_reveal.setDuration(duration);
    m_reveal.start();
}

bool WidgetCard::isRevealing() const
{
    return m_reveal.state() == QAbstractAnimation::Running;
}

// Takes ownership: the former panel is deleted, and null leaves the card without one. The early
// return keeps a panel passed twice from being deleted and then used.
void WidgetCard::setPanel(QWidget* panel)
{
    if (m_panel == panel)
        return;
    delete m_panel;
    m_panel = panel;
    if (panel) {
        panel->setParent(this);
        m_column->addWidget(panel);
        // setParent hides a widget it moves to a new parent, so the visibility is set again
        // afterwards.
        panel->setVisible(m_expanded);
    }
}

void WidgetCard::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(palette().color(QPalette::Base));
    painter.drawRoundedRect(QRectF(rect()), 8, 8);
    if (m_expanded) {
        painter.setBrush(Palette::withAlpha(palette().color(QPalette::WindowText), 0.04));
        painter.drawRoundedRect(QRectF(rect()), 8, 8);
    }
    // Painted last, so that the outline lies over both backgrounds.
    paintDropOutline(painter, 8);
}

void WidgetCard::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::StyleChange)
        refresh();
    WidgetReorderItem::changeEvent(event);
}

} // namespace marbletray
