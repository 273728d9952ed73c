/*
 * Draws one menu row for the current network connection and turns clicks on its text into
 * requests. Each paint reads the manager afresh and no connection state is kept here, so the
 * manager's signals need only ask for a repaint. A wired connection wins over Wi-Fi, and the
 * not-connected text shows when both are absent. content() makes that choice for the text and the
 * clicks, and paintEvent makes it again in the same order, so the two must change together.
 * wifiTextRect() is both where the text is drawn and what takes the clicks.
 */
#include "menu/WiFiRowView.h"

#include "menu/MenuRowHost.h"
#include "menu/SignalBarsView.h"
#include "platform/AppEvents.h"
#include "platform/look/Palette.h"
#include "platform/look/PlainText.h"
#include "platform/look/Sentence.h"
#include "platform/look/Symbols.h"
#include "widgets/MenuRowValues.h"
#include "widgets/WiFiManager.h"

#include <QFontMetrics>
#include <QMouseEvent>
#include <QPainter>

namespace marbletray {

namespace {

constexpr int wifiRowPadding = 14;
constexpr int spacing = 6;
constexpr int symbolSide = 13;
// The 26 by 8 signal bars plus 4 pixels of pill at either side and 3 above and below; paintEvent
// takes the same margins off again.
constexpr int meterPillWidth = 26 + 8;
constexpr int meterPillHeight = 8 + 6;
constexpr int percentWidth = 30;
constexpr int meterWidth = meterPillWidth + 4 + percentWidth;
constexpr int minimumSpacer = 8;

QColor blue()
{
    return Palette::system(Palette::SystemColor::Blue);
}

} // namespace

WiFiRowView::WiFiRowView(WiFiManager& manager, QWidget* parent)
    : QWidget(parent)
    , m_manager(manager)
{
    setObjectName(QStringLiteral("wifiRowView"));
    // update() only schedules a paint, so several signals in one turn of the event loop cost one
    // repaint. With this row as the context object, Qt drops the connections when the row goes.
    for (auto signal : {&WiFiManager::currentInfoChanged, &WiFiManager::ethernetInfoChanged,
                        &WiFiManager::defaultDisplayChanged, &WiFiManager::apNamesChanged})
        connect(&manager, signal, this, qOverload<>(&QWidget::update));
}

WiFiRowView::Content WiFiRowView::content() const
{
    if (m_manager.ethernetInfo())
        return Content::Wired;
    return m_manager.currentInfo() ? Content::WiFi : Content::NotConnected;
}

QString WiFiRowView::wifiText() const
{
    if (content() != Content::WiFi)
        return {};
    // A network's name is anyone's choice: one line, nothing that turns the row around.
    return PlainText::oneLine(
        MenuRowValues::wifiLabel(*m_manager.currentInfo(), m_manager.defaultDisplay(),
                                 [this](const QString& bssid) { return m_manager.apName(bssid); }));
}

QRect WiFiRowView::wifiTextRect() const
{
    if (content() != Content::WiFi)
        return {};
    const int left = wifiRowPadding + symbolSide + spacing;
    // In a row 300 wide the text starts at 33 and may take 300 - 14 - 68 - 8 - 33 = 177 pixels. A
    // shorter text keeps its natural width, so the blank space after it takes no clicks, and max()
    // keeps a very narrow row from giving a negative width.
    const int available = width() - wifiRowPadding - meterWidth - minimumSpacer - left;
    const int natural = QFontMetrics(MenuRowHost::font(11, QFont::Medium)).horizontalAdvance(wifiText());
    return {left, 5, std::max(0, std::min(natural, available)), height() - 10};
}

QSize WiFiRowView::sizeHint() const
{
    return {MenuRowHost::rowWidth, rowHeight};
}

void WiFiRowView::mousePressEvent(QMouseEvent* event)
{
    // Accepted even outside the text, so that the press does not travel on to the parent widget.
    event->accept();
    if (!wifiTextRect().contains(event->position().toPoint()))
        return;
    if (event->button() == Qt::LeftButton) {
        m_manager.setDefaultDisplay(MenuRowValues::nextDisplayMode(m_manager.defaultDisplay()));
        return;
    }
    if (event->button() == Qt::RightButton && m_manager.defaultDisplay() == WiFiDisplayMode::AccessPoint) {
        // The click lay in wifiTextRect(), which is empty without a current connection, so there
        // is one to dereference. The copy stays valid even if a receiver of the signal makes the
        // manager change its info.
        const std::optional<QString> bssid = m_manager.currentInfo()->bssid;
        if (bssid)
            Q_EMIT AppEvents::instance().openWiFiAPNaming(*bssid);
    }
}

void WiFiRowView::paintEvent(QPaintEvent*)
{
    ++m_paintCount;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    MenuRowHost::drawBand(painter, rect(), MenuRowHost::primary(this, 0.04));
    const QRect band = rect().adjusted(wifiRowPadding, 5, -wifiRowPadding, -5);
    // QRect::center() rounds down: in a row 28 high the band spans 5 to 22 and its centre is 13,
    // so the added 1 gives the middle of the row, 14.
    const int centreY = band.center().y() + 1;
    const qreal ratio = devicePixelRatioF();

    if (const std::optional<EthernetInfo>& wired = m_manager.ethernetInfo()) {
        painter.drawImage(
            QRect(band.left() + (22 - symbolSide) / 2, centreY - symbolSide / 2, symbolSide, symbolSide),
            Symbols::image(QStringLiteral("globe"), symbolSide, blue(), ratio));
        int x = band.left() + 22 + spacing;
        const QFont speedFont = MenuRowHost::font(10, QFont::Medium);
        const QFontMetrics speedMetrics(speedFont);
        const QString speed = wired->speedLabel();
        const QRectF capsule(x, centreY - (speedMetrics.height() + 4) / 2.0,
                             speedMetrics.horizontalAdvance(speed) + 14, speedMetrics.height() + 4);
        painter.setPen(Qt::NoPen);
        painter.setBrush(Palette::withAlpha(Qt::white, 0.3));
        painter.drawRoundedRect(capsule, capsule.height() / 2, capsule.height() / 2);
        painter.setFont(speedFont);
        painter.setPen(MenuRowHost::primary(this));
        painter.drawText(capsule, Qt::AlignCenter, speed);
        x = int(capsule.right()) + spacing + minimumSpacer;
        if (wired->ipAddress) {
            painter.setFont(MenuRowHost::font(10, QFont::Light));
            painter.setPen(MenuRowHost::secondary(this));
            // right() is the last pixel inside a QRect, hence the 1 added to reach the full width.
            const QRect ipRect(x, band.top(), band.right() + 1 - x, band.height());
            painter.drawText(
                ipRect, Qt::AlignRight | Qt::AlignVCenter,
                painter.fontMetrics().elidedText(*wired->ipAddress, Qt::ElideMiddle, ipRect.width()));
        }
        return;
    }

    painter.drawImage(QRect(band.left(), centreY - symbolSide / 2, symbolSide, symbolSide),
                      Symbols::image(QStringLiteral("wifi"), symbolSide, blue(), ratio));
    const std::optional<WiFiInfo>& info = m_manager.currentInfo();
    if (!info) {
        painter.setFont(MenuRowHost::font(11));
        painter.setPen(MenuRowHost::secondary(this));
        const int left = band.left() + symbolSide + spacing;
        painter.drawText(QRect(left, band.top(), band.right() + 1 - left, band.height()),
                         Qt::AlignLeft | Qt::AlignVCenter, qtTrId("wifi.notConnected"));
        return;
    }

    const QRect textRect = wifiTextRect();
    painter.setFont(MenuRowHost::font(11, QFont::Medium));
    painter.setPen(MenuRowHost::primary(this));
    const Qt::TextElideMode elide =
        m_manager.defaultDisplay() == WiFiDisplayMode::Details ? Qt::ElideRight : Qt::ElideMiddle;
    // One pixel more than measured, in the rectangle and in the elision alike, so that a text that
    // just fits is not cut.
    painter.drawText(textRect.adjusted(0, 0, 1, 0), Qt::AlignLeft | Qt::AlignVCenter,
                     painter.fontMetrics().elidedText(wifiText(), elide, textRect.width() + 1));

    const int meterLeft = band.right() + 1 - meterWidth;
    const QRectF pill(meterLeft, centreY - meterPillHeight / 2.0, meterPillWidth, meterPillHeight);
    painter.setPen(Qt::NoPen);
    painter.setBrush(Palette::withAlpha(Qt::white, 0.3));
    painter.drawRoundedRect(pill, 5, 5);
    SignalBarsView::paint(painter, pill.adjusted(4, 3, -4, -3), info->signalFraction(), blue(), 6);
    painter.setFont(MenuRowHost::font(10, QFont::Medium));
    painter.setPen(MenuRowHost::primary(this));
    painter.drawText(
        QRect(meterLeft + meterPillWidth + 4, band.top(), percentWidth, band.height()),
        Qt::AlignRight | Qt::AlignVCenter,
        Sentence::text("wifi.signalPercent %lld", MenuRowValues::signalPercent(info->signalFraction())));
}

} // namespace marbletray
