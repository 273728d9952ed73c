#include "app/ExportFileOpener.h"

#include "platform/Dispatch.h"
#include "platform/Log.h"
#include "platform/Strings.h"
#include "platform/files/NativePath.h"
#include "platform/look/Sentence.h"
#include "settings/preferences/PreferencesController.h"
#include "sync/BackupAhead.h"
#include "sync/ExportCoding.h"
#include "sync/ImportAhead.h"
#include "sync/PreparedImport.h"
#include "sync/SyncChanges.h"

#include <algorithm>

namespace marbletray {
namespace {
const Log exportFileOpenerLog("Lifecycle");
} // namespace

ExportFileOpener::ExportFileOpener(std::unique_ptr<ImportAlertPresenter> presenter, QObject* parent)
    : QObject(parent)
    , m_presenter(presenter ? std::move(presenter) : std::make_unique<ImportAlertPresenter>())
{}

ExportFileOpener::~ExportFileOpener() = default;

void ExportFileOpener::open(const QList<QUrl>& urls, LinkStore* store)
{
    if (urls.isEmpty() || !store) {
        return;
    }
    const QUrl& url = urls.first();
    if (!url.isLocalFile()) {
        return;
    }
    // The name's very bytes: a name that is no UTF-8 opens its own file, not one whose name
    // holds U+FFFD instead.
    const QByteArray path = NativePath::fromUrl(url);
    // The system ends a file name at its first NUL: opened, such a name would read the file
    // named by what comes before it. It is refused whatever it ends in, and said.
    if (path.contains('\0')) {
        exportFileOpenerLog.error("File not opened: its name holds a NUL character: %s",
                                  NativePath::display(path));
    } else if (!NativePath::fileName(path).endsWith(".mtexport")) {
        return;
    } else if (!path.startsWith('/')) {
        // Relative to the working folder of whoever named it, which is not this one's: read
        // from here, or from the root, it would be another file.
        exportFileOpenerLog.error("File not opened: its name is relative: %s", NativePath::display(path));
    }
    Request request{path, store};
    if (m_current.isEmpty() && m_waiting.isEmpty()) {
        start(std::move(request));
        return;
    }
    // One choice at a time: every request would otherwise stack a modal alert of its own.
    const bool known = request.path == m_current ||
                       std::any_of(m_waiting.begin(), m_waiting.end(), [&request](const Request& waiting) {
                           return waiting.path == request.path;
                       });
    if (known) {
        exportFileOpenerLog.info("Export file already offered: %s",
                                 NativePath::display(NativePath::fileName(request.path)));
        return;
    }
    if (m_waiting.size() >= maxWaiting) {
        exportFileOpenerLog.error("Export file not offered, %{public}d files are already waiting: %s",
                                  qint64(m_waiting.size()),
                                  NativePath::display(NativePath::fileName(request.path)));
        return;
    }
    m_waiting.append(std::move(request));
}

void ExportFileOpener::start(Request request)
{
    m_current = request.path;
    const QByteArray path = request.path;
    if (path.contains('\0') || !path.startsWith('/')) {
        const auto why = path.contains('\0') ? ImportAlertPresenter::RefusedName::HoldsNul
                                             : ImportAlertPresenter::RefusedName::Relative;
        // Said from the event loop, as the outcome of a read is.
        Dispatch::later(this, [this, path, why] {
            m_presenter->showRefusedName(NativePath::display(path), why);
            endRun();
        });
        return;
    }
    // Shown to the user: bytes that are no UTF-8 show as U+FFFD, the file read is the one named.
    const QString fileName = NativePath::display(NativePath::fileName(path));
    QPointer<LinkStore> guard = request.store;
    // Read, parsed and decoded on a worker, while the backup a replace needs is written on
    // another: the main thread only applies what the user chooses.
    ImportAhead::read(this, *request.store, path,
                      [this, fileName, guard](std::shared_ptr<PreparedImport> prepared,
                                              std::shared_ptr<BackupAhead> backup) {
                          if (!prepared->fileError.isEmpty()) {
                              m_presenter->showImportError(prepared->fileErrorMessage());
                          } else {
                              // Its size tells which file was read, the name staying private.
                              exportFileOpenerLog.info(
                                  "Export file read (%{public}lld bytes): asking what to do",
                                  qint64(prepared->data.size()));
                              choose(fileName, guard, *prepared, backup.get());
                          }
                          ImportAhead::finish(std::move(prepared), std::move(backup));
                          endRun();
                      });
}

void ExportFileOpener::endRun()
{
    m_current.clear();
    Q_EMIT finished();
    // The next file is offered from the event loop, once this run has unwound.
    Dispatch::later(this, [this] {
        while (m_current.isEmpty() && !m_waiting.isEmpty()) {
            Request next = m_waiting.takeFirst();
            if (next.store) {
                start(std::move(next));
            }
        }
    });
}

void ExportFileOpener::choose(const QString& fileName, QPointer<LinkStore> store, PreparedImport& prepared,
                              BackupAhead* backup)
{
    const ImportAlertPresenter::Choice choice = m_presenter->askImportChoice(fileName);
    if (store) {
        switch (choice) {
        case ImportAlertPresenter::Choice::Replace:
            performFileImport(std::move(prepared), LinkStore::ImportMode::Replace, *store, backup);
            break;
        case ImportAlertPresenter::Choice::Merge:
            performFileImport(std::move(prepared), LinkStore::ImportMode::Merge, *store, backup);
            break;
        case ImportAlertPresenter::Choice::Sync:
            performFileSync(prepared.data, *store);
            break;
        case ImportAlertPresenter::Choice::Cancel:
            break;
        }
    }
}

void ExportFileOpener::performFileImport(PreparedImport prepared, LinkStore::ImportMode mode,
                                         LinkStore& store, BackupAhead* backup)
{
    LinkStore::ImportError error;
    const std::optional<LinkStore::ImportResult> result =
        store.importPrepared(std::move(prepared), mode, &error, backup);
    if (!result) {
        exportFileOpenerLog.error("Import impossible : %{public}s", error.message);
        m_presenter->showImportError(error.text("error.import %@"));
        return;
    }
    QPointer<LinkStore> guard(&store);
    m_presenter->showImportResult(importSummary(*result, mode));
    if (guard) {
        guard->fetchAllFavicons();
    }
}

void ExportFileOpener::performFileSync(const QByteArray& data, LinkStore& store)
{
    QString error;
    std::optional<SyncAnalysis> analysis = store.analyzeSyncChanges(data, &error);
    if (!analysis) {
        m_presenter->showImportError(Sentence::text("error.import %@", error));
        return;
    }
    // Only the duplicates that applying cleans up are announced (and applied): a copy that
    // only the file holds, and that is not added, is nothing to clean up here.
    analysis->duplicateGroups = store.duplicatesToCleanUp(*analysis);
    if (!hasChanges(*analysis)) {
        // Nothing to review: no Apply that would do nothing.
        m_presenter->showSyncResult(Strings::text(QStringLiteral("sync.summary.noChanges")));
        return;
    }
    QPointer<LinkStore> guard(&store);
    if (!m_presenter->confirmSync(buildSyncSummary(*analysis), removesLinks(*analysis)) || !guard) {
        return;
    }
    showSyncResult(guard->applySyncChanges(*analysis, data));
}

void ExportFileOpener::showSyncResult(const SyncResult& result)
{
    m_presenter->showSyncResult(syncResultText(result));
}

QString ExportFileOpener::buildSyncSummary(const SyncAnalysis& analysis)
{
    qint64 updates = 0;
    qint64 adds = 0;
    qint64 removes = 0;
    for (const SyncChange& change : analysis.changes) {
        if (!change.isSelected) {
            continue;
        }
        updates += change.category == SyncCategory::UpdatedRemote ? 1 : 0;
        adds += change.category == SyncCategory::Added ? 1 : 0;
        removes += change.category == SyncCategory::Removed ? 1 : 0;
    }
    const std::pair<const char*, qint64> counts[] = {
        {"sync.summary.updates %lld", updates},
        {"sync.summary.adds %lld", adds},
        {"sync.summary.removes %lld", removes},
        {"sync.summary.duplicates %lld", qint64(analysis.duplicateGroups.size())},
    };
    QStringList lines;
    for (const auto& [key, count] : counts) {
        if (count > 0) {
            lines << Sentence::count(key, count);
        }
    }
    return lines.isEmpty() ? Strings::text(QStringLiteral("sync.summary.noChanges"))
                           : lines.join(QLatin1Char('\n'));
}

bool ExportFileOpener::hasChanges(const SyncAnalysis& analysis)
{
    return !analysis.duplicateGroups.empty() ||
           std::any_of(analysis.changes.begin(), analysis.changes.end(), [](const SyncChange& change) {
               return change.isSelected &&
                      (change.category == SyncCategory::UpdatedRemote ||
                       change.category == SyncCategory::Added || change.category == SyncCategory::Removed);
           });
}

bool ExportFileOpener::removesLinks(const SyncAnalysis& analysis)
{
    if (!analysis.duplicateGroups.empty()) {
        return true;
    }
    return std::any_of(analysis.changes.begin(), analysis.changes.end(), [](const SyncChange& change) {
        return change.isSelected && change.category == SyncCategory::Removed;
    });
}

QString ExportFileOpener::syncResultText(const SyncResult& result)
{
    QString text;
    const std::pair<const char*, qint64> lines[] = {
        {"sync.result.updated %lld", result.updatedCount},
        {"sync.result.added %lld", result.addedCount},
        {"sync.result.removed %lld", result.removedCount},
    };
    for (const auto& [key, count] : lines) {
        if (count > 0) {
            text += Sentence::count(key, count) + QLatin1Char('\n');
        }
    }
    if (result.duplicatesResolved > 0) {
        text += Sentence::count("sync.result.duplicates %lld", result.duplicatesResolved);
    }
    if (result.skippedCount > 0) {
        if (!text.isEmpty() && !text.endsWith(QLatin1Char('\n'))) {
            text += QLatin1Char('\n');
        }
        text += Sentence::count("sync.result.skipped %lld", result.skippedCount);
    }
    return text.isEmpty() ? Strings::text(QStringLiteral("sync.result.noChanges")) : text;
}

QString ExportFileOpener::importSummary(const LinkStore::ImportResult& result, LinkStore::ImportMode mode)
{
    // One text for an import, whichever window ran it.
    return PreferencesController::importResultMessage(result, mode);
}

} // namespace marbletray
