#pragma once

namespace marbletray {

/// Where a dragged link lands relative to a row of the links tree.
enum class DropPosition
{
    None,   ///< no landing place
    Before, ///< in front of the row's link, among its siblings
    Inside, ///< at the end of the row's group
    After,  ///< behind the row's link, among its siblings
};

} // namespace marbletray
