#pragma once

#include "widgets/WidgetType.h"

#include <QColor>
#include <QString>

namespace marbletray {

struct WidgetServices;

/// How each widget kind shows itself in the widgets pane: its symbol, its colour, its title
/// and subtitle keys. Shared by the sidebar rows, the cards and the detail header.
namespace WidgetLook {

/// The symbol name of the kind ("list.clipboard", "paperplane.fill", …).
QString symbolName(WidgetType kind);
/// The localisation key of the kind's title ("clipboard.title", "brisklaunch.title", …).
QString titleKey(WidgetType kind);
/// The localised title.
QString title(WidgetType kind);
/// The localisation key of the caption that opens the kind's option panel.
QString subtitleKey(WidgetType kind);
/// The symbol's colour: the clipboard and calendar icons follow their colour keys (purple and
/// red when a key names no palette colour), the others keep a fixed colour.
QColor iconColor(WidgetType kind, const WidgetServices& services);

} // namespace WidgetLook
} // namespace marbletray
