#pragma once

#include "model/LinkItem.h"

#include <QHash>
#include <QMenu>
#include <QTimer>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace marbletray {

/// A menu of links that makes an item only when it comes into view. It shows at most
/// `capacity` links at a time; a longer list gets a scroll arrow above and below, scrolls
/// with the wheel, the arrows (hover) and the keyboard, and swaps items in and out as it
/// does. Items are made by the factory, once each, and live as long as the menu. Links
/// come first; items added after them (widget rows) stay in place below. Every submenu of
/// it opens beside it, never over a menu further up, on the side its row's arrow shows.
class LinkMenu final : public QMenu
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(LinkMenu)

public:
    using Links = std::shared_ptr<const std::vector<LinkItem>>;
    /// Makes the item of the link at `index` of `menu`, parented to `menu`, not added.
    using ItemFactory = std::function<QAction*(LinkMenu* menu, qsizetype index)>;

    static constexpr int minimumCapacity = 5;
    /// Rows moved per wheel notch and by one step of a hovered arrow.
    static constexpr int wheelRows = 3;
    static constexpr int arrowScrollMs = 40;

    LinkMenu(Links links, ItemFactory factory, int capacity, QWidget* parent = nullptr);

    /// Adds the items of the first links (once; later calls do nothing). Returns false when
    /// there is no link to show.
    bool populate();
    bool isPopulated() const { return m_populated; }

    const LinkItem& linkAt(qsizetype index) const { return m_links->at(size_t(index)); }
    /// The members of the group at `index`, sharing this menu's copy of the tree.
    Links childrenOf(qsizetype index) const;
    const ItemFactory& factory() const { return m_factory; }
    int capacity() const { return m_capacity; }

    qsizetype linkCount() const { return qsizetype(m_links->size()); }
    qsizetype firstShown() const { return m_first; }
    qsizetype shownCount() const;
    bool isWindowed() const { return linkCount() > m_capacity; }
    /// The item of the link at `index`, made now if needed (whether shown or not).
    QAction* itemAt(qsizetype index);
    /// The index of the link `action` stands for, or -1.
    qsizetype indexOf(const QAction* action) const { return m_indexes.value(action, -1); }

    /// Shows links from `first` on (clamped).
    void scrollTo(qsizetype first);
    void scrollBy(qsizetype rows) { scrollTo(m_first + rows); }
    /// Scrolls as little as needed to show the link at `index`.
    void ensureShown(qsizetype index);
    /// Whether it can scroll up (direction < 0) or down (> 0).
    bool canScroll(int direction) const;
    /// The arrow item of a direction (-1 up, 1 down); null when the menu is not windowed.
    QAction* arrow(int direction) const { return direction < 0 ? m_upArrow : m_downArrow; }
    /// -1 or 1 when `point` lies on an arrow, else 0.
    int arrowDirectionAt(const QPoint& point) const;

    /// The number of links that fit on the screen under `point` (at least `minimumCapacity`)
    /// beside `reservedHeight` pixels of other rows (the widget section).
    static int fittingCapacity(const QPoint& point, int reservedHeight = 0);

    /// Whether this menu opened to the left of the menu it comes from (its own submenus go
    /// on the same way while there is room); a menu opened from no menu prefers the side
    /// its text reads towards: right, or left in a right-to-left layout.
    bool opensLeft() const { return m_opensLeft.value_or(isRightToLeft()); }

    /// Which way the submenu of `item` (one of this menu's items) opens from where this menu
    /// is now: the side its showing will take, by the same placement and its size. Row
    /// arrows point that way.
    bool submenuOpensLeft(QAction* item) const;
    /// Which way the arrow of `item` in `menu` points: where its submenu opens (for a menu
    /// of another kind, the way its text reads).
    static bool arrowPointsLeft(const QMenu& menu, QAction* item);
    /// The size this menu takes when it shows: its own once populated, else worked out from
    /// the rows its first links will make (a row per link as `MenuRowView` sizes it).
    QSize expectedSize() const;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void actionEvent(QActionEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QAction* firstNavigable() const;
    QAction* lastNavigable() const;
    void step(int direction);
    /// Puts `submenu`, one of this menu's, where it opens: beside this menu, never over it.
    void placeSubmenu(QMenu& submenu);
    /// The height of the rows `populate` makes (one saying so when there is no link).
    int expectedRowsHeight() const;

    const Links m_links;
    const ItemFactory m_factory;
    const int m_capacity;
    bool m_populated = false;
    qsizetype m_first = 0;
    std::vector<QAction*> m_items;
    QHash<const QAction*, qsizetype> m_indexes;
    QAction* m_upArrow = nullptr;
    QAction* m_downArrow = nullptr;
    QTimer m_arrowTimer;
    int m_arrowDirection = 0;
    int m_wheelRest = 0;
    /// Set once this menu was placed as a submenu.
    std::optional<bool> m_opensLeft;
    /// `submenuOpensLeft` by item, while this menu stays where it is.
    mutable QHash<const QAction*, bool> m_submenuSides;
};

} // namespace marbletray
