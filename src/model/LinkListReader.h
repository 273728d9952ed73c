#pragma once

#include "model/LinkCoding.h"
#include "model/LinkItem.h"

#include <nlohmann/json.hpp>

#include <optional>
#include <string>
#include <vector>

namespace marbletray {

/// Reads a list of records as `LinkCoding::fromJson` reads each, one after the other, the list
/// failing at its first record that does not read. A long list is read in contiguous chunks on
/// several threads, joined in order: the links, the report and the failure are the ones of
/// one pass from the first record to the last.
namespace LinkListReader {

struct Result
{
    /// The records read, in order (those before the failure when one failed).
    std::vector<LinkItem> links;
    /// The position of the first record that did not read, and why.
    std::optional<size_t> failedIndex;
    std::string failure;

    bool ok() const { return !failedIndex; }
};

/// Below this many records in all (members included), a list is read on one thread.
inline constexpr qint64 minChunkRecords = 256;

/// Reads `elements`; `report` gets what the records report, in the order of the records.
Result read(const nlohmann::ordered_json::array_t& elements, LinkCoding::DateStyle dates,
            LinkCoding::ReadReport* report, LinkCoding::DateSource source);

} // namespace LinkListReader
} // namespace marbletray
