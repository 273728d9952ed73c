#pragma once

#include "model/CloudSyncError.h"
#include "model/LinkItem.h"
#include "model/LinkLocation.h"
#include "model/LinkTreeChange.h"
#include "model/LinkTreeIndex.h"
#include "platform/FailureEpisode.h"
#include "platform/files/FileStamp.h"
#include "platform/files/SyncFolder.h"
#include "platform/files/SyncFolderWatcher.h"

#include <QDateTime>
#include <QDeadlineTimer>
#include <QHash>
#include <QObject>
#include <QPointer>
#include <QSemaphore>
#include <QSet>
#include <QString>
#include <QTimer>
#include <QUrl>
#include <QUuid>
#include <QVariantList>

#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <utility>
#include <variant>
#include <vector>

namespace marbletray {

class Defaults;
class FileChooser;
class SyncSetupPrompt;
struct ExportData;
struct ExportSnapshot;
struct FetchResponse;
struct PreparedImport;
struct ReplacePlan;
class BackupAhead;
struct DuplicateGroup;
struct SyncAnalysis;
struct SyncChange;
struct SyncResult;

/// The one model object: the link tree in memory and in the settings document, its
/// edits and moves, deletion tombstones, bookmarks, and the state of the sync.
/// Main thread only; made once by the application and passed down by reference.
class LinkStore final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(LinkStore)

public:
    using Tombstones = std::map<QString, QDateTime>;

    /// How `updateLink` treats the members of a group.
    enum class Children
    {
        Keep,    ///< the store's members stay (every edit of a node's own fields)
        Replace, ///< the caller's members replace them (sorting a group's members)
    };

    /// Runs the start-up sequence: machine identifier, root-folder access, tombstones,
    /// saved tree, favicon cache, sync state, observers, sync monitoring.
    explicit LinkStore(Defaults& defaults, QObject* parent = nullptr);
    ~LinkStore() override;

    // ---- Published state ----------------------------------------------------------

    const std::vector<LinkItem>& links() const { return m_links.items(); }
    /// The tree as a shared list: a copy costs nothing until the store changes it.
    const LinkList& sharedLinks() const { return m_links; }
    /// The store's node of `id` at any depth; null when none. Valid until the next edit.
    const LinkItem* link(const QUuid& id) const;
    /// Replaces the tree in memory and announces it; does not save. `index`, when given, is
    /// the index of `links` (made where the tree was prepared); otherwise it is made here.
    void setLinks(std::vector<LinkItem> links, std::optional<LinkTreeIndex> index = std::nullopt);

    std::optional<QDateTime> cloudSyncLastSyncDate() const { return m_cloudSyncLastSyncDate; }
    void setCloudSyncLastSyncDate(std::optional<QDateTime> date);
    bool autoSyncEnabled() const { return m_autoSyncEnabled; }
    /// Stores the switch and, once initialised, starts or stops the sync-file monitoring.
    void setAutoSyncEnabled(bool enabled);
    /// The sync file's last change: the machine that wrote what the file holds, as this
    /// machine last read or wrote it (an export file brought in by an import is no change of
    /// the sync file).
    std::optional<QString> lastSyncedFromDevice() const { return m_lastSyncedFromDevice; }
    /// When that machine wrote it (the document's date); absent when not known.
    std::optional<QDateTime> lastSyncedFromDeviceAt() const { return m_lastSyncedFromDeviceAt; }
    /// Sets and keeps both in the settings, so the Sync tab shows them again after a restart.
    void setLastSyncedFromDevice(std::optional<QString> device, std::optional<QDateTime> at = std::nullopt);
    std::optional<QString> lastSyncError() const { return m_lastSyncError; }
    void setLastSyncError(std::optional<QString> error);
    /// Why the sync file found last cannot be used (automatic writes wait meanwhile), in
    /// words for the Sync tab; none when it can be used or there is none.
    std::optional<QString> syncFileProblem() const { return m_syncFileProblem; }
    /// Whether the merge of the sync file is held: it brought links the tree cannot hold
    /// and no copy of them could be kept, so neither the merge nor any write that would
    /// drop them is made. Tried again at each check and each change of the file.
    bool isSyncMergeHeld() const { return m_syncFileProblemKind == SyncFileProblem::LeftOutNotKept; }
    /// Whether the sync file found last is larger than any machine reads: it is left alone,
    /// and "Sync now" can replace it, after a copy, like any file that cannot be used, unless
    /// it is too large even for the copy (`isSyncFileTooLargeToKeep`).
    bool isSyncFileTooLarge() const { return m_syncFileProblemKind == SyncFileProblem::TooLarge; }
    /// Whether that file is even too large to keep a copy of (`ExportLimit::maxKeptCopyBytes`):
    /// it is never replaced, and only moving it out of the folder lets sync go on.
    bool isSyncFileTooLargeToKeep() const { return isSyncFileTooLarge() && m_syncFileTooLargeToKeep; }
    /// Why this machine's changes are not written to the sync file: its links and notes
    /// encode past what any machine reads (`ExportCoding::maxDocumentBytes`). In words, with
    /// the largest notes by name and what to do; none when they fit. Until the tree changes
    /// it is not encoded again.
    std::optional<QString> syncTooLarge() const { return m_syncTooLargeText; }
    /// Why the last write asked for by hand (Set Up Sync, Sync Now) wrote nothing while
    /// automatic sync is off, which then says nothing of it: this machine's links and notes
    /// encode past the limit. In the words the user was told, as long as the tree is the one
    /// refused: until the user changes the links, or a write asked for again says otherwise.
    std::optional<QString> syncWriteRefused() const { return m_syncWriteRefusedText; }

    QString machineId() const { return m_machineId; }
    bool isInitialized() const { return m_isInitialized; }
    const Tombstones& deletedTombstones() const { return m_deletedTombstones; }

    /// The chooser used by `relocateLink` and `repairBookmarks`; not owned.
    void setFileChooser(FileChooser* chooser) { m_fileChooser = chooser; }
    /// The application's file and folder choices, for the views on this store; may be null.
    FileChooser* fileChooser() const { return m_fileChooser; }

    // ---- Settings keys -------------------------------------------------------------

    static constexpr const char* baseLinksKey = "marbleTray_savedLinks";
    static constexpr const char* baseRootBookmarksKey = "marbleTray_rootBookmarks";
    static constexpr const char* baseCloudSyncBookmarkKey = "marbleTray_iCloudSyncBookmark";
    static constexpr const char* baseCloudSyncLastSyncDateKey = "marbleTray_iCloudLastSyncDate";
    static constexpr const char* baseAutoSyncEnabledKey = "marbleTray_autoSyncEnabled";
    static constexpr const char* baseSyncFileModifiedByKey = "marbleTray_syncFileModifiedBy";
    static constexpr const char* baseSyncFileModifiedAtKey = "marbleTray_syncFileModifiedAt";
    static constexpr const char* baseLastWrittenChecksumKey = "marbleTray_lastWrittenChecksum";
    static constexpr const char* baseSettingsModifiedAtKey = "marbleTray_settingsModifiedAt";
    static constexpr const char* baseDeletedTombstonesKey = "marbleTray_deletedTombstones";
    static constexpr const char* machineIdKey = "marbleTray_machineId";
    static constexpr const char* bookmarksUpgradedKey = "bookmarksUpgradedToReadWrite";
    static constexpr const char* corruptedBackupSuffix = "_corruptedBackup";

    /// Effective keys: the base key, prefixed with "debug_" while debug mode is on.
    QString linksKey() const;
    QString rootBookmarksKey() const;
    QString cloudSyncBookmarkKey() const;
    QString cloudSyncLastSyncDateKey() const;
    QString autoSyncEnabledKey() const;
    QString syncFileModifiedByKey() const;
    QString syncFileModifiedAtKey() const;
    QString lastWrittenChecksumKey() const;
    QString settingsModifiedAtKey() const;
    QString deletedTombstonesKey() const;
    /// "marbletray-sync-debug.mtexport" in debug mode, else "marbletray-sync.mtexport".
    QString syncFileName() const;

    // ---- Tombstones ----------------------------------------------------------------

    static constexpr qint64 tombstoneRetentionSeconds = 15552000; // 180 days

    /// The set without entries dated at or before now minus the retention.
    static Tombstones prunedTombstones(const Tombstones& tombstones);
    /// Whether the set says `item` was deleted strictly after its last change: the later of
    /// its `modifiedAt` (else `createdAt`) and its `contentModifiedAt`, in whole seconds.
    static bool isTombstoned(const LinkItem& item, const Tombstones& tombstones);

    // ---- Tree edits (addressed by id; each saves the whole tree) ----------------------

    /// Adds at the end of the top level and saves. Like every edit that creates nodes, it
    /// refuses (logs, changes nothing) a node whose subtree would reach deeper than
    /// `LinkItem::maxTreeDepth`.
    void addLink(const LinkItem& link);
    /// Tombstones the stored node with `link.id` and its stored descendants, removes it and
    /// saves. An unknown id changes nothing.
    void removeLink(const LinkItem& link);
    /// Replaces the stored node's own fields with those of `link` (found by id anywhere).
    /// With `touchModifiedAt`, a real change stamps `modifiedAt` now. A copy that changes
    /// nothing is no edit: nothing is stamped or saved. The in-memory favicon is the
    /// store's: the copy's is ignored.
    void updateLink(const LinkItem& link, bool touchModifiedAt = true, Children children = Children::Keep);
    /// Asks the chooser for the new location of a broken file or folder link and updates the
    /// node; the updated record, or none when cancelled.
    std::optional<LinkItem> relocateLink(const LinkItem& link);
    /// Every group under `items` (the tree when null), in pre-order, with its depth.
    std::vector<GroupEntry> allGroups(const std::vector<LinkItem>* items = nullptr, qint64 depth = 0) const;
    /// Appends `link` to the members of the group `groupId` (any depth) and saves. False,
    /// with nothing changed, when no group has that id or the link would lie too deep.
    bool addLinkToGroup(const LinkItem& link, const QUuid& groupId);
    /// Inserts at the top level at the clamped position and saves.
    void insertLink(const LinkItem& link, qint64 index);
    LinkLocation findLinkLocation(const QUuid& id) const;
    qint64 getDepth(const QUuid& id) const;

    // ---- Moves and nesting -------------------------------------------------------------

    /// Moves the top-level nodes at `from` in front of the node at `to` (positions before
    /// the move) and saves; an order that does not change is no edit.
    void moveLinks(const std::set<qint64>& from, qint64 to);
    /// The one test of every move: whether node `id` may go into `toGroupId` (none: the
    /// top level). Reordering within the list that holds the node is always allowed; moving
    /// into a group requires that the node's deepest descendant lands at depth 2 or less,
    /// and never into the node itself or its own subtree.
    bool canMove(const QUuid& id, const std::optional<QUuid>& toGroupId) const;
    /// Moves node `id` into `toGroupId` (none: top level) in front of position `at` and
    /// saves, when `canMove` allows it; a move to where the node already is is no edit.
    void moveLink(const QUuid& id, const std::optional<QUuid>& toGroupId, qint64 at);
    /// Puts `link` into the tree at the clamped position (the top level when `toGroupId`
    /// names no group); does not save.
    void insertLinkAtDestination(const LinkItem& link, const std::optional<QUuid>& toGroupId, qint64 at);
    bool canIndent(const QUuid& id) const;
    bool canOutdent(const QUuid& id) const;
    void indentLink(const QUuid& id);
    void outdentLink(const QUuid& id);
    /// Levels of groups below a node (0 when it holds no group).
    static qint64 maxNestedDepth(const LinkItem& item);

    // ---- Saved tree ------------------------------------------------------------------

    /// Writes the whole tree under `linksKey()` and, when asked and not merging the sync
    /// file, schedules the automatic sync. Writes nothing during a batch of sync changes.
    void saveLinks(bool triggerSync = true);
    /// Whether the last load could not read the whole saved tree: it failed to decode, or
    /// records that do not read, branches deeper than `LinkItem::maxTreeDepth` or members of
    /// records that are not groups were left out (its bytes were backed up).
    bool lastLoadFailed() const { return m_lastLoadFailed; }

    /// A copy of saved-tree bytes that did not load whole, kept under `key` until the user
    /// has dealt with it (saved it as a file, or dismissed the notice).
    struct UnreadableCopy
    {
        QString key;
        /// Links that were left out; none when the bytes did not read at all.
        std::optional<qint64> links;
        bool operator==(const UnreadableCopy&) const = default;
    };
    /// Suffix of the list of copies that wait for the user (under the links key).
    static constexpr const char* pendingBackupsSuffix = "_corruptedBackupPending";
    /// The oldest copy of the current data set that waits for the user; none when none does.
    std::optional<UnreadableCopy> pendingUnreadableCopy() const;
    /// The bytes kept under `key` (a key of `pendingUnreadableCopy`).
    std::optional<QByteArray> unreadableCopyData(const QString& key) const;
    /// The user has dealt with the copy under `key`: it no longer waits, and its key may
    /// hold the next copy. Its bytes stay until then.
    void settleUnreadableCopy(const QString& key);

    // ---- Bookmarks and root folders ----------------------------------------------------

    /// Checks every file and folder bookmark off the main thread, re-creates stale ones (all
    /// of them once, until the upgrade flag is set), applies them and calls `completion`
    /// on the main thread with true when some link cannot be reached.
    void refreshStaleBookmarks(std::function<void(bool unreachable)> completion);
    /// Asks the chooser for a root folder, stores its bookmark when not yet covered, and
    /// re-creates every link bookmark.
    void repairBookmarks();

    // ---- Path portability and list comparison ----------------------------------------

    static std::vector<LinkItem> makePortable(const std::vector<LinkItem>& links);
    static std::vector<LinkItem> resolveHomePaths(const std::vector<LinkItem>& links);
    static std::vector<LinkItem> recreateBookmarks(const std::vector<LinkItem>& links);
    static std::vector<LinkItem> filterNewLinks(const std::vector<LinkItem>& imported,
                                                const std::vector<LinkItem>& existing);
    static bool existsInList(const LinkItem& link, const std::vector<LinkItem>& list);
    static qint64 countAllLinks(const std::vector<LinkItem>& links);
    /// Paths of the file and folder links, in tree order.
    static QStringList collectAllPaths(const std::vector<LinkItem>& links);
    /// The folder the repair panel starts at (a text-prefix common ancestor).
    static QString findCommonAncestor(const QStringList& paths);
    static std::vector<LinkItem> regenerateBookmarksRecursive(const std::vector<LinkItem>& links);

    // ---- Favicons ----------------------------------------------------------------------

    /// The favicon search shared by web links and brisk-launch web slots: finds one icon for
    /// the page at `pageURL`; `completion` runs exactly once, on the main thread, with the
    /// bytes of the first valid icon exactly as served, or with none.
    static void fetchBestIcon(const QUrl& pageURL, const QString& host,
                              std::function<void(std::optional<QByteArray>)> completion);

    /// Gives the web links lacking their icon the icon files of the favicon folder, read on
    /// the pool.
    void hydrateFaviconsFromDisk();
    void cleanupOrphanFavicons();
    /// Searches the icon of every web link that lacks one, a few at a time; while icon files
    /// are being read, once they are in.
    void fetchAllFavicons();
    void fetchFavicon(const LinkItem& link);
    void removeFavicon(const LinkItem& link);

    // ---- Sync ------------------------------------------------------------------------

    /// Whether a sync folder is chosen and is an existing, writable folder.
    bool isCloudSyncAvailable();
    /// The sync file in the sync folder, or none when the folder is not available.
    std::optional<QString> syncFilePath();
    /// Whether the sync file exists (no wait, no download).
    bool syncFileExists();
    /// The chosen sync folder, available or not.
    std::optional<QString> syncFolderPath() const { return m_syncFolder.path(); }
    /// Stores the chosen sync folder (none: forget it) and restarts the monitoring.
    void setSyncFolderPath(const std::optional<QString>& path);
    void startSyncFileMonitoring();
    void stopSyncFileMonitoring();
    void touchSettingsModifiedAt();
    void scheduleAutoSync();
    /// The status menu's check: at most one every 5 s.
    void checkSyncIfNeeded();
    /// Records the sync file's current stamp as already seen (after a reviewed load).
    void refreshSyncFileModDate();
    void migrateFromBookmarkIfNeeded();
    /// Whether the monitoring runs (watcher and check timer).
    bool isMonitoringSyncFile() const { return m_syncFileMonitorTimer.isActive(); }
    /// Whether monitoring waits for the chosen folder to exist and be writable again.
    bool isWaitingForSyncFolder() const { return m_waitingForSyncFolder; }
    /// Whether the first look at the sync file since monitoring started is done.
    bool isInitialSyncComplete() const { return m_isInitialSyncComplete; }
    /// Whether a check's read of the sync file is under way.
    bool isCheckingSyncFile() const { return m_isCheckingSyncFile; }
    /// Whether an automatic sync is pending.
    bool isAutoSyncPending() const { return m_autoSyncWorkItem.isActive(); }
    /// Whether sync work is armed or under way: the first look at the file, a look at its
    /// stamp, a read and merge, an armed, running or retried automatic write.
    bool isSyncBusy() const;
    /// Sets or clears the flag that suppresses saves while sync changes are applied.
    void setApplyingBatchChanges(bool on) { m_isApplyingBatchChanges = on; }
    /// Sets or clears the flag that suppresses the sync trigger while the sync file merges.
    void setAutoSyncingFromFile(bool on) { m_isAutoSyncingFromFile = on; }
    /// Overrides the availability of the sync folder; for tests.
    void setCloudSyncAvailableForTesting(std::optional<bool> available)
    {
        m_cloudAvailableOverride = available;
    }

    // ---- Sync file: merge, writes, set-up (sync/LinkStoreSync*.cpp) ----------------------

    using CloudSyncError = marbletray::CloudSyncError;
    /// A manual save's outcome: none on success.
    using SaveCompletion = std::function<void(std::optional<CloudSyncError> error)>;

    /// The outcome of a set-up that did not fail.
    struct ConfigureCloudSyncResult
    {
        enum class Kind
        {
            ImportedExisting, ///< the user chose the file in the folder: `data` holds its bytes
            CreatedNew,       ///< this machine's data was written as the sync file
            Cancelled,        ///< the user cancelled; nothing was read or written
        };
        Kind kind = Kind::Cancelled;
        QByteArray data;
    };
    using ConfigureCompletion = std::function<void(std::variant<ConfigureCloudSyncResult, CloudSyncError>)>;
    /// The bytes of the sync file, or why there are none.
    using LoadCompletion = std::function<void(std::variant<QByteArray, CloudSyncError>)>;

    /// Why a sync file that is there cannot be used.
    enum class SyncFileProblem
    {
        None,
        Unreadable,  ///< not a sync document: damaged, cut short, empty, still arriving
        NewerFormat, ///< written in a format version newer than this program reads
        NotRegular,  ///< a link, a folder, a FIFO or a device in its place: never read nor written through
        /// It brings links the tree cannot hold, and no copy of them could be kept: it is
        /// neither merged nor written over until one can.
        LeftOutNotKept,
        /// Larger than any machine reads (`ExportCoding::maxDocumentBytes`): never read whole.
        TooLarge,
    };

    /// Where the links a sync file leaves out are kept: a copy's path for each kind that has
    /// links (`LeftOut`), until the first that could not be kept, and then why not.
    struct KeptAside
    {
        QString tooDeep;
        QString strayMembers;
        QString error; ///< empty when every kind with links is kept
    };

    /// A sync file decoded off the main thread, for `mergeRemoteSyncFile`.
    struct RemoteSyncFile
    {
        /// None when the bytes are no sync document: such a file is ignored whole, and never
        /// written over unasked.
        std::shared_ptr<const ExportData> document;
        SyncFileProblem problem = SyncFileProblem::None; ///< why there is no document
        /// Branches of the file deeper than `LinkItem::maxTreeDepth`, left out of `document`;
        /// kept beside the import backups when the file is merged.
        std::vector<LinkItem> tooDeep;
        /// Members of the file's records that are not groups, left out of `document`; kept
        /// like `tooDeep`.
        std::vector<LinkItem> strayMembers;
        /// The member lists those came from as the file holds them (`LinkCoding::ReadReport`):
        /// what names their copies.
        std::vector<QByteArray> tooDeepStored;
        std::vector<QByteArray> strayMembersStored;
        QString fileHash;    ///< SHA-256 of the whole file: "already merged" compares it
        QString contentHash; ///< the document's content hash (as its export computed it)
        FileStamp stamp;     ///< of exactly the bytes decoded
        /// Where `tooDeep` and `strayMembers` are kept, found or written on the IO worker by
        /// `keepLeftOutAside` before the merge; unset, the merge keeps them itself.
        std::optional<KeptAside> keptAside;

        /// A file found larger than any machine reads, by its `stamp` alone (`TooLarge`).
        static RemoteSyncFile tooLarge(const FileStamp& stamp);
    };
    /// Decodes a read of the sync file; any thread. Dates are taken as the file holds them.
    static RemoteSyncFile decodeRemoteSyncFile(const QByteArray& data, const FileStamp& stamp);
    /// Keeps aside (`keepLinksAside`) what `file` leaves out, for its merge, unless it is the
    /// file merged last (`mergedHash`), which is not merged again. Any thread: the files at
    /// the copies' names, up to `ExportCoding::maxDocumentBytes` each, are read to find one
    /// that holds the copy, so it belongs on the IO worker.
    static void keepLeftOutAside(RemoteSyncFile& file, const std::optional<QString>& mergedHash);
    /// Merges a decoded sync file into the tree and settings unless it is this machine's own
    /// last write or was merged already; then arms a write when the local content differs
    /// from the file's, unless `callerWrites` (the automatic write, which exports and writes
    /// right after). Links the tree cannot hold are kept aside first; when they cannot be,
    /// nothing is merged, the merge is held (`isSyncMergeHeld`) and false is returned, with
    /// what failed in `heldBecause` when given: the file must not be written over then.
    /// `source` only labels the log lines. Main thread.
    bool mergeRemoteSyncFile(const RemoteSyncFile& file, const QString& source, bool callerWrites = false,
                             QString* heldBecause = nullptr);
    /// Whether `file` (with a document) is this machine's own last write: written by this
    /// machine, with the content it wrote, nothing else in it.
    bool isOwnLastWrite(const RemoteSyncFile& file) const;
    /// `decodeRemoteSyncFile` and `mergeRemoteSyncFile` in one call. Main thread.
    void mergeRemoteFileData(const QByteArray& data, const FileStamp& stamp, const QString& source);

    /// Manual save: merges the file in the folder, then replaces it with this machine's
    /// document unless it changed meanwhile, in which case it starts over (at most
    /// `retriesOnConflict` more times). `completion` runs once, on the main thread (at once
    /// when no sync folder is available).
    void saveToCloud(int retriesOnConflict, SaveCompletion completion);
    void saveToCloud(SaveCompletion completion) { saveToCloud(2, std::move(completion)); }
    /// "Sync now" over a sync file that cannot be used, once the user agreed to replace the
    /// version `asked` (the stamp its `FileUnusable` or `FileNewer` error carried): the file is
    /// copied to the backup folder, then replaced by this machine's document. A file that is
    /// no longer that version, or changes while it is copied, may still be arriving: nothing
    /// is replaced (`FileChanging`), so no copy ever holds less than the file replaced; one
    /// that can be read by now is merged and written over as by "Sync now". Fails, and
    /// replaces nothing, when the copy cannot be made.
    void replaceUnusableSyncFile(const FileStamp& asked, SaveCompletion completion);
    /// The automatic write an armed `scheduleAutoSync` runs: merge, then write when the
    /// content differs from this machine's last write; failures land in `lastSyncError`.
    void saveToCloudSilently();
    /// First set-up: writes this machine's data when the folder holds no sync file; otherwise
    /// asks the set-up prompt whether to use that file or replace it. Main thread.
    void configureCloudSync(ConfigureCompletion completion);
    /// Reads the sync file afresh (waiting for it a while) for a replace import. Main thread.
    void loadFromCloud(LoadCompletion completion);
    /// Turns automatic sync off and forgets the sync bookkeeping; the file stays.
    void disableCloudSync();
    /// `disableCloudSync` under the earlier set-up's name.
    void clearCloudSyncBookmark();
    /// The prompt of `configureCloudSync`; not owned. Without one the set-up is cancelled.
    void setSyncSetupPrompt(SyncSetupPrompt* prompt) { m_syncSetupPrompt = prompt; }
    /// The content hash of the last sync file this machine wrote.
    std::optional<QString> lastWrittenSyncChecksum() const { return m_lastWrittenSyncChecksum; }
    /// SHA-256 of the last remote sync file merged (in memory only).
    std::optional<QString> lastImportedSyncHash() const { return m_lastImportedSyncHash; }
    /// Whether an automatic write is under way.
    bool isSavingToCloudSilently() const { return m_isSavingToCloudSilently; }

    // ---- Export, import and merge (sync/) ------------------------------------------------

    using ExportData = marbletray::ExportData;

    /// What an import does with the link tree.
    enum class ImportMode
    {
        Replace, ///< the imported tree becomes the tree (after a backup of the current state)
        Merge,   ///< imported top-level links the tree lacks are appended
    };

    /// The outcome of an import.
    /// What an import did with the file's settings.
    enum class ImportedSettings
    {
        None,     ///< the file carries none
        Replaced, ///< a replace: the file's settings replaced this machine's
        Taken,    ///< a merge: the file's were newer, and were taken with their date
        Kept,     ///< a merge: this machine's were kept, the file's being no newer or undated
    };

    struct ImportResult
    {
        qint64 importedCount = 0;        ///< nodes now in the tree (replace) or appended (merge)
        qint64 skippedCount = 0;         ///< top-level links refused by validation
        qint64 briskLaunchImported = 0;  ///< slots that received an application or web link
        bool hasVersionMismatch = false; ///< the document is of a later version
        ImportedSettings settings = ImportedSettings::None;

        bool operator==(const ImportResult&) const = default;
    };

    /// Why an import changed nothing.
    struct ImportError
    {
        /// What failed: the file's reader, or the backup of a replace.
        QString message;
        /// A replace was refused although the file is fine: this computer's links and notes
        /// are too large to keep a backup of. `message` is then a whole text of ours, with the
        /// notes to shorten named.
        bool linksTooLarge = false;

        /// What to tell the user: `message` set into `fileFaultKey` ("… could not be
        /// imported: %@"), or, for `linksTooLarge`, as it is, since the file is not at fault.
        QString text(const char* fileFaultKey) const;
    };

    /// An export: the file's bytes and the hash of its content.
    struct ExportResult
    {
        QByteArray data;
        QString contentHash;
    };

    /// The whole state of this machine as an export document (file form) and its content
    /// hash, which ignores the dates of writing, versions and machine names. Main thread.
    ExportResult exportJSON() const;
    /// The document `exportJSON` writes, as a record.
    ExportData currentExportData() const;
    /// The document before its links are made portable and encoded (no checksum): the tree as
    /// the store holds it and the settings as they are now. Cheap (the top level is copied,
    /// the member lists are shared copy-on-write): what the main thread takes; a value, so
    /// `encodeExport` or `snapshotOf` can then run on any thread.
    ExportData unencodedExport() const;
    /// The file and content hash of a document from `unencodedExport`: the links are made
    /// portable, encoded once, and the content hash (empty when not asked for) shares their
    /// digest with the checksum. Any thread.
    static ExportResult encodeExport(ExportData document, bool withContentHash);
    /// The document `exportJSON` writes and its content hash, the links encoded once for
    /// both. Main thread; its cost follows the tree's size (see `snapshotOf`).
    ExportSnapshot exportSnapshot() const;
    /// `exportSnapshot` of a document from `unencodedExport`: its links made portable, its
    /// checksum and content hash. Any thread.
    static ExportSnapshot snapshotOf(ExportData document);
    /// SHA-256 of `bytes` as 64 lower-case hexadecimal digits.
    static QString sha256Hex(const QByteArray& bytes);
    /// The content hash of a document: its links, settings blocks, slots, widget order,
    /// settings date and tombstones, in the checksum encoding. A decoded document hashes as
    /// the export that wrote it.
    static QString contentHash(const ExportData& document);
    /// The check of an export file read back from the disk (`FileWriter::Options::check`):
    /// it must read as an export document whose content hash is `expected`; else what is
    /// wrong with it. Any thread.
    static std::function<QString(const QByteArray&)> readsBackAs(const QString& expected);

    /// Every node of a tree in pre-order, each link followed by its flattened children.
    static std::vector<LinkItem> flattenLinks(const std::vector<LinkItem>& links);

    /// Compares the links of an export or sync file (a document, or a bare array of links)
    /// with the tree: one proposed change per link and the groups of links that share a
    /// path and kind. Changes nothing. None when the data is neither form, is too large or
    /// nests links deeper than an import accepts (`error` says why).
    std::optional<SyncAnalysis> analyzeSyncChanges(const QByteArray& data, QString* error = nullptr) const;
    /// The same comparison for what an import of `data` brings: top-level links that the
    /// import leaves out (invalid, or nesting deeper than it accepts) are left out here too,
    /// so one deep branch does not refuse the whole file. None when the data is neither form.
    std::optional<SyncAnalysis> analyzeImport(const QByteArray& data, QString* error = nullptr) const;
    /// Carries out the selected changes of `analysis` and its duplicate removals as one batch:
    /// the tree is stored and the automatic sync asked for once, at the end. `data` is the
    /// file the analysis was made from.
    SyncResult applySyncChanges(const SyncAnalysis& analysis, const QByteArray& data);
    /// The duplicate groups of `analysis` of which applying it as it stands (its selected
    /// changes, then its keep indexes) would remove a link, in order; applying the others
    /// changes nothing: a copy only the file holds is never added, a copy to keep is gone.
    std::vector<DuplicateGroup> duplicatesToCleanUp(const SyncAnalysis& analysis) const;

private:
    /// The comparison of `fileLinks` (as read from a file) with the tree.
    SyncAnalysis analyzeLinks(const std::vector<LinkItem>& fileLinks) const;
    SyncChange compareSyncedLinks(const LinkItem& local, const LinkItem& imported) const;
    /// Writes the file's newer version of one link's own fields, and of a note's text, over
    /// the local node.
    void applyRemoteUpdate(const LinkItem& local, const LinkItem& imported);
    /// Whether the file's `modifiedAt` is strictly later than the local one: its name, path,
    /// icon and colour are then the ones a sync takes.
    static bool fileFieldsAreNewer(const LinkItem& local, const LinkItem& imported);
    /// Whether the file holds another note text or rich text than the local link, dated
    /// strictly later (`noteTextSeconds`), as the merge of one note takes it.
    static bool fileNoteTextIsNewer(const LinkItem& local, const LinkItem& imported);
    /// The first node with `stableId` in pre-order; null when none.
    static const LinkItem* findLinkByStableId(const QString& stableId, const std::vector<LinkItem>& links);

public:
    /// Every `stableId` of a tree, at any depth.
    static QSet<QString> collectAllStableIds(const std::vector<LinkItem>& links);
    /// The whole seconds that date a note's text, as the merge of one link compares them:
    /// `contentModifiedAt`, else `modifiedAt`; the smallest value when neither is valid.
    static qint64 noteTextSeconds(const LinkItem& link);

    /// Merges another machine's tree into `local` by `stableId` under the folded tombstones
    /// and returns the merged tree (one copy per `stableId`, members that would lie deeper
    /// than `LinkItem::maxTreeDepth` moved up to it); updates and saves the tombstones, does
    /// not assign `links`.
    std::vector<LinkItem> autoMergeLinks(const std::vector<LinkItem>& local,
                                         const std::vector<LinkItem>& remote,
                                         const Tombstones& remoteTombstones = {},
                                         bool preferRemoteOrder = false);

    /// Imports an export document, or a bare array of links, in `mode`, with the document's
    /// settings; none when the data is neither or the backup of a replace failed (`error`
    /// says why; nothing changed then). Branches deeper than `LinkItem::maxTreeDepth` are
    /// kept by `keepLinksAside` (none when that fails) and their links counted as skipped.
    std::optional<ImportResult> importJSON(const QByteArray& data, ImportMode mode,
                                           ImportError* error = nullptr);
    /// The same import of a file read and decoded ahead, on a worker thread: the main thread
    /// only keeps aside what the tree cannot hold, writes the backup and applies it. A replace
    /// keeps `ahead`, when given, as its backup if the store still holds what it was taken of.
    std::optional<ImportResult> importPrepared(PreparedImport prepared, ImportMode mode,
                                               ImportError* error = nullptr, BackupAhead* ahead = nullptr);

    /// When this machine's synced settings last changed; none when never recorded.
    std::optional<QDateTime> localSettingsModifiedAt() const;
    void setLocalSettingsModifiedAt(const std::optional<QDateTime>& date);
    /// True while a remote file's settings are being applied (until the next turn of the
    /// event loop): their own change notifications then leave the settings date alone.
    bool isApplyingRemoteSettings() const { return m_isApplyingRemoteSettings; }
    /// Where a replace import keeps its backup: `$XDG_DATA_HOME/marbleTray/Backups`.
    static QString backupFolder();
    /// Whether `name` is that of a file this program writes into the backup folder: a copy
    /// kept aside, a Replace's dated backup, the copy of a replaced sync file, the backup
    /// written ahead, a version of the sync file kept aside and moved there once merged.
    static bool isOwnBackupName(const QString& name);
    /// Removes from the backup folder `folder` what writes of our files there, killed before
    /// their rename, left and no write has touched for `maxAgeMs` (one may be under way on
    /// another thread meanwhile). Any thread.
    static void removeBackupLeftovers(const QString& folder, qint64 maxAgeMs);
    /// The name of a replace import's backup written now (every one is kept).
    static QString backupNameNow();
    /// The files in which links that a sync file or an import brought but the tree cannot
    /// hold (too deep, or members of a record that is not a group) are kept: those the backup
    /// folder held at start (`findKeptAsideFiles`), oldest first, then those kept since, each
    /// named once; for the Sync tab.
    QStringList keptAsideFiles() const { return m_keptAsideFiles; }
    /// A version of the sync file this machine kept aside that the sync merge could not read.
    struct UnreadKeptVersion
    {
        QString path;
        /// Why: `TooLarge` (then `bytes`), `Unreadable` or `NewerFormat`.
        SyncFileProblem problem = SyncFileProblem::Unreadable;
        qint64 bytes = 0;
        bool operator==(const UnreadKeptVersion&) const = default;
    };
    /// Versions of the sync file this machine kept aside in the sync folder under names of
    /// their own (`WriteRecords`: one that arrived while a write took the name and lost it to
    /// a newer one) that the sync merge could not read, for the Sync tab, until they are gone
    /// from the folder. The others are merged as any arriving version is, then moved to the
    /// backup folder.
    QList<UnreadKeptVersion> syncVersionsKeptAside() const { return m_syncVersionsKeptAside; }
    /// Copies of the sync file left for good at its temporary names in the sync folder, which
    /// no write of this machine names and none has changed for long (a write cut short by a
    /// power cut, or a machine that never came back): as the last start or write found them,
    /// for the Sync tab, until they are gone.
    QStringList oldSyncLeftovers() const { return m_oldSyncLeftovers; }

Q_SIGNALS:
    /// One change of the tree, as it happened (several may come before one `linksChanged`).
    void linkTreeChanged(const marbletray::LinkTreeChange& change);
    /// The tree changed (after its `linkTreeChanged`).
    void linksChanged();
    void cloudSyncLastSyncDateChanged();
    void autoSyncEnabledChanged(bool enabled);
    void lastSyncedFromDeviceChanged();
    void lastSyncErrorChanged();
    void syncFileProblemChanged();
    void syncTooLargeChanged();
    void syncWriteRefusedChanged();
    void keptAsideFilesChanged();
    void syncVersionsKeptAsideChanged();
    void oldSyncLeftoversChanged();
    /// A merge that was held (`isSyncMergeHeld`) went ahead: the links it leaves out are kept
    /// in `keptAside` (the copies' paths).
    void syncMergeHoldEnded(const QStringList& keptAside);
    /// `pendingUnreadableCopy` may have changed.
    void unreadableCopyChanged();

private:
    friend class LinkStoreTestAccess;

    /// The export document without its links and checksum: the settings, slots, widget
    /// order, dates, machine and tombstones.
    ExportData currentSettingsExport() const;

    // Life cycle
    static QString loadOrCreateMachineId(Defaults& defaults);
    void reloadForModeChange();
    void handleSystemDidWake();
    void loadSyncState();

    // Tombstones
    void loadTombstones();
    void saveTombstones();
    void recordTombstones(const LinkItem& item, const QDateTime& date);

    // Saved tree
    void loadLinks();
    void loadTree();
    /// Keeps `bytes` of a saved tree that did not load whole, unless the same bytes are kept
    /// already: under the backup key while no copy waits for the user there, else under the
    /// next free numbered key, so that a copy that waits is never written over. The key.
    QString keepUnreadableCopy(const QByteArray& bytes, std::optional<qint64> links);
    /// The keys that may hold a copy: the backup key, then numbered ones.
    QString unreadableCopyKey(int slot) const;
    QVariantList pendingUnreadableCopies() const;
    std::vector<LinkItem> migrateLinksIfNeeded(std::vector<LinkItem> decoded, bool identityGenerated);
    static LinkItem migrateLinkIfNeeded(const LinkItem& item);

    // Bookmarks
    void restoreRootAccess();

    // Favicon search (launch/FaviconSearch.cpp)
    using IconCompletion = std::function<void(std::optional<QByteArray>)>;
    struct FaviconSearch;
    static constexpr qint64 htmlMaxSize = 2097152;
    static constexpr qint64 iconMaxSize = 524288;
    static constexpr qint64 faviconMaxSize = 204800;
    /// The public favicon service, asked last; the environment variable
    /// MARBLETRAY_FAVICON_SERVICE replaces this base address, or turns the service off with
    /// the value "off".
    static constexpr const char* faviconServiceBase = "https://www.google.com";
    static std::vector<QUrl> iconSearchLevels(const QUrl& pageURL);
    static std::vector<QUrl> iconLinkURLs(const QString& html, const QUrl& baseURL);
    static std::optional<QString> attribute(const QString& name, const QString& tag);
    static qint64 parseSize(const std::optional<QString>& value);
    static void processLevel(std::shared_ptr<FaviconSearch> search, size_t index);
    /// Tries `remaining` in turn: each request ends by `deadline` at the latest, none starts after it.
    static void tryNextCandidate(std::shared_ptr<std::deque<QUrl>> remaining, QDeadlineTimer deadline,
                                 IconCompletion completion);
    static std::optional<QByteArray> validImageData(const std::optional<QByteArray>& data,
                                                    const std::optional<FetchResponse>& response);
    static void fetchGoogleFavicon(const QString& host, QDeadlineTimer deadline, IconCompletion completion);
    /// Whether the public service may be told about `host`: not an IP literal, not a
    /// single label, not a ".local" name.
    static bool isFaviconServiceHost(const QString& host);
    /// The service's address for `host`; none when the service is off or the address is
    /// not http(s).
    static std::optional<QUrl> faviconServiceURL(const QString& host);

    // Favicon cache (launch/LinkStoreFavicons.cpp)
    struct PendingFavicon
    {
        QUuid id;
        QString path;
        QUrl url;
    };
    void startFaviconSearch(const PendingFavicon& pending);
    void finishFaviconSearch(const PendingFavicon& pending, const std::optional<QByteArray>& bytes,
                             quint64 generation);
    /// A copy of the tree with new bookmarks for its file and folder links (only for those
    /// without one when `onlyMissing`).
    static std::vector<LinkItem> withNewBookmarks(const std::vector<LinkItem>& links, bool onlyMissing);

    // Sync
    void runAutoSync();
    // Monitoring (sync/LinkStoreMonitoring.cpp)
    void startSyncMetadataQuery();
    void syncFileMonitorTimerFired();
    /// The first look at the sync file after a start, or after the folder came back.
    void beginInitialSyncLook();
    /// The folder is missing or read-only: writes and checks wait, quietly, until the
    /// folder watcher or the periodic check finds it again.
    void waitForSyncFolder();
    void syncFolderMayBeBack();
    /// A folder is chosen (available or not).
    bool isSyncFolderChosen() const;
    void stopSyncMetadataQuery();
    void syncMetadataQueryDidFinishGathering(int resultCount);
    void syncMetadataQueryDidUpdate(bool current, const FileStamp& stamp);
    void performInitialDownloadAndMerge(const QString& path, int timeoutSeconds);
    void pollInitialDownload(const QString& path, int timeoutSeconds, qint64 deadlineMs, quint64 generation);
    // External-change check (sync/LinkStoreSyncCheck.cpp)
    void checkSyncFileForExternalChanges(bool force = false);
    void continueSyncFileCheck(bool force, quint64 generation, const FileStamp& stamp, bool current);
    // Sync bookkeeping and writes (sync/LinkStoreSyncWrite.cpp, LinkStoreSyncSetup.cpp)
    void updateLastSyncDate();
    void setLastWrittenSyncChecksum(const std::optional<QString>& checksum);
    /// Arms an automatic write when the local content differs from the last sync file
    /// merged or written, so that no local edit is stranded; never when equal.
    void armSyncWriteIfContentDiffers();
    /// The bookkeeping of a written sync file, for the manual and the automatic write alike.
    /// `writtenBy` and `writtenAt` are the written document's machine and date.
    void recordSyncFileWritten(const QString& contentHash, const FileStamp& stamp,
                               const std::optional<QString>& writtenBy, const QDateTime& writtenAt);
    void autoSyncRetryTimerFired();
    /// One attempt of the manual save; a write that finds the lock held tries again until
    /// `lockDeadlineMs` (monotonic). A file that cannot be used is replaced only when it is
    /// the version `replacing`, after a copy of it went to the backup folder.
    void saveToCloudAttempt(int retriesOnConflict, qint64 lockDeadlineMs,
                            const std::optional<FileStamp>& replacing, SaveCompletion completion);
    /// Records (or with `None` clears) why the sync file cannot be used; `detail` is what
    /// failed, for `LeftOutNotKept`; `fileBytes` the file's size, for `TooLarge`.
    void setSyncFileProblem(SyncFileProblem problem, const QString& detail = QString(), qint64 fileBytes = 0);
    /// This machine's document was found to encode to `bytes`, past the limit, from `tree`:
    /// said (`syncTooLarge`), and remembered so that the same tree is not encoded again.
    void noteSyncTooLarge(qint64 bytes, const LinkList& tree);
    /// This machine's document fits (or no longer matters): nothing to say any more.
    void clearSyncTooLarge();
    /// A write asked for by hand, with automatic sync off, refused `tree` in `words`: said
    /// (`syncWriteRefused`) while the tree stays as it is.
    void noteSyncWriteRefused(const QString& words, const LinkList& tree);
    /// Nothing more to say of that refusal.
    void forgetSyncWriteRefusal();
    /// Whether the tree is the one last found too large: encoding it again would only find
    /// that again.
    bool isKnownTooLarge() const { return m_syncTooLargeTree && m_links.sharesWith(*m_syncTooLargeTree); }
    /// Polls (by timer, looking on the IO worker) until the file at `path` exists and can be
    /// read or `timeoutMs` has passed, then reads it whole on the worker; `done` gets the
    /// bytes or the error on the main thread (`userCancelled` after a data-set switch).
    void readSyncFileAfterWait(const QString& path, qint64 timeoutMs, LoadCompletion done);

    // Export, import and merge (sync/)
    /// Applies a remote file's settings when they are newer than this machine's.
    void applySyncSettings(const ExportData& document);
    /// How a file's settings without a date weigh against this machine's undated ones.
    enum class UndatedSettings
    {
        Taken, ///< a sync file: undated on both sides, the file's are taken
        Kept,  ///< a file merged by hand: undated settings are never taken
    };
    /// Whether `document`'s settings replace this machine's: only when they are newer (at the
    /// same second, the greater encoding, so that machines agree). Undated settings never
    /// replace dated ones. Logs why when they do not.
    bool takesSettingsOf(const ExportData& document, UndatedSettings undated) const;
    /// Runs `apply` (which writes `document`'s settings through the services) so that the
    /// settings keep the document's date: it becomes this machine's, and the services' own
    /// change notifications leave it alone until the next turn of the event loop.
    void applyDatedSettings(const ExportData& document, const std::function<void()>& apply);
    std::vector<LinkItem> mergeLevel(const std::vector<LinkItem>& local, const std::vector<LinkItem>& remote,
                                     const Tombstones& tombstones, bool preferRemoteOrder) const;
    LinkItem mergeItem(const LinkItem& local, const LinkItem& remote, const Tombstones& tombstones,
                       bool preferRemoteOrder) const;
    static std::vector<LinkItem> deduplicateByStableId(std::vector<LinkItem> links);
    static bool isValidLink(const LinkItem& link, qint64 depth = 0);
    /// The tree replaced as `plan` (made against the tree as it is) says; the links brought
    /// are dated now. Returns how many links it brought.
    qint64 applyReplace(ReplacePlan plan);
    /// The imported links the tree lacks added, dated now, as copies of their own; returns
    /// how many.
    qint64 applyMerge(std::vector<LinkItem> imported);
    /// What every import does last: the tree saved, the notes it brought announced.
    void finishImport(const std::vector<LinkItem>& added);
    /// The settings half of an import: a replace takes the file's settings, a merge only
    /// newer ones (with their date). Records what it did in `result`.
    void applyImportedSettings(const ExportData& document, ImportMode mode, ImportResult& result);
    /// Writes the file's slots, widget blocks, order and general settings; returns how many
    /// slots received an application or web link.
    qint64 applyImportedBlocks(const ExportData& document, ImportMode mode);
    /// Writes the backup of a replace import; false (and `error`) when it could not.
    bool writeBackup(ImportError* error) const;
    /// Why a read left links out of a tree.
    enum class LeftOut
    {
        TooDeep,    ///< branches below `LinkItem::maxTreeDepth`
        NotInGroup, ///< members of a record that is not a group
    };
    /// Keeps links that a read left out: an export document holding them as top-level links,
    /// beside the import backups, made of `stored`, the member lists they came from as the
    /// document holds them (`LinkCoding::ReadReport`), and named by their digest, so that one
    /// set of links is kept once however often it comes, identities made at each read or
    /// not. A file at that name counts only when it holds the copy's very bytes; otherwise
    /// the copy takes a numbered name beside it. Its path (also when it was kept before), or
    /// none (and `error`) when it could not be written.
    static std::optional<QString> keepLinksAside(const std::vector<QByteArray>& stored, LeftOut why,
                                                 QString* error);
    /// Keeps a copy of a sync file about to be written over in the backup folder, private to
    /// the user; empty on success, else why not (then nothing may be written over). Any thread.
    static QString backUpReplacedSyncFile(const QByteArray& bytes);
    /// Keeps what `file` leaves out (`keepLinksAside`), each kind in turn until one cannot be
    /// kept. Any thread.
    static KeptAside keptAsideOf(const RemoteSyncFile& file);
    /// Whether `name` is that of a copy `keepLinksAside` makes.
    static bool isKeptAsideName(const QString& name);
    /// Hex digits of the digest in the name of a file of links kept aside.
    static constexpr qsizetype keptAsideDigestLength = 16;
    /// How many files at a copy's name, the newest, are read at start to list the copies.
    static constexpr int maxListedKeptAside = 100;
    /// The copies `keepLinksAside` made that the backup folder `folder` holds, oldest first:
    /// files at a copy's name that read as a copy by the rule it finds them by. Any thread.
    static QStringList findKeptAsideFiles(const QString& folder);
    /// Adds `path` to `keptAsideFiles` (once).
    void noteKeptAside(const QString& path);
    /// The versions of the sync file this machine kept aside are `paths` (as a start, a write
    /// or a look again found them in the sync folder): each is read and merged by the sync
    /// merge, then moved to the backup folder, or named when it cannot be read; named ones not
    /// among them are gone.
    void noteSyncVersionsKeptAside(const QStringList& paths);
    /// The copies of the sync file left for good in the sync folder are `paths`.
    void noteOldSyncLeftovers(const QStringList& paths);
    /// Reads the version kept aside at `kept` for its merge.
    void readKeptSyncVersion(const QString& syncPath, const QString& kept);
    /// Moves the version kept aside at `kept`, merged as it was `read`, to the backup folder.
    void moveKeptSyncVersion(const QString& syncPath, const QString& kept, const FileStamp& read);
    /// Settles the sync folder again while versions kept aside or leftovers are named, so
    /// that one moved out is no longer named, also while writes wait.
    void lookAgainAtKeptSyncVersions();
    /// Keeps aside, for its merge, the links `file` leaves out (logging as `source`): false,
    /// with the reason in `error`, when one kind could not be kept; the paths of the copies in
    /// `keptNow`.
    bool keepLeftOutOf(const RemoteSyncFile& file, const QString& source, QStringList* keptNow,
                       QString* error);
    /// Merges `document`'s links, deletions and settings into the store, as the sync merge
    /// does; `record` runs right after, before favicons are fetched and open notes reloaded.
    void mergeSyncDocument(const ExportData& document, const QString& source,
                           const std::function<void()>& record);
    /// Finds, on the pool, the copies the backup folder holds (for `keptAsideFiles`), and
    /// removes what killed writes left there, at start and again once what was too new to be
    /// a killed write's then is old enough.
    void findKeptAside();

    // Tree helpers
    enum class MoveVerdict
    {
        Allowed,
        NoNode,
        NoTarget,
        TooDeep,
        IntoItself
    };
    MoveVerdict moveVerdict(const QUuid& id, const std::optional<QUuid>& toGroupId) const;
    struct Slot
    {
        std::vector<LinkItem>* list = nullptr;
        qint64 index = -1;
        LinkItem* parent = nullptr;
        qint64 depth = -1;
    };
    struct ConstSlot
    {
        const std::vector<LinkItem>* list = nullptr;
        qint64 index = -1;
        const LinkItem* parent = nullptr;
        qint64 depth = -1;
    };
    /// Positions of the node `id` and of the groups above it, top level first; empty when
    /// none. Reads only.
    std::vector<size_t> pathTo(const QUuid& id) const;
    /// The place of node `id`, its list and those above it made the store's own to change.
    Slot findSlot(const QUuid& id);
    ConstSlot findSlot(const QUuid& id) const;
    LinkItem* findNode(const QUuid& id);
    const LinkItem* findNode(const QUuid& id) const;
    bool isDescendant(const QUuid& parentId, const QUuid& childId) const;
    void performMove(const QUuid& id, const std::optional<QUuid>& toGroupId, qint64 at);
    /// `insertLinkAtDestination` without the depth check: a move has checked already.
    void placeLink(const LinkItem& link, const std::optional<QUuid>& toGroupId, qint64 at);
    /// Where a node put at `at` of `toGroupId` goes: the clamped position of its list, made
    /// the store's own (the end of the top level when no group has that id).
    Slot destination(const std::optional<QUuid>& toGroupId, qint64 at);
    /// Puts `link`, a node new to the tree, at `destination(toGroupId, at)` and takes it
    /// into the index with its members; where it now lies. Announces nothing.
    Slot putLink(LinkItem link, const std::optional<QUuid>& toGroupId, qint64 at);
    /// A change of `kind` for the node at `slot`.
    static LinkTreeChange changeAt(LinkTreeChange::Kind kind, const Slot& slot);
    /// `linkTreeChanged(change)`, then `linksChanged`.
    void announce(const LinkTreeChange& change);
    /// `linkTreeChanged(change)`; the index has taken the change in already.
    void emitTreeChange(const LinkTreeChange& change);

    // Index of the tree by id (LinkStoreIndex.cpp)
    /// Where the index last saw a node: the group that holds it (none at the top level) and
    /// its row there, which inserts and removals beside it may have shifted since.
    using IndexEntry = LinkTreeIndex::Entry;
    enum class IndexAnswer
    {
        Found,  ///< where the tree has it
        Absent, ///< not in the index
        Stale,  ///< the tree does not have it where the index says
    };
    /// `path` from the index, checked against the tree level by level.
    IndexAnswer indexedPath(const QUuid& id, std::vector<size_t>& path) const;
    /// The row of `id` in `list`, looked for from `hint` outwards; -1 when not there.
    qint64 locateInIndex(const std::vector<LinkItem>& list, const QUuid& id, qint64 hint) const;
    /// Makes the index anew from the whole tree.
    void rebuildIndex() const;
    /// Takes `index` as the index of the tree.
    void takeIndex(LinkTreeIndex index) const;
    /// Takes in a node put into the tree, with its members.
    void indexSubtree(const LinkItem& node, const std::optional<QUuid>& parent, qint64 row);
    /// Takes in the members of `node` when it is a group (members replaced, a record that
    /// became a group).
    void indexMembers(const LinkItem& node);
    /// Forgets a node about to leave the tree, with its members.
    void forgetSubtree(const LinkItem& node);
    /// Forgets the members of `node` when it is a group (members about to be replaced, a
    /// group about to become a record whose members no look-up finds).
    void forgetMembers(const LinkItem& node);
    /// Records where a moved node now lies (in `parent`, none: the top level).
    void indexMovedNode(const QUuid& id, const std::optional<QUuid>& parent, qint64 row);
    /// Whether `link` put at `depth` keeps its whole subtree within the tree's depth
    /// limit; logs the refusal when not.
    static bool fitsTreeDepth(const LinkItem& link, qint64 depth);
    static qint64 clampIndexForList(qint64 index, size_t count);

    Defaults& m_defaults;
    FileChooser* m_fileChooser = nullptr;

    LinkList m_links;
    /// Each node's place by id, kept by every edit as it changes the tree and made anew only
    /// for a replaced tree; what it says is checked against the tree at every read. One
    /// entry per node.
    mutable QHash<QUuid, IndexEntry> m_index;
    /// Whether `m_index` holds every node of the tree; when not, it is made anew at the next
    /// look-up.
    mutable bool m_indexComplete = true;
    /// Whether the tree held an id twice when the index was made.
    mutable bool m_indexHasDuplicates = false;
    Tombstones m_deletedTombstones;
    std::optional<QDateTime> m_cloudSyncLastSyncDate;
    bool m_isInitialized = false;
    bool m_autoSyncEnabled = false;
    std::optional<QString> m_lastSyncedFromDevice;
    std::optional<QDateTime> m_lastSyncedFromDeviceAt;
    std::optional<QString> m_lastSyncError;
    std::optional<QString> m_syncFileProblem;
    SyncFileProblem m_syncFileProblemKind = SyncFileProblem::None;
    /// The sync file found too large is also too large to keep a copy of.
    bool m_syncFileTooLargeToKeep = false;
    /// The tree last found to encode past the limit (shared, not copied), and what was said.
    std::optional<LinkList> m_syncTooLargeTree;
    std::optional<QString> m_syncTooLargeText;
    /// The tree a write asked for by hand refused as too large, and what the user was told.
    std::optional<LinkList> m_syncWriteRefusedTree;
    std::optional<QString> m_syncWriteRefusedText;
    QTimer m_autoSyncWorkItem;
    QTimer m_syncFileMonitorTimer;
    /// The sync file's version as last seen by this machine (a stamp, never a date).
    std::optional<FileStamp> m_lastKnownSyncFileModDate;
    /// The version of the sync file this machine last wrote, or read as what it last wrote:
    /// where others may write the folder, only its permissions pass on to the next write.
    std::optional<FileStamp> m_ownSyncFileVersion;
    std::optional<qint64> m_lastSyncCheckMs;
    bool m_isAutoSyncingFromFile = false;
    bool m_isCheckingSyncFile = false;
    bool m_isInitialSyncComplete = false;
    bool m_waitingForSyncFolder = false;
    bool m_isSavingToCloudSilently = false;
    /// Looks at the sync file's stamp sent to the IO worker and not yet back.
    int m_pendingSyncFileLooks = 0;
    /// The sync file could not be read at the last checks (logged once until it can).
    FailureEpisode m_syncFileReadFailure;
    /// The automatic writes of the sync file fail (logged once until one works).
    FailureEpisode m_syncWriteFailure;
    bool m_isApplyingRemoteSettings = false;
    bool m_isApplyingBatchChanges = false;
    std::optional<QString> m_lastImportedSyncHash;
    std::optional<QString> m_lastWrittenSyncChecksum;
    std::optional<QUrl> m_cachedContainerURL;
    std::optional<bool> m_cloudAvailableOverride;
    /// Content hash of the last sync file merged or written (in memory only).
    std::optional<QString> m_lastSyncedContentHash;
    /// The 30 s re-arm after a failed automatic write.
    QTimer m_autoSyncRetryTimer;
    /// Since when automatic writes find the sync folder's lock held (monotonic); none once
    /// one got it.
    std::optional<qint64> m_syncLockBusySinceMs;
    SyncSetupPrompt* m_syncSetupPrompt = nullptr;
    SyncFolder m_syncFolder{m_defaults};
    SyncFolderWatcher m_syncMetadataQuery;
    /// Bumped by every start of the monitoring, so that the first wait of an earlier start
    /// ends without effect.
    quint64 m_monitoringGeneration = 0;
    QString m_machineId;
    /// Permits of the favicon searches for links: taken with `tryAcquire` on the main
    /// thread; a fetch without a permit waits in `m_faviconQueue`.
    QSemaphore m_faviconSemaphore{4};
    std::deque<PendingFavicon> m_faviconQueue;
    /// Fetches queued or running, by link id and address, so that one link and address is
    /// not searched twice at once.
    QSet<std::pair<QUuid, QString>> m_faviconInFlight;
    /// Reads of favicon files not yet taken in; while one runs, `fetchAllFavicons` waits for
    /// it (`m_fetchAllAfterRead`), so that no link whose icon is on disk is searched for.
    int m_faviconReadsRunning = 0;
    bool m_fetchAllAfterRead = false;
    /// Links whose icon name was found holding something other than a file, already logged.
    QSet<QUuid> m_faviconEntriesRefused;
    bool m_lastLoadFailed = false;
    QStringList m_keptAsideFiles;
    QList<UnreadKeptVersion> m_syncVersionsKeptAside;
    QStringList m_oldSyncLeftovers;
    /// Versions kept aside being read, merged or moved.
    QSet<QString> m_keptSyncVersionsUnderWay;
    /// Bumped on every switch of data set, so that late background results for the
    /// other set are dropped.
    quint64 m_dataSetGeneration = 0;
};

} // namespace marbletray
