#include "sync/ReplacePlan.h"

#include "model/LinkStore.h"

#include <QHash>

namespace marbletray {

namespace {

// Export files carry no favicons: a link of the same id and address keeps the icon it had, as
// the favicon cache on disk would give it at the next start, instead of fetching every icon
// again. Every member list is written through, so one shared with the caller's tree is
// copied first and none stays shared.
void keepFavicons(std::vector<LinkItem>& links, const QHash<QUuid, const LinkItem*>& icons)
{
    for (LinkItem& link : links) {
        if (link.type == LinkType::Url && !link.faviconData) {
            const LinkItem* before = icons.value(link.id);
            if (before && before->type == LinkType::Url && before->path == link.path) {
                link.faviconData = before->faviconData;
            }
        }
        if (link.children) {
            keepFavicons(link.children->edit(), icons);
        }
    }
}

} // namespace

ReplacePlan ReplacePlan::make(std::vector<LinkItem> imported, const std::vector<LinkItem>& tree)
{
    QHash<QUuid, const LinkItem*> icons;
    forEachNode(tree, [&icons](const LinkItem& link) {
        if (link.faviconData) {
            icons.insert(link.id, &link);
        }
    });

    ReplacePlan plan;
    keepFavicons(imported, icons);
    plan.links = std::move(imported);
    plan.index = LinkTreeIndex::of(plan.links);
    plan.importedIds = LinkStore::collectAllStableIds(plan.links);
    forEachNode(tree, [&plan](const LinkItem& link) {
        if (!plan.importedIds.contains(link.stableId)) {
            plan.dropped.append(link.stableId);
        }
    });
    return plan;
}

} // namespace marbletray
