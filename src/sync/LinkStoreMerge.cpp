#include "model/LinkCoding.h"
#include "model/LinkStore.h"
#include "platform/Log.h"

#include <QHash>
#include <QStringList>

#include <limits>
#include <unordered_map>

namespace marbletray {
namespace {

const Log linkStoreMergeLog("LinkStore");

constexpr qint64 distantPastSeconds = std::numeric_limits<qint64>::min();

// Dates are compared at whole seconds: the file keeps no more, so a date with milliseconds
// in memory must not beat the same date read back from a peer's file.
qint64 seconds(const std::optional<QDateTime>& date)
{
    if (!date || !date->isValid()) {
        return distantPastSeconds;
    }
    const qint64 ms = date->toMSecsSinceEpoch();
    return ms >= 0 ? ms / 1000 : -((-ms + 999) / 1000);
}

qint64 itemDate(const LinkItem& item)
{
    return seconds(item.modifiedAt ? item.modifiedAt : item.createdAt);
}

// A node's own fields: no members, no bookmark, no favicon.
LinkItem ownFields(const LinkItem& item)
{
    LinkItem copy;
    copy.id = item.id;
    copy.name = item.name;
    copy.path = item.path;
    copy.type = item.type;
    copy.customIconName = item.customIconName;
    copy.customIconColor = item.customIconColor;
    copy.stableId = item.stableId;
    copy.createdAt = item.createdAt;
    copy.modifiedAt = item.modifiedAt;
    copy.noteContent = item.noteContent;
    copy.noteRTFData = item.noteRTFData;
    copy.noteColoredInMenu = item.noteColoredInMenu;
    copy.contentModifiedAt = item.contentModifiedAt;
    return copy;
}

bool sameOwnFields(const LinkItem& a, const LinkItem& b)
{
    return a.id == b.id && a.name == b.name && a.path == b.path && a.type == b.type &&
           a.customIconName == b.customIconName && a.customIconColor == b.customIconColor &&
           a.stableId == b.stableId && seconds(a.createdAt) == seconds(b.createdAt) &&
           seconds(a.modifiedAt) == seconds(b.modifiedAt) && a.noteContent == b.noteContent &&
           a.noteRTFData == b.noteRTFData && a.noteColoredInMenu == b.noteColoredInMenu &&
           seconds(a.contentModifiedAt) == seconds(b.contentModifiedAt);
}

// The checksum encoding of the portable record without its members: what every machine
// writes of a node's own fields, the same wherever it is compared.
QByteArray tieKey(const LinkItem& item)
{
    return LinkCoding::encodeLinks(LinkStore::makePortable({ownFields(item)}), LinkCoding::checksumEncoder());
}

// Equal dates, different versions: both machines must pick the same one, so the greater
// tie key wins.
bool remoteWinsTie(const LinkItem& local, const LinkItem& remote)
{
    if (sameOwnFields(local, remote)) {
        return false;
    }
    return tieKey(remote) > tieKey(local);
}

bool remoteNoteContentWinsTie(const LinkItem& local, const LinkItem& remote)
{
    const QByteArray l =
        local.noteContent.value_or(QString()).toUtf8() + '\0' + local.noteRTFData.value_or(QByteArray());
    const QByteArray r =
        remote.noteContent.value_or(QString()).toUtf8() + '\0' + remote.noteRTFData.value_or(QByteArray());
    return r > l;
}

// Whether `candidate` holds newer note text than `held`, as the merge of one link decides.
bool newerNoteContent(const LinkItem& candidate, const LinkItem& held)
{
    const qint64 a = LinkStore::noteTextSeconds(candidate);
    const qint64 b = LinkStore::noteTextSeconds(held);
    return a > b || (a == b && remoteNoteContentWinsTie(held, candidate));
}

// A subtree only one side has: tombstones count at every depth. A tombstoned group stays
// when something below it was changed after the deletion, holding only what survives.
std::optional<LinkItem> pruned(const LinkItem& item, const LinkStore::Tombstones& tombstones)
{
    const bool deleted = LinkStore::isTombstoned(item, tombstones);
    if (!item.children || item.children->empty()) {
        if (deleted) {
            linkStoreMergeLog.info("Auto-merge: suppression de '%s' (supprimé sur un Mac)", item.name);
            return std::nullopt;
        }
        return item;
    }
    LinkItem copy = ownFields(item);
    copy.bookmarkData = item.bookmarkData;
    copy.faviconData = item.faviconData;
    std::vector<LinkItem> children;
    for (const LinkItem& child : *item.children) {
        if (auto kept = pruned(child, tombstones)) {
            children.push_back(std::move(*kept));
        }
    }
    if (deleted && children.empty()) {
        linkStoreMergeLog.info("Auto-merge: suppression de '%s' (supprimé sur un Mac)", item.name);
        return std::nullopt;
    }
    copy.children = std::move(children);
    return copy;
}

// Members below the deepest level a tree may hold move up to that level, in walk order,
// each group's right after it (keeping an empty member list): the members a losing group
// copy gives its winner may land deeper than any machine reads, and none may be lost for
// that. `depth` is the list's own (top level = 0); returns how many moved.
qint64 liftTooDeep(std::vector<LinkItem>& list, qint64 depth)
{
    qint64 lifted = 0;
    if (depth < LinkItem::maxTreeDepth) {
        for (LinkItem& item : list) {
            if (item.children) {
                lifted += liftTooDeep(item.children->edit(), depth + 1);
            }
        }
        return lifted;
    }
    std::vector<LinkItem> level;
    level.reserve(list.size());
    auto take = [&level, &lifted](std::vector<LinkItem>& members, bool moved, auto& self) -> void {
        for (LinkItem& member : members) {
            std::vector<LinkItem> below;
            if (member.children) {
                member.children->swap(below);
            }
            level.push_back(std::move(member));
            lifted += moved ? 1 : 0;
            self(below, true, self);
        }
    };
    take(list, false, take);
    list = std::move(level);
    return lifted;
}

} // namespace

qint64 LinkStore::noteTextSeconds(const LinkItem& link)
{
    return seconds(link.contentModifiedAt ? link.contentModifiedAt : link.modifiedAt);
}

std::vector<LinkItem> LinkStore::flattenLinks(const std::vector<LinkItem>& links)
{
    std::vector<LinkItem> out;
    auto walk = [&out](const std::vector<LinkItem>& list, auto& self) -> void {
        for (const LinkItem& link : list) {
            out.push_back(link);
            if (link.children) {
                self(*link.children, self);
            }
        }
    };
    walk(links, walk);
    return out;
}

QSet<QString> LinkStore::collectAllStableIds(const std::vector<LinkItem>& links)
{
    QSet<QString> ids;
    auto walk = [&ids](const std::vector<LinkItem>& list, auto& self) -> void {
        for (const LinkItem& link : list) {
            ids.insert(link.stableId);
            if (link.children) {
                self(*link.children, self);
            }
        }
    };
    walk(links, walk);
    return ids;
}

std::vector<LinkItem> LinkStore::autoMergeLinks(const std::vector<LinkItem>& local,
                                                const std::vector<LinkItem>& remote,
                                                const Tombstones& remoteTombstones, bool preferRemoteOrder)
{
    for (const auto& [stableId, date] : remoteTombstones) {
        auto it = m_deletedTombstones.find(stableId);
        if (it == m_deletedTombstones.end()) {
            m_deletedTombstones.emplace(stableId, date);
        } else if (date > it->second) {
            it->second = date;
        }
    }
    std::vector<LinkItem> merged =
        deduplicateByStableId(mergeLevel(local, remote, m_deletedTombstones, preferRemoteOrder));
    if (const qint64 lifted = liftTooDeep(merged, 0); lifted > 0) {
        linkStoreMergeLog.info(
            "Auto-merge: %{public}lld lien(s) remonté(s) au niveau %{public}lld (profondeur maximale)",
            static_cast<long long>(lifted), static_cast<long long>(LinkItem::maxTreeDepth));
    }
    for (const QString& stableId : collectAllStableIds(merged)) {
        m_deletedTombstones.erase(stableId);
    }
    saveTombstones();
    return merged;
}

std::vector<LinkItem> LinkStore::mergeLevel(const std::vector<LinkItem>& local,
                                            const std::vector<LinkItem>& remote, const Tombstones& tombstones,
                                            bool preferRemoteOrder) const
{
    QHash<QString, const LinkItem*> localTable;
    QHash<QString, const LinkItem*> remoteTable;
    localTable.reserve(qsizetype(local.size()));
    remoteTable.reserve(qsizetype(remote.size()));
    for (const LinkItem& item : local) {
        localTable.insert(item.stableId, &item);
    }
    for (const LinkItem& item : remote) {
        remoteTable.insert(item.stableId, &item);
    }
    const std::vector<LinkItem>& primary = preferRemoteOrder ? remote : local;
    const std::vector<LinkItem>& secondary = preferRemoteOrder ? local : remote;
    const QHash<QString, const LinkItem*>& counterparts = preferRemoteOrder ? localTable : remoteTable;

    QSet<QString> seen;
    std::vector<LinkItem> surviving;
    surviving.reserve(primary.size());
    for (const LinkItem& item : primary) {
        seen.insert(item.stableId);
        if (const LinkItem* other = counterparts.value(item.stableId)) {
            const LinkItem& l = preferRemoteOrder ? *other : item;
            const LinkItem& r = preferRemoteOrder ? item : *other;
            LinkItem merged = mergeItem(l, r, tombstones, preferRemoteOrder);
            const bool keepsSurvivors = merged.children && !merged.children->empty();
            if (isTombstoned(merged, tombstones) && !keepsSurvivors) {
                linkStoreMergeLog.info("Auto-merge: suppression de '%s' (tombstone plus récent)",
                                       merged.name);
                continue;
            }
            surviving.push_back(std::move(merged));
        } else if (auto kept = pruned(item, tombstones)) {
            surviving.push_back(std::move(*kept));
        }
    }

    QSet<QString> kept;
    kept.reserve(qsizetype(surviving.size()));
    for (const LinkItem& item : surviving) {
        kept.insert(item.stableId);
    }
    QString anchor;
    QHash<QString, std::vector<LinkItem>> insertions;
    for (const LinkItem& item : secondary) {
        // The copy the lookup table holds met its counterpart in the first pass; any other
        // copy of an identifier (one list holding it twice) still comes along, and the
        // de-duplication gives its members to the copy that stays.
        const bool chosen = counterparts.value(item.stableId) == &item;
        if (chosen && kept.contains(item.stableId)) {
            anchor = item.stableId;
            continue;
        }
        if (chosen && seen.contains(item.stableId)) {
            continue;
        }
        if (auto survivor = pruned(item, tombstones)) {
            insertions[anchor].push_back(std::move(*survivor));
        }
    }

    std::vector<LinkItem> level;
    level.reserve(surviving.size() + secondary.size());
    auto appendInsertions = [&level, &insertions](const QString& key) {
        auto it = insertions.find(key);
        if (it != insertions.end()) {
            for (LinkItem& item : *it) {
                level.push_back(std::move(item));
            }
        }
    };
    appendInsertions(QString());
    for (LinkItem& item : surviving) {
        const QString key = item.stableId;
        level.push_back(std::move(item));
        if (!key.isEmpty()) {
            appendInsertions(key);
        }
    }
    return level;
}

LinkItem LinkStore::mergeItem(const LinkItem& local, const LinkItem& remote, const Tombstones& tombstones,
                              bool preferRemoteOrder) const
{
    const qint64 localDate = itemDate(local);
    const qint64 remoteDate = itemDate(remote);
    const bool remoteWins =
        remoteDate > localDate || (remoteDate == localDate && remoteWinsTie(local, remote));
    const LinkItem& winner = remoteWins ? remote : local;

    if (local.isGroup() || remote.isGroup()) {
        LinkItem result = ownFields(winner);
        result.faviconData = winner.faviconData;
        result.children =
            mergeLevel(local.children.value_or(std::vector<LinkItem>{}),
                       remote.children.value_or(std::vector<LinkItem>{}), tombstones, preferRemoteOrder);
        result.bookmarkData = local.bookmarkData;
        return result;
    }
    LinkItem result = winner;
    result.bookmarkData = local.bookmarkData;
    if (local.type == LinkType::Note || remote.type == LinkType::Note) {
        const qint64 localContent = LinkStore::noteTextSeconds(local);
        const qint64 remoteContent = LinkStore::noteTextSeconds(remote);
        const bool remoteText = remoteContent > localContent ||
                                (remoteContent == localContent && remoteNoteContentWinsTie(local, remote));
        const LinkItem& text = remoteText ? remote : local;
        result.noteContent = text.noteContent;
        result.noteRTFData = text.noteRTFData;
        result.contentModifiedAt = text.contentModifiedAt;
    }
    return result;
}

std::vector<LinkItem> LinkStore::deduplicateByStableId(std::vector<LinkItem> links)
{
    // Every copy in pre-order, with the end of its subtree in that order.
    struct Copy
    {
        const LinkItem* item;
        qint64 end;
        qint64 date;
        qint64 parent;
    };
    std::vector<Copy> copies;
    std::unordered_map<const LinkItem*, qint64> indexOf;
    QHash<QString, qint64> newest;
    auto scan = [&](const std::vector<LinkItem>& list, qint64 parent, auto& self) -> void {
        for (const LinkItem& item : list) {
            const qint64 index = qint64(copies.size());
            const qint64 date = itemDate(item);
            copies.push_back(Copy{&item, 0, date, parent});
            indexOf.emplace(&item, index);
            auto it = newest.find(item.stableId);
            if (it == newest.end()) {
                newest.insert(item.stableId, date);
            } else if (date > *it) {
                *it = date;
            }
            if (item.children) {
                self(*item.children, index, self);
            }
            copies[size_t(index)].end = qint64(copies.size());
        }
    };
    scan(links, -1, scan);
    // Nearly always every stableId stands once, and the walk below would give the tree back
    // as it is.
    if (newest.size() == qsizetype(copies.size())) {
        return links;
    }

    // The stableIds above a copy, from the top level down.
    auto place = [&copies](qint64 index) {
        QStringList ids;
        for (qint64 p = copies[size_t(index)].parent; p >= 0; p = copies[size_t(p)].parent) {
            ids.prepend(copies[size_t(p)].item->stableId);
        }
        return ids;
    };
    // Of two copies with the newest date, the one every machine keeps whatever the order of
    // its walk (a link moved into two groups in one second): the greater tie key, then the
    // place that sorts first.
    auto beats = [&](qint64 candidate, qint64 held) {
        const LinkItem& a = *copies[size_t(candidate)].item;
        const LinkItem& b = *copies[size_t(held)].item;
        if (!sameOwnFields(a, b)) {
            const QByteArray ka = tieKey(a);
            const QByteArray kb = tieKey(b);
            if (ka != kb) {
                return ka > kb;
            }
        }
        return place(candidate) < place(held);
    };

    // The copy that stays has the newest date. The members of every other group copy go to
    // it, so no link that is not tombstoned is lost. A note's text follows its own date, as
    // in the merge of one link: a note moved on one machine keeps the text typed on another.
    QHash<QString, qint64> winner;
    QHash<QString, std::vector<qint64>> losingGroups;
    QHash<QString, qint64> newestText;
    for (qint64 i = 0; i < qint64(copies.size()); ++i) {
        const Copy& copy = copies[size_t(i)];
        const QString& id = copy.item->stableId;
        if (copy.item->type == LinkType::Note) {
            auto text = newestText.find(id);
            if (text == newestText.end()) {
                newestText.insert(id, i);
            } else if (newerNoteContent(*copy.item, *copies[size_t(*text)].item)) {
                *text = i;
            }
        }
        if (copy.date != newest.value(id)) {
            continue;
        }
        auto held = winner.find(id);
        if (held == winner.end()) {
            winner.insert(id, i);
        } else if (beats(i, *held)) {
            *held = i;
        }
    }
    for (qint64 i = 0; i < qint64(copies.size()); ++i) {
        const Copy& copy = copies[size_t(i)];
        const qint64 w = winner.value(copy.item->stableId);
        const bool holdsWinner = i < w && w < copy.end;
        if (i != w && copy.item->children && !copy.item->children->empty() && !holdsWinner) {
            losingGroups[copy.item->stableId].push_back(i);
        }
    }

    QSet<QString> emitted;
    // One copy of the walk: `out` receives what stands at its place.
    auto visit = [&](const LinkItem& item, std::vector<LinkItem>& out, auto& self) -> void {
        auto visitAll = [&](const std::vector<LinkItem>& list, std::vector<LinkItem>& into) {
            for (const LinkItem& child : list) {
                self(child, into, self);
            }
        };
        const qint64 index = indexOf.at(&item);
        const qint64 w = winner.value(item.stableId);
        if (index != w) {
            // A losing copy that holds the winner gives way to its own members.
            if (item.children && w > index && w < copies[size_t(index)].end) {
                visitAll(*item.children, out);
            }
            return;
        }
        if (emitted.contains(item.stableId)) {
            return;
        }
        emitted.insert(item.stableId);
        LinkItem copy = ownFields(item);
        copy.bookmarkData = item.bookmarkData;
        copy.faviconData = item.faviconData;
        if (const auto text = newestText.constFind(item.stableId); text != newestText.cend()) {
            const LinkItem& source = *copies[size_t(*text)].item;
            copy.noteContent = source.noteContent;
            copy.noteRTFData = source.noteRTFData;
            copy.contentModifiedAt = source.contentModifiedAt;
        }
        std::vector<LinkItem> adopted;
        for (qint64 loser : losingGroups.value(item.stableId)) {
            visitAll(*copies[size_t(loser)].item->children, adopted);
        }
        if (item.children) {
            std::vector<LinkItem> children;
            visitAll(*item.children, children);
            for (LinkItem& child : adopted) {
                children.push_back(std::move(child));
            }
            copy.children = std::move(children);
            out.push_back(std::move(copy));
        } else {
            // A winner that holds no members keeps the losers' members beside it.
            out.push_back(std::move(copy));
            for (LinkItem& child : adopted) {
                out.push_back(std::move(child));
            }
        }
    };
    std::vector<LinkItem> result;
    for (const LinkItem& item : links) {
        visit(item, result, visit);
    }

    // Copies moved into each other on two machines can leave a winner out of reach: it goes
    // to the end of the top level rather than being lost.
    for (qint64 i = 0; i < qint64(copies.size()); ++i) {
        const LinkItem& item = *copies[size_t(i)].item;
        if (!emitted.contains(item.stableId) && winner.value(item.stableId) == i) {
            visit(item, result, visit);
        }
    }
    return result;
}

} // namespace marbletray
