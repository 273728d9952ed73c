#pragma once

#include <QColor>
#include <QRectF>
#include <QString>

class QPainter;

namespace marbletray {

/// The drop marker of the links tree: a numbered badge and a bar. The badge shows
/// `level` + 1, the 1-based tree level the dropped link would get.
struct DropIndicator
{
    static constexpr qreal height = 14;
    static constexpr qreal inset = 8;
    static constexpr qreal spacing = 4;
    static constexpr qreal barHeight = 2;

    int level = 0;
    /// Invalid means the accent colour.
    QColor color;

    /// The number on the badge.
    int number() const { return level + 1; }
    /// A count as the string table's integer format shows it (the locale's digits when the
    /// table is not loaded).
    static QString numberText(int value);
    /// Draws the marker into `area` (its height centred on the area's middle), inset on both
    /// sides; `accent` stands in for an invalid colour.
    void paint(QPainter& painter, const QRectF& area, const QColor& accent) const;
};

} // namespace marbletray
