#include "model/LinkStore.h"

namespace marbletray {

// The favicon cache and search arrive with the favicon subsystem; until then these
// members do nothing, so start-up and the debug-mode reload can already call them.

void LinkStore::hydrateFaviconsFromDisk() {}
void LinkStore::cleanupOrphanFavicons() {}
void LinkStore::fetchAllFavicons() {}
void LinkStore::fetchFavicon(const LinkItem&) {}
void LinkStore::removeFavicon(const LinkItem&) {}

} // namespace marbletray
