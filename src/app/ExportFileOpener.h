#pragma once

#include "app/ImportAlertPresenter.h"
#include "model/LinkStore.h"

#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <memory>

namespace marbletray {

struct SyncAnalysis;
struct SyncResult;

/// Opens an export file handed over by the file manager: reads it off the main thread
/// (capped in size and nesting), offers Replace, Merge, Sync or Cancel, imports or applies
/// the reviewed sync changes, and reports.
class ExportFileOpener final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ExportFileOpener)

public:
    /// `presenter` may be null for the message boxes.
    explicit ExportFileOpener(std::unique_ptr<ImportAlertPresenter> presenter = nullptr,
                              QObject* parent = nullptr);
    ~ExportFileOpener() override;

    /// Files that may wait for their turn while one is being offered; later ones are refused.
    static constexpr int maxWaiting = 3;

    /// Takes the first URL; one that is no local "*.mtexport" file (exact case) is ignored,
    /// and so is everything while `store` is null. The file is the one the URL's bytes name
    /// (`NativePath::fromUrl`), UTF-8 or not. A name holding a NUL character, or a relative
    /// one, is never opened: it is refused with a log line and an alert, in its turn. One
    /// file is offered at a time: a file that comes while one is open waits its turn (up to
    /// `maxWaiting` files; beyond, and for a file already waiting or open, the request is
    /// dropped with a log line).
    void open(const QList<QUrl>& urls, LinkStore* store);

    /// The summary of an import: the imported or added count, then the brisk-launch line
    /// and the warning line when they apply, joined by "\n".
    static QString importSummary(const LinkStore::ImportResult& result, LinkStore::ImportMode mode);
    /// The selected updates, additions and removals and the duplicate groups of an analysis,
    /// one line each when not 0; "sync.summary.noChanges" when none.
    static QString buildSyncSummary(const SyncAnalysis& analysis);
    /// Whether applying the analysis would change anything: a selected change, or a
    /// duplicate group.
    static bool hasChanges(const SyncAnalysis& analysis);
    /// Whether applying the analysis removes links: a selected removal, or a duplicate group.
    static bool removesLinks(const SyncAnalysis& analysis);
    /// The text of the sync result alert: one line per count that is not 0, each ending in
    /// "\n" but the duplicates line; "sync.result.noChanges" when all are 0.
    static QString syncResultText(const SyncResult& result);


Q_SIGNALS:
    /// A run ended (after its last alert), for tests.
    void finished();

private:
    struct Request
    {
        /// As the file system's bytes (`NativePath`).
        QByteArray path;
        QPointer<LinkStore> store;
    };

    void start(Request request);
    void endRun();
    /// `prepared`: the file read and decoded (a replace or merge takes it); `backup`, the
    /// backup a replace keeps when the store has not changed since it was taken.
    void choose(const QString& fileName, QPointer<LinkStore> store, PreparedImport& prepared, BackupAhead* backup);
    void performFileImport(PreparedImport prepared, LinkStore::ImportMode mode, LinkStore& store,
                           BackupAhead* backup);
    void performFileSync(const QByteArray& data, LinkStore& store);
    void showSyncResult(const SyncResult& result);

    std::unique_ptr<ImportAlertPresenter> m_presenter;
    /// The file being read or offered (`NativePath`), empty between runs.
    QByteArray m_current;
    QList<Request> m_waiting;
};

} // namespace marbletray
