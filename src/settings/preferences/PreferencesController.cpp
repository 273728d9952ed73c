/*
 * Holds the state the preferences window shows and carries changes from the controls to the stored
 * settings. Most setters follow one path: update m_state, emit stateChanged for the views, write
 * to Defaults if the stored value differs, then tell the rest of the program through AppEvents. A
 * change made elsewhere comes back through generalSettingsChanged, which reloads the state from
 * Defaults. Launch at login stands apart, because the system and not the store decides its value.
 * The static functions at the end keep no state: they work out which sync rows to show and put
 * together the texts for imports, kept versions, leftovers and duplicates.
 */
#include "settings/preferences/PreferencesController.h"

#include "platform/AppEvents.h"
#include "platform/Log.h"
#include "platform/Strings.h"
#include "platform/look/Sentence.h"
#include "platform/settings/Defaults.h"
#include "services/LaunchAtLoginManager.h"
#include "sync/ExportLimit.h"
#include "sync/SyncChanges.h"

#include <algorithm>

namespace marbletray {
namespace {

const Log preferencesControllerLog("Settings");

// The names under which the setters below store their values. Changing a string here would leave
// what users have already stored under the old name.
const QString menuletIconKey = QStringLiteral("MenuletIcon");
const QString shortcutEnabledKey = QStringLiteral("GlobalShortcutEnabled");
const QString shortcutKeyCodeKey = QStringLiteral("GlobalShortcutKeyCode");
const QString shortcutModifiersKey = QStringLiteral("GlobalShortcutModifiers");
const QString launchAtLoginKey = QStringLiteral("LaunchAtLogin");
const QString confirmBeforeQuitKey = QStringLiteral("ConfirmBeforeQuit");

// How many addresses a refusal names before it ends the list with dots.
constexpr size_t listedDuplicates = 3;

} // namespace

// The first string of an entry is the key that is stored and compared, the second the symbol
// drawn, the third the text key of its name. The key and the symbol may differ: "command" is drawn
// as "keyboard". The list is built once and lives until the program ends, so references to its
// entries stay valid.
const std::vector<PreferencesController::MenuletIcon>& PreferencesController::menuletIcons()
{
    static const std::vector<MenuletIcon> icons{
        {QStringLiteral("link"), QStringLiteral("link"), QStringLiteral("menulet.iconLink")},
        {QStringLiteral("link.circle"), QStringLiteral("link.circle.fill"),
         QStringLiteral("menulet.iconLinkCircle")},
        {QStringLiteral("star"), QStringLiteral("star.fill"), QStringLiteral("menulet.iconStar")},
        {QStringLiteral("bolt"), QStringLiteral("bolt.fill"), QStringLiteral("menulet.iconBolt")},
        {QStringLiteral("bookmark"), QStringLiteral("bookmark.fill"), QStringLiteral("menulet.iconBookmark")},
        {QStringLiteral("command"), QStringLiteral("keyboard"), QStringLiteral("menulet.iconCommand")},
        {QStringLiteral("globe"), QStringLiteral("globe"), QStringLiteral("menulet.iconGlobe")},
        {QStringLiteral("sparkle"), QStringLiteral("sparkle"), QStringLiteral("menulet.iconSparkle")},
    };
    return icons;
}

// An empty reader or setter falls back to the shared LaunchAtLoginManager; passing others keeps
// the system's own setting out of it. The initial state calls m_readLaunchAtLogin, and members are
// initialised in the order of their declaration, so the reader has to be declared before m_state.
PreferencesController::PreferencesController(Defaults& defaults, QObject* parent,
                                             LaunchAtLoginReader readLaunchAtLogin,
                                             LaunchAtLoginSetter setLaunchAtLogin)
    : QObject(parent)
    , m_defaults(defaults)
    , m_readLaunchAtLogin(readLaunchAtLogin ? std::move(readLaunchAtLogin)
                                            : [] { return LaunchAtLoginManager::shared().isEnabled(); })
    , m_setLaunchAtLogin(
          setLaunchAtLogin ? std::move(setLaunchAtLogin)
                           : [](bool enabled) { return LaunchAtLoginManager::shared().setEnabled(enabled); })
    , m_state(SettingsState::initial(defaults, m_readLaunchAtLogin()))
{
    // The signal also arrives after this class's own changes. By then the store and the state
    // agree, so the reload finds no difference and emits nothing, which keeps the two from calling
    // each other in a circle.
    connect(&AppEvents::instance(), &AppEvents::generalSettingsChanged, this,
            &PreferencesController::reloadGeneralSettings);
}

void PreferencesController::selectTab(int tag)
{
    // Choosing the tab already open emits nothing, so the views are not rendered for no reason.
    if (m_state.selectedSettingsTab == tag) {
        return;
    }
    m_state.selectedSettingsTab = tag;
    Q_EMIT stateChanged();
}

// ---- General -----------------------------------------------------------------------------

void PreferencesController::chooseMenuletIcon(const QString& key)
{
    // The icon already in use: nothing to store, and no settings date to move.
    if (SettingsState::readMenuletIcon(m_defaults) == key) {
        // The store can be ahead of the state, for instance when it was written without an event.
        // Then just the views need to catch up.
        if (m_state.selectedMenuletIcon != key) {
            m_state.selectedMenuletIcon = key;
            Q_EMIT stateChanged();
        }
        return;
    }
    m_state.selectedMenuletIcon = key;
    // The tray reads the key again when told: it is stored first.
    m_defaults.setValue(menuletIconKey, key);
    Q_EMIT stateChanged();
    AppEvents& events = AppEvents::instance();
    // The three events have different listeners in mind: the tray gets the new key, other views
    // learn that a general setting moved, and the last one marks a setting that takes part in
    // sync.
    Q_EMIT events.menuletIconChanged(key);
    Q_EMIT events.generalSettingsChanged();
    Q_EMIT events.syncableSettingsChanged();
}

// The state is updated and announced even when the stored value is the same, which brings the
// switch back in line. The store is written after stateChanged, so a listener of that signal must
// read the state and not Defaults.
void PreferencesController::setGlobalShortcutEnabled(bool enabled)
{
    const bool stored = SettingsState::readGlobalShortcutEnabled(m_defaults);
    m_state.globalShortcutEnabled = enabled;
    Q_EMIT stateChanged();
    if (stored == enabled) {
        return;
    }
    m_defaults.setValue(shortcutEnabledKey, enabled);
    AppEvents& events = AppEvents::instance();
    // Sent after the value is stored, so a listener that reads the setting again finds the new
    // one. No sync event follows: unlike the icon and the quit confirmation, the shortcut does not
    // announce itself as syncable.
    Q_EMIT events.globalShortcutChanged();
    Q_EMIT events.generalSettingsChanged();
}

// Keeps the flag that makes reloadGeneralSettings leave the shortcut alone. When completeRecording
// has already cleared it, a later call with false returns at once and does not read the store
// again.
void PreferencesController::setRecordingShortcut(bool recording)
{
    if (m_state.isRecordingShortcut == recording) {
        return;
    }
    m_state.isRecordingShortcut = recording;
    if (!recording) {
        // Catches up with a reload skipped while the user recorded.
        const Shortcut stored = SettingsState::readShortcut(m_defaults);
        m_state.shortcutKeyCode = stored.keyCode;
        m_state.shortcutModifiers = stored.modifiers;
    }
    Q_EMIT stateChanged();
}

// Ends a recording with the key the user pressed. False means the shortcut was refused: the key in
// the state and the store stay as they were, and the caller has to put the former one back on
// display.
bool PreferencesController::completeRecording(const Shortcut& shortcut)
{
    m_state.isRecordingShortcut = false;
    if (!KeyCodes::isAcceptable(shortcut)) {
        preferencesControllerLog.info("Raccourci refusé : il faut Ctrl, Alt ou Super");
        Q_EMIT stateChanged();
        return false;
    }
    const Shortcut stored = SettingsState::readShortcut(m_defaults);
    m_state.shortcutKeyCode = shortcut.keyCode;
    m_state.shortcutModifiers = shortcut.modifiers;
    Q_EMIT stateChanged();
    if (stored == shortcut) {
        return true;
    }
    // Key code and modifiers are two separate values, and both are written before the event goes
    // out. An event between them would let a listener read the new key with the old modifiers.
    m_defaults.setValue(shortcutKeyCodeKey, shortcut.keyCode);
    m_defaults.setValue(shortcutModifiersKey, shortcut.modifiers);
    AppEvents& events = AppEvents::instance();
    Q_EMIT events.globalShortcutChanged();
    Q_EMIT events.generalSettingsChanged();
    return true;
}

// Asked for on while the system stays off, `actual` is false: the state and the store both get
// false, and the result is false because it differs from the request. The caller uses that to
// explain the failure.
bool PreferencesController::setLaunchAtLogin(bool enabled)
{
    // The switch shows what the system holds afterwards, never a state that failed.
    const bool actual = m_setLaunchAtLogin(enabled);
    m_state.launchAtLogin = actual;
    m_defaults.setValue(launchAtLoginKey, actual);
    Q_EMIT stateChanged();
    return actual == enabled;
}

// Follows the same path as the global shortcut's switch, but ends with the sync event, since this
// choice counts as syncable.
void PreferencesController::setConfirmBeforeQuit(bool confirm)
{
    const bool stored = SettingsState::readConfirmBeforeQuit(m_defaults);
    m_state.confirmBeforeQuit = confirm;
    Q_EMIT stateChanged();
    if (stored == confirm) {
        return;
    }
    m_defaults.setValue(confirmBeforeQuitKey, confirm);
    AppEvents& events = AppEvents::instance();
    Q_EMIT events.generalSettingsChanged();
    Q_EMIT events.syncableSettingsChanged();
}

// Works on a copy and compares it with the current state before replacing it, so views are told
// once for all the changes together and not at all when there are none. Launch at login is not
// read here; refreshLaunchAtLogin does that from the system.
void PreferencesController::reloadGeneralSettings()
{
    SettingsState next = m_state;
    next.confirmBeforeQuit = SettingsState::readConfirmBeforeQuit(m_defaults);
    next.selectedMenuletIcon = SettingsState::readMenuletIcon(m_defaults);
    next.globalShortcutEnabled = SettingsState::readGlobalShortcutEnabled(m_defaults);
    // A key being recorded is the user's: the stored one comes back when recording ends.
    if (!m_state.isRecordingShortcut) {
        const Shortcut shortcut = SettingsState::readShortcut(m_defaults);
        next.shortcutKeyCode = shortcut.keyCode;
        next.shortcutModifiers = shortcut.modifiers;
    }
    // Covers the five fields this method can change. A setting added to the reload must be added
    // here too, or a change to it alone would be dropped with the copy.
    const bool changed = next.confirmBeforeQuit != m_state.confirmBeforeQuit ||
                         next.selectedMenuletIcon != m_state.selectedMenuletIcon ||
                         next.globalShortcutEnabled != m_state.globalShortcutEnabled ||
                         next.shortcutKeyCode != m_state.shortcutKeyCode ||
                         next.shortcutModifiers != m_state.shortcutModifiers;
    if (!changed) {
        return;
    }
    m_state = std::move(next);
    Q_EMIT stateChanged();
}

// Brings both the store and the state in line with the system, which may have changed outside the
// program. They are checked one by one: a wrong stored value is corrected even if the state was
// right, and that alone emits no stateChanged.
void PreferencesController::refreshLaunchAtLogin()
{
    const bool actual = m_readLaunchAtLogin();
    if (m_defaults.boolValue(launchAtLoginKey) != actual) {
        m_defaults.setValue(launchAtLoginKey, actual);
    }
    if (actual == m_state.launchAtLogin) {
        return;
    }
    m_state.launchAtLogin = actual;
    Q_EMIT stateChanged();
}

// ---- Sync --------------------------------------------------------------------------------

void PreferencesController::setSyncing(bool syncing)
{
    // Repeated calls with the same value stay silent, so views hear of the start and the end of a
    // sync and not of what lies between.
    if (m_state.isSyncing == syncing) {
        return;
    }
    m_state.isSyncing = syncing;
    Q_EMIT stateChanged();
}

// Decides which rows the sync section shows, from the least known to the most: no folder, folder
// not checked yet, folder not available, folder ready. Each early return leaves the later rows at
// their defaults, so the order of the checks matters: availability means nothing until the status
// is known.
PreferencesController::SyncRows PreferencesController::syncRows(const SyncFolderStatus::Snapshot& status,
                                                                bool busy)
{
    SyncRows rows;
    rows.actionsEnabled = !busy;
    rows.spinner = busy;
    if (!status.folder) {
        rows.chooseFolder = true;
        return rows;
    }
    rows.folderPath = true;
    if (!status.known) {
        rows.checking = true;
        return rows;
    }
    if (!status.available) {
        rows.unavailable = true;
        return rows;
    }
    // With the folder ready, a missing file offers the setup and an existing one the automatic
    // sync and the merge. For a folder without a file and nothing running, setUp and syncNow are
    // true while loadSyncFile is false, as there is nothing to load.
    rows.setUp = !status.fileExists;
    rows.autoSync = status.fileExists;
    rows.mergeSyncFile = status.fileExists;
    rows.syncNow = !busy;
    rows.loadSyncFile = !busy && status.fileExists;
    return rows;
}

// Builds the result line by line, leaving out what did not happen. A replace of 12 links with the
// settings taken and 2 entries skipped gives three lines: the 12 imported, the settings, then the
// warning with 2.
QString PreferencesController::importResultMessage(const LinkStore::ImportResult& result,
                                                   LinkStore::ImportMode mode)
{
    QString message = mode == LinkStore::ImportMode::Replace
                          ? Sentence::count("import.imported %lld", result.importedCount)
                          : Sentence::count("import.added %lld", result.importedCount);
    if (result.briskLaunchImported > 0) {
        message += QLatin1Char('\n') +
                   Sentence::count("import.briskLaunchImported %lld", result.briskLaunchImported);
    }
    // What became of the settings is said, whichever way it went.
    const char* settingsKey = nullptr;
    switch (result.settings) {
    case LinkStore::ImportedSettings::None:
        break;
    case LinkStore::ImportedSettings::Replaced:
        settingsKey = "import.settingsReplaced";
        break;
    case LinkStore::ImportedSettings::Taken:
        settingsKey = "import.settingsTaken";
        break;
    case LinkStore::ImportedSettings::Kept:
        settingsKey = "import.settingsKept";
        break;
    }
    if (settingsKey) {
        message += QLatin1Char('\n') + Strings::text(QString::fromLatin1(settingsKey));
    }
    // A version mismatch brings the warning even when nothing was skipped; the count in it is then
    // 0.
    if (result.skippedCount > 0 || result.hasVersionMismatch) {
        message += QLatin1Char('\n') + Sentence::count("import.versionWarning %lld", result.skippedCount);
    }
    return message;
}

// One heading, then a line for each version with its path and what kept it from being read. An
// empty list still gives the heading, so a caller with nothing to report should not show the text.
QString PreferencesController::keptVersionsText(const QList<LinkStore::UnreadKeptVersion>& versions)
{
    QStringList lines{Strings::text(QStringLiteral("cloudSync.versionsKeptAside"))};
    for (const LinkStore::UnreadKeptVersion& version : versions) {
        switch (version.problem) {
        case LinkStore::SyncFileProblem::TooLarge:
            lines << Sentence::text("cloudSync.versionKept.tooLarge %@ %@", version.path,
                                    OwnWords(ExportLimit::sizeText(version.bytes)));
            break;
        case LinkStore::SyncFileProblem::NewerFormat:
            lines << Sentence::text("cloudSync.versionKept.newer %@", version.path);
            break;
        // The remaining problems share one wording, so a new kind of problem is reported as
        // unreadable until it gets a case of its own.
        default:
            lines << Sentence::text("cloudSync.versionKept.unreadable %@", version.path);
            break;
        }
    }
    return lines.join(QLatin1Char('\n'));
}

QString PreferencesController::oldLeftoversText(const QStringList& paths)
{
    // Anyone who may write the folder may make a great many: the first are named.
    constexpr qsizetype listed = 10;
    QString text = Strings::text(QStringLiteral("cloudSync.oldLeftovers")) + QLatin1Char('\n') +
                   Sentence::lines(paths.mid(0, listed));
    // With 14 paths the first 10 are listed and the last line counts the other 4; with exactly 10
    // there is no such line.
    if (paths.size() > listed) {
        text +=
            QLatin1Char('\n') + Sentence::count("cloudSync.oldLeftovers.more %lld", paths.size() - listed);
    }
    return text;
}

// Explains why a merge was refused. With 5 groups the count says 5, the first 3 addresses are
// numbered and dots follow; with 3 or fewer all are named and there are no dots. The next step
// comes last, set off by an empty line.
QString PreferencesController::duplicatesRefusal(const std::vector<DuplicateGroup>& groups)
{
    QStringList paths;
    for (size_t i = 0; i < std::min(groups.size(), listedDuplicates); ++i) {
        paths << groups[i].path;
    }
    // One address is said in the singular in both tables; the count is never 0 here.
    QString message = groups.size() == 1
                          ? Strings::text(QStringLiteral("import.duplicatesRefused.one"))
                          : Sentence::text("import.duplicatesRefused.many %lld", groups.size());
    message += QStringLiteral("\n\n") + Sentence::numberedLines(paths);
    if (groups.size() > listedDuplicates) {
        message += QStringLiteral("\n...");
    }
    return message + QStringLiteral("\n\n") + Strings::text(QStringLiteral("import.duplicatesNextStep")) +
           QLatin1Char('\n');
}

// Narrows the duplicates down to those the file is responsible for. Two links that are both held
// locally were duplicates before, so their group is left out; if at least one link of a group is
// not held, the whole group is kept, local links included.
std::vector<DuplicateGroup> PreferencesController::duplicatesBroughtByFile(const SyncAnalysis& analysis,
                                                                           const std::vector<LinkItem>& local)
{
    // Collected once into a set, so looking up a link stays quick however many groups there are.
    const QSet<QString> held = LinkStore::collectAllStableIds(local);
    std::vector<DuplicateGroup> brought;
    for (const DuplicateGroup& group : analysis.duplicateGroups) {
        const bool fromFile =
            std::any_of(group.links.begin(), group.links.end(),
                        [&held](const LinkItem& link) { return !held.contains(link.stableId); });
        if (fromFile) {
            brought.push_back(group);
        }
    }
    return brought;
}

} // namespace marbletray
