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
#include <vector>

namespace marbletray {

class ExistenceChecker;
class LinkStore;

/// The link tree of the store as an item model of one column, rebuilt whenever the store
/// announces a change. It keeps one index from id to node, parent, position and depth,
/// so that no rule of a row walks the tree; favicons are decoded once per build, and file
/// and folder paths are tested for existence off the main thread.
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

    /// One node of the built tree. `link` points into the model's copy of the tree.
    struct Node
    {
        const LinkItem* link = nullptr;
        Node* parent = nullptr;
        int row = 0;
        int depth = 0;
        std::vector<Node*> children;
        /// The decoded favicon of a web link; null when absent or not an image.
        QImage favicon;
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

    /// Decodes favicon bytes once, refusing images beyond a sane size.
    static QImage decodeFavicon(const QByteArray& bytes);

Q_SIGNALS:
    /// The model was rebuilt from the store (after the reset).
    void rebuilt();

private:
    void rebuild();
    void addNodes(const std::vector<LinkItem>& items, Node* parent, int depth, std::vector<Node*>& out);
    void checkPaths();
    void applyCheck(const QString& path, bool exists);

    LinkStore& m_store;
    QPointer<ExistenceChecker> m_checker;
    std::vector<LinkItem> m_tree;
    std::vector<std::unique_ptr<Node>> m_nodes; // pre-order
    std::vector<Node*> m_topLevel;
    QHash<QUuid, Node*> m_byId;
    QMultiHash<QString, Node*> m_byPath; // file and folder nodes
    /// Answers per path: true when missing. Kept for paths still in the tree.
    QHash<QString, bool> m_missing;
    /// Paths whose test is under way.
    QSet<QString> m_pending;
};

} // namespace marbletray
