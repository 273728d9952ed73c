#include "model/LinkStore.h"
#include "platform/Strings.h"
#include "platform/look/Sentence.h"
#include "sync/ExportLimit.h"

namespace marbletray {
namespace {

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
    if (text == m_syncFileProblem) {
        return;
    }
    m_syncFileProblem = std::move(text);
    Q_EMIT syncFileProblemChanged();
}

} // namespace marbletray
