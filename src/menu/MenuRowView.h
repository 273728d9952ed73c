#pragma once

#include <QColor>
#include <QIcon>
#include <QString>
#include <QWidget>

#include <optional>

class QAction;
class QMenu;

namespace marbletray {

/// One custom row of a menu: a rounded, tinted background, a 16-px icon, the title
/// (italic for notes) and, for group rows, a chevron. Lives inside a `QWidgetAction`; the
/// menu does the hovering, keyboard moves and activation, the row only paints.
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

    /// `tint`: background while not highlighted, none for no background. `interactive`: a
    /// click performs the enclosing item's action (otherwise the click is swallowed).
    MenuRowView(const QString& title, const QIcon& icon, std::optional<QColor> tint, bool italic,
                bool showsChevron, bool interactive, QWidget* parent = nullptr);

    QString title() const { return m_title; }
    QIcon icon() const { return m_icon; }
    std::optional<QColor> tint() const { return m_tint; }
    bool isItalic() const { return m_italic; }
    bool showsChevron() const { return m_showsChevron; }
    bool isInteractive() const { return m_interactive; }

    /// Height 24; wide enough for the whole title on one line, at least 200.
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

    /// The menu item that holds this row, when the row sits in a menu.
    QAction* enclosingAction() const;
    /// Whether the enclosing item is the menu's active (highlighted) item.
    bool isHighlighted() const;
    /// The title font: the menu font at 14 px, italic when asked.
    QFont titleFont() const;
    /// Draws the row into `rect` (any painter: the widget, an image, a style).
    void paintRow(QPainter& painter, const QRect& rect, bool highlighted) const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    QMenu* enclosingMenu() const;

    const QString m_title;
    const QIcon m_icon;
    const std::optional<QColor> m_tint;
    const bool m_italic;
    const bool m_showsChevron;
    const bool m_interactive;
};

} // namespace marbletray
