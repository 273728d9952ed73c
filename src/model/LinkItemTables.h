#pragma once

#include "platform/look/Palette.h"

#include <QColor>
#include <QString>

#include <optional>

namespace marbletray {

/// An entry of the colour palette: its localisation key, its stored key and its colour.
struct ColorEntry
{
    QString nameKey;
    QString key;
    /// Set for colours that follow the appearance.
    std::optional<Palette::SystemColor> systemColor;
    /// Set for fixed colours.
    QColor fixedColor;

    /// The colour in the current appearance.
    QColor color() const { return systemColor ? Palette::system(*systemColor) : fixedColor; }
};

/// An entry of an icon list: its localisation key and its symbol name (the stored value).
struct IconEntry
{
    QString nameKey;
    QString symbol;
};

} // namespace marbletray
