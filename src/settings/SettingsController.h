#pragma once

#include "model/LinkItem.h"
#include "model/LinkItemTables.h"
#include "settings/SettingsState.h"

#include <QObject>
#include <QString>
#include <QUuid>

#include <optional>
#include <vector>

class QRandomGenerator;

namespace marbletray {

class Defaults;
class LinkStore;

/// The rules of the settings window without its widgets: what the bottom bar offers, where
/// new notes and groups go, the tree commands, every edit of the inspector and the delete
/// confirmation. It keeps the window's `SettingsState`, acts on the store by id and edits
/// only what really changes (an edit that changes nothing stamps, saves and posts nothing).
/// After every change of the tree the selection is the store's current copy, or none.
/// Main thread only.
class SettingsController final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SettingsController)

public:
    enum class MoveDirection
    {
        Up,
        Down
    };

    SettingsController(LinkStore& store, Defaults& defaults, SettingsState initial,
                       QObject* parent = nullptr);

    const SettingsState& state() const { return m_state; }
    LinkStore& store() const { return m_store; }

    // ---- Selection -------------------------------------------------------------------

    /// Selects a link (the store's copy; a link the store does not hold selects nothing)
    /// and loads its name and path into the edit texts; a link clears the widget selection.
    void selectLink(const std::optional<LinkItem>& link);
    /// Selects the link of `id` that the brisk-add window just stored; the tree brings its
    /// row into view.
    void showAddedLink(const QUuid& id);
    /// Takes the selection and edit texts a tree row wrote (a link clears the widget).
    void takeTreeSelection(const std::optional<LinkItem>& link, const QString& editingName,
                           const QString& editingURL, bool isEditingURL);
    /// A widget chosen in the widget list: no link stays selected.
    void selectWidget(WidgetType type);
    /// A widget switched on in the widget list: its settings open.
    void activateWidget(WidgetType type);
    /// The selection follows the tree: the store's current copy, or none once gone.
    void refreshSelection();

    // ---- Bottom bar --------------------------------------------------------------------

    /// New Group is offered: nothing selected, a non-group, or a group above depth 3.
    bool canAddGroup() const;
    /// Where New Link puts its link: the selected group, or the selected link's group.
    std::optional<QUuid> selectedDestinationGroupId() const;
    /// Posts `openBriskAdd` with `selectedDestinationGroupId`.
    void requestNewLink();
    /// Posts `openAppSettings`.
    void requestPreferences();
    void showAddGroup();
    /// Closes the add-group sheet and empties its name.
    void cancelAddGroup();
    void setNewGroupName(const QString& name);
    /// Builds, places and selects a new note; the placed note, or none when the store
    /// refused it.
    std::optional<LinkItem> createNote();
    /// Builds, places and selects a group named `newGroupName` (not when empty); closes
    /// the sheet. False when nothing was created.
    bool createGroup();
    /// The colour of a new note next to or inside `selected`: the selected group's, else the
    /// colour of the group holding the selected link, else a random key of the first palette
    /// row without grey.
    static QString noteColorFor(const LinkStore& store, const std::optional<LinkItem>& selected,
                                QRandomGenerator& random);

    // ---- Tree commands -----------------------------------------------------------------

    /// Moves the selected link one place among its siblings; nothing at the edges.
    void moveSelectedLink(MoveDirection direction);
    /// Into the group just above it, when the store would allow the move.
    void indentSelectedLink();
    /// Out of its group, right after it, when the store would allow the move.
    void outdentSelectedLink();

    // ---- Inspector ---------------------------------------------------------------------

    void setEditingName(const QString& name);
    /// Saves `editingName` as the selected link's name.
    void renameSelected();
    /// Opens the address editor with the stored address.
    void startEditingURL(const LinkItem& link);
    void setEditingURL(const QString& url);
    /// Closes the address editor without saving.
    void cancelEditingURL();
    /// Saves the trimmed address of the editor; a new host drops the old favicon before the
    /// new one is searched. Every save searches a favicon, an unchanged address too (which
    /// stores nothing). False (editor left open) for an empty address.
    bool saveEditingURL();
    /// Asks the store's chooser for the new place of a broken file or folder link.
    void locateFile(const LinkItem& link);
    void applyIcon(const QString& symbol);
    void applyColor(const QString& colorKey);
    void setColoredInMenu(bool colored);
    /// Sorts the selected group's members by name.
    void sortSelectedGroup();
    void refetchFavicon(const LinkItem& link);
    void removeFavicon(const LinkItem& link);

    // ---- Deletion ----------------------------------------------------------------------

    /// Asks for the confirmation of deleting `link`; deletes nothing.
    void requestDelete(const LinkItem& link);
    /// Deletes the link waiting for confirmation (the store's node by its id). When it was the
    /// selected link, the row that takes its rows' place is selected (every group open), else
    /// the row above them.
    void confirmDelete();
    void cancelDelete();

    // ---- General settings ----------------------------------------------------------------

    /// Reads the quit confirmation and the menu-bar icon again.
    void reloadGeneralSettings();

    // ---- Welcome sheet ---------------------------------------------------------------------

    /// The about/welcome sheet is asked for (first showing of a settings window).
    void showInfoView();
    /// The about/welcome sheet closed itself.
    void dismissInfoView();

    // ---- Rules of the inspector ------------------------------------------------------------

    /// The localisation key naming the link's kind (addresses by their scheme).
    static QString typeNameKey(const LinkItem& link);
    static QString typeName(const LinkItem& link);
    /// The icon choices of groups, network addresses and notes; none for other links.
    static std::optional<std::vector<IconEntry>> iconChoices(const LinkItem& link);
    static bool canPickColor(const LinkItem& link);
    static QString defaultColorKey(const LinkItem& link);
    static bool isOpenable(const LinkItem& link);
    /// Whether the link's menu entry is drawn in its colour.
    static bool coloredInMenu(const LinkItem& link);
    /// `items` sorted by name, case-insensitively in the current locale, stable.
    static std::vector<LinkItem> sortedByName(std::vector<LinkItem> items);

Q_SIGNALS:
    /// Some field of the state changed.
    void stateChanged();

private:
    /// The store's node for the selected link's id; none without a selection or once gone.
    std::optional<LinkItem> selectedNode() const;
    /// Saves `edited` (the store's node with some own fields changed) and selects the result.
    void commit(const LinkItem& edited);
    /// Puts a new record next to or inside the selection; true when the store holds it.
    bool place(const LinkItem& record);
    void selectCreated(const LinkItem& record);

    LinkStore& m_store;
    Defaults& m_defaults;
    SettingsState m_state;
};

} // namespace marbletray
