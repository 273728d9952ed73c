#include "views/LinksTreeModel.h"

#include "model/LinkStore.h"
#include "platform/ExistenceChecker.h"
#include "platform/PlainText.h"

#include <QBuffer>
#include <QImageReader>

namespace marbletray {
namespace {
// Favicons are small; anything larger is not decoded.
constexpr int maxFaviconSide = 1024;
constexpr qint64 maxFaviconBytes = 1 << 20;

bool isFileKind(const LinkItem& link)
{
    return link.type == LinkType::File || link.type == LinkType::Folder;
}
} // namespace

LinksTreeModel::LinksTreeModel(LinkStore& store, ExistenceChecker* checker, QObject* parent)
    : QAbstractItemModel(parent)
    , m_store(store)
    , m_checker(checker ? checker : &ExistenceChecker::shared())
{
    connect(&m_store, &LinkStore::linksChanged, this, &LinksTreeModel::rebuild);
    rebuild();
}

LinksTreeModel::~LinksTreeModel() = default;

QImage LinksTreeModel::decodeFavicon(const QByteArray& bytes)
{
    if (bytes.isEmpty() || bytes.size() > maxFaviconBytes) {
        return {};
    }
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    const QSize size = reader.size();
    if (!size.isValid() || size.width() > maxFaviconSide || size.height() > maxFaviconSide) {
        return {};
    }
    return reader.read();
}

void LinksTreeModel::rebuild()
{
    beginResetModel();
    m_tree = m_store.links();
    m_nodes.clear();
    m_byId.clear();
    m_byPath.clear();
    m_topLevel.clear();
    m_nodes.reserve(static_cast<size_t>(LinkStore::countAllLinks(m_tree)));
    addNodes(m_tree, nullptr, 0, m_topLevel);
    endResetModel();
    checkPaths();
    Q_EMIT rebuilt();
}

void LinksTreeModel::addNodes(const std::vector<LinkItem>& items, Node* parent, int depth,
                              std::vector<Node*>& out)
{
    out.reserve(items.size());
    for (size_t i = 0; i < items.size(); ++i) {
        const LinkItem& item = items[i];
        auto node = std::make_unique<Node>();
        node->link = &item;
        node->parent = parent;
        node->row = static_cast<int>(i);
        node->depth = depth;
        if (item.type == LinkType::Url && item.faviconData) {
            node->favicon = decodeFavicon(*item.faviconData);
        }
        Node* raw = node.get();
        m_nodes.push_back(std::move(node));
        m_byId.insert(item.id, raw);
        if (isFileKind(item)) {
            m_byPath.insert(item.path, raw);
        }
        out.push_back(raw);
        if (item.children) {
            addNodes(*item.children, raw, depth + 1, raw->children);
        }
    }
}

void LinksTreeModel::checkPaths()
{
    // Answers for paths that left the tree are forgotten; new paths are tested.
    for (auto it = m_missing.begin(); it != m_missing.end();) {
        it = m_byPath.contains(it.key()) ? std::next(it) : m_missing.erase(it);
    }
    if (!m_checker) {
        return;
    }
    const QList<QString> paths = m_byPath.uniqueKeys();
    for (const QString& path : paths) {
        if (!m_missing.contains(path) && !m_pending.contains(path)) {
            m_pending.insert(path);
            m_checker->check(path, this, [this, path](bool exists) { applyCheck(path, exists); });
        }
    }
}

void LinksTreeModel::applyCheck(const QString& path, bool exists)
{
    m_pending.remove(path);
    if (!m_byPath.contains(path)) {
        return; // an answer for a path no longer shown
    }
    const bool missing = !exists;
    const bool shown = m_missing.value(path, false);
    m_missing.insert(path, missing);
    if (shown == missing) {
        return;
    }
    for (auto it = m_byPath.constFind(path); it != m_byPath.cend() && it.key() == path; ++it) {
        const QModelIndex changed = createIndex(it.value()->row, 0, it.value());
        Q_EMIT dataChanged(changed, changed, {BrokenRole});
    }
}

bool LinksTreeModel::isBroken(const Node& node) const
{
    return isFileKind(*node.link) && m_missing.value(node.link->path, false);
}

QModelIndex LinksTreeModel::index(int row, int column, const QModelIndex& parent) const
{
    if (column != 0 || row < 0) {
        return {};
    }
    const std::vector<Node*>& list = parent.isValid() ? node(parent)->children : m_topLevel;
    if (row >= static_cast<int>(list.size())) {
        return {};
    }
    return createIndex(row, 0, list[static_cast<size_t>(row)]);
}

QModelIndex LinksTreeModel::parent(const QModelIndex& child) const
{
    const Node* n = node(child);
    if (!n || !n->parent) {
        return {};
    }
    return createIndex(n->parent->row, 0, n->parent);
}

int LinksTreeModel::rowCount(const QModelIndex& parent) const
{
    if (!parent.isValid()) {
        return static_cast<int>(m_topLevel.size());
    }
    if (parent.column() != 0) {
        return 0;
    }
    return static_cast<int>(node(parent)->children.size());
}

int LinksTreeModel::columnCount(const QModelIndex&) const
{
    return 1;
}

QVariant LinksTreeModel::data(const QModelIndex& index, int role) const
{
    const Node* n = node(index);
    if (!n) {
        return {};
    }
    switch (role) {
    case Qt::DisplayRole:
        return n->link->name;
    case Qt::ToolTipRole:
        return PlainText::toolTip(n->link->path);
    case IdRole:
        return QVariant::fromValue(n->link->id);
    case LevelRole:
        return n->depth;
    case BrokenRole:
        return isBroken(*n);
    default:
        return {};
    }
}

Qt::ItemFlags LinksTreeModel::flags(const QModelIndex& index) const
{
    if (!index.isValid()) {
        return Qt::NoItemFlags;
    }
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable;
}

const LinksTreeModel::Node* LinksTreeModel::node(const QUuid& id) const
{
    return m_byId.value(id, nullptr);
}

const LinksTreeModel::Node* LinksTreeModel::node(const QModelIndex& index) const
{
    if (!index.isValid() || index.model() != this) {
        return nullptr;
    }
    return static_cast<const Node*>(index.internalPointer());
}

QModelIndex LinksTreeModel::indexOf(const QUuid& id) const
{
    const Node* n = node(id);
    return n ? createIndex(n->row, 0, const_cast<Node*>(n)) : QModelIndex();
}

std::vector<const LinksTreeModel::Node*> LinksTreeModel::groupsInOrder() const
{
    // m_nodes is in pre-order already.
    std::vector<const Node*> groups;
    for (const auto& n : m_nodes) {
        if (n->link->isGroup()) {
            groups.push_back(n.get());
        }
    }
    return groups;
}

} // namespace marbletray
