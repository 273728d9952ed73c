/*
 * Builds a label from a tinted symbol image; `parent` must not be null, because its pixel ratio is
 * read here.
 */
#include "views/SymbolLabel.h"

#include "platform/look/Symbols.h"

#include <QLabel>
#include <QPixmap>

namespace marbletray {

QLabel* symbolLabel(const QString& name, int pixels, const QColor& color, QWidget* parent)
{
    auto* label = new QLabel(parent);
    label->setPixmap(QPixmap::fromImage(Symbols::image(name, pixels, color, parent->devicePixelRatioF())));
    label->setProperty("symbolName", name);
    return label;
}

} // namespace marbletray
