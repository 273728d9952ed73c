#include "model/LinkCoding.h"
#include "model/LinkStore.h"
#include "platform/Clock.h"
#include "platform/settings/Defaults.h"

#include <algorithm>

namespace marbletray {

LinkStore::Tombstones LinkStore::prunedTombstones(const Tombstones& tombstones)
{
    const QDateTime cutoff = now().addSecs(-tombstoneRetentionSeconds);
    Tombstones kept;
    for (const auto& [stableId, date] : tombstones) {
        if (date > cutoff) {
            kept.emplace_hint(kept.end(), stableId, date);
        }
    }
    return kept;
}

bool LinkStore::isTombstoned(const LinkItem& item, const Tombstones& tombstones)
{
    const auto it = tombstones.find(item.stableId);
    if (it == tombstones.end()) {
        return false;
    }
    // Whole seconds: the export file keeps no more, and a peer must decide alike. Saving a
    // note's text moves only its content date, and that is a change after the deletion too.
    const auto secs = [](const std::optional<QDateTime>& date) {
        return date && date->isValid() ? LinkCoding::wholeSeconds(*date)
                                       : LinkCoding::wholeSeconds(LinkCoding::distantPast());
    };
    const qint64 lastChange =
        std::max(secs(item.modifiedAt ? item.modifiedAt : item.createdAt), secs(item.contentModifiedAt));
    return LinkCoding::wholeSeconds(it->second) > lastChange;
}

void LinkStore::loadTombstones()
{
    Tombstones loaded;
    if (const auto stored = m_defaults.dictValue(deletedTombstonesKey())) {
        for (auto it = stored->cbegin(); it != stored->cend(); ++it) {
            // A malformed entry drops only itself: dropping the whole set would let every
            // deleted link come back through the next sync.
            if (it.value().typeId() != QMetaType::QDateTime || !it.value().toDateTime().isValid()) {
                continue;
            }
            loaded.emplace(it.key(), it.value().toDateTime());
        }
    }
    m_deletedTombstones = prunedTombstones(loaded);
}

void LinkStore::saveTombstones()
{
    m_deletedTombstones = prunedTombstones(m_deletedTombstones);
    QVariantMap stored;
    for (const auto& [stableId, date] : m_deletedTombstones) {
        stored.insert(stableId, date);
    }
    m_defaults.setValue(deletedTombstonesKey(), stored);
}

void LinkStore::recordTombstones(const LinkItem& item, const QDateTime& date)
{
    // The whole subtree shares one date; the set is stored once, after the last entry.
    auto record = [&](const LinkItem& node, auto& self) -> void {
        m_deletedTombstones[node.stableId] = date;
        if (node.children) {
            for (const LinkItem& child : *node.children) {
                self(child, self);
            }
        }
    };
    record(item, record);
    saveTombstones();
}

} // namespace marbletray
