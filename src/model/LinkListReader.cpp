#include "model/LinkListReader.h"

#include "platform/ParallelChunks.h"

#include <algorithm>
#include <atomic>
#include <exception>
#include <iterator>
#include <limits>

namespace marbletray::LinkListReader {
namespace {

using ojson = nlohmann::ordered_json;

// How many records a stored one holds, itself included: its weight in the split.
qint64 storedRecords(const ojson& value)
{
    // Compared as strings of known length: most records hold no members, and every key of
    // theirs is looked at.
    static const std::string membersKey("children");
    qint64 count = 1;
    if (value.is_object()) {
        const auto& fields = value.get_ref<const ojson::object_t&>();
        const auto members = std::find_if(fields.begin(), fields.end(),
                                          [](const auto& field) { return field.first == membersKey; });
        if (members != fields.end() && members->second.is_array()) {
            for (const ojson& member : members->second.get_ref<const ojson::array_t&>()) {
                count += storedRecords(member);
            }
        }
    }
    return count;
}

struct ChunkRead
{
    std::vector<LinkItem> links;
    LinkCoding::ReadReport report;
    std::optional<size_t> failedIndex;
    std::string failure;
    std::exception_ptr error; ///< anything but a record that does not read
};

void append(LinkCoding::ReadReport& into, LinkCoding::ReadReport&& part)
{
    into.generatedIdentity |= part.generatedIdentity;
    std::move(part.tooDeep.begin(), part.tooDeep.end(), std::back_inserter(into.tooDeep));
    std::move(part.strayMembers.begin(), part.strayMembers.end(), std::back_inserter(into.strayMembers));
    std::move(part.tooDeepStored.begin(), part.tooDeepStored.end(), std::back_inserter(into.tooDeepStored));
    std::move(part.strayMembersStored.begin(), part.strayMembersStored.end(),
              std::back_inserter(into.strayMembersStored));
    into.unreadableLinks += part.unreadableLinks;
    if (into.firstUnreadableError.isEmpty()) {
        into.firstUnreadableError = std::move(part.firstUnreadableError);
    }
}

} // namespace

Result read(const ojson::array_t& elements, LinkCoding::DateStyle dates, LinkCoding::ReadReport* report,
            LinkCoding::DateSource source)
{
    std::vector<qint64> weights;
    weights.reserve(elements.size());
    for (const ojson& element : elements) {
        weights.push_back(storedRecords(element));
    }
    const std::vector<size_t> bounds = ParallelChunks::split(weights, minChunkRecords);
    const size_t chunkCount = bounds.empty() ? 0 : bounds.size() - 1;
    std::vector<ChunkRead> chunks(chunkCount);
    // Records after a failure are never used: chunks stop once one before them failed.
    std::atomic<size_t> firstFailure{std::numeric_limits<size_t>::max()};
    ParallelChunks::forEach(chunkCount, [&](size_t c) {
        ChunkRead& chunk = chunks[c];
        chunk.links.reserve(bounds[c + 1] - bounds[c]);
        for (size_t i = bounds[c]; i < bounds[c + 1]; ++i) {
            if (i > firstFailure.load(std::memory_order_relaxed)) {
                return;
            }
            try {
                chunk.links.push_back(
                    LinkCoding::fromJson(elements[i], dates, report ? &chunk.report : nullptr, source));
            } catch (const LinkCoding::DecodeError& e) {
                chunk.failedIndex = i;
                chunk.failure = e.what();
            } catch (...) {
                chunk.error = std::current_exception();
            }
            if (chunk.failedIndex || chunk.error) {
                size_t seen = firstFailure.load(std::memory_order_relaxed);
                while (i < seen && !firstFailure.compare_exchange_weak(seen, i, std::memory_order_relaxed)) {
                }
                return;
            }
        }
    });

    // Joined in order up to the first chunk that failed: with it, what one pass would have
    // read and reported before stopping there.
    Result result;
    result.links.reserve(elements.size());
    for (ChunkRead& chunk : chunks) {
        if (chunk.error) {
            std::rethrow_exception(chunk.error);
        }
        std::move(chunk.links.begin(), chunk.links.end(), std::back_inserter(result.links));
        if (report) {
            append(*report, std::move(chunk.report));
        }
        if (chunk.failedIndex) {
            result.failedIndex = chunk.failedIndex;
            result.failure = std::move(chunk.failure);
            break;
        }
    }
    return result;
}

} // namespace marbletray::LinkListReader
