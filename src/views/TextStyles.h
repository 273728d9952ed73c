#pragma once

#include <QFont>
#include <QString>

class QFontMetrics;
class QLabel;
class QWidget;

namespace marbletray {

/// The named text styles of the settings views, scaled from the desktop's font so that
/// they follow the user's size. Body is the desktop font itself.
namespace TextStyles {

enum class Style
{
    Body,        ///< names in rows
    Title2,      ///< large names (the rename button)
    Subheadline, ///< feature titles
    Caption,     ///< warnings and small glyphs
    Caption2,    ///< the smallest texts (recorder warning)
    KeyCap,      ///< the shortcut recorder's key cap
    Badge,       ///< counts and marker numbers, bold
};

/// The font of `style`, derived from `base` (the application font when not given).
QFont font(Style style);
QFont font(Style style, const QFont& base);

/// A label of plain text at `style` in the secondary text colour.
QLabel* secondaryLabel(const QString& text, Style style, QWidget* parent);
/// Gives `label` the secondary text colour.
void useSecondaryColor(QLabel& label);

/// The width `text` takes when every digit is as wide as the widest digit of `metrics`:
/// a counter given this width keeps it while its digits change (monospaced digits).
int monospacedDigitsWidth(const QFontMetrics& metrics, const QString& text);

} // namespace TextStyles
} // namespace marbletray
