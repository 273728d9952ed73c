#pragma once

#include "model/LinkItem.h"
#include "model/LinkType.h"

#include <QString>
#include <QUuid>

#include <array>
#include <optional>
#include <utility>
#include <vector>

namespace marbletray {

/// What a sync or export file would do to one link, against the local tree.
enum class SyncCategory
{
    Identical,     ///< both sides agree on the compared fields
    UpdatedRemote, ///< the fields differ and the file's version is newer
    UpdatedLocal,  ///< the fields differ and the local version is as new or newer
    Added,         ///< the link exists only in the file
    Removed,       ///< the link exists only locally
    Duplicate,     ///< never assigned by the analysis: duplicates travel as `DuplicateGroup`
};

/// The categories in declaration order.
inline constexpr std::array<SyncCategory, 6> allSyncCategories{
    SyncCategory::Identical, SyncCategory::UpdatedRemote, SyncCategory::UpdatedLocal,
    SyncCategory::Added,     SyncCategory::Removed,       SyncCategory::Duplicate};

/// The case name: "identical", "updatedRemote", "updatedLocal", "added", "removed", "duplicate".
inline QString rawValue(SyncCategory category)
{
    switch (category) {
    case SyncCategory::Identical:
        return QStringLiteral("identical");
    case SyncCategory::UpdatedRemote:
        return QStringLiteral("updatedRemote");
    case SyncCategory::UpdatedLocal:
        return QStringLiteral("updatedLocal");
    case SyncCategory::Added:
        return QStringLiteral("added");
    case SyncCategory::Removed:
        return QStringLiteral("removed");
    case SyncCategory::Duplicate:
        return QStringLiteral("duplicate");
    }
    return {};
}

/// Exactly the six raw texts (case-sensitive); none for any other text.
inline std::optional<SyncCategory> syncCategoryFromRaw(const QString& raw)
{
    for (SyncCategory category : allSyncCategories) {
        if (rawValue(category) == raw)
            return category;
    }
    return std::nullopt;
}

/// One proposed change of a sync analysis. Only `isSelected` is the reviewer's to change.
struct SyncChange
{
    QUuid id = QUuid::createUuid();
    std::optional<LinkItem> localLink;    ///< absent for `Added`
    std::optional<LinkItem> importedLink; ///< home paths resolved; absent for `Removed`
    SyncCategory category = SyncCategory::Identical;
    bool isSelected = false;
    std::optional<QString> details; ///< the differences, for the two update categories only

    SyncChange() = default;
    SyncChange(std::optional<LinkItem> local, std::optional<LinkItem> imported, SyncCategory cat,
               bool selected, std::optional<QString> detailText = std::nullopt)
        : localLink(std::move(local))
        , importedLink(std::move(imported))
        , category(cat)
        , isSelected(selected)
        , details(std::move(detailText))
    {}
};

/// Links that share a path and kind; `keepIndex` names the one to keep.
struct DuplicateGroup
{
    QUuid id = QUuid::createUuid();
    QString path;
    LinkType type = LinkType::File;
    std::vector<LinkItem> links; ///< two or more, oldest first
    qint64 keepIndex = 0;

    DuplicateGroup() = default;
    DuplicateGroup(QString sharedPath, LinkType sharedType, std::vector<LinkItem> members, qint64 keep = 0)
        : path(std::move(sharedPath))
        , type(sharedType)
        , links(std::move(members))
        , keepIndex(keep)
    {}
};

/// The proposed changes of one sync or export file; lives only while a review is under way.
struct SyncAnalysis
{
    QUuid id = QUuid::createUuid();
    std::vector<SyncChange> changes;
    std::vector<DuplicateGroup> duplicateGroups;

    SyncAnalysis() = default;
    SyncAnalysis(std::vector<SyncChange> changeList, std::vector<DuplicateGroup> groups)
        : changes(std::move(changeList))
        , duplicateGroups(std::move(groups))
    {}
};

/// The counts of an applied analysis.
struct SyncResult
{
    qint64 updatedCount = 0;
    qint64 addedCount = 0;
    qint64 removedCount = 0;
    qint64 duplicatesResolved = 0;
    /// Selected additions and updates refused because an import would refuse the link.
    qint64 skippedCount = 0;
};

} // namespace marbletray
