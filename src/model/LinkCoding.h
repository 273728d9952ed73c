#pragma once

#include "model/LinkDates.h"
#include "model/LinkItem.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <nlohmann/json.hpp>

#include <functional>
#include <optional>
#include <stdexcept>
#include <vector>

namespace marbletray {

/// The stored form of link records and the store's five shared JSON coders.
///
/// Every encoder writes each '/' inside strings as "\/", identifiers as upper-case UUID
/// text and bytes as Base64. Decoders are strict about types: a value of the wrong JSON
/// type makes the record unreadable, and a list fails as a whole when one record fails.
namespace LinkCoding {

/// One coder's settings.
struct Coder
{
    DateStyle dates = DateStyle::ReferenceSeconds;
    bool sortedKeys = false;
    bool pretty = false;
    /// For decoders: where the records come from.
    DateSource source = DateSource::Own;
};

/// Pretty, sorted keys, ISO 8601 dates: the export and sync document.
const Coder& exportEncoder();
/// Sorted keys, compact, ISO 8601 dates: checksums of the export document.
const Coder& checksumEncoder();
/// ISO 8601 dates, from outside: import, sync analysis, merge of the sync file.
const Coder& importDecoder();
/// Compact, unsorted, reference-date seconds: saving the tree.
const Coder& userDefaultsEncoder();
/// Reference-date seconds: loading the tree.
const Coder& userDefaultsDecoder();

/// One record in its stored form, keys in field order.
nlohmann::ordered_json toJson(const LinkItem& item, DateStyle dates);
/// A list of records.
nlohmann::ordered_json toJson(const std::vector<LinkItem>& items, DateStyle dates);

/// What reading made up because the stored form lacked it, and what it left out.
struct ReadReport
{
    /// An `id` or `stableId` was missing (or null) somewhere and a new one was made.
    bool generatedIdentity = false;
    /// The members of groups at `LinkItem::maxTreeDepth`, each with its own members, in the
    /// order read: the read tree holds those groups empty. A tree never goes deeper, and a
    /// deep branch costs only itself.
    std::vector<LinkItem> tooDeep;
    /// The members that records other than groups carried, each with its own members, in
    /// the order read: such a record holds none, so they are left out of it and kept here.
    std::vector<LinkItem> strayMembers;
    /// The member lists that `tooDeep` and `strayMembers` came from, in the order read, each
    /// as the document holds it (compact JSON, unreadable records and all): their text
    /// before any missing `id` or `stableId` was made, so that it is the same at every read.
    std::vector<QByteArray> tooDeepStored;
    std::vector<QByteArray> strayMembersStored;
    /// Links in records that did not read, their nested members included (only when
    /// unreadable records are skipped).
    qint64 unreadableLinks = 0;
    /// Why the first of them did not read.
    QString firstUnreadableError;
};

/// What a list does with a record that does not read.
enum class UnreadableRecords
{
    FailAll,  ///< the list fails as a whole
    SkipEach, ///< the record is left out (and counted), at any depth; the rest reads
};

/// Reads one record. Throws `DecodeError` when the value is not a readable record. Members
/// below `LinkItem::maxTreeDepth`, and members of a record that is not a group, are left out
/// of the record and listed in `report`. With `SkipEach` (which needs a `report`) a member
/// that does not read is left out and counted instead of failing the record.
LinkItem fromJson(const nlohmann::ordered_json& value, DateStyle dates, ReadReport* report = nullptr,
                  DateSource source = DateSource::Own,
                  UnreadableRecords unreadable = UnreadableRecords::FailAll);

struct DecodeError : std::runtime_error
{
    using std::runtime_error::runtime_error;
};

/// The deepest nesting of arrays and objects that `parseJson` accepts.
inline constexpr int maxJsonDepth = 64;

/// Parses JSON text from storage or from outside, refusing nesting deeper than
/// `maxDepth` while it reads. Never throws; on failure `error` says why.
std::optional<nlohmann::ordered_json> parseJson(const QByteArray& bytes, QString* error = nullptr,
                                                int maxDepth = maxJsonDepth);

/// Serialises a JSON value with the coder's settings ('/' written "\/"). Invalid UTF-8 in
/// a string is replaced (and logged), never thrown.
QByteArray dump(const nlohmann::ordered_json& value, const Coder& coder);

/// Encodes a list of records with a coder.
QByteArray encodeLinks(const std::vector<LinkItem>& items, const Coder& coder);

/// `encodeLinks` of a compact coder made in contiguous pieces of the top level, on several
/// threads for a large tree: each piece is the array of its records; `joinLinkPieces` gives
/// the bytes of `encodeLinks`. `pieces`: how many at most (the processors when 0); a tree
/// lighter than `minNodes` per piece is fewer pieces, one when small.
std::vector<QByteArray> encodeLinkPieces(const std::vector<LinkItem>& items, const Coder& coder,
                                         int pieces = 0, qint64 minNodes = 2'000);
/// The bytes of the array that the pieces of `encodeLinkPieces` make together, part by part
/// in order, without joining them (to feed a digest, say).
void forEachPart(const std::vector<QByteArray>& pieces, const std::function<void(QByteArrayView)>& visit);
/// The array that the pieces of `encodeLinkPieces` make together.
QByteArray joinLinkPieces(const std::vector<QByteArray>& pieces);

struct DecodedLinks
{
    std::optional<std::vector<LinkItem>> links; ///< absent on failure
    QString error;                              ///< why it failed
    ReadReport report;
};
/// Decodes a JSON array of records with a coder. With `SkipEach` only a document that is not
/// a JSON array fails; records that do not read are left out and counted in the report.
DecodedLinks decodeLinks(const QByteArray& bytes, const Coder& coder,
                         UnreadableRecords unreadable = UnreadableRecords::FailAll);

/// The transfer form of drag and drop: default coder settings (reference-date seconds,
/// unsorted keys).
QByteArray encodeTransfer(const LinkItem& item);
std::optional<LinkItem> decodeTransfer(const QByteArray& bytes);

} // namespace LinkCoding
} // namespace marbletray
