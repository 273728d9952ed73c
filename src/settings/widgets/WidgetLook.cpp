/*
 * Maps a widget kind to its symbol, text keys and colour. The functions keep no state: a colour is
 * worked out anew from the services and the current palette on each call, so a caller that has
 * drawn an icon must ask again after a change, as WidgetCard::refresh does.
 */
#include "settings/widgets/WidgetLook.h"

#include "model/LinkItem.h"
#include "platform/Strings.h"
#include "platform/look/Palette.h"
#include "settings/widgets/WidgetServices.h"
#include "widgets/CalendarManager.h"
#include "widgets/ClipboardManager.h"

namespace marbletray {
namespace WidgetLook {

QString symbolName(WidgetType kind)
{
    // The switch has no default, so a compiler that warns about unhandled enum values can point
    // out a new kind; a value outside the list falls through to an empty string.
    switch (kind) {
    case WidgetType::clipboard:
        return QStringLiteral("list.clipboard");
    case WidgetType::briskLaunch:
        return QStringLiteral("paperplane.fill");
    case WidgetType::calendar:
        return QStringLiteral("calendar");
    case WidgetType::weather:
        return QStringLiteral("cloud.sun.fill");
    case WidgetType::systemInfo:
        return QStringLiteral("cpu");
    case WidgetType::network:
        return QStringLiteral("network");
    case WidgetType::wifi:
        return QStringLiteral("wifi");
    case WidgetType::timer:
        return QStringLiteral("timer");
    }
    return {};
}

QString titleKey(WidgetType kind)
{
    // The brisk-launch keys are spelt in lower case, unlike the kind's raw string.
    if (kind == WidgetType::briskLaunch)
        return QStringLiteral("brisklaunch.title");
    return WidgetTypes::rawValue(kind) + QStringLiteral(".title");
}

// Looks the text up on each call and stores nothing, so a widget that has set it keeps the old
// text until it asks again.
QString title(WidgetType kind)
{
    return Strings::text(titleKey(kind));
}

// Follows the same rule as titleKey, with the same exception: the clipboard gives
// "clipboard.subtitle", the brisk launch "brisklaunch.subtitle".
QString subtitleKey(WidgetType kind)
{
    if (kind == WidgetType::briskLaunch)
        return QStringLiteral("brisklaunch.subtitle");
    return WidgetTypes::rawValue(kind) + QStringLiteral(".subtitle");
}

QColor iconColor(WidgetType kind, const WidgetServices& services)
{
    using Palette::SystemColor;
    switch (kind) {
    case WidgetType::clipboard:
        // The lookup gives an optional colour, so a key without a match ends in purple rather than
        // in an invalid colour.
        return LinkItem::colorForKey(services.clipboard.iconColor())
            .value_or(Palette::system(SystemColor::Purple));
    case WidgetType::briskLaunch:
        // The platform's mint, which our palette lacks.
        return Palette::isDark() ? QColor(102, 212, 207) : QColor(0, 199, 190);
    case WidgetType::calendar:
        return LinkItem::colorForKey(services.calendar.iconColor())
            .value_or(Palette::system(SystemColor::Red));
    case WidgetType::weather:
    case WidgetType::network:
        return Palette::system(SystemColor::Cyan);
    case WidgetType::systemInfo:
        return Palette::system(SystemColor::Green);
    case WidgetType::wifi:
        return Palette::system(SystemColor::Blue);
    case WidgetType::timer:
        return Palette::system(SystemColor::Orange);
    }
    // Reached only by a value outside the enum; the default QColor is invalid, which a caller can
    // test with isValid().
    return {};
}

} // namespace WidgetLook
} // namespace marbletray
