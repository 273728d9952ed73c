/*
 * Holds the selection, editing, deletion and drag state of the links editor as separate values.
 * Each setter stores first and signals afterwards, so listeners read the new value, and setting an
 * equal value sends nothing. The three drag values share one signal.
 */
#include "views/LinksEditorState.h"

namespace marbletray {
namespace {
// Writes `value` into `field`; true when it changed.
template <typename T> bool assign(T& field, const T& value)
{
    if (field == value) {
        return false;
    }
    field = value;
    return true;
}
} // namespace

LinksEditorState::LinksEditorState(QObject* parent)
    : QObject(parent)
{}

void LinksEditorState::setSelectedLink(const std::optional<LinkItem>& link)
{
    // Selecting a link leaves the editing name and URL alone; callers set those themselves.
    if (assign(m_selectedLink, link)) {
        Q_EMIT selectedLinkChanged();
    }
}

void LinksEditorState::setEditingName(const QString& name)
{
    if (assign(m_editingName, name)) {
        Q_EMIT editingNameChanged();
    }
}

void LinksEditorState::setEditingURL(const QString& url)
{
    if (assign(m_editingURL, url)) {
        Q_EMIT editingURLChanged();
    }
}

void LinksEditorState::setIsEditingURL(bool editing)
{
    if (assign(m_isEditingURL, editing)) {
        Q_EMIT isEditingURLChanged();
    }
}

void LinksEditorState::setLinkToDelete(const std::optional<LinkItem>& link)
{
    if (assign(m_linkToDelete, link)) {
        Q_EMIT linkToDeleteChanged();
    }
}

void LinksEditorState::setShowingDeleteConfirmation(bool showing)
{
    if (assign(m_showingDeleteConfirmation, showing)) {
        Q_EMIT showingDeleteConfirmationChanged();
    }
}

void LinksEditorState::setDropTargetId(const std::optional<QUuid>& id)
{
    if (assign(m_dropTargetId, id)) {
        Q_EMIT dragStateChanged();
    }
}

void LinksEditorState::setDropTargetPosition(DropPosition position)
{
    if (assign(m_dropTargetPosition, position)) {
        Q_EMIT dragStateChanged();
    }
}

void LinksEditorState::setDraggedLinkId(const std::optional<QUuid>& id)
{
    if (assign(m_draggedLinkId, id)) {
        Q_EMIT dragStateChanged();
    }
}

void LinksEditorState::clearDropTarget()
{
    // Can send dragStateChanged twice. The id goes first, so at the first signal there is no
    // target row, though the old position is still set. With nothing to clear, no signal is sent.
    setDropTargetId(std::nullopt);
    setDropTargetPosition(DropPosition::None);
}

} // namespace marbletray
