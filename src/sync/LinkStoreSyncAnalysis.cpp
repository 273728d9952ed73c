#include "model/LinkCoding.h"
#include "model/LinkDates.h"
#include "model/LinkStore.h"
#include "platform/Log.h"
#include "platform/Strings.h"
#include "sync/ExportCoding.h"
#include "sync/ImportValidation.h"
#include "sync/SyncChanges.h"

#include <QHash>

#include <algorithm>
#include <limits>

namespace marbletray {
namespace {

const Log linkStoreSyncAnalysisLog("LinkStore");

// The file keeps whole seconds: a date with milliseconds in memory must not beat the same
// date read back from the file.
qint64 fileSeconds(const std::optional<QDateTime>& date)
{
    if (!date || !date->isValid()) {
        return std::numeric_limits<qint64>::min();
    }
    return LinkCoding::wholeSeconds(*date);
}

// A note's text counts where the merge of one link takes it: when either side is a note.
// An absent text is an empty one.
bool noteTextDiffers(const LinkItem& local, const LinkItem& imported)
{
    if (local.type != LinkType::Note && imported.type != LinkType::Note) {
        return false;
    }
    return local.noteContent.value_or(QString()) != imported.noteContent.value_or(QString()) ||
           local.noteRTFData.value_or(QByteArray()) != imported.noteRTFData.value_or(QByteArray());
}

QString matchKey(const LinkItem& link)
{
    return link.path + QLatin1Char('|') + rawValue(link.type);
}

// The links of a document, or of a bare array of links, read as import reads them.
std::optional<std::vector<LinkItem>> decodeFileLinks(const QByteArray& data, QString* error)
{
    if (data.size() > ExportCoding::maxDocumentBytes) {
        *error = QStringLiteral("the file is larger than %1 bytes").arg(ExportCoding::maxDocumentBytes);
        return std::nullopt;
    }
    const std::optional<nlohmann::ordered_json> json = LinkCoding::parseJson(data, error);
    if (!json) {
        return std::nullopt;
    }
    if (!json->is_array()) {
        // An object that fails as a document says why it fails as one.
        std::optional<ExportData> document = ExportCoding::fromJson(*json, error);
        if (!document) {
            return std::nullopt;
        }
        return std::move(document->links);
    }
    const auto& elements = json->get_ref<const nlohmann::ordered_json::array_t&>();
    std::vector<LinkItem> links;
    links.reserve(elements.size());
    const LinkCoding::Coder& coder = LinkCoding::importDecoder();
    for (size_t i = 0; i < elements.size(); ++i) {
        try {
            links.push_back(LinkCoding::fromJson(elements[i], coder.dates, nullptr, coder.source));
        } catch (const LinkCoding::DecodeError& e) {
            *error = QStringLiteral("[%1]: %2").arg(QString::number(i), QString::fromUtf8(e.what()));
            return std::nullopt;
        }
    }
    return links;
}

} // namespace

std::optional<SyncAnalysis> LinkStore::analyzeSyncChanges(const QByteArray& data, QString* error) const
{
    QString why;
    std::optional<std::vector<LinkItem>> decoded = decodeFileLinks(data, &why);
    if (decoded && ImportValidation::nestsTooDeep(*decoded)) {
        decoded.reset();
        why = QStringLiteral("links nest deeper than %1 levels").arg(ImportValidation::maxImportDepth);
    }
    if (!decoded) {
        linkStoreSyncAnalysisLog.error("Analyse de synchro impossible : %{public}s", why);
        if (error) {
            *error = why;
        }
        return std::nullopt;
    }
    return analyzeLinks(*decoded);
}

std::optional<SyncAnalysis> LinkStore::analyzeImport(const QByteArray& data, QString* error) const
{
    QString why;
    std::optional<std::vector<LinkItem>> decoded = decodeFileLinks(data, &why);
    if (!decoded) {
        linkStoreSyncAnalysisLog.error("Analyse d'import impossible : %{public}s", why);
        if (error) {
            *error = why;
        }
        return std::nullopt;
    }
    // What the import itself leaves out brings nothing to compare.
    std::erase_if(*decoded, [](const LinkItem& link) { return !ImportValidation::isValidLink(link); });
    return analyzeLinks(*decoded);
}

SyncAnalysis LinkStore::analyzeLinks(const std::vector<LinkItem>& fileLinks) const
{
    const std::vector<LinkItem> localFlat = flattenLinks(m_links);
    const std::vector<LinkItem> fileFlat = flattenLinks(resolveHomePaths(fileLinks));

    // The later of two local links sharing an identity or a key is the one indexed.
    QHash<QString, const LinkItem*> localById;
    QHash<QString, const LinkItem*> localByKey;
    localById.reserve(qsizetype(localFlat.size()));
    localByKey.reserve(qsizetype(localFlat.size()));
    for (const LinkItem& link : localFlat) {
        localById.insert(link.stableId, &link);
        if (!link.isGroup()) {
            localByKey.insert(matchKey(link), &link);
        }
    }

    SyncAnalysis analysis;
    analysis.changes.reserve(fileFlat.size());
    QSet<QString> matched;
    for (const LinkItem& imported : fileFlat) {
        const LinkItem* local = localById.value(imported.stableId);
        if (!local && !imported.isGroup()) {
            local = localByKey.value(matchKey(imported));
        }
        if (local) {
            matched.insert(local->stableId);
            analysis.changes.push_back(compareSyncedLinks(*local, imported));
        } else {
            analysis.changes.emplace_back(std::nullopt, imported, SyncCategory::Added, true);
        }
    }
    for (const LinkItem& local : localFlat) {
        if (!matched.contains(local.stableId)) {
            analysis.changes.emplace_back(local, std::nullopt, SyncCategory::Removed, true);
        }
    }

    // Duplicates: one bucket per key, each identity once (a link on both sides counts as its
    // local copy). Buckets are listed in the order their key was first met.
    QHash<QString, qsizetype> bucketOf;
    std::vector<std::pair<std::vector<const LinkItem*>, QSet<QString>>> buckets;
    auto collect = [&](const std::vector<LinkItem>& flat) {
        for (const LinkItem& link : flat) {
            if (link.isGroup()) {
                continue;
            }
            const QString key = matchKey(link);
            auto it = bucketOf.find(key);
            if (it == bucketOf.end()) {
                it = bucketOf.insert(key, qsizetype(buckets.size()));
                buckets.emplace_back();
            }
            auto& [members, seen] = buckets[size_t(*it)];
            if (!seen.contains(link.stableId)) {
                seen.insert(link.stableId);
                members.push_back(&link);
            }
        }
    };
    collect(localFlat);
    collect(fileFlat);
    for (auto& bucket : buckets) {
        std::vector<const LinkItem*>& members = bucket.first;
        if (members.size() < 2) {
            continue;
        }
        // Oldest first; links without a creation date after every dated one.
        std::stable_sort(members.begin(), members.end(), [](const LinkItem* a, const LinkItem* b) {
            if (a->createdAt.has_value() != b->createdAt.has_value()) {
                return a->createdAt.has_value();
            }
            return a->createdAt && *a->createdAt < *b->createdAt;
        });
        std::vector<LinkItem> links;
        links.reserve(members.size());
        for (const LinkItem* member : members) {
            links.push_back(*member);
        }
        QString path = links.front().path;
        const LinkType type = links.front().type;
        analysis.duplicateGroups.emplace_back(std::move(path), type, std::move(links), 0);
    }
    return analysis;
}

bool LinkStore::fileFieldsAreNewer(const LinkItem& local, const LinkItem& imported)
{
    return fileSeconds(imported.modifiedAt) > fileSeconds(local.modifiedAt);
}

bool LinkStore::fileNoteTextIsNewer(const LinkItem& local, const LinkItem& imported)
{
    return noteTextDiffers(local, imported) && noteTextSeconds(imported) > noteTextSeconds(local);
}

SyncChange LinkStore::compareSyncedLinks(const LinkItem& local, const LinkItem& imported) const
{
    const bool fieldsDiffer =
        local.name != imported.name || local.customIconName != imported.customIconName ||
        local.customIconColor != imported.customIconColor || local.path != imported.path;
    const bool textDiffers = noteTextDiffers(local, imported);
    if (!fieldsDiffer && !textDiffers) {
        return SyncChange(local, imported, SyncCategory::Identical, false);
    }
    // Each part is dated by its own date, as the sync merge dates it: a note's text typed on
    // one machine comes in even when the link was renamed later on this one.
    const bool newerFields = fieldsDiffer && fileFieldsAreNewer(local, imported);
    const bool newerText = fileNoteTextIsNewer(local, imported);
    const bool remote = newerFields || newerText;
    // A remote update names what applying it takes; a local one, every difference.
    const bool fields = remote ? newerFields : fieldsDiffer;
    QStringList parts;
    if (fields && local.name != imported.name) {
        parts << local.name + QStringLiteral(" \u2192 ") + imported.name;
    }
    if (fields && local.customIconName != imported.customIconName) {
        parts << Strings::text(QStringLiteral("sync.details.iconChanged"));
    }
    if (fields && local.customIconColor != imported.customIconColor) {
        parts << Strings::text(QStringLiteral("sync.details.colorChanged"));
    }
    if (fields && local.path != imported.path) {
        parts << Strings::text(QStringLiteral("sync.details.pathChanged"));
    }
    if (remote ? newerText : textDiffers) {
        parts << Strings::text(QStringLiteral("sync.details.noteChanged"));
    }
    const QString details = parts.join(QStringLiteral(", "));
    if (remote) {
        return SyncChange(local, imported, SyncCategory::UpdatedRemote, true, details);
    }
    return SyncChange(local, imported, SyncCategory::UpdatedLocal, false, details);
}

} // namespace marbletray
