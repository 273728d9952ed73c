#pragma once

#include "model/LinkItem.h"
#include "model/LinkTreeChange.h"

#include <QAbstractItemModel>
#include <QHash>
#include <QCache>
#include <QImage>
#include <QPointer>
#include <QSet>
#include <QUuid>

#include <memory>
#include <optional>
#include <unordered_map>
#include <vector>

namespace marbletray {

class ExistenceChecker;
class LinkStore;

/// The link tree of the store as a flat item model of one column: the editor shows every
/// group open, so each node is a top-level row, in pre-order, its depth given by `LevelRole`
/// (the view lays out a flat list without asking any node). The store says what each edit
/// did (a node inserted, removed, moved or changed) and the model does exactly that: the
/// node's rows inserted or removed, a moved node's rows rotated into place with the rows
/// between (signalled as changed data, as a move of rows would make the view lay out every
/// row again), or one row's data changed. Only a replacement of the whole tree (or of a
/// group's members) is compared with what the model shows, and there too only the changed
/// stretch of each list is removed and inserted again. The node tree (parent, position,
/// depth) stays for the rules of rows, with one index from id to node, so that no rule of a
/// row walks the tree; each favicon is decoded once (kept by link id and favicon bytes), and
/// file and folder paths are tested for existence off the main thread.
class LinksTreeModel final : public QAbstractItemModel
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(LinksTreeModel)

public:
    enum Role
    {
        IdRole = Qt::UserRole + 1, ///< the link's id (QUuid)
        LevelRole,                 ///< depth, 0 at the top level
        BrokenRole,                ///< true once a file or folder was found missing
    };

    /// One node of the tree: a copy of the store's record, whose members list it shares.
    struct Node
    {
        Node() = default;
        Node(const Node&) = delete;
        Node& operator=(const Node&) = delete;

        LinkItem record;
        /// The record (kept as a pointer for the rows that read it).
        const LinkItem* link = &record;
        Node* parent = nullptr;
        /// The position among its siblings.
        int row = 0;
        int depth = 0;
        /// Where its row was last seen among the model's rows (a hint, checked before use).
        mutable int flatRow = 0;
        /// Set while a replaced tree's changed rows are looked for among the model's rows.
        bool changed = false;
        std::vector<Node*> children;
    };

    /// How many decoded favicons the model keeps: those of the rows drawn last, a few
    /// screens of them, so that a sweep through a large tree keeps no more than that.
    static constexpr int faviconsKept = 512;

    /// `checker` tests file and folder paths (the shared checker when null).
    explicit LinksTreeModel(LinkStore& store, ExistenceChecker* checker = nullptr, QObject* parent = nullptr);
    ~LinksTreeModel() override;

    QModelIndex index(int row, int column, const QModelIndex& parent = {}) const override;
    QModelIndex parent(const QModelIndex& child) const override;
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

    LinkStore& store() const { return m_store; }
    /// The node of `id`, or null.
    const Node* node(const QUuid& id) const;
    /// The node shown at the index's row, or null.
    const Node* node(const QModelIndex& index) const;
    QModelIndex indexOf(const QUuid& id) const;
    /// The model's row of `node`.
    int rowOf(const Node& node) const;
    /// The row of the group that holds the index's link; invalid at the top level.
    QModelIndex groupIndex(const QModelIndex& index) const;
    /// The row of the first member of the index's group; invalid for a link or an empty group.
    QModelIndex firstMemberIndex(const QModelIndex& index) const;
    /// The top-level nodes, in order.
    const std::vector<Node*>& topLevel() const { return m_topLevel; }
    /// Every group in pre-order with its depth, as the store lists them.
    std::vector<const Node*> groupsInOrder() const;
    /// Whether the last finished test found nothing at the node's path (file and folder
    /// links only).
    bool isBroken(const Node& node) const;

    /// The favicon of a web link's node, decoded when it is drawn (a large tree opens without
    /// decoding the favicons of rows never shown) and kept among the last `faviconsKept`;
    /// null when absent or not an image.
    QImage favicon(const Node& node) const;
    /// How many decoded favicons are kept now.
    qsizetype decodedFavicons() const { return m_favicons.size(); }
    /// Decodes favicon bytes once, refusing images beyond a sane size.
    static QImage decodeFavicon(const QByteArray& bytes);

Q_SIGNALS:
    /// The model has taken in an edit of the store (after its row signals, once per
    /// `LinkStore::linksChanged`).
    void updated();

private:
    struct CachedFavicon
    {
        QByteArray bytes;
        QImage image;
    };

    /// Takes in one change of the store.
    void apply(const LinkTreeChange& change);
    bool applyInserted(const LinkTreeChange& change);
    bool applyRemoved(const LinkTreeChange& change);
    bool applyMoved(const LinkTreeChange& change);
    bool applyChanged(const LinkTreeChange& change);
    /// Compares the whole tree (or the members of `group`) with the store's and takes in
    /// the difference.
    void applyReplaced(Node* group, const LinkItem* record);
    void applyReplacedRows(Node* group, const LinkItem* record);
    /// Moves `node` (with its members) to `toRow` of the members of `toParent` (the top level
    /// when null; the row counts the list without the node), its rows with it.
    void moveNode(Node* node, Node* toParent, int toRow);
    /// The list that `parent` names (the top level when none); null when no node has that id.
    std::vector<Node*>* listOf(const std::optional<QUuid>& parent, Node** parentNode);
    /// Points the group's record at the store's current members (no copy: they are shared).
    void refreshMembers(Node* group, const LinkItem* record);
    /// Brings the nodes of one list (the children of `parent`, the top level when null) in
    /// line with `items`.
    void updateList(Node* parent, std::vector<Node*>& nodes, const std::vector<LinkItem>& items, int depth);
    /// Gives a node that stays its new record; signals a change of its own fields when
    /// `signal` (true when they changed).
    bool updateNode(Node* node, const LinkItem& item, bool signal = true);
    /// Makes the nodes of `items[begin, end)` and their descendants, put in `out` at `begin`
    /// (the model's rows are the caller's).
    void addNodes(const std::vector<LinkItem>& items, Node* parent, int depth, std::vector<Node*>& out,
                  size_t begin, size_t end);
    Node* makeNode(const LinkItem& item, Node* parent, int depth);
    void setDepth(Node* node, int depth);
    void forgetNodes(Node* node);
    void renumber(std::vector<Node*>& nodes, size_t from);
    QModelIndex indexOfNode(const Node* node) const;
    std::vector<Node*>& membersOf(Node* parent) { return parent ? parent->children : m_topLevel; }
    /// The model's row where the rows of a node put at `row` of `parent`'s members begin,
    /// counted without the rows [skip, skip + skipCount).
    int flatRowFor(Node* parent, int row, int skip = 0, int skipCount = 0) const;
    /// Puts `nodes` and their descendants in pre-order at the model's row `at`.
    void insertRows(int at, const std::vector<Node*>& nodes);
    /// Forgets answers for paths no longer shown and tests every path not yet known.
    void checkPaths();
    /// Tests the paths that came in with the change just taken in.
    void checkNewPaths();
    void applyCheck(const QString& path, bool exists);

    LinkStore& m_store;
    QPointer<ExistenceChecker> m_checker;
    std::unordered_map<const Node*, std::unique_ptr<Node>> m_nodes;
    std::vector<Node*> m_topLevel;
    /// Every node, in pre-order: the model's rows.
    std::vector<Node*> m_rows;
    QHash<QUuid, Node*> m_byId;
    QMultiHash<QString, Node*> m_byPath; // file and folder nodes
    /// While a replaced tree is compared: the rows whose data changed (announced at the end).
    std::vector<Node*>* m_changedNodes = nullptr;
    /// Decoded favicons by link id, with the bytes they were decoded from: the rows drawn
    /// last (each draw puts its row's in front).
    mutable QCache<QUuid, CachedFavicon> m_favicons{faviconsKept};
    /// Nodes of rows removed during an update, freed at its end.
    std::vector<std::unique_ptr<Node>> m_removed;
    /// File and folder paths that came in with the change under way.
    QStringList m_newPaths;
    /// Answers per path: true when missing. Kept for paths still in the tree.
    QHash<QString, bool> m_missing;
    /// Paths whose test is under way.
    QSet<QString> m_pending;
};

} // namespace marbletray
