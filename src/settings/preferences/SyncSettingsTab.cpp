/*
 * Lays out the sync tab and runs its actions on the sync folder and on export files. What the tab
 * shows is worked out afresh by render from the folder status, the controller's syncing flag and
 * the store. An action that works in the background raises that flag, hands the work to the store
 * or a worker, and lowers the flag before it reports the outcome. A merge, a picked file and a
 * set-up that finds an existing file all meet in offerImport, which asks for the mode and applies
 * it. Callbacks from the store and code after a dialog check a QPointer where the tab may have
 * gone meanwhile, and actionFinished marks the end of an action.
 */
#include "settings/preferences/SyncSettingsTab.h"
#include "settings/preferences/PreferencesForm.h"

#include "platform/Dispatch.h"
#include "platform/FileWriter.h"
#include "platform/Log.h"
#include "platform/Strings.h"
#include "platform/desktop/FileChooser.h"
#include "platform/desktop/PlainCopy.h"
#include "platform/look/Palette.h"
#include "platform/look/PlainText.h"
#include "platform/look/Sentence.h"
#include "platform/look/Symbols.h"
#include "platform/look/WriteFailure.h"
#include "services/ActivitySpinner.h"
#include "settings/preferences/PreferencesAlertPresenter.h"
#include "sync/BackupAhead.h"
#include "sync/ExportLimit.h"
#include "sync/ImportAhead.h"
#include "sync/PreparedImport.h"
#include "sync/SyncChanges.h"
#include "sync/SyncFolderStatus.h"
#include "views/OneLineLabel.h"
#include "views/SymbolLabel.h"
#include "views/TextStyles.h"

#include <QCheckBox>
#include <QDate>
#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QScrollArea>
#include <QSignalBlocker>
#include <QVBoxLayout>

namespace marbletray {
namespace {

const Log syncSettingsTabLog("Settings");

constexpr int syncSpinnerSize = 14;
// Result alerts are titled by what the user did.
const QString resultTitleKey = QStringLiteral("cloudSync.resultTitle");
// Used for a file the user picked. Set-up and the merge of the sync file go through the same
// offerImport, but pass resultTitleKey instead.
const QString importTitleKey = QStringLiteral("import.title");
const QString exportTitleKey = QStringLiteral("export.title");

// Makes a button with its text looked up by key and its icon painted in the parent's button text
// colour. The caller connects it and adds it to m_actionButtons; a button left out of that list
// would stay enabled while an action runs.
QPushButton* actionButton(const QString& textKey, const QString& symbol, const QString& objectName,
                          QWidget* parent)
{
    auto* button = new QPushButton(Strings::text(textKey), parent);
    button->setObjectName(objectName);
    // In a QDialog, Return presses an auto-default button; switched off, these actions start only
    // when they are pressed themselves.
    button->setAutoDefault(false);
    button->setIcon(QIcon(QPixmap::fromImage(Symbols::image(
        symbol, 16, parent->palette().color(QPalette::ButtonText), parent->devicePixelRatioF()))));
    return button;
}

} // namespace

// Builds both sections before connecting anything, because render touches the widgets they create.
// The call at the end gives the rows their first visibility and texts without waiting for a
// signal.
SyncSettingsTab::SyncSettingsTab(LinkStore& store, PreferencesController& controller, FileChooser& chooser,
                                 PreferencesAlertPresenter& presenter, QWidget* parent)
    : QWidget(parent)
    , m_store(store)
    , m_controller(controller)
    , m_chooser(chooser)
    , m_presenter(presenter)
    , m_status(new SyncFolderStatus(store, this))
{
    setObjectName(QStringLiteral("syncSettingsTab"));
    QVBoxLayout* column = PreferencesForm::scrollingColumn(this, QMargins(20, 12, 20, 20), 16);
    column->addWidget(buildFolderSection());
    column->addWidget(buildBackupSection());
    column->addStretch(1);

    // Only the interval is set here. showEvent starts the timer and hideEvent stops it, so the
    // folder is not polled while the tab is out of sight.
    m_refreshTimer.setInterval(statusRefreshMs);
    connect(&m_refreshTimer, &QTimer::timeout, m_status, &SyncFolderStatus::refresh);
    connect(m_status, &SyncFolderStatus::changed, this, &SyncSettingsTab::render);
    connect(&m_controller, &PreferencesController::stateChanged, this, &SyncSettingsTab::render);
    connect(&m_store, &LinkStore::autoSyncEnabledChanged, this, &SyncSettingsTab::render);
    connect(&m_store, &LinkStore::lastSyncedFromDeviceChanged, this, &SyncSettingsTab::render);
    connect(&m_store, &LinkStore::lastSyncErrorChanged, this, &SyncSettingsTab::render);
    connect(&m_store, &LinkStore::syncFileProblemChanged, this, &SyncSettingsTab::render);
    connect(&m_store, &LinkStore::syncTooLargeChanged, this, &SyncSettingsTab::render);
    connect(&m_store, &LinkStore::syncWriteRefusedChanged, this, &SyncSettingsTab::render);
    connect(&m_store, &LinkStore::keptAsideFilesChanged, this, &SyncSettingsTab::render);
    connect(&m_store, &LinkStore::syncVersionsKeptAsideChanged, this, &SyncSettingsTab::render);
    connect(&m_store, &LinkStore::oldSyncLeftoversChanged, this, &SyncSettingsTab::render);
    // Gathers the files named while a write is under way, for savedText to list after a success.
    // No render is needed, as the rows do not show this list. The actions that start a write empty
    // it first.
    connect(&m_store, &LinkStore::syncMergeHoldEnded, this,
            [this](const QStringList& keptAside) { m_keptWhenHoldEnded << keptAside; });
    render();
}

SyncSettingsTab::~SyncSettingsTab() = default;

// Builds every row of the folder section up front, each in a container or label of its own, so
// that render can switch between them by visibility alone. The members set here are the widgets
// render later shows, hides or fills; the rest is reached only through its parent.
QWidget* SyncSettingsTab::buildFolderSection()
{
    QVBoxLayout* content = nullptr;
    QWidget* box = PreferencesForm::section(this, QStringLiteral("icloud"),
                                            QStringLiteral("cloudSync.sectionTitle"), &content);
    const QColor secondary = Palette::secondaryLabel();

    m_chooseRow = new QWidget(box);
    auto* choose = new QVBoxLayout(m_chooseRow);
    choose->setContentsMargins(0, 0, 0, 0);
    choose->addWidget(PreferencesForm::captionLabel(
        Strings::text(QStringLiteral("cloudSync.chooseFolderHint")), m_chooseRow, secondary));
    auto* chooseButton = actionButton(QStringLiteral("cloudSync.chooseFolder"), QStringLiteral("folder"),
                                      QStringLiteral("chooseFolderPushButton"), m_chooseRow);
    connect(chooseButton, &QPushButton::clicked, this, &SyncSettingsTab::chooseFolder);
    m_actionButtons << chooseButton;
    choose->addWidget(chooseButton, 0, Qt::AlignLeft);
    content->addWidget(m_chooseRow);

    m_pathRow = new QWidget(box);
    auto* pathRow = new QHBoxLayout(m_pathRow);
    pathRow->setContentsMargins(0, 0, 0, 0);
    pathRow->setSpacing(6);
    pathRow->addWidget(symbolLabel(QStringLiteral("folder"), 16, secondary, m_pathRow));
    // Cut in the middle against the room the laid-out row gives it, not against a width
    // measured before the window was laid out.
    m_pathLabel = new OneLineLabel(QString(), m_pathRow);
    m_pathLabel->setObjectName(QStringLiteral("syncFolderPathLabel"));
    // Keeps some of the path readable beside the button when the row gets narrow.
    m_pathLabel->setMinimumWidth(80);
    pathRow->addWidget(m_pathLabel, 1);
    // Runs the same chooseFolder as the first button; only the starting folder differs, since one
    // is set by then.
    auto* changeButton = actionButton(QStringLiteral("cloudSync.changeFolder"), QStringLiteral("folder"),
                                      QStringLiteral("changeFolderPushButton"), m_pathRow);
    connect(changeButton, &QPushButton::clicked, this, &SyncSettingsTab::chooseFolder);
    m_actionButtons << changeButton;
    pathRow->addWidget(changeButton);
    content->addWidget(m_pathRow);

    // This label is a whole row by itself, so it is shown and hidden directly, without a
    // container.
    m_checkingRow = PreferencesForm::captionLabel(Strings::text(QStringLiteral("cloudSync.checkingFolder")),
                                                  box, secondary);
    m_checkingRow->setObjectName(QStringLiteral("checkingFolderLabel"));
    content->addWidget(m_checkingRow);

    m_unavailableRow = new QWidget(box);
    m_unavailableRow->setObjectName(QStringLiteral("folderUnavailableRow"));
    auto* unavailable = new QHBoxLayout(m_unavailableRow);
    unavailable->setContentsMargins(0, 0, 0, 0);
    unavailable->setSpacing(6);
    unavailable->addWidget(symbolLabel(QStringLiteral("icloud.slash"), 16, secondary, m_unavailableRow));
    unavailable->addWidget(
        PreferencesForm::captionLabel(Strings::text(QStringLiteral("cloudSync.icloudUnavailable")),
                                      m_unavailableRow, secondary),
        1);
    content->addWidget(m_unavailableRow);

    m_setUpRow = new QWidget(box);
    m_setUpRow->setObjectName(QStringLiteral("setUpRow"));
    auto* setUp = new QVBoxLayout(m_setUpRow);
    setUp->setContentsMargins(0, 0, 0, 0);
    setUp->addWidget(PreferencesForm::captionLabel(Strings::text(QStringLiteral("cloudSync.sectionSubtitle")),
                                                   m_setUpRow, secondary));
    // What the button does, and that automatic sync is a switch of its own.
    QLabel* setUpHint = PreferencesForm::captionLabel(
        Sentence::text("cloudSync.setUpHint %@ %@",
                       OwnWords(Strings::text(QStringLiteral("cloudSync.configure"))),
                       OwnWords(Strings::text(QStringLiteral("cloudSync.autoSync")))),
        m_setUpRow, secondary);
    setUpHint->setObjectName(QStringLiteral("setUpHintLabel"));
    setUp->addWidget(setUpHint);
    auto* setUpButtons = new QHBoxLayout;
    setUpButtons->setSpacing(8);
    m_configureButton = actionButton(QStringLiteral("cloudSync.configure"), QStringLiteral("icloud"),
                                     QStringLiteral("configurePushButton"), m_setUpRow);
    connect(m_configureButton, &QPushButton::clicked, this, &SyncSettingsTab::configureCloudSync);
    m_actionButtons << m_configureButton;
    setUpButtons->addWidget(m_configureButton);
    // The backup section has a spinner too, and render switches both together; this one is seen
    // only while the set-up row around it is visible.
    m_setUpSpinner = new ActivitySpinner(syncSpinnerSize, m_setUpRow);
    setUpButtons->addWidget(m_setUpSpinner);
    setUpButtons->addStretch(1);
    setUp->addLayout(setUpButtons);
    content->addWidget(m_setUpRow);

    m_autoSyncRow = new QWidget(box);
    m_autoSyncRow->setObjectName(QStringLiteral("autoSyncRow"));
    auto* autoSync = new QVBoxLayout(m_autoSyncRow);
    autoSync->setContentsMargins(0, 0, 0, 0);
    auto* switchRow = new QHBoxLayout;
    auto* autoSyncText = new QLabel(Strings::text(QStringLiteral("cloudSync.autoSync")), m_autoSyncRow);
    autoSyncText->setTextFormat(Qt::PlainText);
    switchRow->addWidget(autoSyncText);
    switchRow->addStretch(1);
    m_autoSyncSwitch = new QCheckBox(m_autoSyncRow);
    m_autoSyncSwitch->setObjectName(QStringLiteral("autoSyncCheckBox"));
    // The box has no text of its own, its caption being a separate label at the left, so a screen
    // reader needs the name set here.
    m_autoSyncSwitch->setAccessibleName(autoSyncText->text());
    // The user's flips only; the store's own changes are shown, not sent back.
    connect(m_autoSyncSwitch, &QCheckBox::clicked, this,
            [this](bool enabled) { m_store.setAutoSyncEnabled(enabled); });
    // Deliberately not in m_actionButtons: the switch stays usable while an action runs.
    switchRow->addWidget(m_autoSyncSwitch);
    autoSync->addLayout(switchRow);
    m_autoSyncOffLabel = PreferencesForm::captionLabel(
        Strings::text(QStringLiteral("cloudSync.autoSyncOffHint")), m_autoSyncRow, secondary);
    m_autoSyncOffLabel->setObjectName(QStringLiteral("autoSyncOffLabel"));
    autoSync->addWidget(m_autoSyncOffLabel);
    // Left empty here; render fills it through lastChangeText and hides it while no device is
    // known.
    m_deviceLabel = PreferencesForm::captionLabel(QString(), m_autoSyncRow, secondary);
    m_deviceLabel->setObjectName(QStringLiteral("lastDeviceLabel"));
    autoSync->addWidget(m_deviceLabel);
    content->addWidget(m_autoSyncRow);

    // Beside the set-up too: why nothing is written may be said before there is a file.
    m_errorRow = new QWidget(box);
    auto* errorRow = new QHBoxLayout(m_errorRow);
    errorRow->setContentsMargins(0, 0, 0, 0);
    errorRow->setSpacing(6);
    const QColor red = Palette::system(Palette::SystemColor::Red);
    const QFont caption = TextStyles::font(TextStyles::Style::Caption, font());
    // Aligned to the top so that the triangle stays beside the first line when the message runs
    // over several.
    errorRow->addWidget(symbolLabel(QStringLiteral("exclamationmark.triangle.fill"),
                                    QFontMetrics(caption).height(), red, m_errorRow),
                        0, Qt::AlignTop);
    // One label for all problems: render joins up to six kinds of message into it, so it has to
    // grow rather than be cut.
    m_errorLabel = PreferencesForm::captionLabel(QString(), m_errorRow, red, TextStyles::Style::Caption2);
    m_errorLabel->setObjectName(QStringLiteral("lastSyncErrorLabel"));
    // Whole, however many lines: what happens next is said last. The tab scrolls.
    m_errorLabel->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    errorRow->addWidget(m_errorLabel, 1);
    content->addWidget(m_errorRow);

    // Links a sync file or an import brought that the tree cannot hold, and where they wait.
    m_keptAsideRow = new QWidget(box);
    m_keptAsideRow->setObjectName(QStringLiteral("keptAsideRow"));
    auto* keptAside = new QVBoxLayout(m_keptAsideRow);
    keptAside->setContentsMargins(0, 0, 0, 0);
    keptAside->setSpacing(2);
    keptAside->addWidget(PreferencesForm::captionLabel(Strings::text(QStringLiteral("cloudSync.keptAside")),
                                                       m_keptAsideRow, secondary));
    // The paths are outside text: plain, selectable to copy (as bare paths), never elided away.
    m_keptAsideLabel = PreferencesForm::captionLabel(QString(), m_keptAsideRow, secondary);
    m_keptAsideLabel->setObjectName(QStringLiteral("keptAsidePathLabel"));
    m_keptAsideLabel->setTextFormat(Qt::PlainText);
    m_keptAsideLabel->setWordWrap(true);
    m_keptAsideLabel->setTextInteractionFlags(Qt::TextSelectableByMouse);
    PlainCopy::install(m_keptAsideLabel);
    keptAside->addWidget(m_keptAsideLabel);
    // Imported from where they are listed: the backup folder lies below a hidden one, out of
    // sight of a dialog that starts at home.
    auto* importKeptAside =
        actionButton(QStringLiteral("backup.importFile"), QStringLiteral("square.and.arrow.down"),
                     QStringLiteral("importKeptAsidePushButton"), m_keptAsideRow);
    connect(importKeptAside, &QPushButton::clicked, this, &SyncSettingsTab::importKeptAside);
    // Listed with the other actions, so a second import cannot be started while one is being read.
    m_actionButtons << importKeptAside;
    keptAside->addWidget(importKeptAside, 0, Qt::AlignLeft);
    content->addWidget(m_keptAsideRow);
    return box;
}

// Builds two rows of buttons: the first works on the sync file in the folder, the second on a file
// the user picks. Unlike the folder rows they stay visible whatever the folder's state; render
// hides only the merge button and disables the others where they do not apply.
QWidget* SyncSettingsTab::buildBackupSection()
{
    QVBoxLayout* content = nullptr;
    QWidget* box = PreferencesForm::section(this, QStringLiteral("archivebox"),
                                            QStringLiteral("backup.sectionTitle"), &content);
    auto* syncRow = new QHBoxLayout;
    syncRow->setSpacing(12);
    // The text key speaks of an export, but this button writes the sync file through saveToCloud.
    // Exporting to a chosen file is `backup.exportFile` in the second row.
    auto* save = actionButton(QStringLiteral("backup.export"), QStringLiteral("arrow.up.circle"),
                              QStringLiteral("syncNowPushButton"), box);
    connect(save, &QPushButton::clicked, this, &SyncSettingsTab::saveToCloud);
    auto* load = actionButton(QStringLiteral("backup.import"), QStringLiteral("arrow.down.circle"),
                              QStringLiteral("loadSyncFilePushButton"), box);
    connect(load, &QPushButton::clicked, this, &SyncSettingsTab::loadAndReplaceFromCloud);
    m_mergeButton = actionButton(QStringLiteral("backup.merge"), QStringLiteral("arrow.triangle.merge"),
                                 QStringLiteral("mergeSyncFilePushButton"), box);
    connect(m_mergeButton, &QPushButton::clicked, this, &SyncSettingsTab::mergeSyncFile);
    m_actionButtons << save << load << m_mergeButton;
    // Kept by name as well as in the list, because render gives these two a condition of their own
    // after it has treated the list as a whole.
    m_syncNowButton = save;
    m_loadButton = load;
    syncRow->addWidget(save);
    syncRow->addWidget(load);
    syncRow->addWidget(m_mergeButton);
    m_backupSpinner = new ActivitySpinner(syncSpinnerSize, box);
    syncRow->addWidget(m_backupSpinner);
    syncRow->addStretch(1);
    content->addLayout(syncRow);

    auto* fileRow = new QHBoxLayout;
    fileRow->setSpacing(12);
    auto* exportButton =
        actionButton(QStringLiteral("backup.exportFile"), QStringLiteral("square.and.arrow.up"),
                     QStringLiteral("exportFilePushButton"), box);
    connect(exportButton, &QPushButton::clicked, this, &SyncSettingsTab::exportFile);
    auto* importButton =
        actionButton(QStringLiteral("backup.importFile"), QStringLiteral("square.and.arrow.down"),
                     QStringLiteral("importFilePushButton"), box);
    connect(importButton, &QPushButton::clicked, this, &SyncSettingsTab::importFile);
    m_actionButtons << exportButton << importButton;
    fileRow->addWidget(exportButton);
    fileRow->addWidget(importButton);
    fileRow->addStretch(1);
    content->addLayout(fileRow);
    return box;
}

// Looks at the folder at once and then at each tick. Without the direct call the tab would show
// the previous status for a full interval, since a timer first fires after its interval has
// passed.
void SyncSettingsTab::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    m_status->refresh();
    m_refreshTimer.start();
}

// Stops the polling. Choosing another preferences tab hides this one too, so the timer does not
// run behind General or About.
void SyncSettingsTab::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    m_refreshTimer.stop();
}

// Hands the label the full path, which it shortens by itself to fit, and puts the whole path in
// the tooltip. With no folder set both become empty.
void SyncSettingsTab::updatePathLabel()
{
    const QString path = m_status->snapshot().folder.value_or(QString());
    m_pathLabel->setFullText(path);
    // QToolTip treats text that looks like markup as rich text, so a path, which may hold such
    // characters, goes through PlainText first.
    m_pathLabel->setToolTip(PlainText::toolTip(path));
}

// Brings every row, button and text in line with the present state, whichever signal led here. It
// reads the state and changes only widgets, so an extra call does no more than repeat the same
// settings. A new piece of state shown in the tab needs its change signal connected in the
// constructor as well.
void SyncSettingsTab::render()
{
    const SettingsState& state = m_controller.state();
    const PreferencesController::SyncRows rows =
        PreferencesController::syncRows(m_status->snapshot(), state.isSyncing);
    m_chooseRow->setVisible(rows.chooseFolder);
    m_pathRow->setVisible(rows.folderPath);
    m_checkingRow->setVisible(rows.checking);
    m_unavailableRow->setVisible(rows.unavailable);
    m_setUpRow->setVisible(rows.setUp);
    m_autoSyncRow->setVisible(rows.autoSync);
    m_mergeButton->setVisible(rows.mergeSyncFile);
    // Sets all the buttons alike and has to come before the settings for Sync Now and Load below;
    // run after them, it would enable those two without a usable folder or file.
    for (QPushButton* button : std::as_const(m_actionButtons)) {
        button->setEnabled(rows.actionsEnabled);
    }
    // Without a folder to write into (or a file to read) these would only fail.
    m_syncNowButton->setEnabled(rows.syncNow);
    m_loadButton->setEnabled(rows.loadSyncFile);
    m_setUpSpinner->setVisible(rows.spinner);
    m_backupSpinner->setVisible(rows.spinner);
    updatePathLabel();
    {
        // setChecked does not emit clicked, the signal that writes to the store; the blocker keeps
        // toggled quiet as well, so showing the store's value has no side effects.
        const QSignalBlocker blocker(m_autoSyncSwitch);
        m_autoSyncSwitch->setChecked(m_store.autoSyncEnabled());
    }
    // The hint lies inside the auto-sync row, so it appears only when that row is shown and the
    // switch is off.
    m_autoSyncOffLabel->setVisible(!m_store.autoSyncEnabled());
    m_deviceLabel->setVisible(m_store.lastSyncedFromDevice().has_value());
    m_deviceLabel->setText(lastChangeText(m_store.lastSyncedFromDevice(), m_store.lastSyncedFromDeviceAt()));
    // Why automatic writes wait comes first; then the last write's failure.
    QStringList problems;
    if (const std::optional<QString> problem = m_store.syncFileProblem()) {
        problems << *problem;
    }
    if (const std::optional<QString> tooLarge = m_store.syncTooLarge()) {
        problems << *tooLarge;
    }
    if (const std::optional<QString> refused = m_store.syncWriteRefused()) {
        problems << *refused;
    }
    if (const std::optional<QString> error = m_store.lastSyncError()) {
        // The texts gathered above are shown as the store gives them; the last error alone is set
        // into a sentence that introduces it.
        problems << Sentence::text("cloudSync.lastError %@", *error);
    }
    if (const auto kept = m_store.syncVersionsKeptAside(); !kept.isEmpty()) {
        problems << PreferencesController::keptVersionsText(kept);
    }
    if (const QStringList left = m_store.oldSyncLeftovers(); !left.isEmpty()) {
        problems << PreferencesController::oldLeftoversText(left);
    }
    // The problems are independent of each other and may stand together: an unreadable sync file
    // and a failed last write give two messages, in that order. With none, the row disappears.
    m_errorRow->setVisible(!problems.isEmpty());
    m_errorLabel->setText(problems.join(QLatin1Char('\n')));
    const QStringList keptAside = m_store.keptAsideFiles();
    m_keptAsideRow->setVisible(!keptAside.isEmpty());
    m_keptAsideLabel->setText(Sentence::lines(keptAside));
}

// Words the last change by what is known of it: nothing without a device, the device alone without
// a time, otherwise both. A time without a device is ignored.
QString SyncSettingsTab::lastChangeText(const std::optional<QString>& device,
                                        const std::optional<QDateTime>& at)
{
    if (!device) {
        return QString();
    }
    if (!at) {
        return Sentence::text("cloudSync.lastModifiedBy %@", *device);
    }
    // The time is shown in this machine's zone and in the user's short format: one stored as 23:30
    // UTC reads 00:30 of the next day on a machine one hour ahead.
    return Sentence::text("cloudSync.lastModifiedByAt %@ %@", *device,
                          OwnWords(QLocale().toString(at->toLocalTime(), QLocale::ShortFormat)));
}

// Ends an action that dealt with the sync file. The flag goes down so that the buttons can be
// enabled again, and the folder is looked at straight away, because the action may have created or
// changed the file. Export and the import of a picked file lower the flag on their own, without
// the second look.
void SyncSettingsTab::finishAction()
{
    m_controller.setSyncing(false);
    m_status->refresh();
}

// ---- Actions -----------------------------------------------------------------------------

void SyncSettingsTab::chooseFolder()
{
    // The dialog opens at the folder in use, or at home when none has been chosen yet.
    const QString start = m_store.syncFolderPath().value_or(QDir::homePath());
    const std::optional<QString> folder =
        m_chooser.chooseSyncFolder(start, Strings::text(QStringLiteral("cloudSync.chooseFolderMessage")));
    // A cancelled dialog leaves the folder as it was. After a choice the status is refreshed at
    // once, so that the rows need not wait for the next tick; actionFinished follows in both
    // cases.
    if (folder) {
        m_store.setSyncFolderPath(*folder);
        m_status->refresh();
    }
    Q_EMIT actionFinished();
}

// Sets up the sync file and branches on what the store found. A file this machine cannot use goes
// on to saveFinished, which asks before replacing it; another error is shown; a new file is
// confirmed; an existing one is offered for import; a cancelled set-up ends without a message.
// saveFinished and offerImport emit actionFinished themselves, so those branches return early.
void SyncSettingsTab::configureCloudSync()
{
    m_controller.setSyncing(true);
    // Emptied before the call, since the store may name files while the set-up runs and the
    // success text should list only those.
    m_keptWhenHoldEnded.clear();
    // The answer may come after the window was closed; the pointer is null by then and the
    // callback ends without touching the tab.
    const QPointer<SyncSettingsTab> guard(this);
    m_store.configureCloudSync(
        [guard](std::variant<LinkStore::ConfigureCloudSyncResult, CloudSyncError> outcome) {
            if (!guard) {
                return;
            }
            guard->finishAction();
            if (const auto* error = std::get_if<CloudSyncError>(&outcome);
                error && (error->kind == CloudSyncError::Kind::FileUnusable ||
                          error->kind == CloudSyncError::Kind::FileNewer)) {
                // "Create new" over a file this machine cannot use: as Sync now, say what is
                // replaced, keep a copy in the backup folder, then write.
                guard->saveFinished(*error, true);
                return;
            }
            if (const auto* error = std::get_if<CloudSyncError>(&outcome)) {
                guard->m_presenter.showMessage(guard->window(), resultTitleKey, guard->savedText(*error),
                                               true);
            } else {
                const auto& result = std::get<LinkStore::ConfigureCloudSyncResult>(outcome);
                switch (result.kind) {
                case LinkStore::ConfigureCloudSyncResult::Kind::CreatedNew:
                    // No error stands for success here, so savedText returns the success text,
                    // with the kept files when there are some.
                    guard->m_presenter.showMessage(guard->window(), resultTitleKey,
                                                   guard->savedText(std::nullopt), false);
                    break;
                case LinkStore::ConfigureCloudSyncResult::Kind::ImportedExisting:
                    // offerImport holds a reference to these bytes through its dialogs. They live
                    // in `outcome`, a parameter of this callback, and so last until it returns.
                    guard->offerImport(result.data, resultTitleKey);
                    return;
                case LinkStore::ConfigureCloudSyncResult::Kind::Cancelled:
                    break;
                }
            }
            // Checked once more, because the tab may have been destroyed by the time the message
            // returned.
            if (guard) {
                Q_EMIT guard->actionFinished();
            }
        });
}

// Writes the sync file now. The outcome goes to saveFinished with `true`, which allows it to offer
// a replacement if the present file cannot be used.
void SyncSettingsTab::saveToCloud()
{
    m_controller.setSyncing(true);
    m_keptWhenHoldEnded.clear();
    const QPointer<SyncSettingsTab> guard(this);
    m_store.saveToCloud([guard](std::optional<CloudSyncError> error) {
        if (guard) {
            guard->saveFinished(error, true);
        }
    });
}

// Concludes a write started by Sync Now, by the set-up over an unusable file, or by the
// replacement started in here. `mayOfferReplace` is true for the first two and false for the last,
// so a replacement that again ends in an unusable file is reported as an error and the question
// cannot repeat itself endlessly.
void SyncSettingsTab::saveFinished(const std::optional<CloudSyncError>& error, bool mayOfferReplace)
{
    finishAction();
    const QPointer<SyncSettingsTab> guard(this);
    const bool unusable = error && (error->kind == CloudSyncError::Kind::FileUnusable ||
                                    error->kind == CloudSyncError::Kind::FileNewer);
    if (unusable && mayOfferReplace) {
        // The file is written over only once the user has read what that loses.
        const bool replace = m_presenter.confirmReplaceUnusableSyncFile(
            window(), error->kind == CloudSyncError::Kind::FileNewer);
        if (!guard) {
            return;
        }
        // Declining is the user's own choice, so it ends the action without a message; the file is
        // left as it is.
        if (!replace) {
            Q_EMIT actionFinished();
            return;
        }
        // finishAction lowered the flag above, so it is raised again for the second write.
        // m_keptWhenHoldEnded is not emptied here: files kept aside during the first attempt still
        // belong in the final message.
        m_controller.setSyncing(true);
        // The version asked about, and no other: one still arriving changes meanwhile.
        m_store.replaceUnusableSyncFile(error->stamp, [guard](std::optional<CloudSyncError> again) {
            if (guard) {
                guard->saveFinished(again, false);
            }
        });
        return;
    }
    // The last argument marks the message as a failure, so it follows from whether there is an
    // error at all.
    m_presenter.showMessage(window(), resultTitleKey, savedText(error), error.has_value());
    if (guard) {
        Q_EMIT actionFinished();
    }
}

// Words the outcome of a write. The kinds with a wording of their own are tested first, and the
// general error sentence takes the rest; moved ahead of them it would catch those kinds too. No
// error means success.
QString SyncSettingsTab::savedText(const std::optional<CloudSyncError>& error) const
{
    if (error && error->kind == CloudSyncError::Kind::LinksNotKeptAside) {
        // Nothing was written: what failed is keeping links aside, not the sync file.
        return Sentence::text("error.cloudSyncHeld %@", error->message);
    }
    if (error && (error->kind == CloudSyncError::Kind::TooLarge ||
                  error->kind == CloudSyncError::Kind::FileTooLargeToKeep)) {
        // Our own words, with the sizes and the notes named in them.
        return Sentence::text("error.cloudSyncSave %@", OwnWords(error->message));
    }
    // Takes the remaining kinds, among them a file that is still unusable after the replacement
    // was tried.
    if (error) {
        return Sentence::text("error.cloudSyncSave %@", error->errorDescription());
    }
    QString text = Strings::text(QStringLiteral("cloudSync.saveSuccess"));
    // Files kept aside follow the success sentence after a blank line: with two of them the text
    // is that sentence, an empty line, the heading, then both paths.
    if (!m_keptWhenHoldEnded.isEmpty()) {
        text += QStringLiteral("\n\n") + Strings::text(QStringLiteral("cloudSync.heldMergeKept")) +
                QLatin1Char('\n') + Sentence::lines(m_keptWhenHoldEnded);
    }
    return text;
}

void SyncSettingsTab::loadAndReplaceFromCloud()
{
    // A file larger than any machine reads cannot be loaded: said at once, with its size as
    // the tab says it, rather than asked about and then refused.
    if (const qint64 bytes = m_status->snapshot().fileBytes; !ExportLimit::fits(bytes)) {
        m_presenter.showMessage(window(), resultTitleKey, ExportLimit::fileTooLargeToLoadText(bytes), true);
        Q_EMIT actionFinished();
        return;
    }
    // Asked before anything is read, so cancelling touches neither the sync file nor the links.
    if (!m_presenter.confirmLoadReplace(window())) {
        Q_EMIT actionFinished();
        return;
    }
    m_controller.setSyncing(true);
    const QPointer<SyncSettingsTab> guard(this);
    // The callback uses the store directly rather than through the tab, so it needs a check of its
    // own; if either is gone, the bytes are dropped and nothing is replaced.
    const QPointer<LinkStore> store(&m_store);
    m_store.loadFromCloud([guard, store](std::variant<QByteArray, CloudSyncError> read) {
        if (!guard || !store) {
            return;
        }
        QString message;
        bool failed = false;
        if (const auto* error = std::get_if<CloudSyncError>(&read)) {
            failed = true;
            // A file that grew past the limit after the tab looked: the words of a load.
            message = error->kind == CloudSyncError::Kind::FileTooLargeToRead
                          ? ExportLimit::fileTooLargeToLoadText(error->fileBytes)
                          : Sentence::text("error.cloudSyncLoad %@", error->errorDescription());
        } else {
            // Filled in by importJSON when it returns no result, and read only in that case.
            LinkStore::ImportError importError;
            // A replace writes its backup first; without one nothing is replaced.
            const std::optional<LinkStore::ImportResult> result =
                store->importJSON(std::get<QByteArray>(read), LinkStore::ImportMode::Replace, &importError);
            if (!result) {
                failed = true;
                message = importError.text("error.cloudSyncLoad %@");
            } else {
                // Reached only after a replace that went through; a failed one leaves both the
                // remembered file date and the icons alone.
                store->refreshSyncFileModDate();
                message = Sentence::count("cloudSync.loadSuccess %lld", result->importedCount);
                store->fetchAllFavicons();
            }
        }
        // Comes after the import, so the buttons stay disabled until the links have been replaced,
        // and before the message, so the tab is no longer busy behind it.
        guard->finishAction();
        guard->m_presenter.showMessage(guard->window(), resultTitleKey, message, failed);
        if (guard) {
            Q_EMIT guard->actionFinished();
        }
    });
}

void SyncSettingsTab::mergeSyncFile()
{
    // As for a load: a file larger than any machine reads is said at once, as one that
    // cannot be merged, never with what sync or Sync Now would do with it.
    if (const qint64 bytes = m_status->snapshot().fileBytes; !ExportLimit::fits(bytes)) {
        m_presenter.showMessage(window(), resultTitleKey, ExportLimit::fileTooLargeToMergeText(bytes), true);
        Q_EMIT actionFinished();
        return;
    }
    // No confirmation first, unlike a load: reading changes nothing, and offerImport asks before
    // the links are touched.
    m_controller.setSyncing(true);
    const QPointer<SyncSettingsTab> guard(this);
    m_store.loadFromCloud([guard](std::variant<QByteArray, CloudSyncError> read) {
        if (!guard) {
            return;
        }
        // Only the reading is over here. The import itself starts later, from offerImport, once
        // the user has chosen a mode.
        guard->finishAction();
        if (const auto* error = std::get_if<CloudSyncError>(&read)) {
            // One that grew past the limit after the tab looked, the same.
            const QString text = error->kind == CloudSyncError::Kind::FileTooLargeToRead
                                     ? ExportLimit::fileTooLargeToMergeText(error->fileBytes)
                                     : Sentence::text("error.cloudSyncLoad %@", error->errorDescription());
            guard->m_presenter.showMessage(guard->window(), resultTitleKey, text, true);
            if (guard) {
                Q_EMIT guard->actionFinished();
            }
            return;
        }
        // The question offers Replace beside Merge, so this path can also end in a replace. The
        // bytes stay in `read`, the callback's parameter, for as long as offerImport refers to
        // them.
        guard->offerImport(std::get<QByteArray>(read), resultTitleKey);
    });
}

void SyncSettingsTab::exportFile()
{
    // The state as it is now, encoded before a name is asked (background work): a file no
    // machine would read, this one included, is refused before the chooser opens.
    LinkStore::ExportData document = m_store.unencodedExport();
    // The flag covers the encoding only. exportEncoded lowers it, asks for a destination, and
    // raises it again for the write.
    m_controller.setSyncing(true);
    // The worker gets the document by move and does not consult the store, so links edited
    // meanwhile do not alter what is exported.
    Dispatch::background(
        this,
        [document = std::move(document)]() mutable {
            // The lambda is mutable so that the captured document can be moved into the encoder
            // instead of copied.
            return LinkStore::encodeExport(std::move(document), true);
        },
        [this](LinkStore::ExportResult exported) { exportEncoded(std::move(exported)); });
}

// Continues an export once it is encoded: refuses one that is too large, asks where it should go,
// then writes it on a worker. A refusal, a cancelled dialog and a finished write each emit
// actionFinished, so an export ends with one signal whichever way it goes.
void SyncSettingsTab::exportEncoded(LinkStore::ExportResult exported)
{
    m_controller.setSyncing(false);
    // Measures the encoded bytes, the very ones that would be written, against the same limit that
    // the load and merge of a sync file use.
    if (const qint64 bytes = exported.data.size(); !ExportLimit::fits(bytes)) {
        syncSettingsTabLog.error("Export refusé : %{public}lld octets, plus que ce qui se relit",
                                 static_cast<long long>(bytes));
        m_presenter.showMessage(
            window(), exportTitleKey,
            ExportLimit::tooLargeText("export.refusedTooLarge %@ %@", bytes, m_store.links()), true);
        Q_EMIT actionFinished();
        return;
    }
    // Proposes a name in the home folder that carries today as year, month and day, so exports
    // sort by day; two made on the same day are offered the same name.
    const QString suggested =
        QDir(QDir::homePath())
            .filePath(
                QStringLiteral("marbletray-%1.mtexport").arg(QDate::currentDate().toString(Qt::ISODate)));
    // Empty when the user cancels. Otherwise the ending is settled below from the part after the
    // last dot: `links` becomes `links.mtexport`, `links.json` becomes `links.json.mtexport`, and
    // `links.mtexport` stays as it is.
    std::optional<QString> path =
        m_chooser.chooseExportDestination(suggested, Strings::text(QStringLiteral("backup.exportFile")));
    if (!path) {
        Q_EMIT actionFinished();
        return;
    }
    // The file dialog's name has it already, asked about as it is; a chooser's name without it
    // is still an export file.
    if (QFileInfo(*path).suffix() != QLatin1String("mtexport")) {
        *path += QStringLiteral(".mtexport");
    }
    m_controller.setSyncing(true);
    // The worker and the completion each hold their own copy of the target path, since `path` ends
    // with this function. The encoded data is moved to the worker, which is the only one to need
    // it.
    Dispatch::background(
        this, [target = *path, exported = std::move(exported)] { return writeExportFile(target, exported); },
        [this, target = *path](const FileWriter::Result& written) {
            m_controller.setSyncing(false);
            // Success names the file that was written; a failure goes to the log with the writer's
            // error and to the user in a sentence naming the target.
            if (written.ok()) {
                m_presenter.showExported(window(), target);
            } else {
                syncSettingsTabLog.error("Export impossible : %{public}s", written.error);
                const QString text = writeFailureText("error.export %@", target, written);
                m_presenter.showMessage(window(), exportTitleKey, text, true);
            }
            Q_EMIT actionFinished();
        });
}

// Runs on the worker, so it takes everything it needs as arguments and uses no member of the tab.
FileWriter::Result SyncSettingsTab::writeExportFile(const QString& path,
                                                    const LinkStore::ExportResult& exported)
{
    FileWriter::Options options;
    options.access = FileWriter::Access::KeepOrUsual;
    options.links = FileWriter::Links::FollowToRegularFile;
    // The check is built from the hash that came with the encoding, which ties what is accepted as
    // written to the content that was encoded.
    options.check = LinkStore::readsBackAs(exported.contentHash);
    return FileWriter::write(path, exported.data, options);
}

void SyncSettingsTab::importFile()
{
    importFileFrom(QDir::homePath());
}

void SyncSettingsTab::importKeptAside()
{
    importFileFrom(LinkStore::backupFolder());
}

// Serves both import buttons, which differ only in the folder the dialog opens at. The syncing
// flag is up while the file is read and down again before any question or message appears.
void SyncSettingsTab::importFileFrom(const QString& startFolder)
{
    const std::optional<QString> path =
        m_chooser.chooseImportFile(startFolder, Strings::text(QStringLiteral("backup.importFile")));
    if (!path) {
        Q_EMIT actionFinished();
        return;
    }
    m_controller.setSyncing(true);
    // Read, parsed and decoded on a worker, while the backup a replace needs is written on
    // another: the main thread only applies it.
    auto question = std::make_shared<ReadyBox>();
    // The box is shared between this function and the callback: it is still empty when the read
    // starts and is filled by the last statement below. The callback therefore has to run after
    // that statement to find it ready.
    ImportAhead::read(
        this, m_store, *path,
        [this, question](std::shared_ptr<PreparedImport> prepared, std::shared_ptr<BackupAhead> backup) {
            m_controller.setSyncing(false);
            if (!prepared->fileError.isEmpty()) {
                *question = {};
                // With no usable file there is nothing to apply, so the question box is dropped
                // and the backup handed over without an import before the error is shown.
                ImportAhead::finish(nullptr, std::move(backup));
                m_presenter.showMessage(window(), importTitleKey, prepared->fileErrorMessage(), true);
                Q_EMIT actionFinished();
                return;
            }
            // A handle of its own on the bytes: performImport moves the content out of
            // `*prepared`, while offerImport still refers to this data. QByteArray shares its
            // storage, so the copy is cheap.
            QByteArray data = prepared->data;
            offerImport(data, importTitleKey, prepared, backup, std::move(*question));
            // Reached whether the import was applied, refused or cancelled, which is why
            // offerImport was given copies of the two pointers. The tab may be gone by now, and
            // nothing in this call uses it.
            ImportAhead::finish(std::move(prepared), std::move(backup), std::move(data));
        });
    // Built while the file is read: the question shows as soon as the file is ready.
    *question = m_presenter.prepareImportQuestion(window());
}

// ---- Import ------------------------------------------------------------------------------

void SyncSettingsTab::offerImport(const QByteArray& data, const QString& titleKey,
                                  std::shared_ptr<PreparedImport> prepared,
                                  std::shared_ptr<BackupAhead> backup, ReadyBox question)
{
    // `prepared`, `backup` and `question` are empty when the bytes come from the sync file;
    // performImport then decodes them itself. They are filled only for a picked file.
    const QPointer<SyncSettingsTab> guard(this);
    QString refusal;
    bool offerMerge = true;
    ReadyBox result;
    // Lets the presenter build the result message ahead of its use. It refers to the local
    // `result` and to `titleKey`, so it must not be called after this function has returned.
    const auto prepareResult = [this, guard, &result, &titleKey] {
        if (guard) {
            result = m_presenter.prepareMessage(window(), titleKey);
        }
    };
    // Goes round again only when a merge is refused for duplicates; the next question then shows
    // the reason and no longer offers Merge. Cancel, an analysis error and an import all leave the
    // loop and reach the signal at the end.
    for (;;) {
        // A result box built during an earlier round is kept: the presenter then receives no
        // function and does not build a second one.
        const PreferencesAlertPresenter::ImportChoice choice =
            m_presenter.askImportMode(window(), refusal, offerMerge, std::move(question),
                                      result.isEmpty() ? std::function<void()>(prepareResult) : nullptr);
        if (!guard) {
            return;
        }
        if (choice == PreferencesAlertPresenter::ImportChoice::Cancel) {
            break;
        }
        const LinkStore::ImportMode mode = choice == PreferencesAlertPresenter::ImportChoice::Merge
                                               ? LinkStore::ImportMode::Merge
                                               : LinkStore::ImportMode::Replace;
        if (mode == LinkStore::ImportMode::Merge) {
            QString error;
            // Only a merge is analysed first. A replace drops the present links, so there is
            // nothing for the file to clash with, and undecodable bytes are caught by the import
            // itself.
            const std::optional<SyncAnalysis> analysis = m_store.analyzeImport(data, &error);
            if (!analysis) {
                m_presenter.showMessage(window(), titleKey, Sentence::text("error.import %@", error), true);
                break;
            }
            // Compared against the links as they are now. If the file holds an address twice and
            // one of those links is new here, the merge is refused; if both links are already in
            // the local tree, it goes ahead.
            const std::vector<DuplicateGroup> brought =
                PreferencesController::duplicatesBroughtByFile(*analysis, m_store.links());
            if (!brought.empty()) {
                // The bytes stay: the user may still replace, or cancel.
                refusal = PreferencesController::duplicatesRefusal(brought);
                offerMerge = false;
                continue;
            }
        }
        // Gives `prepared` and `result` away, so the loop must end here. The backup is lent as a
        // plain pointer and stays owned by this function and its caller.
        performImport(data, mode, titleKey, std::move(prepared), backup.get(), std::move(result));
        break;
    }
    if (guard) {
        Q_EMIT actionFinished();
    }
}

// Applies the import in one of two ways: a prepared one is moved into the store together with its
// backup, while plain bytes are decoded on the spot and `data` is used only then. After the first
// way `*prepared` is spent and must not be read again.
void SyncSettingsTab::performImport(const QByteArray& data, LinkStore::ImportMode mode,
                                    const QString& titleKey, std::shared_ptr<PreparedImport> prepared,
                                    BackupAhead* backup, ReadyBox result)
{
    LinkStore::ImportError error;
    const std::optional<LinkStore::ImportResult> imported =
        prepared ? m_store.importPrepared(std::move(*prepared), mode, &error, backup)
                 : m_store.importJSON(data, mode, &error);
    if (!imported) {
        // Undecodable bytes, or a replace whose backup could not be written: nothing changed.
        syncSettingsTabLog.error("Import impossible : %{public}s", error.message);
        m_presenter.showMessage(window(), titleKey, error.text("error.import %@"), true);
        return;
    }
    // Started only for an import that succeeded, and before the message, so fetching need not wait
    // for the user to close it.
    m_store.fetchAllFavicons();
    // The box built ahead is spent here, on success alone; the error message above is made without
    // it.
    m_presenter.showMessage(window(), titleKey, PreferencesController::importResultMessage(*imported, mode),
                            false, std::move(result));
}

} // namespace marbletray
