#pragma once

#include "model/LinkItem.h"
#include "views/DropPosition.h"

#include <QObject>
#include <QString>
#include <QUuid>

#include <optional>

namespace marbletray {

/// The links editor's shared state behind the rows of its tree: selection, the edited
/// fields, the pending deletion and the drag state. Every setter writes and announces only
/// a real change. Owned by the links editor; main thread only.
class LinksEditorState final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(LinksEditorState)

public:
    explicit LinksEditorState(QObject* parent = nullptr);

    const std::optional<LinkItem>& selectedLink() const { return m_selectedLink; }
    void setSelectedLink(const std::optional<LinkItem>& link);
    QString editingName() const { return m_editingName; }
    void setEditingName(const QString& name);
    QString editingURL() const { return m_editingURL; }
    void setEditingURL(const QString& url);
    bool isEditingURL() const { return m_isEditingURL; }
    void setIsEditingURL(bool editing);
    const std::optional<LinkItem>& linkToDelete() const { return m_linkToDelete; }
    void setLinkToDelete(const std::optional<LinkItem>& link);
    bool showingDeleteConfirmation() const { return m_showingDeleteConfirmation; }
    void setShowingDeleteConfirmation(bool showing);

    /// The row that shows the landing place of the running drag, and where on it.
    std::optional<QUuid> dropTargetId() const { return m_dropTargetId; }
    void setDropTargetId(const std::optional<QUuid>& id);
    DropPosition dropTargetPosition() const { return m_dropTargetPosition; }
    void setDropTargetPosition(DropPosition position);
    /// The link being dragged out of the tree; absent while no such drag runs.
    std::optional<QUuid> draggedLinkId() const { return m_draggedLinkId; }
    void setDraggedLinkId(const std::optional<QUuid>& id);
    /// Clears the landing place (no target, no position).
    void clearDropTarget();

Q_SIGNALS:
    void selectedLinkChanged();
    void editingNameChanged();
    void editingURLChanged();
    void isEditingURLChanged();
    void linkToDeleteChanged();
    void showingDeleteConfirmationChanged();
    /// One of the three drag values changed.
    void dragStateChanged();

private:
    std::optional<LinkItem> m_selectedLink;
    QString m_editingName;
    QString m_editingURL;
    bool m_isEditingURL = false;
    std::optional<LinkItem> m_linkToDelete;
    bool m_showingDeleteConfirmation = false;
    std::optional<QUuid> m_dropTargetId;
    DropPosition m_dropTargetPosition = DropPosition::None;
    std::optional<QUuid> m_draggedLinkId;
};

} // namespace marbletray
