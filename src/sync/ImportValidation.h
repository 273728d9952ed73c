#pragma once

#include "model/LinkItem.h"

namespace marbletray::ImportValidation {

/// The levels of links an import accepts (depths 0 to 9).
inline constexpr qint64 maxImportDepth = 10;

/// Whether a link from outside may enter the tree: a name, a path for files, folders and
/// addresses, members that pass too, and no deeper than `maxImportDepth` levels.
bool isValidLink(const LinkItem& link, qint64 depth = 0);

/// Whether some link lies at depth `maxImportDepth` or deeper (top level = 0). The review of
/// a file's changes refuses the file whole on this alone.
bool nestsTooDeep(const std::vector<LinkItem>& links, qint64 depth = 0);

} // namespace marbletray::ImportValidation
