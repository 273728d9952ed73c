#pragma once

#include <QColor>
#include <QString>

namespace marbletray {

/// System colours that follow the desktop's appearance: dark mode is decided by the
/// lightness of the application palette's Window colour.
namespace Palette {

enum class SystemColor
{
    Red,
    Orange,
    Yellow,
    Green,
    Cyan,
    Blue,
    Purple,
    Pink,
    Gray
};

/// True when the current palette's window colour is dark.
bool isDark();
/// The colour in the current appearance.
QColor system(SystemColor color);
/// The colour in a given appearance (for tests and previews).
QColor system(SystemColor color, bool dark);
/// The neutral colour of secondary text and fallback symbols in the current appearance.
QColor secondaryLabel();
/// `color` with its opacity set to `alpha` (0…1).
inline QColor withAlpha(QColor color, qreal alpha)
{
    color.setAlphaF(float(alpha));
    return color;
}
/// `color` as a style-sheet value, its opacity kept.
QString css(const QColor& color);

} // namespace Palette
} // namespace marbletray
