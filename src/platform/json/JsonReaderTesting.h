#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

namespace marbletray {

/// How the JSON reader indexes the members of a large object, opened for tests, benchmarks
/// and the fuzzer alone: the program always reads with the defaults.
///
/// The index hashes keys with the process's random seed and counts the occupied slots its
/// look-ups pass over; an object whose keys pass over more of them than the allowance
/// (`probeSlack`, and `probesPerLookUp` more for every look-up and insertion) is switched
/// to a balanced tree ordered by hash and key. Fixing the seed lets keys that collide in the
/// index be found ahead, as someone who knew the seed would find them.
namespace JsonReaderTesting {

struct MemberIndexTuning
{
    /// Keys hashed with one fixed, known seed instead of the process's random one.
    bool fixedSeed = false;
    /// Only these bits of each hash kept: a narrow mask makes distinct keys share whole hashes.
    std::uint32_t hashMask = 0xffffffff;
    /// The allowance. Keys spread by the hash pass over about three slots per look-up at the
    /// fullest (slots filled to three quarters): thousands of objects of random keys, of 16
    /// to 200,000 members, stayed within half of it.
    std::size_t probeSlack = 1024;
    std::size_t probesPerLookUp = 8;
};

/// Replaces the tuning of the readers started from now on; none gives the defaults back.
void setMemberIndexTuning(std::optional<MemberIndexTuning> tuning);

/// The hash the index gives `key` under the current tuning. In a table of 2^k slots, the
/// key's first probe is the slot of the hash's low k bits.
std::uint32_t memberIndexHash(std::string_view key);

/// How many objects have had their index switched to the ordered one in this process.
std::size_t orderedIndexCount();

} // namespace JsonReaderTesting
} // namespace marbletray
