#pragma once

#include "launch/BriskLaunchApp.h"

#include <optional>

namespace marbletray {

/// The slot the web-link sheet works on and, when it edits, the record the slot held when the
/// sheet opened (the sheet writes only while the slot still holds exactly that).
struct BriskLaunchWebSheet
{
    int index = 0;
    std::optional<BriskLaunchApp> existing;
};

} // namespace marbletray
