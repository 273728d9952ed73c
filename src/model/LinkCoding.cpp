/*
 * Converts link trees to JSON bytes and back. Lists and transferred records are written through
 * LinkRecordWriter, while toJson and dump build and print a JSON value. Reading parses the bytes
 * into a document first, then readRecord and readListedRecord call each other down the tree. A
 * record that does not read raises DecodeError, which decodeLinks and decodeTransfer turn into an
 * error text or no result, while fromJson lets it through. What was skipped, misplaced, too deep
 * or given a new identity is gathered in a ReadReport on the way.
 */
#include "model/LinkCoding.h"

#include "model/LinkRecordKeys.h"
#include "model/LinkRecordWriter.h"
#include "model/LocalLinks.h"
#include "platform/Log.h"
#include "platform/ParallelChunks.h"
#include "platform/Utf8Text.h"
#include "platform/json/JsonReader.h"
#include "platform/json/JsonWriter.h"

#include <iterator>
#include <string_view>

namespace marbletray::LinkCoding {
namespace {

const Log linkCodingLog("LinkItem");

using ojson = nlohmann::ordered_json;

std::string utf8(const QString& text)
{
    const QByteArray bytes = text.toUtf8();
    return std::string(bytes.constData(), static_cast<size_t>(bytes.size()));
}

std::string base64(const QByteArray& data)
{
    const QByteArray text = data.toBase64();
    return std::string(text.constData(), static_cast<size_t>(text.size()));
}

QString qstring(const std::string& text)
{
    return Utf8Text::decode(text);
}

// A UUID text in its one 36-character form (either case, no braces).
std::optional<QUuid> parseUuid(const std::string& text)
{
    // QUuid::fromString also takes other spellings, such as one in braces, so the form is checked
    // here first: 36 characters, hyphens at 8, 13, 18 and 23, hex digits elsewhere.
    if (text.size() != 36) {
        return std::nullopt;
    }
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (i == 8 || i == 13 || i == 18 || i == 23) {
            if (c != '-') {
                return std::nullopt;
            }
        } else if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'))) {
            return std::nullopt;
        }
    }
    return QUuid::fromString(QLatin1String(text.data(), static_cast<qsizetype>(text.size())));
}

// Base64 as written by the encoders: standard alphabet, padded.
std::optional<QByteArray> parseBase64(const std::string& text)
{
    // Qt's decoder accepts text without padding, so the length is checked first: "TQ==" gives the
    // one byte "M", while "TQ" is refused. Empty text passes and gives empty data.
    if (text.size() % 4 != 0) {
        return std::nullopt;
    }
    auto result = QByteArray::fromBase64Encoding(
        QByteArray::fromRawData(text.data(), static_cast<qsizetype>(text.size())),
        QByteArray::AbortOnBase64DecodingErrors);
    if (!result) {
        return std::nullopt;
    }
    // fromRawData shares the caller's buffer only for the input; the result owns its bytes.
    return std::move(result.decoded);
}

// Throws with the key in front, as in: key "path": missing. The callers further up add where in
// the tree the record lies.
[[noreturn]] void fail(std::string_view key, const char* what)
{
    std::string message = "key \"";
    message.append(key);
    message.append("\": ");
    message.append(what);
    throw DecodeError(message);
}

const std::string& requireString(std::string_view key, const ojson& value)
{
    if (!value.is_string()) {
        fail(key, value.is_null() ? "null where a string is required" : "expected a string");
    }
    return value.get_ref<const std::string&>();
}

QByteArray escapeSlashes(const std::string& text)
{
    // Counting first lets the result be allocated once at its exact size: "a/b" has one slash and
    // takes 4 bytes.
    qsizetype slashes = 0;
    for (char c : text) {
        slashes += c == '/' ? 1 : 0;
    }
    if (slashes == 0) {
        return QByteArray(text.data(), static_cast<qsizetype>(text.size()));
    }
    // Outside strings JSON has no '/', so every one of them is inside a string.
    QByteArray out(static_cast<qsizetype>(text.size()) + slashes, Qt::Uninitialized);
    char* o = out.data();
    for (char c : text) {
        if (c == '/') {
            *o++ = '\\';
        }
        *o++ = c;
    }
    return out;
}

std::string dumpText(const ojson& value, const Coder& coder, nlohmann::json::error_handler_t handler)
{
    const int indent = coder.pretty ? 2 : -1;
    // ordered_json keeps the order of insertion; copying into nlohmann::json, which holds objects
    // in a std::map, sorts the keys at every level. An indent of -1 gives one line without spaces.
    if (coder.sortedKeys) {
        const nlohmann::json sorted(value);
        return sorted.dump(indent, ' ', false, handler);
    }
    return value.dump(indent, ' ', false, handler);
}

} // namespace

const Coder& exportEncoder()
{
    static const Coder coder{DateStyle::Iso8601, true, true};
    return coder;
}

const Coder& checksumEncoder()
{
    static const Coder coder{DateStyle::Iso8601, true, false};
    return coder;
}

const Coder& importDecoder()
{
    static const Coder coder{DateStyle::Iso8601, false, false, DateSource::Outside};
    return coder;
}

const Coder& userDefaultsEncoder()
{
    static const Coder coder{DateStyle::ReferenceSeconds, false, false};
    return coder;
}

// The date style must stay that of userDefaultsEncoder(), or the dates it stored would no longer
// read.
const Coder& userDefaultsDecoder()
{
    static const Coder coder{DateStyle::ReferenceSeconds, false, false};
    return coder;
}

// The put calls set the order of the keys, which lasts unless the coder sorts them. An absent
// optional is left out rather than written as null, while an empty member list is written as [],
// so a group without a list and one with an empty list stay apart when read back.
ojson toJson(const LinkItem& item, DateStyle dates)
{
    ojson record = ojson::object();
    auto& fields = record.get_ref<ojson::object_t&>();
    // Room for all 15 keys below, so that appending does not reallocate; a new key raises the
    // number.
    fields.reserve(15);
    // Keys are unique by construction, so the container's plain append is enough.
    auto put = [&fields](const char* key, ojson value) { fields.emplace_back(key, std::move(value)); };
    auto putDate = [&put, dates](const char* key, const std::optional<QDateTime>& date) {
        // An invalid date has no stored form; it is left out like an absent one.
        if (date && date->isValid()) {
            put(key, encodeDate(*date, dates));
        }
    };

    put("id", utf8(uuidString(item.id)));
    put("name", utf8(item.name));
    put("path", utf8(item.path));
    put("type", utf8(rawValue(item.type)));
    if (item.children) {
        put("children", toJson(*item.children, dates));
    }
    if (item.bookmarkData) {
        put("bookmarkData", base64(*item.bookmarkData));
    }
    if (item.customIconName) {
        put("customIconName", utf8(*item.customIconName));
    }
    if (item.customIconColor) {
        put("customIconColor", utf8(*item.customIconColor));
    }
    put("stableId", utf8(item.stableId));
    putDate("createdAt", item.createdAt);
    putDate("modifiedAt", item.modifiedAt);
    if (item.noteContent) {
        put("noteContent", utf8(*item.noteContent));
    }
    if (item.noteRTFData) {
        put("noteRTFData", base64(*item.noteRTFData));
    }
    if (item.noteColoredInMenu) {
        put("noteColoredInMenu", *item.noteColoredInMenu);
    }
    putDate("contentModifiedAt", item.contentModifiedAt);
    return record;
}

ojson toJson(const std::vector<LinkItem>& items, DateStyle dates)
{
    ojson list = ojson::array();
    auto& elements = list.get_ref<ojson::array_t&>();
    elements.reserve(items.size());
    for (const LinkItem& item : items) {
        elements.push_back(toJson(item, dates));
    }
    return list;
}

// A saved tree at the depth limit nests an object and a member list per level inside its
// outer list; documents that wrap the tree add a few levels more.
static_assert(2 * (LinkItem::maxTreeDepth + 1) + 1 + 4 < maxJsonDepth,
              "a tree at the depth limit must stay within the JSON nesting cap");

// How many links a stored record holds: itself and every element nested in its members,
// whether or not they would read.
static qint64 countStoredRecords(const ojson& value)
{
    // A group holding two records, one of which holds a third, counts 1 + 1 + (1 + 1) = 4. An
    // element that is not an object counts 1.
    qint64 count = 1;
    if (value.is_object()) {
        const auto children = value.find("children");
        if (children != value.end() && children->is_array()) {
            for (const ojson& child : children->get_ref<const ojson::array_t&>()) {
                count += countStoredRecords(child);
            }
        }
    }
    return count;
}

static LinkItem readRecord(const ojson& value, DateStyle dates, ReadReport* report, DateSource source,
                           qint64 depth, UnreadableRecords unreadable);

// A stored value as compact text, as read: what names a copy of links left out.
static QByteArray storedText(const ojson& value)
{
    // Replacing invalid UTF-8 keeps dump() from throwing on it, so a branch can be set aside even
    // when its strings hold bad bytes.
    const std::string text = value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    return QByteArray(text.data(), qsizetype(text.size()));
}

// One record of a list at `depth`. With `SkipEach`, a record that does not read adds its
// links to the report's count and gives none; what it reported before failing is dropped
// with it, so that nothing is counted twice.
static std::optional<LinkItem> readListedRecord(const ojson& value, DateStyle dates, ReadReport* report,
                                                DateSource source, qint64 depth, UnreadableRecords unreadable)
{
    // Without a report there is nowhere to count a skipped record, so a failure throws even with
    // SkipEach.
    if (unreadable == UnreadableRecords::FailAll || !report) {
        return readRecord(value, dates, report, source, depth, unreadable);
    }
    // Records below this one add to `own`, which reaches the caller's report only once the whole
    // record has read. If the record fails after two of its members were skipped, its stored form
    // is counted whole, those two included, and `own` is dropped.
    ReadReport own;
    try {
        LinkItem item = readRecord(value, dates, &own, source, depth, unreadable);
        report->generatedIdentity |= own.generatedIdentity;
        std::move(own.tooDeep.begin(), own.tooDeep.end(), std::back_inserter(report->tooDeep));
        std::move(own.strayMembers.begin(), own.strayMembers.end(), std::back_inserter(report->strayMembers));
        std::move(own.tooDeepStored.begin(), own.tooDeepStored.end(),
                  std::back_inserter(report->tooDeepStored));
        std::move(own.strayMembersStored.begin(), own.strayMembersStored.end(),
                  std::back_inserter(report->strayMembersStored));
        report->unreadableLinks += own.unreadableLinks;
        if (report->firstUnreadableError.isEmpty()) {
            report->firstUnreadableError = own.firstUnreadableError;
        }
        return item;
    } catch (const DecodeError& e) {
        report->unreadableLinks += countStoredRecords(value);
        if (report->firstUnreadableError.isEmpty()) {
            report->firstUnreadableError = QString::fromUtf8(e.what());
        }
        return std::nullopt;
    }
}

// `depth`: where the record lies in the tree (top level = 0).
static LinkItem readRecord(const ojson& value, DateStyle dates, ReadReport* report, DateSource source,
                           qint64 depth, UnreadableRecords unreadable)
{
    if (!value.is_object()) {
        throw DecodeError("expected a record (a JSON object)");
    }
    LinkItem item;
    std::optional<std::vector<LinkItem>> members;
    const ojson* storedMembers = nullptr;
    bool hasId = false;
    bool hasName = false;
    bool hasPath = false;
    bool hasType = false;
    bool hasStableId = false;

    // For the optional keys null reads the same as an absent key; a value of the wrong type still
    // fails the record.
    auto optionalString = [](const std::string& key, const ojson& v) -> std::optional<QString> {
        if (v.is_null()) {
            return std::nullopt;
        }
        return qstring(requireString(key, v));
    };
    auto optionalBytes = [](const std::string& key, const ojson& v) -> std::optional<QByteArray> {
        if (v.is_null()) {
            return std::nullopt;
        }
        auto bytes = parseBase64(requireString(key, v));
        if (!bytes) {
            fail(key, "invalid Base64 data");
        }
        return bytes;
    };
    auto optionalDate = [dates, source](const std::string& key, const ojson& v) -> std::optional<QDateTime> {
        if (v.is_null()) {
            return std::nullopt;
        }
        auto date = decodeDate(v, dates, source);
        if (!date) {
            fail(key, dates == DateStyle::Iso8601
                          ? "expected an ISO 8601 date text of the years 1 to 9999"
                          : "expected a number of seconds within the years 1 to 9999");
        }
        return date;
    };

    // Keys may come in any order, so the loop only collects them; required keys, the place of the
    // members and a missing identity are settled after it. Unknown keys are passed over, and as
    // the item has no place for them, writing it again loses them.
    for (const auto& [key, v] : value.get_ref<const ojson::object_t&>()) {
        switch (keyOf(key)) {
        case Key::Id:
            // A null id counts as missing and is replaced further down, but a text that is not a
            // UUID fails the record.
            if (!v.is_null()) {
                const auto id = parseUuid(requireString(key, v));
                if (!id) {
                    fail(key, "not a UUID text");
                }
                item.id = *id;
                hasId = true;
            }
            break;
        case Key::Name:
            item.name = qstring(requireString(key, v));
            hasName = true;
            break;
        case Key::Path:
            item.path = qstring(requireString(key, v));
            hasPath = true;
            break;
        case Key::Type: {
            const auto type = linkTypeFromRaw(qstring(requireString(key, v)));
            if (!type) {
                fail(key, "not a kind of link");
            }
            item.type = *type;
            hasType = true;
            break;
        }
        case Key::Children: {
            if (v.is_null()) {
                break;
            }
            if (!v.is_array()) {
                fail(key, "expected an array of records");
            }
            const auto& elements = v.get_ref<const ojson::array_t&>();
            std::vector<LinkItem> children;
            children.reserve(elements.size());
            for (size_t i = 0; i < elements.size(); ++i) {
                // Each level adds its index on the way out, so a failure reads like: children[2]:
                // children[0]: key "type": missing. It gets here only when failures are not being
                // skipped, since readListedRecord otherwise keeps them to itself.
                try {
                    if (std::optional<LinkItem> child =
                            readListedRecord(elements[i], dates, report, source, depth + 1, unreadable)) {
                        children.push_back(std::move(*child));
                    }
                } catch (const DecodeError& e) {
                    throw DecodeError("children[" + std::to_string(i) + "]: " + e.what());
                }
            }
            // Where they go depends on the kind, which may come later in the record.
            members = std::move(children);
            storedMembers = &v;
            break;
        }
        case Key::BookmarkData:
            item.bookmarkData = optionalBytes(key, v);
            break;
        case Key::CustomIconName:
            item.customIconName = optionalString(key, v);
            break;
        case Key::CustomIconColor:
            item.customIconColor = optionalString(key, v);
            break;
        case Key::StableId:
            if (!v.is_null()) {
                item.stableId = qstring(requireString(key, v));
                hasStableId = true;
            }
            break;
        case Key::CreatedAt:
            item.createdAt = optionalDate(key, v);
            break;
        case Key::ModifiedAt:
            item.modifiedAt = optionalDate(key, v);
            break;
        case Key::NoteContent:
            item.noteContent = optionalString(key, v);
            break;
        case Key::NoteRTFData:
            item.noteRTFData = optionalBytes(key, v);
            break;
        case Key::NoteColoredInMenu:
            if (!v.is_null()) {
                if (!v.is_boolean()) {
                    fail(key, "expected true or false");
                }
                item.noteColoredInMenu = v.get<bool>();
            }
            break;
        case Key::ContentModifiedAt:
            item.contentModifiedAt = optionalDate(key, v);
            break;
        case Key::Unknown:
            break;
        }
    }

    // No default can take the place of a name, path or type, so a missing one fails the record.
    // With several missing, the error names the first in this order.
    if (!hasName) {
        fail("name", "missing");
    }
    if (!hasPath) {
        fail("path", "missing");
    }
    if (!hasType) {
        fail("type", "missing");
    }
    if (members) {
        if (!item.isGroup()) {
            // Only groups hold members: those of any other record could never be found, moved
            // or removed in the tree, and peers drop them. They are left out of the record and
            // handed to the caller, who keeps them aside; nothing goes silently.
            if (report && !members->empty()) {
                // The report gets both forms: the links as read, and one raw text for the record
                // that held them. The raw text also keeps what reading loses, such as unknown keys
                // and skipped records.
                std::move(members->begin(), members->end(), std::back_inserter(report->strayMembers));
                report->strayMembersStored.push_back(storedText(*storedMembers));
            }
        } else if (depth == LinkItem::maxTreeDepth && !members->empty()) {
            // Members below the deepest level a tree may hold: the record keeps its place and
            // the branch goes to the report, so one deep branch never costs the rest.
            if (report) {
                // The depth is tested for equality, so records below the limit keep their own
                // members and the branch arrives in the report whole, from its top, not level by
                // level.
                std::move(members->begin(), members->end(), std::back_inserter(report->tooDeep));
                report->tooDeepStored.push_back(storedText(*storedMembers));
            }
            // An empty list rather than none, so the group still has a member list.
            item.children.emplace();
        } else {
            item.children = std::move(*members);
        }
    }
    // Reading the same bytes twice gives two different new identities. The flag tells the caller
    // that the links now hold one the stored bytes lack.
    if (!hasId || !hasStableId) {
        if (!hasId) {
            item.id = QUuid::createUuid();
        }
        if (!hasStableId) {
            item.stableId = newUuidString();
        }
        if (report) {
            report->generatedIdentity = true;
        }
    }
    return item;
}

// The record itself must read: if it fails, DecodeError reaches the caller even with SkipEach,
// which covers only the records nested in it.
LinkItem fromJson(const ojson& value, DateStyle dates, ReadReport* report, DateSource source,
                  UnreadableRecords unreadable)
{
    return readRecord(value, dates, report, source, 0, unreadable);
}

std::optional<ojson> parseJson(const QByteArray& bytes, QString* error, int maxDepth)
{
    ojson document;
    QString parseError;
    if (!JsonReader::read(bytes, document, parseError, maxDepth)) {
        if (error) {
            *error = parseError;
        }
        return std::nullopt;
    }
    return document;
}

QByteArray dump(const ojson& value, const Coder& coder)
{
    std::string text;
    try {
        // Strict first, so that bad text is noticed and logged: nlohmann throws type_error on
        // invalid UTF-8. The second pass puts U+FFFD in its place, so the caller still gets a
        // document.
        text = dumpText(value, coder, nlohmann::json::error_handler_t::strict);
    } catch (const nlohmann::json::type_error&) {
        linkCodingLog.error("UTF-8 invalide remplacé pendant l'encodage JSON");
        text = dumpText(value, coder, nlohmann::json::error_handler_t::replace);
    }
    return escapeSlashes(text);
}

QByteArray encodeLinks(const std::vector<LinkItem>& items, const Coder& coder)
{
    LinkRecordWriter writer(coder);
    writer.list(items);
    return writer.take();
}

std::vector<QByteArray> encodeLinkPieces(const std::vector<LinkItem>& items, const Coder& coder, int pieces,
                                         qint64 minNodes)
{
    // Pretty text has line breaks next to the brackets, while forEachPart removes exactly one byte
    // at either end, so joined pieces would not match what encodeLinks gives.
    Q_ASSERT(!coder.pretty);
    const std::vector<size_t> bounds = ParallelChunks::split(LocalLinks::linkCounts(items), minNodes, pieces);
    // Bounds are the edges of the pieces, so two of them mean a single piece, which needs no
    // splitting.
    if (bounds.size() <= 2) {
        return {encodeLinks(items, coder)};
    }
    // One slot per piece is made beforehand, so each call writes only its own without a lock, and
    // the order stays that of the links. Bounds 0, 40, 100 give items 0 to 39 and 40 to 99.
    std::vector<QByteArray> out(bounds.size() - 1);
    ParallelChunks::forEach(out.size(), [&](size_t piece) {
        LinkRecordWriter writer(coder);
        writer.list(std::span<const LinkItem>(items.data() + bounds[piece], bounds[piece + 1] - bounds[piece]));
        out[piece] = writer.take();
    });
    return out;
}

// The views passed to `visit` point into `pieces` or at constant text, so `pieces` must outlive
// their use. Nothing is joined in memory here, which lets a caller take the parts one at a time.
void forEachPart(const std::vector<QByteArray>& pieces, const std::function<void(QByteArrayView)>& visit)
{
    const std::vector<QByteArrayView> filled = JsonWriter::filledPieces(pieces);
    if (filled.size() == 1) {
        visit(filled.front());
        return;
    }
    // "[a,b]", "[]" and "[c]" make "[a,b,c]".
    visit("[");
    // Commas go only between pieces that hold links, so an empty one leaves no gap. With none
    // filled, the two brackets alone make "[]".
    for (size_t i = 0; i < filled.size(); ++i) {
        if (i > 0) {
            visit(",");
        }
        visit(filled[i].sliced(1, filled[i].size() - 2));
    }
    visit("]");
}

QByteArray joinLinkPieces(const std::vector<QByteArray>& pieces)
{
    if (pieces.size() == 1) {
        return pieces.front();
    }
    // "[a,b]" and "[c]" give 1 + 4 + 2 = 7 bytes, the length of "[a,b,c]": each piece loses two
    // brackets and gains a comma or the closing bracket. An empty "[]" among them adds 1 byte that
    // goes unused.
    qsizetype size = 1;
    for (const QByteArray& piece : pieces) {
        size += piece.size() - 1;
    }
    QByteArray out;
    out.reserve(size);
    forEachPart(pieces, [&out](QByteArrayView part) { out.append(part); });
    return out;
}

// Gives either links or an error text. With SkipEach a record that does not read is only counted
// in the report; with FailAll the first one ends the whole read.
DecodedLinks decodeLinks(const QByteArray& bytes, const Coder& coder, UnreadableRecords unreadable)
{
    DecodedLinks result;
    QString parseError;
    const std::optional<ojson> document = parseJson(bytes, &parseError);
    if (!document) {
        result.error = parseError;
        return result;
    }
    if (!document->is_array()) {
        result.error = QStringLiteral("expected an array of records");
        return result;
    }
    const auto& elements = document->get_ref<const ojson::array_t&>();
    std::vector<LinkItem> links;
    links.reserve(elements.size());
    for (size_t i = 0; i < elements.size(); ++i) {
        try {
            if (std::optional<LinkItem> link =
                    readListedRecord(elements[i], coder.dates, &result.report, coder.source, 0, unreadable)) {
                links.push_back(std::move(*link));
            }
        } catch (const std::exception& e) {
            // The error starts with the index in the outer list, as in: [4]: children[2]: key
            // "path": missing. The report is emptied, so that nothing gathered before the failure
            // is taken for part of a result.
            result.error = QStringLiteral("[%1]: %2").arg(QString::number(i), QString::fromUtf8(e.what()));
            result.report = {};
            return result;
        }
    }
    result.links = std::move(links);
    return result;
}

QByteArray encodeTransfer(const LinkItem& item)
{
    // One record without an array around it, which is the form decodeTransfer expects; the date
    // styles of the two coders must agree as well.
    static const Coder transfer{};
    LinkRecordWriter writer(transfer);
    writer.record(item);
    return writer.take();
}

std::optional<LinkItem> decodeTransfer(const QByteArray& bytes)
{
    // Dropped and pasted records come from outside.
    static const Coder transfer{DateStyle::ReferenceSeconds, false, false, DateSource::Outside};
    const std::optional<ojson> document = parseJson(bytes);
    if (!document) {
        return std::nullopt;
    }
    try {
        ReadReport report;
        // A record without an id or stable id is still taken, as readRecord gives it new ones.
        LinkItem item = fromJson(*document, transfer.dates, &report, transfer.source);
        // A record of our own windows: one that does not fit the tree is none of ours.
        if (!report.tooDeep.empty() || !report.strayMembers.empty()) {
            return std::nullopt;
        }
        return item;
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

} // namespace marbletray::LinkCoding
