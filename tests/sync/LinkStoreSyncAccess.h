#pragma once

#include "model/LinkStore.h"
#include "sync/ExportData.h"

namespace marbletray {

/// The store's private members that the sync tests drive directly.
class LinkStoreTestAccess
{
public:
    static void applySyncSettings(LinkStore& store, const ExportData& document)
    {
        store.applySyncSettings(document);
    }
    static bool isValidLink(const LinkItem& link, qint64 depth = 0)
    {
        return LinkStore::isValidLink(link, depth);
    }
};

} // namespace marbletray
