#pragma once

#include <QColor>
#include <QFontMetricsF>
#include <QHash>
#include <QIcon>
#include <QString>
#include <QWidget>

#include <optional>

class QAction;
class QMenu;

namespace marbletray {

/// One custom row of a menu: a rounded, tinted background, a 16-px icon, the title
/// (italic for notes) and, for group rows, a chevron pointing where the submenu opens. Lives
/// inside a `QWidgetAction`; the menu does the hovering, keyboard moves and activation, the
/// row only paints. Plain rows of link menus are drawn by the same code (`paintLook`), so
/// every kind of row puts its icon and title at the same places.
class MenuRowView final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(MenuRowView)

public:
    static constexpr int rowHeight = 24;
    static constexpr int defaultWidth = 200;
    static constexpr int iconX = 17;
    static constexpr int iconSide = 16;
    static constexpr int titleX = 39;
    static constexpr qreal tintAlpha = 0.16;
    /// Titles wider than this many ems are elided in the middle.
    static constexpr qreal maxTitleEms = 45;

    /// What one row shows.
    struct Look
    {
        QString title;
        QIcon icon;
        std::optional<QColor> tint;
        bool italic = false;
        bool showsChevron = false;
        /// The chevron points left: the submenu opens on that side.
        bool chevronPointsLeft = false;
        bool enabled = true;
        /// A leading part of `title` (a calendar event's time) drawn at 12/13 of the menu
        /// font, medium weight, in the label colour; the rest of the title then at 11/13,
        /// in the secondary colour. Empty: one style.
        QString lead;
    };
    /// The property of a menu item that holds the `lead` of its row.
    static constexpr const char* leadProperty = "menuRowLead";

    /// `tint`: background while not highlighted, none for no background. `interactive`: a
    /// click performs the enclosing item's action (otherwise the click is swallowed).
    MenuRowView(const QString& title, const QIcon& icon, std::optional<QColor> tint, bool italic,
                bool showsChevron, bool interactive, QWidget* parent = nullptr);

    QString title() const { return m_look.title; }
    QIcon icon() const { return m_look.icon; }
    std::optional<QColor> tint() const { return m_look.tint; }
    bool isItalic() const { return m_look.italic; }
    bool showsChevron() const { return m_look.showsChevron; }
    bool isInteractive() const { return m_interactive; }

    /// Height 24; wide enough for the whole title on one line (up to 45 ems), at least 200.
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

    /// The menu item that holds this row, when the row sits in a menu.
    QAction* enclosingAction() const;
    /// Whether the enclosing item is the menu's active (highlighted) item.
    bool isHighlighted() const;
    /// The title font: the menu font, italic when asked.
    QFont titleFont() const;
    /// Draws the row into `rect` (any painter: the widget, an image, a style), its chevron
    /// pointing where the submenu opens from the menu the row is in.
    void paintRow(QPainter& painter, const QRect& rect, bool highlighted) const;

    /// Draws a row of any kind; `font` is the menu font (made italic here when asked).
    static void paintLook(QPainter& painter, const QRect& rect, const Look& look, const QPalette& palette,
                          const QFont& font, bool highlighted);
    /// The size of a row of any kind showing `title` in `font`.
    static QSize sizeFor(const QString& title, const QFont& font, bool showsChevron);
    /// The widths of rows in one font, its metrics taken once: for a column of many rows,
    /// such as a submenu's worked out before it is filled. The titles' widths are kept
    /// between menus (main thread only): menus are made anew at every click.
    class Widths
    {
    public:
        explicit Widths(const QFont& font);
        /// The width of a row showing `title` (as `sizeFor`).
        int of(const QString& title, bool showsChevron) const;

    private:
        QFontMetricsF m_metrics;
        qreal m_limit;
        QHash<QString, int>* m_known;
    };
    /// The width no row in `font` goes past, whatever its title (titles are elided past 45 ems).
    static int widestWidth(const QFont& font);
    /// `title` as drawn in `font`: whole up to 45 ems, else elided in the middle to that width.
    static QString shownTitle(const QString& title, const QFont& font);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    QMenu* enclosingMenu() const;

    const Look m_look;
    const bool m_interactive;
};

} // namespace marbletray
