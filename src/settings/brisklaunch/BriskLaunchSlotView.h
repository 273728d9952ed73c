#pragma once

#include "launch/BriskLaunchApp.h"
#include "launch/BriskLaunchDrop.h"

#include <QPointer>
#include <QWidget>

#include <optional>

class QMenu;
class QMimeData;
class QToolButton;

namespace marbletray {

class BriskLaunchManager;
class DragRunner;

/// One tile of the brisk-launch slot editor: empty (a click offers an application or a web
/// link), an application (its icon and name) or a web link (a click edits it). Filled tiles
/// carry a remove badge and can be dragged onto another tile. Drops are read while the drag
/// hovers: the tile lights up only for data it can use, and refuses everything else.
/// The tile calls no service: it reports through its signals, queued after a drop.
class BriskLaunchSlotView final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(BriskLaunchSlotView)

public:
    static constexpr int tileSize = 72;
    /// How far the remove badge overhangs the tile's top-right corner.
    static constexpr int overhang = 4;

    BriskLaunchSlotView(int index, std::optional<BriskLaunchApp> app, BriskLaunchManager& manager,
                        QWidget* parent = nullptr);
    ~BriskLaunchSlotView() override;

    int index() const { return m_index; }
    const std::optional<BriskLaunchApp>& app() const { return m_app; }
    /// Shows another content in place (the tile stays, with its focus and drag state).
    void setApp(std::optional<BriskLaunchApp> app);
    bool isTargeted() const { return m_targeted; }
    bool isHovered() const { return m_hovered; }
    /// The tile's square inside the widget.
    QRect tileRect() const;

    /// What a drop of `data` would do on this tile; none when the tile refuses it (foreign or
    /// unusable data, or a slot dropped on itself).
    std::optional<BriskLaunchDrop> acceptableDrop(const QMimeData& data) const;
    /// Where drags from this tile run (the platform's drag loop when not set).
    void setDragRunner(DragRunner* runner);

    QSize sizeHint() const override;

Q_SIGNALS:
    void appDropped(const QUrl& desktopFile);
    void webDropped(const QString& address);
    void moveRequested(int source);
    void removeRequested();
    void addAppRequested();
    void addWebRequested();
    void editRequested();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dragLeaveEvent(QDragLeaveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    void activate();
    void showAddMenu();
    void startDrag();
    void setTargeted(bool targeted);
    void updateLook();

    int m_index;
    std::optional<BriskLaunchApp> m_app;
    BriskLaunchManager& m_manager;
    QToolButton* m_removeButton = nullptr;
    QPointer<QMenu> m_addMenu;
    DragRunner* m_dragRunner = nullptr;
    std::optional<QPoint> m_pressPosition;
    bool m_targeted = false;
    bool m_hovered = false;
};

} // namespace marbletray
