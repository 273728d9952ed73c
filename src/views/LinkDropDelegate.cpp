/*
 * Turns pointer heights over one tree row into a landing place, and a release into a move in the
 * store. Entering and moving both go through refreshTarget, which publishes the place in the
 * shared editor state or clears it when the drop is refused. performDrop ends the drag state first
 * and queues the move, which applyDrop then carries out against the tree as it is at that time.
 */
#include "views/LinkDropDelegate.h"

#include "model/LinkStore.h"
#include "platform/Dispatch.h"
#include "views/LinksEditorState.h"

#include <QMimeData>
#include <QPointer>

namespace marbletray {

LinkDropDelegate::LinkDropDelegate(const LinkItem& link, int level, int maxLevel, LinkStore& linkStore,
                                   qreal rowHeight, LinksEditorState& state, AcceptTest canAcceptDrop)
    : m_linkId(link.id)
    , m_isGroup(link.isGroup())
    , m_hasChildren(link.children && !link.children->empty())
    , m_level(level)
    , m_maxLevel(maxLevel)
    , m_linkStore(linkStore)
    , m_rowHeight(rowHeight)
    , m_state(state)
    , m_canAcceptDrop(std::move(canAcceptDrop))
{}

DropPosition LinkDropDelegate::position(qreal y) const
{
    const qreal h = m_rowHeight > 0 ? m_rowHeight : fallbackRowHeight;
    // Only a group above the deepest level takes links inside: with a maximum of 3, groups at
    // levels 0 and 1 do, one at level 2 does not.
    const bool canNest = m_isGroup && m_level < m_maxLevel - 1;
    if (canNest) {
        // For an empty group 40 high, y below 10 is before, above 30 is after, and the rest is
        // inside.
        if (y < 0.25 * h) {
            return DropPosition::Before;
        }
        // A group with children has no after zone: everything from a quarter down means inside.
        if (m_hasChildren) {
            return DropPosition::Inside;
        }
        return y > 0.75 * h ? DropPosition::After : DropPosition::Inside;
    }
    return y < 0.5 * h ? DropPosition::Before : DropPosition::After;
}

bool LinkDropDelegate::validateDrop(const QMimeData* mime)
{
    return mime && mime->hasText();
}

void LinkDropDelegate::setTarget(DropPosition position)
{
    m_state.setDropTargetId(m_linkId);
    m_state.setDropTargetPosition(position);
}

void LinkDropDelegate::clearTargetIfMine()
{
    // Another row may have published its own target already; that one must survive this row's
    // exit.
    if (m_state.dropTargetId() == m_linkId) {
        m_state.clearDropTarget();
    }
}

bool LinkDropDelegate::refreshTarget(qreal y)
{
    const std::optional<QUuid> dragged = m_state.draggedLinkId();
    if (!dragged) {
        m_state.clearDropTarget();
        return false;
    }
    const DropPosition p = position(y);
    if (!m_canAcceptDrop(*dragged, p)) {
        m_state.clearDropTarget();
        return false;
    }
    setTarget(p);
    return true;
}

void LinkDropDelegate::dropEntered(qreal y)
{
    refreshTarget(y);
}

Qt::DropAction LinkDropDelegate::dropUpdated(qreal y)
{
    return refreshTarget(y) ? Qt::MoveAction : Qt::IgnoreAction;
}

void LinkDropDelegate::dropExited()
{
    clearTargetIfMine();
}

std::optional<QUuid> LinkDropDelegate::parsePayload(const QString& text)
{
    constexpr qsizetype uuidLength = 36;
    // QUuid also reads the form with braces, so the length check is what limits the payload to 36
    // characters.
    if (text.size() != uuidLength) {
        return std::nullopt;
    }
    const QUuid id = QUuid::fromString(text);
    if (id.isNull()) {
        return std::nullopt;
    }
    return id;
}

bool LinkDropDelegate::performDrop(const QMimeData* mime, qreal y, QObject* context)
{
    const DropPosition p = position(y);
    // Must be read before the dragged id is cleared below.
    const bool fromTree = m_state.draggedLinkId().has_value();
    m_state.clearDropTarget();
    m_state.setDraggedLinkId(std::nullopt);
    if (!validateDrop(mime) || !fromTree) {
        return false;
    }
    const std::optional<QUuid> dragged = parsePayload(mime->text());
    if (!dragged) {
        return true;
    }
    // The model changes after the drop event has returned, never inside it.
    QPointer<LinkStore> store(&m_linkStore);
    // Captures copies and a guarded store pointer, not this delegate, so the queued move does not
    // depend on the delegate still existing.
    Dispatch::later(context, [store, rowId = m_linkId, draggedId = *dragged, p, accept = m_canAcceptDrop] {
        if (store) {
            applyDrop(*store, rowId, draggedId, p, accept);
        }
    });
    return true;
}

void LinkDropDelegate::applyDrop(LinkStore& store, const QUuid& rowId, const QUuid& draggedId,
                                 DropPosition position, const AcceptTest& canAcceptDrop)
{
    if (position == DropPosition::None || !canAcceptDrop(draggedId, position)) {
        return;
    }
    // Looked up by id again, since the row's parent and index may have changed since the release.
    const LinkLocation location = store.findLinkLocation(rowId);
    if (!location.found()) {
        return;
    }
    const std::optional<QUuid> parent =
        location.parent ? std::optional<QUuid>(location.parent->id) : std::nullopt;
    // Indexes are counted with the dragged link still in its old place: for a row at index 2,
    // before passes 2 and after passes 3.
    switch (position) {
    case DropPosition::Before:
        store.moveLink(draggedId, parent, location.index);
        break;
    case DropPosition::After:
        store.moveLink(draggedId, parent, location.index + 1);
        break;
    case DropPosition::Inside:
        // The child count as index puts the link behind the last child; a group without a child
        // list gets 0.
        store.moveLink(draggedId, rowId,
                       location.link->children ? static_cast<qint64>(location.link->children->size()) : 0);
        break;
    case DropPosition::None:
        break;
    }
}

} // namespace marbletray
