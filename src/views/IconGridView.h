#pragma once

#include "model/LinkItemTables.h"

#include <QWidget>

#include <functional>
#include <optional>
#include <vector>

namespace marbletray {

/// A grid of icon choices, eight to a row, each row centred; the chosen symbol is drawn
/// white on the accent colour, each icon's name is its tooltip. It keeps no choice of its
/// own: a click reports the cell's symbol.
class IconGridView final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(IconGridView)

public:
    static constexpr int perRow = 8;
    static constexpr int cellSize = 30;
    static constexpr int spacing = 6;
    static constexpr int glyphSize = 14;

    /// A run of cells: the index of its first icon and how many icons it holds.
    struct Row
    {
        int start = 0;
        int count = 0;
        bool operator==(const Row&) const = default;
    };

    IconGridView(std::vector<IconEntry> icons, const QString& selectedSymbol,
                 std::function<void(const QString& symbol)> onSelect, QWidget* parent = nullptr);

    /// The rows of `count` icons: runs of `perRow` in order, the last one holding the rest.
    static std::vector<Row> rows(int count);
    /// The grid's size for `count` icons.
    static QSize gridSize(int count);

    QString selectedSymbol() const { return m_selectedSymbol; }
    void setSelectedSymbol(const QString& symbol);
    QRect cellRect(int index) const;
    std::optional<int> indexAt(const QPoint& point) const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    std::vector<IconEntry> m_icons;
    QString m_selectedSymbol;
    std::function<void(const QString&)> m_onSelect;
    std::optional<int> m_pressed;
};

} // namespace marbletray
