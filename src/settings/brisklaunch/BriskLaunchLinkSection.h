#pragma once

#include "model/LinkItem.h"

#include <QString>

#include <optional>
#include <vector>

namespace marbletray {

/// The web links lying directly in one group of the link tree (or at its top level), offered
/// by the web-link sheet. Ids are made of group names and may repeat.
struct BriskLaunchLinkSection
{
    /// "·root" for the top level, else the group names from the outermost joined by "▸".
    QString id;
    /// None for the top level, else the group names joined by " ▸ ".
    std::optional<QString> title;
    std::vector<LinkItem> links;

    bool operator==(const BriskLaunchLinkSection&) const = default;
};

} // namespace marbletray
