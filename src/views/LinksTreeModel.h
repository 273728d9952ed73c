#pragma once

#include "model/LinkItem.h"

#include <QAbstractItemModel>
#include <QHash>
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

/// The link tree of the store as an item model of one column. A change the store announces
/// touches only what changed: rows whose fields differ are updated, a row moved within its
/// list is moved, and where a list changed otherwise only the changed stretch of that list is
/// removed and inserted again; every other row keeps its index (and the view its expansion).
/// It keeps one index from id to node, parent, position and depth, so that no rule of a row
/// walks the tree; each favicon is decoded once (kept by link id and favicon bytes), and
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

    /// One node of the tree. `link` points into the model's copy of the tree.
    struct Node
    {
        const LinkItem* link = nullptr;
        Node* parent = nullptr;
        int row = 0;
        int depth = 0;
        std::vector<Node*> children;
        /// The decoded favicon of a web link, once `favicon` was asked for it.
        mutable std::optional<QImage> favicon;
    };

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
    const Node* node(const QModelIndex& index) const;
    QModelIndex indexOf(const QUuid& id) const;
    /// The top-level nodes, in order.
    const std::vector<Node*>& topLevel() const { return m_topLevel; }
    /// Every group in pre-order with its depth, as the store lists them.
    std::vector<const Node*> groupsInOrder() const;
    /// Whether the last finished test found nothing at the node's path (file and folder
    /// links only).
    bool isBroken(const Node& node) const;

    /// The favicon of a web link's node, decoded the first time it is drawn (a large tree
    /// opens without decoding the favicons of rows never shown); null when absent or not an
    /// image.
    const QImage& favicon(const Node& node) const;
    /// Decodes favicon bytes once, refusing images beyond a sane size.
    static QImage decodeFavicon(const QByteArray& bytes);

Q_SIGNALS:
    /// The model has taken in a change of the store (after its row signals).
    void updated();

private:
    struct CachedFavicon
    {
        QByteArray bytes;
        QImage image;
    };

    /// Takes in the store's tree: the first time whole, then by difference.
    void update();
    /// Brings the nodes of one list (the children of `parent`, the top level when null) in
    /// line with `items`.
    void updateList(Node* parent, std::vector<Node*>& nodes, const std::vector<LinkItem>& items, int depth);
    /// Points a node that stays at its new record; signals a change of its own fields.
    void updateNode(Node* node, const LinkItem& item);
    /// Makes the nodes of `items[begin, end)` and their descendants, put in `out` at `begin`.
    void addNodes(const std::vector<LinkItem>& items, Node* parent, int depth, std::vector<Node*>& out,
                  size_t begin, size_t end);
    void forgetNodes(Node* node);
    void renumber(std::vector<Node*>& nodes, size_t from);
    QModelIndex indexOfNode(Node* node) const;
    QImage faviconOf(const LinkItem& item) const;
    void checkPaths();
    void applyCheck(const QString& path, bool exists);

    LinkStore& m_store;
    QPointer<ExistenceChecker> m_checker;
    std::vector<LinkItem> m_tree;
    std::unordered_map<const Node*, std::unique_ptr<Node>> m_nodes;
    std::vector<Node*> m_topLevel;
    QHash<QUuid, Node*> m_byId;
    QMultiHash<QString, Node*> m_byPath; // file and folder nodes
    /// Decoded favicons by link id, with the bytes they were decoded from.
    mutable QHash<QUuid, CachedFavicon> m_favicons;
    /// Nodes of rows removed during an update, freed at its end.
    std::vector<std::unique_ptr<Node>> m_removed;
    /// Whether the update under way added or changed a file or folder path, or a favicon.
    bool m_pathsChanged = false;
    bool m_faviconsChanged = false;
    /// Answers per path: true when missing. Kept for paths still in the tree.
    QHash<QString, bool> m_missing;
    /// Paths whose test is under way.
    QSet<QString> m_pending;
};

} // namespace marbletray
