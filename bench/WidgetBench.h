#pragma once

// Helpers of the benchmarks that draw widgets.

#include "model/LinkItem.h"

#include <QCoreApplication>
#include <QEvent>
#include <QImage>
#include <QStandardItem>
#include <QWidget>

#include <benchmark/benchmark.h>

#include <vector>

namespace marbletray::bench {

/// Draws `widget` once, whole, as a frame would.
inline void paintOnce(QWidget& widget)
{
    QImage image(widget.size(), QImage::Format_ARGB32_Premultiplied);
    widget.render(&image);
    benchmark::DoNotOptimize(image.bits());
}

/// Paints what the next frame of the shown window `widget` paints: the parts its changes
/// marked, into its backing store, now (instead of at the next screen refresh).
inline void paintNextFrame(QWidget& widget)
{
    QCoreApplication::sendPostedEvents();
    QEvent request(QEvent::UpdateRequest);
    QCoreApplication::sendEvent(widget.window(), &request);
}

/// The rows of the baselines: the tree's names in plain standard items.
inline void addItems(QStandardItem* parent, const std::vector<LinkItem>& items)
{
    for (const LinkItem& item : items) {
        auto* row = new QStandardItem(item.name);
        parent->appendRow(row);
        if (item.children) {
            addItems(row, *item.children);
        }
    }
}

} // namespace marbletray::bench
