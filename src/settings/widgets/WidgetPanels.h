#pragma once

#include "widgets/WidgetType.h"

#include <QColor>
#include <QIcon>
#include <QString>

class QLabel;
class QVBoxLayout;
class QWidget;

namespace marbletray {

class LinkStore;

/// The option panel of one widget kind for the widgets pane: a new widget on the kind's
/// shared service, or nullptr for the brisk-launch slots (their panel is built apart).
QWidget* makeWidgetPanel(WidgetType kind, LinkStore& store, QWidget* parent = nullptr);

/// Small parts the option panels share.
namespace WidgetPanelParts {

/// Lays out `panel` ("objectName") as a column that starts with the kind's subtitle
/// ("subtitleLabel", looked up by `subtitleKey`), and returns the column.
QVBoxLayout* column(QWidget* panel, const char* objectName, const char* subtitleKey);
/// The block of options shown while the widget is on ("optionsWidget"), a column with
/// `spacing` (-1: the style's) that goes to `layout`. The panel places the block.
QWidget* optionsBlock(QWidget* panel, int spacing, QVBoxLayout** layout);
/// A caption-sized text in the secondary colour, looked up by `key`.
QLabel* captionLabel(const char* key, QWidget* parent);
/// A symbol drawn at `size` points in `color`, sharp on high-density screens.
QIcon glyph(const QString& symbol, int size, const QColor& color);
/// The platform's accent colour.
QColor accentColor(const QWidget* widget);

} // namespace WidgetPanelParts
} // namespace marbletray
