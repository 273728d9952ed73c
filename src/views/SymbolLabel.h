#pragma once

#include <QString>

class QColor;
class QLabel;
class QWidget;

namespace marbletray {

/// A label showing the symbol `name`, `pixels` high, tinted `color`, at the parent's pixel
/// ratio. Its "symbolName" property names the symbol.
QLabel* symbolLabel(const QString& name, int pixels, const QColor& color, QWidget* parent);

} // namespace marbletray
