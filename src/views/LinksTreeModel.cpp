#include "views/LinksTreeModel.h"

#include "model/LinkStore.h"
#include "platform/files/ExistenceChecker.h"
#include "platform/look/PlainText.h"

#include <QBuffer>
#include <QImageReader>

#include <algorithm>
#include <limits>
#include <utility>

namespace marbletray {
namespace {
// Favicons are small; anything larger is not decoded.
constexpr int maxFaviconSide = 1024;
constexpr qint64 maxFaviconBytes = 1 << 20;

bool isFileKind(const LinkItem& link)
{
    return link.type == LinkType::File || link.type == LinkType::Folder;
}

// Whether two texts or byte arrays hold the very same buffer (copies of one another).
template <typename Buffer> bool sameBuffer(const Buffer& a, const Buffer& b)
{
    return a.constData() == b.constData() && a.size() == b.size();
}

// Copies of the store's records share their bytes: equal buffers need no comparison.
bool sameTreeBytes(const QByteArray& a, const QByteArray& b)
{
    return sameBuffer(a, b) || a == b;
}

bool sameTreeBytes(const std::optional<QByteArray>& a, const std::optional<QByteArray>& b)
{
    return a.has_value() == b.has_value() && (!a || sameTreeBytes(*a, *b));
}

// Every field of a record but its members (whose lists are compared row by row).
bool sameOwnFields(const LinkItem& a, const LinkItem& b)
{
    // The dates first: a link changed is dated anew (a replace dates every link it brings),
    // and they are cheaper to compare than its texts.
    return a.id == b.id && a.type == b.type && a.modifiedAt == b.modifiedAt && a.createdAt == b.createdAt &&
           a.contentModifiedAt == b.contentModifiedAt && a.noteColoredInMenu == b.noteColoredInMenu &&
           a.children.has_value() == b.children.has_value() && a.name == b.name && a.path == b.path &&
           sameTreeBytes(a.bookmarkData, b.bookmarkData) && a.customIconName == b.customIconName &&
           a.customIconColor == b.customIconColor && sameTreeBytes(a.faviconData, b.faviconData) &&
           a.stableId == b.stableId && a.noteContent == b.noteContent &&
           sameTreeBytes(a.noteRTFData, b.noteRTFData);
}

// Every field of `from` into `to`; a field that holds the very data already is left alone,
// so that a record dated anew (every link a replace brings) costs its dates, not a write to
// every buffer it shares.
void assignSharing(LinkItem& to, const LinkItem& from)
{
    static_assert(sizeof(LinkItem) == 368, "a field added to LinkItem is assigned here too");
    const auto set = [](auto& a, const auto& b) {
        if (!sameBuffer(a, b)) {
            a = b;
        }
    };
    const auto setOptional = [&set](auto& a, const auto& b) {
        if (a && b) {
            set(*a, *b);
        } else {
            a = b;
        }
    };
    to.id = from.id;
    set(to.name, from.name);
    set(to.path, from.path);
    to.type = from.type;
    if (!(to.children && from.children && to.children->sharesWith(*from.children))) {
        to.children = from.children;
    }
    setOptional(to.bookmarkData, from.bookmarkData);
    setOptional(to.customIconName, from.customIconName);
    setOptional(to.customIconColor, from.customIconColor);
    setOptional(to.faviconData, from.faviconData);
    set(to.stableId, from.stableId);
    to.createdAt = from.createdAt;
    to.modifiedAt = from.modifiedAt;
    setOptional(to.noteContent, from.noteContent);
    setOptional(to.noteRTFData, from.noteRTFData);
    to.noteColoredInMenu = from.noteColoredInMenu;
    to.contentModifiedAt = from.contentModifiedAt;
}

// Whether `items` is `nodes` with its first element moved to the end.
bool firstMovedToEnd(const std::vector<LinksTreeModel::Node*>& nodes, size_t oldBegin,
                     const std::vector<LinkItem>& items, size_t newBegin, size_t count)
{
    if (nodes[oldBegin]->link->id != items[newBegin + count - 1].id) {
        return false;
    }
    for (size_t i = 1; i < count; ++i) {
        if (nodes[oldBegin + i]->link->id != items[newBegin + i - 1].id) {
            return false;
        }
    }
    return true;
}

// Whether `items` is `nodes` with its last element moved to the front.
bool lastMovedToFront(const std::vector<LinksTreeModel::Node*>& nodes, size_t oldBegin,
                      const std::vector<LinkItem>& items, size_t newBegin, size_t count)
{
    if (nodes[oldBegin + count - 1]->link->id != items[newBegin].id) {
        return false;
    }
    for (size_t i = 1; i < count; ++i) {
        if (nodes[oldBegin + i - 1]->link->id != items[newBegin + i].id) {
            return false;
        }
    }
    return true;
}

// The last of a node's rows: its deepest last member.
const LinksTreeModel::Node* lastOf(const LinksTreeModel::Node* node)
{
    while (!node->children.empty()) {
        node = node->children.back();
    }
    return node;
}

// A node and its descendants, in the order of their rows.
void collect(LinksTreeModel::Node* node, std::vector<LinksTreeModel::Node*>& out)
{
    out.push_back(node);
    for (LinksTreeModel::Node* child : node->children) {
        collect(child, out);
    }
}

int rowsOf(const LinksTreeModel::Node* node)
{
    int count = 1;
    for (const LinksTreeModel::Node* child : node->children) {
        count += rowsOf(child);
    }
    return count;
}

const std::vector<LinkItem> noMembers;
} // namespace

LinksTreeModel::LinksTreeModel(LinkStore& store, ExistenceChecker* checker, QObject* parent)
    : QAbstractItemModel(parent)
    , m_store(store)
    , m_checker(checker ? checker : &ExistenceChecker::shared())
{
    connect(&m_store, &LinkStore::linkTreeChanged, this, &LinksTreeModel::apply);
    // The rows follow each change as it comes; the rest of the view (its selection) once the
    // store's own followers have seen the whole edit, as they were connected first.
    connect(&m_store, &LinkStore::linksChanged, this, &LinksTreeModel::updated);
    const std::vector<LinkItem>& tree = m_store.links();
    addNodes(tree, nullptr, 0, m_topLevel, 0, tree.size());
    for (Node* node : m_topLevel) {
        collect(node, m_rows);
    }
    for (size_t row = 0; row < m_rows.size(); ++row) {
        m_rows[row]->flatRow = static_cast<int>(row);
    }
    m_newPaths.clear();
    checkPaths();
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

void LinksTreeModel::apply(const LinkTreeChange& change)
{
    m_newPaths.clear();
    bool done = false;
    switch (change.kind) {
    case LinkTreeChange::Kind::Inserted:
        done = applyInserted(change);
        break;
    case LinkTreeChange::Kind::Removed:
        done = applyRemoved(change);
        break;
    case LinkTreeChange::Kind::Moved:
        done = applyMoved(change);
        break;
    case LinkTreeChange::Kind::Changed:
        done = applyChanged(change);
        break;
    case LinkTreeChange::Kind::Replaced:
        if (!change.id.isNull()) {
            Node* group = m_byId.value(change.id, nullptr);
            if (group && change.link) {
                applyReplaced(group, change.link);
                done = true;
            }
        }
        break;
    }
    if (!done) {
        // A whole replacement, or a change that does not fit what is shown (which the
        // store never sends): the tree is compared with the store's.
        applyReplaced(nullptr, nullptr);
    }
    // Nodes of removed rows go once every row signal is out.
    m_removed.clear();
    checkNewPaths();
}

std::vector<LinksTreeModel::Node*>* LinksTreeModel::listOf(const std::optional<QUuid>& parent, Node** parentNode)
{
    *parentNode = nullptr;
    if (!parent) {
        return &m_topLevel;
    }
    Node* group = m_byId.value(*parent, nullptr);
    if (!group) {
        return nullptr;
    }
    *parentNode = group;
    return &group->children;
}

void LinksTreeModel::refreshMembers(Node* group, const LinkItem* record)
{
    if (group && record && record->id == group->record.id) {
        group->record.children = record->children;
    }
}

bool LinksTreeModel::applyInserted(const LinkTreeChange& change)
{
    Node* parentNode = nullptr;
    std::vector<Node*>* list = listOf(change.parent, &parentNode);
    if (!list || !change.link || change.row < 0 || change.row > static_cast<qint64>(list->size()) ||
        m_byId.contains(change.id)) {
        return false;
    }
    const int row = static_cast<int>(change.row);
    Node* made = makeNode(*change.link, parentNode, parentNode ? parentNode->depth + 1 : 0);
    list->insert(list->begin() + row, made);
    renumber(*list, static_cast<size_t>(row));
    refreshMembers(parentNode, change.parentLink);
    insertRows(flatRowFor(parentNode, row), {made});
    return true;
}

bool LinksTreeModel::applyRemoved(const LinkTreeChange& change)
{
    Node* node = m_byId.value(change.id, nullptr);
    Node* parentNode = nullptr;
    std::vector<Node*>* list = listOf(change.parent, &parentNode);
    if (!node || !list || node->parent != parentNode || change.row != node->row) {
        return false;
    }
    const int row = node->row;
    const int first = rowOf(*node);
    const int count = rowsOf(node);
    beginRemoveRows(QModelIndex(), first, first + count - 1);
    forgetNodes(node);
    list->erase(list->begin() + row);
    renumber(*list, static_cast<size_t>(row));
    m_rows.erase(m_rows.begin() + first, m_rows.begin() + first + count);
    refreshMembers(parentNode, change.parentLink);
    endRemoveRows();
    return true;
}

bool LinksTreeModel::applyMoved(const LinkTreeChange& change)
{
    Node* node = m_byId.value(change.id, nullptr);
    Node* fromNode = nullptr;
    Node* toNode = nullptr;
    std::vector<Node*>* from = listOf(change.parent, &fromNode);
    std::vector<Node*>* to = listOf(change.toParent, &toNode);
    if (!node || !change.link || !from || !to || node->parent != fromNode || change.row != node->row) {
        return false;
    }
    const int row = node->row;
    const qint64 limit = static_cast<qint64>(to->size()) - (from == to ? 1 : 0);
    if (change.toRow < 0 || change.toRow > limit) {
        return false;
    }
    for (const Node* up = toNode; up; up = up->parent) {
        if (up == node) {
            return false; // into itself: the comparison sorts it out
        }
    }
    if (from == to && change.toRow == row) {
        updateNode(node, *change.link);
        return true;
    }
    refreshMembers(fromNode, change.parentLink);
    refreshMembers(toNode, change.toParentLink);
    // The record is taken in first: its row is signalled with the others that moved.
    updateNode(node, *change.link, false);
    moveNode(node, toNode, static_cast<int>(change.toRow));
    return true;
}

void LinksTreeModel::moveNode(Node* node, Node* toParent, int toRow)
{
    std::vector<Node*>& from = membersOf(node->parent);
    std::vector<Node*>& to = membersOf(toParent);
    const int first = rowOf(*node);
    const int count = rowsOf(node);
    const int row = node->row;
    from.erase(from.begin() + row);
    to.insert(to.begin() + toRow, node);
    if (&from == &to) {
        renumber(to, static_cast<size_t>(std::min(row, toRow)));
    } else {
        renumber(from, static_cast<size_t>(row));
        renumber(to, static_cast<size_t>(toRow));
    }
    node->parent = toParent;
    setDepth(node, toParent ? toParent->depth + 1 : 0);

    // No move of rows: a view lays every row out again after one. The node's rows are
    // rotated into place with those they pass, and only that stretch is signalled.
    const int destination = flatRowFor(toParent, toRow, first, count);
    const auto rows = m_rows.begin();
    int top = first;
    int end = first + count;
    if (destination < first) {
        std::rotate(rows + destination, rows + first, rows + first + count);
        top = destination;
    } else if (destination > first) {
        std::rotate(rows + first, rows + first + count, rows + destination + count);
        end = destination + count;
    }
    for (int i = top; i < end; ++i) {
        m_rows[static_cast<size_t>(i)]->flatRow = i;
    }
    // The selection, the current row and every other kept index follow their rows.
    const QModelIndexList kept = persistentIndexList();
    QModelIndexList before;
    QModelIndexList after;
    for (const QModelIndex& index : kept) {
        const int at = index.row();
        if (at < top || at >= end) {
            continue;
        }
        int now = at;
        if (at >= first && at < first + count) {
            now = destination + (at - first);
        } else {
            now = destination < first ? at + count : at - count;
        }
        if (now != at) {
            before << index;
            after << createIndex(now, index.column());
        }
    }
    if (!before.isEmpty()) {
        changePersistentIndexList(before, after);
    }
    Q_EMIT dataChanged(createIndex(top, 0), createIndex(end - 1, 0));
}

bool LinksTreeModel::applyChanged(const LinkTreeChange& change)
{
    Node* node = m_byId.value(change.id, nullptr);
    if (!node || !change.link) {
        return false;
    }
    updateNode(node, *change.link);
    return true;
}

void LinksTreeModel::applyReplaced(Node* group, const LinkItem* record)
{
    // A replaced tree can change every row: their data is announced once, as one stretch,
    // not row by row.
    std::vector<Node*> changed;
    m_changedNodes = &changed;
    applyReplacedRows(group, record);
    m_changedNodes = nullptr;
    if (changed.empty()) {
        return;
    }
    int first = std::numeric_limits<int>::max();
    int last = -1;
    if (changed.size() <= 64) {
        for (const Node* node : changed) {
            const int row = rowOf(*node);
            first = std::min(first, row);
            last = std::max(last, row);
        }
    } else {
        // Many rows, perhaps shifted by rows put in before them: one pass over the rows.
        for (Node* node : changed) {
            node->changed = true;
        }
        for (int row = 0; row < static_cast<int>(m_rows.size()); ++row) {
            Node* node = m_rows[static_cast<size_t>(row)];
            if (node->changed) {
                first = std::min(first, row);
                last = std::max(last, row);
            }
        }
        for (Node* node : changed) {
            node->changed = false;
        }
    }
    if (last >= 0) {
        Q_EMIT dataChanged(index(first, 0), index(last, 0));
    }
}

void LinksTreeModel::applyReplacedRows(Node* group, const LinkItem* record)
{
    if (group) {
        updateNode(group, *record);
        updateList(group, group->children, record->children ? record->children->items() : noMembers,
                   group->depth + 1);
    } else {
        updateList(nullptr, m_topLevel, m_store.links(), 0);
        // Answers for paths that left the tree are forgotten.
        for (auto it = m_missing.begin(); it != m_missing.end();) {
            it = m_byPath.contains(it.key()) ? std::next(it) : m_missing.erase(it);
        }
    }
}

void LinksTreeModel::updateList(Node* parent, std::vector<Node*>& nodes, const std::vector<LinkItem>& items,
                                int depth)
{
    const size_t oldCount = nodes.size();
    const size_t newCount = items.size();
    // The stretch that differs: what lies between the longest equal head and tail.
    size_t head = 0;
    while (head < oldCount && head < newCount && nodes[head]->link->id == items[head].id) {
        ++head;
    }
    size_t tail = 0;
    while (tail < oldCount - head && tail < newCount - head &&
           nodes[oldCount - 1 - tail]->link->id == items[newCount - 1 - tail].id) {
        ++tail;
    }
    const size_t oldEnd = oldCount - tail;
    const size_t newEnd = newCount - tail;
    const size_t oldSpan = oldEnd - head;
    const size_t newSpan = newEnd - head;
    // Rows [insertedBegin, insertedEnd) are made new from their records.
    size_t insertedBegin = 0;
    size_t insertedEnd = 0;

    bool moved = false;
    if (oldSpan == newSpan && oldSpan >= 2) {
        // One row moved within its list (a reorder): moved, so it keeps its index.
        const int first = static_cast<int>(head);
        const int last = static_cast<int>(oldEnd) - 1;
        if (firstMovedToEnd(nodes, head, items, head, oldSpan)) {
            moveNode(nodes[head], parent, last);
            moved = true;
        } else if (lastMovedToFront(nodes, head, items, head, oldSpan)) {
            moveNode(nodes[oldEnd - 1], parent, first);
            moved = true;
        }
    }
    if (!moved && oldSpan > 0) {
        const int first = rowOf(*nodes[head]);
        const int end = rowOf(*lastOf(nodes[oldEnd - 1])) + 1;
        beginRemoveRows(QModelIndex(), first, end - 1);
        for (size_t i = head; i < oldEnd; ++i) {
            forgetNodes(nodes[i]);
        }
        nodes.erase(nodes.begin() + static_cast<qsizetype>(head),
                    nodes.begin() + static_cast<qsizetype>(oldEnd));
        renumber(nodes, head);
        m_rows.erase(m_rows.begin() + first, m_rows.begin() + end);
        endRemoveRows();
    }
    if (!moved && newSpan > 0) {
        addNodes(items, parent, depth, nodes, head, newEnd);
        insertRows(flatRowFor(parent, static_cast<int>(head)),
                   std::vector<Node*>(nodes.begin() + static_cast<qsizetype>(head),
                                      nodes.begin() + static_cast<qsizetype>(newEnd)));
        insertedBegin = head;
        insertedEnd = newEnd;
    }

    // Every other row is the same link as before, at the same place in `items`.
    for (size_t i = 0; i < newCount; ++i) {
        if (i >= insertedBegin && i < insertedEnd) {
            continue;
        }
        Node* node = nodes[i];
        const LinkItem& item = items[i];
        updateNode(node, item);
        if (!node->children.empty() || (item.children && !item.children->empty())) {
            updateList(node, node->children, item.children ? item.children->items() : noMembers, depth + 1);
        }
    }
}

bool LinksTreeModel::updateNode(Node* node, const LinkItem& item, bool signal)
{
    const LinkItem& before = node->record;
    if (sameOwnFields(before, item)) {
        // The members are the store's (shared, not copied).
        node->record.children = item.children;
        return false;
    }
    // Only file links are indexed by path: the others' paths need no compare.
    if ((isFileKind(before) || isFileKind(item)) && (before.type != item.type || before.path != item.path)) {
        if (isFileKind(before)) {
            m_byPath.remove(before.path, node);
            if (!m_byPath.contains(before.path)) {
                m_missing.remove(before.path);
            }
        }
        if (isFileKind(item)) {
            m_byPath.insert(item.path, node);
            m_newPaths.append(item.path);
        }
    }
    if (!sameTreeBytes(before.faviconData, item.faviconData) || before.type != item.type) {
        m_favicons.remove(item.id);
    }
    assignSharing(node->record, item);
    if (signal && m_changedNodes) {
        m_changedNodes->push_back(node);
    } else if (signal) {
        const QModelIndex changed = indexOfNode(node);
        Q_EMIT dataChanged(changed, changed);
    }
    return true;
}

LinksTreeModel::Node* LinksTreeModel::makeNode(const LinkItem& item, Node* parent, int depth)
{
    auto node = std::make_unique<Node>();
    node->record = item;
    node->parent = parent;
    node->depth = depth;
    Node* raw = node.get();
    m_nodes.emplace(raw, std::move(node));
    m_byId.insert(item.id, raw);
    if (isFileKind(item)) {
        m_byPath.insert(item.path, raw);
        m_newPaths.append(item.path);
    }
    if (item.children) {
        addNodes(*item.children, raw, depth + 1, raw->children, 0, item.children->size());
    }
    return raw;
}

void LinksTreeModel::setDepth(Node* node, int depth)
{
    if (node->depth == depth) {
        return;
    }
    node->depth = depth;
    for (Node* child : node->children) {
        setDepth(child, depth + 1);
    }
}

void LinksTreeModel::addNodes(const std::vector<LinkItem>& items, Node* parent, int depth,
                              std::vector<Node*>& out, size_t begin, size_t end)
{
    std::vector<Node*> made;
    made.reserve(end - begin);
    for (size_t i = begin; i < end; ++i) {
        made.push_back(makeNode(items[i], parent, depth));
    }
    out.insert(out.begin() + static_cast<qsizetype>(begin), made.begin(), made.end());
    renumber(out, begin);
}

void LinksTreeModel::forgetNodes(Node* node)
{
    for (Node* child : node->children) {
        forgetNodes(child);
    }
    if (m_byId.value(node->link->id, nullptr) == node) {
        m_byId.remove(node->link->id);
        m_favicons.remove(node->link->id);
    }
    if (isFileKind(*node->link)) {
        m_byPath.remove(node->link->path, node);
        if (!m_byPath.contains(node->link->path)) {
            m_missing.remove(node->link->path);
        }
    }
    // Kept until the update is over: indexes of the removed rows may still be looked at.
    const auto owned = m_nodes.find(node);
    if (owned != m_nodes.end()) {
        m_removed.push_back(std::move(owned->second));
        m_nodes.erase(owned);
    }
}

void LinksTreeModel::renumber(std::vector<Node*>& nodes, size_t from)
{
    for (size_t i = from; i < nodes.size(); ++i) {
        nodes[i]->row = static_cast<int>(i);
    }
}

QModelIndex LinksTreeModel::indexOfNode(const Node* node) const
{
    return createIndex(rowOf(*node), 0);
}

int LinksTreeModel::rowOf(const Node& node) const
{
    // Rows shift by what an edit put in or took out before them: the node is looked for
    // outward from where it was last seen (a walk over pointers, no node read).
    const int count = static_cast<int>(m_rows.size());
    const int hint = std::clamp(node.flatRow, 0, std::max(0, count - 1));
    for (int distance = 0; hint + distance < count || hint - distance >= 0; ++distance) {
        if (hint + distance < count && m_rows[static_cast<size_t>(hint + distance)] == &node) {
            node.flatRow = hint + distance;
            return node.flatRow;
        }
        if (distance > 0 && hint - distance >= 0 && m_rows[static_cast<size_t>(hint - distance)] == &node) {
            node.flatRow = hint - distance;
            return node.flatRow;
        }
    }
    return -1;
}

int LinksTreeModel::flatRowFor(Node* parent, int row, int skip, int skipCount) const
{
    const std::vector<Node*>& members = parent ? parent->children : m_topLevel;
    int at = 0;
    if (row > 0) {
        at = rowOf(*lastOf(members[static_cast<size_t>(row - 1)])) + 1;
    } else if (parent) {
        at = rowOf(*parent) + 1;
    }
    return skipCount > 0 && at > skip ? at - skipCount : at;
}

void LinksTreeModel::insertRows(int at, const std::vector<Node*>& nodes)
{
    std::vector<Node*> rows;
    for (Node* node : nodes) {
        collect(node, rows);
    }
    if (rows.empty()) {
        return;
    }
    const int count = static_cast<int>(rows.size());
    beginInsertRows(QModelIndex(), at, at + count - 1);
    m_rows.insert(m_rows.begin() + at, rows.begin(), rows.end());
    for (int i = 0; i < count; ++i) {
        rows[static_cast<size_t>(i)]->flatRow = at + i;
    }
    endInsertRows();
}

QImage LinksTreeModel::favicon(const Node& node) const
{
    const LinkItem& item = *node.link;
    if (item.type != LinkType::Url || !item.faviconData) {
        return {};
    }
    if (const CachedFavicon* found = m_favicons.object(item.id);
        found && sameTreeBytes(found->bytes, *item.faviconData)) {
        return found->image;
    }
    QImage image = decodeFavicon(*item.faviconData);
    m_favicons.insert(item.id, new CachedFavicon{*item.faviconData, image});
    return image;
}

void LinksTreeModel::checkPaths()
{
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

void LinksTreeModel::checkNewPaths()
{
    if (m_checker) {
        for (const QString& path : std::as_const(m_newPaths)) {
            if (m_byPath.contains(path) && !m_missing.contains(path) && !m_pending.contains(path)) {
                m_pending.insert(path);
                m_checker->check(path, this, [this, path](bool exists) { applyCheck(path, exists); });
            }
        }
    }
    m_newPaths.clear();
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
        const QModelIndex changed = indexOfNode(it.value());
        Q_EMIT dataChanged(changed, changed, {BrokenRole});
    }
}

bool LinksTreeModel::isBroken(const Node& node) const
{
    return isFileKind(*node.link) && m_missing.value(node.link->path, false);
}

QModelIndex LinksTreeModel::index(int row, int column, const QModelIndex& parent) const
{
    if (parent.isValid() || column != 0 || row < 0 || row >= static_cast<int>(m_rows.size())) {
        return {};
    }
    // No node pointer: an index a view keeps still names the right row after rows shift.
    return createIndex(row, 0);
}

QModelIndex LinksTreeModel::parent(const QModelIndex&) const
{
    return {};
}

int LinksTreeModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(m_rows.size());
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
    // The same for every row, read from no node: the view asks it of every row when it lays
    // the rows out (after each insert or removal).
    if (!index.isValid() || index.row() >= static_cast<int>(m_rows.size())) {
        return Qt::NoItemFlags;
    }
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren;
}

const LinksTreeModel::Node* LinksTreeModel::node(const QUuid& id) const
{
    return m_byId.value(id, nullptr);
}

const LinksTreeModel::Node* LinksTreeModel::node(const QModelIndex& index) const
{
    if (!index.isValid() || index.model() != this || index.row() >= static_cast<int>(m_rows.size())) {
        return nullptr;
    }
    return m_rows[static_cast<size_t>(index.row())];
}

QModelIndex LinksTreeModel::indexOf(const QUuid& id) const
{
    const Node* n = node(id);
    return n ? indexOfNode(n) : QModelIndex();
}

QModelIndex LinksTreeModel::groupIndex(const QModelIndex& index) const
{
    const Node* n = node(index);
    return n && n->parent ? indexOfNode(n->parent) : QModelIndex();
}

QModelIndex LinksTreeModel::firstMemberIndex(const QModelIndex& index) const
{
    const Node* n = node(index);
    return n && !n->children.empty() ? indexOfNode(n->children.front()) : QModelIndex();
}

std::vector<const LinksTreeModel::Node*> LinksTreeModel::groupsInOrder() const
{
    std::vector<const Node*> groups;
    const auto walk = [&groups](const std::vector<Node*>& list, const auto& self) -> void {
        for (const Node* n : list) {
            if (n->link->isGroup()) {
                groups.push_back(n);
            }
            self(n->children, self);
        }
    };
    walk(m_topLevel, walk);
    return groups;
}

} // namespace marbletray
