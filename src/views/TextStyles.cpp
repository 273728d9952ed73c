/*
 * Scales a base font by a fixed table of styles, applies the secondary colour to labels and
 * measures widths that stay steady while digits change. The one-argument font() passes the
 * application font to the two-argument one, which secondaryLabel calls with the label's own font.
 * The results are plain copies, so a later change of the base font does not reach them.
 */
#include "views/TextStyles.h"

#include "platform/look/Palette.h"

#include <QFontMetrics>
#include <QGuiApplication>
#include <QLabel>

#include <algorithm>

namespace marbletray::TextStyles {
namespace {

struct StyleEntry
{
    Style style;
    qreal scale; // relative to the body size
    QFont::Weight weight;
};

// The proportions of the original design, whose body text is 13 points.
constexpr StyleEntry styleTable[] = {
    {Style::Body, 1.0, QFont::Normal},
    {Style::Title2, 17.0 / 13.0, QFont::Bold},
    {Style::Subheadline, 11.0 / 13.0, QFont::Medium},
    {Style::Caption, 10.0 / 13.0, QFont::Normal},
    {Style::Caption2, 10.0 / 13.0, QFont::Normal},
    {Style::KeyCap, 11.0 / 13.0, QFont::Normal},
    {Style::Badge, 9.0 / 13.0, QFont::Bold},
};

} // namespace

QFont font(Style style)
{
    return font(style, QGuiApplication::font());
}

QFont font(Style style, const QFont& base)
{
    QFont result = base;
    for (const StyleEntry& entry : styleTable) {
        if (entry.style == style) {
            // A font sized in pixels reports a point size of -1, so its pixel size is scaled
            // instead: 16 pixels in Caption give 12.3, rounded to 12. A 13 point base in Title2
            // gives 17 points.
            if (base.pointSizeF() > 0) {
                result.setPointSizeF(base.pointSizeF() * entry.scale);
            } else {
                result.setPixelSize(std::max(1, qRound(base.pixelSize() * entry.scale)));
            }
            result.setWeight(entry.weight);
            break;
        }
    }
    return result;
}

QLabel* secondaryLabel(const QString& text, Style style, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setFont(font(style, label->font()));
    useSecondaryColor(*label);
    return label;
}

void useSecondaryColor(QLabel& label)
{
    QPalette palette = label.palette();
    palette.setColor(QPalette::WindowText, Palette::secondaryLabel());
    label.setPalette(palette);
}

int monospacedDigitsWidth(const QFontMetrics& metrics, const QString& text)
{
    // With digits at most 8 wide and a colon of 3, "12:05" measures 3 + 4 * 8 + 1 = 36.
    int digit = 0;
    for (char c = '0'; c <= '9'; ++c) {
        digit = std::max(digit, metrics.horizontalAdvance(QLatin1Char(c)));
    }
    QString others;
    qsizetype digits = 0;
    for (const QChar c : text) {
        if (c.isDigit()) {
            ++digits;
        } else {
            others += c;
        }
    }
    // One pixel of slack: advances are rounded.
    return metrics.horizontalAdvance(others) + int(digits) * digit + 1;
}

} // namespace marbletray::TextStyles
