#pragma once

#include "platform/look/Palette.h"
#include "views/TextStyles.h"

#include <QColor>
#include <QMargins>
#include <QString>

class QLabel;
class QVBoxLayout;
class QWidget;

namespace marbletray {

/// The parts the preferences tabs are built of.
namespace PreferencesForm {

/// Fills `tab` with a frameless area that scrolls vertically and returns the layout of the
/// column inside it; the layout's widget is the parent of what goes in.
QVBoxLayout* scrollingColumn(QWidget* tab, const QMargins& margins, int spacing);
/// Plain, word-wrapped text in `color` at `style`.
QLabel* captionLabel(const QString& text, QWidget* parent, const QColor& color = Palette::secondaryLabel(),
                     TextStyles::Style style = TextStyles::Style::Caption);
/// A section: a header of a symbol and the title `titleKey` (none when the key is empty)
/// over a framed box ("sectionFrame"), whose layout goes to `content`.
QWidget* section(QWidget* parent, const QString& symbol, const QString& titleKey, QVBoxLayout** content);

} // namespace PreferencesForm
} // namespace marbletray
