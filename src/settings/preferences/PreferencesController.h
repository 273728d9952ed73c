#pragma once

#include "model/LinkItem.h"
#include "model/LinkStore.h"
#include "platform/desktop/KeyCodes.h"
#include "settings/SettingsState.h"
#include "sync/SyncFolderStatus.h"

#include <QObject>
#include <QString>

#include <functional>
#include <vector>

namespace marbletray {

class Defaults;
struct DuplicateGroup;
struct SyncAnalysis;

/// The rules of the preferences window without its widgets: the general settings (each
/// change is written first and announced afterwards, in a fixed order; a change to the
/// value already stored writes and announces nothing), their reload (which only reads),
/// and the texts and rows of the sync tab. Main thread only.
class PreferencesController final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(PreferencesController)

public:
    /// Tab tags (no tab uses 1).
    static constexpr int generalTab = 0;
    static constexpr int syncTab = 2;
    static constexpr int aboutTab = 3;

    /// One choice of the tray icon: the stored key, the symbol drawn, its name's key.
    struct MenuletIcon
    {
        QString key;
        QString symbol;
        QString nameKey;
    };
    /// The choices, in display order.
    static const std::vector<MenuletIcon>& menuletIcons();

    /// Sets launch at login and returns the state read back afterwards.
    using LaunchAtLoginSetter = std::function<bool(bool enabled)>;
    /// Reads whether the program starts at login.
    using LaunchAtLoginReader = std::function<bool()>;

    /// Launch at login goes through `LaunchAtLoginManager` unless other functions are given.
    explicit PreferencesController(Defaults& defaults, QObject* parent = nullptr,
                                   LaunchAtLoginReader readLaunchAtLogin = {},
                                   LaunchAtLoginSetter setLaunchAtLogin = {});

    const SettingsState& state() const { return m_state; }

    void selectTab(int tag);

    // ---- General ---------------------------------------------------------------------

    /// Stores the tray icon's key, then posts `menuletIconChanged`, `generalSettingsChanged`
    /// and `syncableSettingsChanged`.
    void chooseMenuletIcon(const QString& key);
    /// Stores the switch, then posts `globalShortcutChanged` and `generalSettingsChanged`.
    void setGlobalShortcutEnabled(bool enabled);
    void setRecordingShortcut(bool recording);
    /// A recording ended with `shortcut`: stores key and modifiers, then posts
    /// `globalShortcutChanged` and `generalSettingsChanged` once. A shortcut without Ctrl,
    /// Alt or Super is refused (false; nothing stored).
    bool completeRecording(const Shortcut& shortcut);
    /// Turns launch at login on or off and shows what the system then holds; false when
    /// that is not what was asked for.
    bool setLaunchAtLogin(bool enabled);
    /// Stores the quit confirmation, then posts `generalSettingsChanged` and
    /// `syncableSettingsChanged`.
    void setConfirmBeforeQuit(bool confirm);

    /// Reads the stored general settings again (after an import or a sync brought other
    /// values); the shortcut only while none is being recorded. Writes and posts nothing.
    void reloadGeneralSettings();
    /// Reads launch at login again (the window comes on screen); stores the copy of it.
    void refreshLaunchAtLogin();

    // ---- Sync ------------------------------------------------------------------------

    void setSyncing(bool syncing);

    /// What the sync tab shows.
    struct SyncRows
    {
        bool chooseFolder = false; ///< no folder: the hint and "Choose folder…"
        bool folderPath = false;   ///< a folder: its path and "Change…"
        bool checking = false;     ///< the folder is being looked at
        bool unavailable = false;  ///< the folder cannot be reached or written
        bool setUp = false;        ///< no sync file yet: the set-up
        bool autoSync = false;     ///< a sync file: the switch, the last machine and error
        bool mergeSyncFile = false;
        bool actionsEnabled = true; ///< every button (never the switch)
        bool syncNow = false;       ///< "Sync Now": a folder we can write into
        bool loadSyncFile = false;  ///< "Load from Sync File…": a sync file in it
        bool spinner = false;
        bool operator==(const SyncRows&) const = default;
    };
    static SyncRows syncRows(const SyncFolderStatus::Snapshot& status, bool busy);

    /// The text after an import: the imported (replace) or added (merge) count, then the
    /// brisk-launch line and the warning line when they apply.
    static QString importResultMessage(const LinkStore::ImportResult& result, LinkStore::ImportMode mode);
    /// The refusal of a merge: how many addresses are duplicated and what makes them so,
    /// the first three numbered, "..." when there are more, then what the user can do.
    static QString duplicatesRefusal(const std::vector<DuplicateGroup>& groups);
    /// The versions of the sync file this machine kept aside that sync could not read, in
    /// words: how they came and what to do, then each by its path and why it was not read.
    static QString keptVersionsText(const QList<LinkStore::UnreadKeptVersion>& versions);
    /// The copies of the sync file left for good in the sync folder, in words: how they came
    /// and what may be done, then the first of them by their paths and how many more.
    static QString oldLeftoversText(const QStringList& paths);
    /// The duplicate groups of `analysis` that the file brings: those with a link that
    /// `local` does not hold. Duplicates already in the local tree do not stop a merge.
    static std::vector<DuplicateGroup> duplicatesBroughtByFile(const SyncAnalysis& analysis,
                                                               const std::vector<LinkItem>& local);

Q_SIGNALS:
    void stateChanged();

private:
    Defaults& m_defaults;
    LaunchAtLoginReader m_readLaunchAtLogin;
    LaunchAtLoginSetter m_setLaunchAtLogin;
    SettingsState m_state;
};

} // namespace marbletray
