/*
 * Turns the commands of the settings window into edits of the link store and of one state record,
 * and signals when that record changes. The selected link in the record is a copy, so the
 * inspector's edits fetch the node again by id, change it, and let commit write it back and
 * refresh the copy. New notes and groups go through place and then selectCreated, which leaves the
 * selection alone if the store refused the item. Deletion takes two calls: requestDelete parks the
 * link and confirmDelete removes it. Store and application events enter through the connections
 * made in the constructor.
 */
#include "settings/SettingsController.h"

#include "model/LinkItemTables.h"
#include "model/LinkStore.h"
#include "platform/AppEvents.h"
#include "platform/Log.h"
#include "platform/Strings.h"
#include "platform/settings/Defaults.h"

#include <QCollator>
#include <QRandomGenerator>
#include <QUrl>

#include <algorithm>

namespace marbletray {
namespace {

const Log settingsControllerLog("Settings");

QString hostOf(const QString& address)
{
    // Strict parsing turns a malformed address into an invalid URL with an empty host, so two
    // malformed addresses count as having the same host.
    return QUrl(address, QUrl::StrictMode).host().toLower();
}

/// The rows around a link's rows in the editor, where every group shows open.
struct Neighbours
{
    // The last row passed before the link: a sibling, the header of the group holding it, or the
    // last row of an earlier group.
    std::optional<QUuid> above;
    std::optional<QUuid> below;
    bool found = false;

    /// The row now where the link's rows were, else the row above them; none when the link
    /// was not found or nothing else is left.
    std::optional<QUuid> takingPlace() const
    {
        if (!found) {
            return std::nullopt;
        }
        // With rows A, B, C, removing B gives C, and removing C, which has nothing below it, gives
        // B.
        return below ? below : above;
    }
};

/// Walks `items` in the order of the editor's rows up to the first row after `id` and its
/// members; true once that row is found.
bool findNeighbours(const std::vector<LinkItem>& items, const QUuid& id, Neighbours& out)
{
    // The same `out` goes through every level of the recursion. For A, a group G with members M
    // and N, then B: looking for N leaves M above, the inner walk ends without a row below, and
    // the outer walk goes on to B.
    for (const LinkItem& item : items) {
        if (out.found) {
            out.below = item.id;
            return true;
        }
        if (item.id == id) {
            // Its members go with it: the row below is the one after them.
            out.found = true;
            continue;
        }
        // Set before the descent, so that the row above a group's first member is the group
        // itself.
        out.above = item.id;
        if (item.children && findNeighbours(item.children->items(), id, out)) {
            return true;
        }
    }
    // Also the result when the link is the last row; `found` tells that case from a link that is
    // not there.
    return false;
}

} // namespace

// The store and the defaults are kept as references, so both must outlive the controller.
SettingsController::SettingsController(LinkStore& store, Defaults& defaults, SettingsState initial,
                                       QObject* parent)
    : QObject(parent)
    , m_store(store)
    , m_defaults(defaults)
    , m_state(std::move(initial))
{
    // This object is the receiver of all three connections, so Qt drops them when it is destroyed.
    connect(&m_store, &LinkStore::linksChanged, this, &SettingsController::refreshSelection);
    connect(&AppEvents::instance(), &AppEvents::generalSettingsChanged, this,
            &SettingsController::reloadGeneralSettings);
    connect(&AppEvents::instance(), &AppEvents::linkAdded, this, &SettingsController::showAddedLink);
}

void SettingsController::showAddedLink(const QUuid& id)
{
    // A link made in the brisk-add window is the one the user looks for next, as a new note
    // or group made here is.
    LinkItem added;
    // The id is enough, because selectLink fetches the rest from the store.
    added.id = id;
    // Checked first because selectLink would clear the current selection for an id the store does
    // not hold.
    if (m_store.findLinkLocation(id).found()) {
        selectLink(added);
    }
}

// ---- Selection ---------------------------------------------------------------------------

void SettingsController::selectLink(const std::optional<LinkItem>& link)
{
    std::optional<LinkItem> held;
    if (link) {
        held = m_store.findLinkLocation(link->id).link;
    }
    // With no link, or one that has gone, only the link selection is cleared; the selected widget
    // and the edit texts stay as they were.
    m_state.selectedLink = held;
    if (held) {
        m_state.selectedWidget.reset();
        m_state.editingName = held->name;
        m_state.editingURL = held->path;
        m_state.isEditingURL = false;
    }
    Q_EMIT stateChanged();
}

void SettingsController::takeTreeSelection(const std::optional<LinkItem>& link, const QString& editingName,
                                           const QString& editingURL, bool isEditingURL)
{
    // Reporting the same four values again stays silent, so a tree that answers stateChanged by
    // writing its selection back cannot start an endless exchange.
    const bool same = m_state.selectedLink == link && m_state.editingName == editingName &&
                      m_state.editingURL == editingURL && m_state.isEditingURL == isEditingURL;
    if (same) {
        return;
    }
    // Taken as the tree gave it, without the store lookup that selectLink makes.
    m_state.selectedLink = link;
    m_state.editingName = editingName;
    m_state.editingURL = editingURL;
    m_state.isEditingURL = isEditingURL;
    if (link) {
        m_state.selectedWidget.reset();
    }
    Q_EMIT stateChanged();
}

void SettingsController::selectWidget(WidgetType type)
{
    // A widget and a link exclude each other, so choosing one drops the other. The edit texts keep
    // the values of the last link.
    m_state.selectedWidget = type;
    m_state.selectedLink.reset();
    Q_EMIT stateChanged();
}

void SettingsController::activateWidget(WidgetType type)
{
    // Leaves the same state as selectWidget.
    m_state.selectedLink.reset();
    m_state.selectedWidget = type;
    Q_EMIT stateChanged();
}

void SettingsController::refreshSelection()
{
    if (!m_state.selectedLink) {
        return;
    }
    std::optional<LinkItem> current = m_store.findLinkLocation(m_state.selectedLink->id).link;
    // A link that has gone yields none, which differs from the held copy, so the selection is then
    // cleared below. An equal copy ends here without a signal.
    if (current == m_state.selectedLink) {
        return;
    }
    // The edit texts are left alone, so a store change does not overwrite what the user is typing.
    m_state.selectedLink = std::move(current);
    Q_EMIT stateChanged();
}

std::optional<LinkItem> SettingsController::selectedNode() const
{
    if (!m_state.selectedLink) {
        return std::nullopt;
    }
    // The result is a separate copy; changes to it reach the store only when it is passed to
    // commit or updateLink.
    return m_store.findLinkLocation(m_state.selectedLink->id).link;
}

void SettingsController::commit(const LinkItem& edited)
{
    // Keep suits edits of the node's own fields. An edit of the member list itself must pass
    // Replace, as sortSelectedGroup does.
    m_store.updateLink(edited, true, LinkStore::Children::Keep);
    // Does no harm if linksChanged has already refreshed the copy: the second run finds it equal
    // and emits nothing.
    refreshSelection();
}

// ---- Bottom bar ----------------------------------------------------------------------------

bool SettingsController::canAddGroup() const
{
    if (!m_state.selectedLink || !m_state.selectedLink->isGroup()) {
        return true;
    }
    // A new group goes inside the selected one, so the depth of that group decides: 2 passes, 3
    // does not.
    return m_store.getDepth(m_state.selectedLink->id) < 3;
}

std::optional<QUuid> SettingsController::selectedDestinationGroupId() const
{
    if (!m_state.selectedLink) {
        return std::nullopt;
    }
    if (m_state.selectedLink->isGroup()) {
        return m_state.selectedLink->id;
    }
    const LinkLocation location = m_store.findLinkLocation(m_state.selectedLink->id);
    if (location.parent) {
        return location.parent->id;
    }
    // Reached by a link at the top level and by one the store no longer holds.
    return std::nullopt;
}

void SettingsController::requestNewLink()
{
    // This only asks for the window; the finished link comes back through linkAdded and
    // showAddedLink.
    Q_EMIT AppEvents::instance().openBriskAdd(selectedDestinationGroupId());
}

void SettingsController::requestPreferences()
{
    Q_EMIT AppEvents::instance().openAppSettings();
}

void SettingsController::showAddGroup()
{
    // Checked here too, so a caller that did not ask canAddGroup cannot open the sheet.
    if (!canAddGroup()) {
        return;
    }
    m_state.showingAddGroup = true;
    Q_EMIT stateChanged();
}

void SettingsController::cancelAddGroup()
{
    m_state.showingAddGroup = false;
    // showAddGroup does not touch the name, so without this the next sheet would open with the old
    // text.
    m_state.newGroupName.clear();
    Q_EMIT stateChanged();
}

void SettingsController::setNewGroupName(const QString& name)
{
    if (m_state.newGroupName == name) {
        return;
    }
    m_state.newGroupName = name;
    Q_EMIT stateChanged();
}

QString SettingsController::noteColorFor(const LinkStore& store, const std::optional<LinkItem>& selected,
                                         QRandomGenerator& random)
{
    if (selected) {
        const LinkLocation location = store.findLinkLocation(selected->id);
        // Prefers the stored node over the caller's copy, which may be outdated. The reference is
        // good for this block only, as `location` ends with it.
        const LinkItem& current = location.link ? *location.link : *selected;
        if (current.isGroup() && current.customIconColor) {
            return *current.customIconColor;
        }
        // Also reached by a group without a colour of its own: inside a purple group it passes on
        // purple. Only the direct parent is asked, not the groups further out.
        if (location.parent && location.parent->customIconColor) {
            return *location.parent->customIconColor;
        }
    }
    return LinkItem::randomNoteColor(random);
}

bool SettingsController::place(const LinkItem& record)
{
    if (m_state.selectedLink) {
        // The position comes from the store, since the selected copy does not know where it
        // stands.
        const LinkLocation location = m_store.findLinkLocation(m_state.selectedLink->id);
        if (location.link && location.link->isGroup()) {
            // A refusal falls through to the lookup below, which then adds the item at the top
            // level.
            if (m_store.addLinkToGroup(record, location.link->id)) {
                return true;
            }
        } else if (location.link && location.parent) {
            // Right behind the selected link: with the link at index 2 the new item goes to 3.
            m_store.insertLinkAtDestination(record, location.parent->id, location.index + 1);
            // This branch saves explicitly after the insertion; keep the two calls together.
            m_store.saveLinks(true);
        } else if (location.link) {
            m_store.insertLink(record, location.index + 1);
        } else if (m_state.selectedLink->isGroup()) {
            // The selected group has gone meanwhile: the new item goes to the top level.
            m_store.addLink(record);
        } else {
            // The selected link has gone and was no group, so the new item becomes the first at
            // the top level.
            m_store.insertLink(record, 0);
        }
    }
    // The lookup, not the branch taken, decides whether the item still needs a place, so an item
    // already inserted is not added twice.
    if (!m_store.findLinkLocation(record.id).found()) {
        // Nothing selected, or the group refused the item: the end of the top level.
        m_store.addLink(record);
    }
    return m_store.findLinkLocation(record.id).found();
}

void SettingsController::selectCreated(const LinkItem& record)
{
    // Only what the store holds is selected.
    const std::optional<LinkItem> placed = m_store.findLinkLocation(record.id).link;
    if (!placed) {
        settingsControllerLog.info("New item not placed: the selection stays");
        return;
    }
    // Sets what selectLink sets but emits nothing, because createNote and createGroup emit once
    // their own changes are complete.
    m_state.selectedLink = placed;
    m_state.selectedWidget.reset();
    m_state.editingName = placed->name;
    m_state.editingURL = placed->path;
    m_state.isEditingURL = false;
}

std::optional<LinkItem> SettingsController::createNote()
{
    // Chosen before the note is placed, as selectCreated then makes the note itself the selection.
    const QString color = noteColorFor(m_store, m_state.selectedLink, *QRandomGenerator::global());
    LinkItem note = LinkItem::makeNote(Strings::text(QStringLiteral("note.defaultName")));
    note.customIconColor = color;
    note.noteContent = QString();
    // The result can be ignored: selectCreated and the return value both ask the store again.
    place(note);
    selectCreated(note);
    Q_EMIT stateChanged();
    return m_store.findLinkLocation(note.id).link;
}

bool SettingsController::createGroup()
{
    // An empty name returns before any change, so the sheet stays open.
    if (m_state.newGroupName.isEmpty()) {
        return false;
    }
    LinkItem group = LinkItem::makeGroup(m_state.newGroupName);
    group.children = std::vector<LinkItem>();
    place(group);
    selectCreated(group);
    // The sheet closes even when the store refused the group; only the return value tells the
    // caller.
    m_state.showingAddGroup = false;
    m_state.newGroupName.clear();
    Q_EMIT stateChanged();
    return m_store.findLinkLocation(group.id).found();
}

// ---- Tree commands -----------------------------------------------------------------------

void SettingsController::moveSelectedLink(MoveDirection direction)
{
    if (!m_state.selectedLink) {
        return;
    }
    const LinkLocation location = m_store.findLinkLocation(m_state.selectedLink->id);
    if (!location.found()) {
        return;
    }
    // Signed on purpose: for an empty list `count - 1` is -1, where an unsigned size would wrap to
    // a huge number.
    const qint64 count = location.parent
                             ? qint64(location.parent->children ? location.parent->children->size() : 0)
                             : qint64(m_store.links().size());
    // Stays empty for a link at the top level, which has no parent.
    std::optional<QUuid> parentId;
    if (location.parent) {
        parentId = location.parent->id;
    }
    // At the edges nothing moves, and nothing is stamped.
    if (direction == MoveDirection::Up) {
        if (location.index <= 0) {
            return;
        }
        // From index 2 the target is 1, in front of the previous sibling.
        m_store.moveLink(location.link->id, parentId, location.index - 1);
    } else {
        // Targets are counted with the link still in its old place. For B at index 1 of A, B, C
        // the target is 3, behind C; 2 would be in front of C, where B already stands. C itself is
        // at index 2 = count - 1 and stays.
        if (location.index >= count - 1) {
            return;
        }
        // In front of the position after the next sibling.
        m_store.moveLink(location.link->id, parentId, location.index + 2);
    }
}

void SettingsController::indentSelectedLink()
{
    // The store is asked first, so a move it does not allow does nothing. The selected copy is
    // refreshed through linksChanged, not here.
    if (m_state.selectedLink && m_store.canIndent(m_state.selectedLink->id)) {
        m_store.indentLink(m_state.selectedLink->id);
    }
}

void SettingsController::outdentSelectedLink()
{
    if (m_state.selectedLink && m_store.canOutdent(m_state.selectedLink->id)) {
        m_store.outdentLink(m_state.selectedLink->id);
    }
}

// ---- Inspector -------------------------------------------------------------------------------

void SettingsController::setEditingName(const QString& name)
{
    // Changes only the text in the editor; the store sees it when renameSelected runs.
    if (m_state.editingName == name) {
        return;
    }
    m_state.editingName = name;
    Q_EMIT stateChanged();
}

void SettingsController::renameSelected()
{
    std::optional<LinkItem> node = selectedNode();
    // Compared with the stored name, not the selected copy, so an unchanged name writes nothing.
    if (!node || node->name == m_state.editingName) {
        return;
    }
    node->name = m_state.editingName;
    commit(*node);
}

void SettingsController::startEditingURL(const LinkItem& link)
{
    // Starts from the given link's address and so discards any unsaved text from an earlier edit.
    m_state.editingURL = link.path;
    m_state.isEditingURL = true;
    Q_EMIT stateChanged();
}

void SettingsController::setEditingURL(const QString& url)
{
    if (m_state.editingURL == url) {
        return;
    }
    m_state.editingURL = url;
    Q_EMIT stateChanged();
}

void SettingsController::cancelEditingURL()
{
    if (!m_state.isEditingURL) {
        return;
    }
    // The typed text stays in editingURL until the editor is started again or a selection loads
    // another address.
    m_state.isEditingURL = false;
    Q_EMIT stateChanged();
}

bool SettingsController::saveEditingURL()
{
    if (!m_state.selectedLink || m_state.selectedLink->type != LinkType::Url) {
        return false;
    }
    const QString address = m_state.editingURL.trimmed();
    if (address.isEmpty()) {
        return false;
    }
    std::optional<LinkItem> node = selectedNode();
    // Closed before the commit, so that a stateChanged sent during the commit already shows the
    // editor closed.
    m_state.isEditingURL = false;
    // A link that has gone also ends here and returns true, with the editor closed and nothing
    // stored.
    if (!node || node->path == address) {
        // Nothing to store, but the search runs: saving again is how a missing icon is retried.
        if (node) {
            m_store.fetchFavicon(*node);
        }
        Q_EMIT stateChanged();
        return true;
    }
    // Must be worked out before the path is overwritten. A change of path on the same host leaves
    // the icon in place.
    const bool hostChanged = hostOf(node->path) != hostOf(address);
    // Keeps the node with its old address for the removeFavicon call after the commit.
    const LinkItem before = *node;
    node->path = address;
    commit(*node);
    if (hostChanged) {
        // The old site's icon must not stay on the new address.
        m_store.removeFavicon(before);
    }
    // Looked up again because `node` and `before` are copies from before the store was changed.
    if (const std::optional<LinkItem> saved = m_store.findLinkLocation(before.id).link) {
        m_store.fetchFavicon(*saved);
    }
    Q_EMIT stateChanged();
    return true;
}

void SettingsController::locateFile(const LinkItem& link)
{
    const std::optional<LinkItem> node = m_store.findLinkLocation(link.id).link;
    if (!node) {
        return;
    }
    const std::optional<LinkItem> relocated = m_store.relocateLink(*node);
    // Without a new place the selection and the edit texts stay untouched.
    if (!relocated) {
        return;
    }
    // The relocated link becomes the selection, and its texts are loaded here because
    // refreshSelection never does that.
    m_state.selectedLink = m_store.findLinkLocation(relocated->id).link;
    m_state.editingName = relocated->name;
    m_state.editingURL = relocated->path;
    m_state.isEditingURL = false;
    Q_EMIT stateChanged();
}

void SettingsController::applyIcon(const QString& symbol)
{
    std::optional<LinkItem> node = selectedNode();
    // Picking the icon the node already has stops here, so nothing is saved.
    if (!node || node->customIconName == symbol) {
        return;
    }
    node->customIconName = symbol;
    commit(*node);
}

void SettingsController::applyColor(const QString& colorKey)
{
    std::optional<LinkItem> node = selectedNode();
    // A node without a colour of its own differs from every key, so picking its default colour
    // still stores that key.
    if (!node || node->customIconColor == colorKey) {
        return;
    }
    node->customIconColor = colorKey;
    commit(*node);
}

void SettingsController::setColoredInMenu(bool colored)
{
    std::optional<LinkItem> node = selectedNode();
    // Compares the effective value, not the stored one: a note without a stored choice already
    // counts as coloured, so switching it on writes nothing.
    if (!node || coloredInMenu(*node) == colored) {
        return;
    }
    node->noteColoredInMenu = colored;
    commit(*node);
}

void SettingsController::sortSelectedGroup()
{
    std::optional<LinkItem> node = selectedNode();
    // A group with fewer than two members has no order to change.
    if (!node || !node->isGroup() || !node->children || node->children->size() < 2) {
        return;
    }
    // Sorts a copy of the direct members; the members of nested groups keep their order.
    std::vector<LinkItem> sorted = sortedByName(*node->children);
    // Ids are compared position by position, since equal names could hide a changed order. For
    // names A, b, C the sort changes nothing and the store is left alone.
    const bool unchanged =
        std::equal(sorted.begin(), sorted.end(), node->children->begin(), node->children->end(),
                   [](const LinkItem& a, const LinkItem& b) { return a.id == b.id; });
    if (unchanged) {
        return;
    }
    node->children = std::move(sorted);
    // Bypasses commit, which passes Keep, because here the order of the members is the edit.
    m_store.updateLink(*node, true, LinkStore::Children::Replace);
    refreshSelection();
}

void SettingsController::refetchFavicon(const LinkItem& link)
{
    // The caller's copy may be outdated, so the search runs on the stored node.
    if (const std::optional<LinkItem> node = m_store.findLinkLocation(link.id).link) {
        m_store.fetchFavicon(*node);
    }
}

void SettingsController::removeFavicon(const LinkItem& link)
{
    const std::optional<LinkItem> node = m_store.findLinkLocation(link.id).link;
    if (!node || !node->faviconData) {
        // There is no icon to remove, but the selected copy may still hold one that the store has
        // dropped.
        refreshSelection();
        return;
    }
    m_store.removeFavicon(*node);
    refreshSelection();
}

// ---- Deletion ------------------------------------------------------------------------------

void SettingsController::requestDelete(const LinkItem& link)
{
    // Kept as a copy, so the selection may change while the question is open without changing what
    // is deleted.
    m_state.linkToDelete = link;
    m_state.showingDeleteConfirmation = true;
    Q_EMIT stateChanged();
}

void SettingsController::confirmDelete()
{
    // Copied out first, because the reset on the next line destroys the original.
    const std::optional<LinkItem> doomed = m_state.linkToDelete;
    m_state.linkToDelete.reset();
    m_state.showingDeleteConfirmation = false;
    if (doomed) {
        // Asked before the removal, since linksChanged can clear the selection while the link is
        // being removed.
        const bool wasSelected = m_state.selectedLink && m_state.selectedLink->id == doomed->id;
        Neighbours around;
        if (wasSelected) {
            // The neighbours can only be found while the link is still in the tree.
            findNeighbours(m_store.links(), doomed->id, around);
        }
        m_store.removeLink(*doomed);
        if (wasSelected) {
            // The keys go on from where the user was, as in a list.
            const std::optional<QUuid> next = around.takingPlace();
            // The neighbour is read from the store after the removal; with none left, the
            // selection is cleared. selectLink emits stateChanged, so the function returns without
            // a second signal.
            selectLink(next ? m_store.findLinkLocation(*next).link : std::nullopt);
            return;
        }
    }
    Q_EMIT stateChanged();
}

void SettingsController::cancelDelete()
{
    m_state.linkToDelete.reset();
    m_state.showingDeleteConfirmation = false;
    Q_EMIT stateChanged();
}

// ---- General settings --------------------------------------------------------------------

void SettingsController::reloadGeneralSettings()
{
    // Only these two mirrors are read again; the shortcut and autostart fields keep their values.
    m_state.confirmBeforeQuit = SettingsState::readConfirmBeforeQuit(m_defaults);
    m_state.selectedMenuletIcon = SettingsState::readMenuletIcon(m_defaults);
    Q_EMIT stateChanged();
}

// ---- Welcome sheet -----------------------------------------------------------------------

void SettingsController::showInfoView()
{
    // A repeated request while the sheet is showing emits nothing.
    if (m_state.showingInfoView) {
        return;
    }
    m_state.showingInfoView = true;
    Q_EMIT stateChanged();
}

void SettingsController::dismissInfoView()
{
    if (!m_state.showingInfoView) {
        return;
    }
    m_state.showingInfoView = false;
    Q_EMIT stateChanged();
}

// ---- Rules -------------------------------------------------------------------------------------

QString SettingsController::typeNameKey(const LinkItem& link)
{
    // Only addresses leave the switch; every other kind has a fixed key.
    switch (link.type) {
    case LinkType::File:
        return QStringLiteral("type.file");
    case LinkType::Folder:
        return QStringLiteral("type.folder");
    case LinkType::Group:
        return QStringLiteral("type.group");
    case LinkType::Note:
        return QStringLiteral("type.note");
    case LinkType::Url:
        break;
    }
    // Built once, on the first call that gets this far, and then reused.
    static const std::vector<std::pair<QStringList, const char*>> schemes = {
        {{QStringLiteral("smb://")}, "type.smb"},
        {{QStringLiteral("afp://")}, "type.afp"},
        {{QStringLiteral("ftp://"), QStringLiteral("ftps://")}, "type.ftp"},
        {{QStringLiteral("nfs://")}, "type.nfs"},
        {{QStringLiteral("vnc://")}, "type.vnc"},
        {{QStringLiteral("mailto:")}, "type.email"},
        {{QStringLiteral("http://"), QStringLiteral("https://")}, "type.web"},
    };
    const QString lower = link.path.toLower();
    for (const auto& [prefixes, key] : schemes) {
        for (const QString& prefix : prefixes) {
            if (lower.startsWith(prefix)) {
                return QLatin1String(key);
            }
        }
    }
    return QStringLiteral("type.url");
}

QString SettingsController::typeName(const LinkItem& link)
{
    return Strings::text(typeNameKey(link));
}

std::optional<std::vector<IconEntry>> SettingsController::iconChoices(const LinkItem& link)
{
    if (link.isGroup()) {
        return LinkItem::groupIcons();
    }
    // Asked before the final fallback, so among addresses only network links get choices.
    if (link.isNetworkLink()) {
        return LinkItem::networkIcons();
    }
    if (link.type == LinkType::Note) {
        return LinkItem::noteIcons();
    }
    return std::nullopt;
}

bool SettingsController::canPickColor(const LinkItem& link)
{
    // Files and folders are left out, although defaultColorKey still answers "gray" for them.
    return link.isGroup() || link.type == LinkType::Note || link.type == LinkType::Url;
}

QString SettingsController::defaultColorKey(const LinkItem& link)
{
    // Must come before the switch, where a network link of type Url would turn out green.
    if (link.isNetworkLink()) {
        return QStringLiteral("blue");
    }
    switch (link.type) {
    case LinkType::Url:
        return QStringLiteral("green");
    case LinkType::Group:
        return QStringLiteral("purple");
    case LinkType::Note:
        return QStringLiteral("yellow");
    case LinkType::File:
    case LinkType::Folder:
        break;
    }
    return QStringLiteral("gray");
}

bool SettingsController::isOpenable(const LinkItem& link)
{
    return link.type != LinkType::Group && link.type != LinkType::Note;
}

bool SettingsController::coloredInMenu(const LinkItem& link)
{
    // A stored choice wins either way; without one, notes are coloured and other links are not.
    return link.noteColoredInMenu.value_or(link.type == LinkType::Note);
}

std::vector<LinkItem> SettingsController::sortedByName(std::vector<LinkItem> items)
{
    QCollator collator;
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    // Digits are compared as characters, so "Item 10" comes before "Item 2".
    collator.setNumericMode(false);
    // Names that differ only in case count as equal and keep their order, so sorting a sorted list
    // again changes nothing, which sortSelectedGroup relies on.
    std::stable_sort(items.begin(), items.end(), [&collator](const LinkItem& a, const LinkItem& b) {
        return collator.compare(a.name, b.name) < 0;
    });
    return items;
}

} // namespace marbletray
