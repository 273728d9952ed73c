#include "model/LinkStore.h"
#include "platform/Log.h"
#include "platform/Strings.h"
#include "platform/look/Sentence.h"
#include "sync/ExportLimit.h"

namespace marbletray {
namespace {

const Log linkStoreSyncProblemsLog("LinkStore");

// The one text of a held merge that carries a value: what could not be written.
QString leftOutNotKeptText(const QString& detail)
{
    return Sentence::text("cloudSync.problem.leftOutNotKept %@", detail);
}

} // namespace

void LinkStore::setSyncFileProblem(SyncFileProblem problem, const QString& detail, qint64 fileBytes)
{
    std::optional<QString> text;
    switch (problem) {
    case SyncFileProblem::None:
        break;
    case SyncFileProblem::Unreadable:
        text = Strings::text(QStringLiteral("cloudSync.problem.unreadable"));
        break;
    case SyncFileProblem::NewerFormat:
        text = Strings::text(QStringLiteral("cloudSync.problem.newerFormat"));
        break;
    case SyncFileProblem::NotRegular:
        text = Strings::text(QStringLiteral("cloudSync.problem.notRegular"));
        break;
    case SyncFileProblem::LeftOutNotKept:
        text = leftOutNotKeptText(detail);
        break;
    case SyncFileProblem::TooLarge:
        text = ExportLimit::fileTooLargeText(fileBytes);
        break;
    }
    m_syncFileProblemKind = problem;
    m_syncFileTooLargeToKeep = problem == SyncFileProblem::TooLarge && !ExportLimit::keepsCopyOf(fileBytes);
    if (text == m_syncFileProblem) {
        return;
    }
    m_syncFileProblem = std::move(text);
    Q_EMIT syncFileProblemChanged();
}

void LinkStore::noteSyncTooLarge(qint64 bytes, const LinkList& tree)
{
    // Logged at each tree found too large: once per change of the tree, never per check.
    linkStoreSyncProblemsLog.info("Liens et notes trop volumineux pour le fichier de synchro (%{public}lld "
                                  "octets) — écriture en attente",
                                  static_cast<long long>(bytes));
    m_syncTooLargeTree = tree;
    // Said from now on as automatic sync says it.
    forgetSyncWriteRefusal();
    // Named from the tree as it is now: the one encoded may be a moment older.
    std::optional<QString> text =
        ExportLimit::tooLargeText("cloudSync.problem.tooLarge %@ %@", bytes, m_links.items());
    if (text == m_syncTooLargeText) {
        return;
    }
    m_syncTooLargeText = std::move(text);
    Q_EMIT syncTooLargeChanged();
}

void LinkStore::clearSyncTooLarge()
{
    m_syncTooLargeTree.reset();
    forgetSyncWriteRefusal();
    if (!m_syncTooLargeText) {
        return;
    }
    m_syncTooLargeText.reset();
    Q_EMIT syncTooLargeChanged();
}

void LinkStore::noteSyncWriteRefused(const QString& words, const LinkList& tree)
{
    // Changed meanwhile, the tree is no longer the one refused.
    if (!m_links.sharesWith(tree)) {
        return;
    }
    m_syncWriteRefusedTree = tree;
    m_syncWriteRefusedText = words;
    Q_EMIT syncWriteRefusedChanged();
}

void LinkStore::forgetSyncWriteRefusal()
{
    if (!m_syncWriteRefusedText) {
        return;
    }
    m_syncWriteRefusedTree.reset();
    m_syncWriteRefusedText.reset();
    Q_EMIT syncWriteRefusedChanged();
}

} // namespace marbletray
