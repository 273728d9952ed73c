#pragma once

#include "model/LinkStore.h"
#include "platform/FileWriter.h"
#include "settings/preferences/PreferencesAlertPresenter.h"
#include "settings/preferences/PreferencesController.h"

#include <QByteArray>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <memory>

class QCheckBox;
class QLabel;
class QPushButton;

namespace marbletray {

class ActivitySpinner;
class FileChooser;
class OneLineLabel;
class SyncFolderStatus;

/// The Sync tab: the sync folder (chosen with a folder dialog), its set-up, the automatic
/// sync switch with the last machine and error, "Sync now", loading or merging the sync
/// file, and export and import of export files. While an action runs its buttons are off
/// and a spinner turns; the switch stays usable. What it shows of the folder comes from a
/// look made on the IO worker.
class SyncSettingsTab final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SyncSettingsTab)

public:
    SyncSettingsTab(LinkStore& store, PreferencesController& controller, FileChooser& chooser,
                    PreferencesAlertPresenter& presenter, QWidget* parent = nullptr);
    ~SyncSettingsTab() override;

    SyncFolderStatus& status() const { return *m_status; }

    /// The actions behind the buttons.
    void chooseFolder();
    void configureCloudSync();
    void saveToCloud();
    void loadAndReplaceFromCloud();
    void mergeSyncFile();
    void exportFile();
    void importFile();
    /// Import… from the list of links kept aside: the file dialog opens in their folder.
    void importKeptAside();

    /// Export…'s write of `exported` to `path`: the file is replaced whole, or left as it
    /// was, and takes the name only once the disk gives it back as the content exported. A
    /// file the user saves where they chose has the usual permissions (those of the file it
    /// replaces), and a link there (into a synced folder, say) keeps leading to the new
    /// version. Any thread.
    static FileWriter::Result writeExportFile(const QString& path, const LinkStore::ExportResult& exported);

    /// How often the folder is looked at again while the tab is shown.
    static constexpr int statusRefreshMs = 5000;

    /// "Last change:" with the machine that wrote what was merged last and when, in the
    /// locale's short form and local time; the machine alone without a date; empty without a
    /// machine.
    static QString lastChangeText(const std::optional<QString>& device, const std::optional<QDateTime>& at);

Q_SIGNALS:
    /// An action ended (after its last message), for tests.
    void actionFinished();

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    QWidget* buildFolderSection();
    QWidget* buildBackupSection();
    /// Asks how to bring `data` in (replace, merge or cancel), checks a merge for duplicates
    /// the file brings (a refused merge keeps the bytes and asks again without Merge),
    /// imports and reports under `titleKey`, named after what the user did (an import of a
    /// file, or an action on the sync file).
    /// `prepared`, when given, is `data` read and decoded ahead on a worker; `backup`, the
    /// backup a replace keeps when the store has not changed since it was taken; `question`,
    /// the first question built meanwhile. The result's box is built while the question is
    /// read.
    void offerImport(const QByteArray& data, const QString& titleKey,
                     std::shared_ptr<PreparedImport> prepared = {}, std::shared_ptr<BackupAhead> backup = {},
                     ReadyBox question = {});
    /// Asks for an export file, starting in `startFolder`, reads it and offers to import it.
    void importFileFrom(const QString& startFolder);
    /// Export… once the state is encoded: past the limit it is refused at once; otherwise a
    /// name is asked and `exported` written there.
    void exportEncoded(LinkStore::ExportResult exported);
    void performImport(const QByteArray& data, LinkStore::ImportMode mode, const QString& titleKey,
                       std::shared_ptr<PreparedImport> prepared, BackupAhead* backup, ReadyBox result);
    void finishAction();
    /// The end of "Sync now": over a sync file that cannot be used, offers (when
    /// `mayOfferReplace`) to replace it; otherwise says how it went.
    void saveFinished(const std::optional<CloudSyncError>& error, bool mayOfferReplace);
    /// What a write of the sync file says: that it failed and why, or that it was written
    /// (and where links were kept aside when a held merge went ahead meanwhile).
    QString savedText(const std::optional<CloudSyncError>& error) const;
    void render();
    void updatePathLabel();

    LinkStore& m_store;
    PreferencesController& m_controller;
    FileChooser& m_chooser;
    PreferencesAlertPresenter& m_presenter;
    SyncFolderStatus* m_status;
    QTimer m_refreshTimer;

    QWidget* m_chooseRow = nullptr;
    QWidget* m_pathRow = nullptr;
    OneLineLabel* m_pathLabel = nullptr;
    QWidget* m_checkingRow = nullptr;
    QWidget* m_unavailableRow = nullptr;
    QWidget* m_setUpRow = nullptr;
    QPushButton* m_configureButton = nullptr;
    ActivitySpinner* m_setUpSpinner = nullptr;
    QWidget* m_autoSyncRow = nullptr;
    QCheckBox* m_autoSyncSwitch = nullptr;
    QLabel* m_deviceLabel = nullptr;
    QLabel* m_autoSyncOffLabel = nullptr;
    QWidget* m_errorRow = nullptr;
    QLabel* m_errorLabel = nullptr;
    QWidget* m_keptAsideRow = nullptr;
    QLabel* m_keptAsideLabel = nullptr;
    QPushButton* m_mergeButton = nullptr;
    QPushButton* m_syncNowButton = nullptr;
    QPushButton* m_loadButton = nullptr;
    ActivitySpinner* m_backupSpinner = nullptr;
    QList<QPushButton*> m_actionButtons;
    /// Where links were kept aside by a held merge that went ahead during the action.
    QStringList m_keptWhenHoldEnded;
};

} // namespace marbletray
