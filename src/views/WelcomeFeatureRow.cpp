/*
 * Builds a row with an icon badge at the left and a wrapping title above a subtitle limited to a
 * number of lines. The constructor paints the badge into a pixmap and gives the subtitle label the
 * full text. Each resize then measures that text at the label's width and shows a shortened copy
 * if it needs too many lines. The full text stays in `m_subtitleText`, so a row that grows wider
 * gets its words back.
 */
#include "views/WelcomeFeatureRow.h"

#include "platform/look/Palette.h"
#include "platform/look/Symbols.h"
#include "views/TextStyles.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QTextLayout>
#include <QVBoxLayout>

namespace marbletray {
namespace {
constexpr int glyphSize = 16;
constexpr qreal badgeRadius = 7;

QPixmap badgePixmap(const QString& icon, const QColor& color, qreal ratio)
{
    // The pixmap is allocated in device pixels, and the ratio set next lets the painting below use
    // logical units: at ratio 2 the 16-unit glyph covers 32 pixels.
    QPixmap pixmap(QSize(WelcomeFeatureRow::badgeSize, WelcomeFeatureRow::badgeSize) * ratio);
    pixmap.setDevicePixelRatio(ratio);
    // A new pixmap's content is undefined, so the area outside the rounded corners has to be
    // cleared.
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    shape.addRoundedRect(QRectF(0, 0, WelcomeFeatureRow::badgeSize, WelcomeFeatureRow::badgeSize),
                         badgeRadius, badgeRadius);
    // The fade goes on a copy, so the glyph is still drawn in the full `color`.
    QColor fill = color;
    fill.setAlphaF(0.12);
    painter.fillPath(shape, fill);
    // An unknown symbol leaves the square empty.
    if (Symbols::contains(icon)) {
        const qreal offset = (WelcomeFeatureRow::badgeSize - glyphSize) / 2.0;
        painter.drawImage(QRectF(offset, offset, glyphSize, glyphSize),
                          Symbols::image(icon, glyphSize, color, ratio));
    }
    return pixmap;
}
} // namespace

WelcomeFeatureRow::WelcomeFeatureRow(const QString& icon, const QColor& color, const QString& title,
                                     const QString& subtitle, QWidget* parent)
    : QWidget(parent)
    , m_subtitleText(subtitle)
    , m_badge(new QLabel(this))
    , m_title(new QLabel(title, this))
    , m_subtitle(new QLabel(this))
{
    setObjectName(QStringLiteral("welcomeFeatureRow"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(12);
    m_badge->setObjectName(QStringLiteral("featureBadgeLabel"));
    m_badge->setFixedSize(badgeSize, badgeSize);
    m_badge->setPixmap(badgePixmap(icon, color, devicePixelRatioF()));
    row->addWidget(m_badge, 0, Qt::AlignVCenter);

    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    m_title->setObjectName(QStringLiteral("featureTitleLabel"));
    // Markup characters in the text show as typed.
    m_title->setTextFormat(Qt::PlainText);
    m_title->setWordWrap(true);
    m_title->setFont(TextStyles::font(TextStyles::Style::Subheadline, font()));
    m_subtitle->setObjectName(QStringLiteral("featureSubtitleLabel"));
    m_subtitle->setTextFormat(Qt::PlainText);
    m_subtitle->setWordWrap(true);
    m_subtitle->setFont(TextStyles::font(TextStyles::Style::Caption, font()));
    QPalette secondary = m_subtitle->palette();
    secondary.setColor(QPalette::WindowText, Palette::secondaryLabel());
    m_subtitle->setPalette(secondary);
    m_subtitle->setText(subtitle);
    texts->addWidget(m_title);
    texts->addWidget(m_subtitle);
    row->addLayout(texts, 1);
}

QString WelcomeFeatureRow::elided(const QString& text, const QFont& font, int width, int lines)
{
    if (width <= 0 || lines <= 0) {
        return text;
    }
    QTextLayout layout(text, font);
    layout.beginLayout();
    std::vector<std::pair<int, int>> spans; // start, length of each line
    while (true) {
        QTextLine line = layout.createLine();
        if (!line.isValid()) {
            break;
        }
        // The width decides how many characters the line takes, so it is set before the length is
        // read.
        line.setLineWidth(width);
        spans.emplace_back(line.textStart(), line.textLength());
    }
    layout.endLayout();
    if (static_cast<int>(spans.size()) <= lines) {
        return text;
    }
    QStringList kept;
    for (int i = 0; i < lines - 1; ++i) {
        kept << text.mid(spans[static_cast<size_t>(i)].first, spans[static_cast<size_t>(i)].second).trimmed();
    }
    // The last line shown holds the rest of the text, cut with an ellipsis.
    const QString rest = text.mid(spans[static_cast<size_t>(lines - 1)].first).simplified();
    kept << QFontMetrics(font).elidedText(rest, Qt::ElideRight, width);
    return kept.join(QLatin1Char('\n'));
}

void WelcomeFeatureRow::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    updateSubtitle();
}

void WelcomeFeatureRow::updateSubtitle()
{
    const QString shown = elided(m_subtitleText, m_subtitle->font(), m_subtitle->width(), subtitleLines);
    // Setting a label's text asks for a new layout, so an unchanged text is left alone.
    if (m_subtitle->text() != shown) {
        m_subtitle->setText(shown);
    }
}

} // namespace marbletray
