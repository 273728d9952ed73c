#include "menu/SymbolIconCache.h"

#include "platform/look/Symbols.h"

#include <QHash>
#include <QPixmap>

#include <cmath>

namespace marbletray {

namespace {

// Far more than the rows draw (a few symbols in a few colours): a limit only against a
// caller that varies colours without end.
constexpr qsizetype symbolIconLimit = 256;

QHash<QString, QIcon>& symbolIcons()
{
    static QHash<QString, QIcon> icons;
    return icons;
}

} // namespace

QIcon SymbolIconCache::icon(const QString& name, int side, const QColor& color, qreal devicePixelRatio)
{
    const QString key = name + QLatin1Char('\n') + QString::number(side) + QLatin1Char('\n') +
                        QString::number(color.rgba(), 16) + QLatin1Char('\n') +
                        QString::number(std::lround(devicePixelRatio * 100));
    QHash<QString, QIcon>& icons = symbolIcons();
    if (const auto found = icons.constFind(key); found != icons.cend())
        return *found;
    if (icons.size() >= symbolIconLimit)
        icons.clear();
    const QIcon made(QPixmap::fromImage(Symbols::image(name, side, color, devicePixelRatio)));
    icons.insert(key, made);
    return made;
}

qsizetype SymbolIconCache::size()
{
    return symbolIcons().size();
}

} // namespace marbletray
