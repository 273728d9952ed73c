#include "platform/look/Palette.h"

#include <QGuiApplication>
#include <QPalette>

namespace marbletray {
namespace Palette {

namespace {

struct Pair
{
    QRgb light;
    QRgb dark;
};

// The usual desktop system colours, one value per appearance.
Pair pairFor(SystemColor color)
{
    switch (color) {
    case SystemColor::Red:
        return {0xFF3B30, 0xFF453A};
    case SystemColor::Orange:
        return {0xFF9500, 0xFF9F0A};
    case SystemColor::Yellow:
        return {0xFFCC00, 0xFFD60A};
    case SystemColor::Green:
        return {0x28CD41, 0x32D74B};
    case SystemColor::Cyan:
        return {0x55BEF0, 0x5AC8F5};
    case SystemColor::Blue:
        return {0x007AFF, 0x0A84FF};
    case SystemColor::Purple:
        return {0xAF52DE, 0xBF5AF2};
    case SystemColor::Pink:
        return {0xFF2D55, 0xFF375F};
    case SystemColor::Gray:
        return {0x8E8E93, 0x98989D};
    }
    return {0x8E8E93, 0x98989D};
}

} // namespace

bool isDark()
{
    // Without a GUI application there is no palette to follow: light.
    if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()) == nullptr)
        return false;
    return QGuiApplication::palette().color(QPalette::Window).lightness() < 128;
}

QColor system(SystemColor color)
{
    return system(color, isDark());
}

QColor system(SystemColor color, bool dark)
{
    const Pair pair = pairFor(color);
    return QColor::fromRgb(dark ? pair.dark : pair.light);
}

QColor secondaryLabel()
{
    // Opaque, so symbols tinted with it read the same on any background.
    return isDark() ? QColor(0x98, 0x98, 0x9D) : QColor(0x86, 0x86, 0x8B);
}

QString css(const QColor& color)
{
    return QStringLiteral("rgba(%1, %2, %3, %4)")
        .arg(QString::number(color.red()), QString::number(color.green()), QString::number(color.blue()),
             QString::number(color.alpha()));
}

} // namespace Palette
} // namespace marbletray
