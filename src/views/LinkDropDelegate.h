#pragma once

#include "model/LinkItem.h"
#include "views/DropPosition.h"

#include <QUuid>
#include <Qt>

#include <functional>
#include <optional>

class QMimeData;
class QObject;

namespace marbletray {

class LinksEditorState;
class LinkStore;

/// The drop logic of one row of the links tree, free of any widget: where a drop would
/// land on the row, publishing that landing place in the editor state, and the move in
/// the store. The view builds one for the row under the pointer and forwards its drag
/// events with the pointer's height in the row.
class LinkDropDelegate final
{
public:
    using AcceptTest = std::function<bool(const QUuid& draggedId, DropPosition position)>;

    /// The row height used while the row has not been measured.
    static constexpr qreal fallbackRowHeight = 30;

    LinkDropDelegate(const LinkItem& link, int level, int maxLevel, LinkStore& linkStore, qreal rowHeight,
                     LinksEditorState& state, AcceptTest canAcceptDrop);

    /// The landing place for a pointer `y` points below the row's top edge.
    DropPosition position(qreal y) const;
    /// Whether the drag carries plain text (the only payload of the tree's drags).
    static bool validateDrop(const QMimeData* mime);
    /// The pointer entered the row.
    void dropEntered(qreal y);
    /// The pointer moved over the row: the move action when a drop is allowed there, the
    /// ignore action (forbidden) otherwise.
    Qt::DropAction dropUpdated(qreal y);
    /// The pointer left the row.
    void dropExited();
    /// The user released over the row. Clears the drag state at once; when a drag from the
    /// tree was running and the payload names a link, the move follows one turn of the
    /// event loop later on `context`'s thread (checked again against the tree then), and
    /// the answer is true.
    bool performDrop(const QMimeData* mime, qreal y, QObject* context);

    /// The link id in a drag payload: the 36-character form and nothing else.
    static std::optional<QUuid> parsePayload(const QString& text);

private:
    void setTarget(DropPosition position);
    void clearTargetIfMine();
    bool refreshTarget(qreal y);
    static void applyDrop(LinkStore& store, const QUuid& rowId, const QUuid& draggedId, DropPosition position,
                          const AcceptTest& canAcceptDrop);

    QUuid m_linkId;
    bool m_isGroup;
    bool m_hasChildren;
    int m_level;
    int m_maxLevel;
    LinkStore& m_linkStore;
    qreal m_rowHeight;
    LinksEditorState& m_state;
    AcceptTest m_canAcceptDrop;
};

} // namespace marbletray
