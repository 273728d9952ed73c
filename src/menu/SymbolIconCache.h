#pragma once

#include <QColor>
#include <QIcon>
#include <QString>

namespace marbletray {

/// Symbol icons of the menu's rows, made once per name, size, colour and density and
/// shared by every menu. Qt keeps each pixmap an icon draws in its pixmap cache under that
/// pixmap's own key, so an icon made afresh for every menu would leave a new pixmap there
/// each time. Main thread only.
class SymbolIconCache final
{
public:
    SymbolIconCache() = delete;

    /// The icon of symbol `name`, `side` points square, in `color`, for a screen of
    /// `devicePixelRatio`.
    static QIcon icon(const QString& name, int side, const QColor& color, qreal devicePixelRatio);
    /// How many icons are kept.
    static qsizetype size();
};

} // namespace marbletray
