/*
 * Turns an ExportData into JSON bytes and back. Reading runs from `decode` (size limit, parse)
 * through `fromJson` to `readDocument`, whose helpers throw ReadError at the first member they
 * refuse; `fromJson` turns that into an error text and an empty result, so a document is read
 * whole or not at all. Writing runs through `encode`, which puts the top-level members in key
 * order and takes the links either from pieces encoded beforehand or from the record writer.
 * `settingsEncoding` shares the block writers but gives a string of the settings alone, made for
 * comparing.
 */
#include "sync/ExportCoding.h"

#include "model/LinkDates.h"
#include "model/LinkListReader.h"
#include "model/LinkRecordWriter.h"
#include "platform/Utf8Text.h"
#include "platform/json/JsonWriter.h"

#include <limits>
#include <stdexcept>
#include <string>
#include <unordered_map>

namespace marbletray::ExportCoding {
namespace {

using ojson = nlohmann::ordered_json;
using LinkCoding::DateSource;
using LinkCoding::DateStyle;

// Text that is not valid UTF-16 is replaced by `toUtf8`, so two different strings can give the
// same bytes; the tombstone writer has to allow for that.
std::string utf8(const QString& text)
{
    // The size is passed on explicitly, so a NUL inside the text does not cut it short.
    const QByteArray bytes = text.toUtf8();
    return std::string(bytes.constData(), static_cast<size_t>(bytes.size()));
}

QString qstring(const std::string& text)
{
    return Utf8Text::decode(text);
}

// Carries a reason from any depth of the readers up to `fromJson`, the one place that catches it.
// A reader called from outside that `try` would let it escape.
struct ReadError : std::runtime_error
{
    using std::runtime_error::runtime_error;
};

// `where` is the full path of the key: "weatherSettings.manualCity" with "missing" gives `key
// "weatherSettings.manualCity": missing`.
[[noreturn]] void fail(const std::string& where, const char* what)
{
    throw ReadError("key \"" + where + "\": " + what);
}

// An explicit null counts as absent: an optional member then reads as unset, and a required one
// fails as "missing". The pointer leads into the parsed value and lasts only as long as that does.
const ojson* member(const ojson& object, const char* key)
{
    const auto it = object.find(key);
    if (it == object.end() || it->is_null()) {
        return nullptr;
    }
    return &*it;
}

// Here `where` is the prefix before the key, its final dot included, and empty at the top level;
// the `as...` readers take the full path instead. Mixing the two up only shows in the error texts.
const ojson& required(const ojson& object, const char* key, const std::string& where)
{
    const ojson* value = member(object, key);
    if (!value) {
        fail(where + key, "missing");
    }
    return *value;
}

QString asString(const ojson& value, const std::string& where)
{
    if (!value.is_string()) {
        fail(where, "expected a string");
    }
    return qstring(value.get_ref<const std::string&>());
}

bool asBool(const ojson& value, const std::string& where)
{
    if (!value.is_boolean()) {
        fail(where, "expected true or false");
    }
    return value.get<bool>();
}

qint64 asInteger(const ojson& value, const std::string& where)
{
    // A number written as 3.0 is a floating-point value to the parser and is refused, whole or
    // not.
    if (!value.is_number_integer()) {
        fail(where, "expected an integer");
    }
    // The parser holds non-negative integers as unsigned, so 9223372036854775808 gets this far
    // although it is one more than a qint64 holds; the conversion below would turn it into a
    // negative number.
    if (value.is_number_unsigned() &&
        value.get<quint64>() > static_cast<quint64>(std::numeric_limits<qint64>::max())) {
        fail(where, "integer out of range");
    }
    return value.get<qint64>();
}

QDateTime asDate(const ojson& value, const std::string& where, DateSource source = DateSource::Outside)
{
    auto date = LinkCoding::decodeDate(value, DateStyle::Iso8601, source);
    if (!date) {
        fail(where, "expected a date in the form 2025-03-14T09:26:53Z");
    }
    return *date;
}

const ojson& asObject(const ojson& value, const std::string& where)
{
    if (!value.is_object()) {
        fail(where, "expected an object");
    }
    return value;
}

// Only an absent or null member gives nullopt; one that is there with the wrong type still throws
// through `read`. The result type follows from what `read` returns, so the same template serves
// plain values and whole blocks. With "weatherSettings." and "menuBarOnly", `read` is told the
// path "weatherSettings.menuBarOnly".
template <typename Read>
auto optionalField(const ojson& object, const char* key, const std::string& where, Read read)
    -> std::optional<decltype(read(object, std::string()))>
{
    const ojson* value = member(object, key);
    if (!value) {
        return std::nullopt;
    }
    return read(*value, where + key);
}

std::optional<QString> optString(const ojson& object, const char* key, const std::string& where)
{
    return optionalField(object, key, where, asString);
}

std::optional<bool> optBool(const ojson& object, const char* key, const std::string& where)
{
    return optionalField(object, key, where, asBool);
}

std::optional<qint64> optInteger(const ojson& object, const char* key, const std::string& where)
{
    return optionalField(object, key, where, asInteger);
}

// A block that is present must be complete: a missing `locationMode` fails the whole document, not
// just the weather. Keys not looked up here are ignored. The other block readers work the same
// way.
ExportWeatherSettings readWeather(const ojson& value, const std::string& where)
{
    const ojson& o = asObject(value, where);
    const std::string at = where + ".";
    ExportWeatherSettings block;
    block.locationMode = asString(required(o, "locationMode", at), at + "locationMode");
    block.manualCity = asString(required(o, "manualCity", at), at + "manualCity");
    block.temperatureUnit = optString(o, "temperatureUnit", at);
    block.menuBarOnly = optBool(o, "menuBarOnly", at);
    block.displayStyle = optString(o, "displayStyle", at);
    return block;
}

// One reader for the two blocks that have the same members; `readDocument` names the type wanted.
// A member added to only one of them needs a reader of its own.
template <typename Block> Block readDisplayBlock(const ojson& value, const std::string& where)
{
    const ojson& o = asObject(value, where);
    const std::string at = where + ".";
    Block block;
    block.displayMode = asString(required(o, "displayMode", at), at + "displayMode");
    block.menuBarOnly = optBool(o, "menuBarOnly", at);
    return block;
}

ExportWiFiSettings readWiFi(const ojson& value, const std::string& where)
{
    const ojson& o = asObject(value, where);
    const std::string at = where + ".";
    ExportWiFiSettings block;
    block.isEnabled = asBool(required(o, "isEnabled", at), at + "isEnabled");
    // An absent `apNames` leaves the map unset, while `{}` gives a map that is set and empty; the
    // writer keeps the two apart as well.
    if (const ojson* names = member(o, "apNames")) {
        const ojson& object = asObject(*names, at + "apNames");
        QMap<QString, QString> map;
        // Values go straight to `asString`, not through `member`, so a null name is an error here
        // and not an absent one. If two keys decode to the same text, the later name replaces the
        // earlier.
        for (const auto& [key, name] : object.get_ref<const ojson::object_t&>()) {
            map.insert(qstring(key), asString(name, at + "apNames." + key));
        }
        block.apNames = std::move(map);
    }
    return block;
}

ExportClipboardSettings readClipboard(const ojson& value, const std::string& where)
{
    const ojson& o = asObject(value, where);
    const std::string at = where + ".";
    ExportClipboardSettings block;
    block.isEnabled = asBool(required(o, "isEnabled", at), at + "isEnabled");
    block.menuBarOnly = optBool(o, "menuBarOnly", at);
    block.iconColor = optString(o, "iconColor", at);
    return block;
}

// The two integers are kept as read; nothing here limits their range.
ExportCalendarSettings readCalendar(const ojson& value, const std::string& where)
{
    const ojson& o = asObject(value, where);
    const std::string at = where + ".";
    ExportCalendarSettings block;
    block.isEnabled = asBool(required(o, "isEnabled", at), at + "isEnabled");
    block.menuBarOnly = optBool(o, "menuBarOnly", at);
    block.iconColor = optString(o, "iconColor", at);
    block.maxEvents = optInteger(o, "maxEvents", at);
    block.displayScope = optInteger(o, "displayScope", at);
    return block;
}

// Nothing is required, so `{}` is a valid block with every field unset, which is not the same as
// having no block.
ExportGeneralSettings readGeneral(const ojson& value, const std::string& where)
{
    const ojson& o = asObject(value, where);
    const std::string at = where + ".";
    ExportGeneralSettings block;
    block.confirmBeforeQuit = optBool(o, "confirmBeforeQuit", at);
    block.menuletIcon = optString(o, "menuletIcon", at);
    block.globalShortcutEnabled = optBool(o, "globalShortcutEnabled", at);
    block.globalShortcutKeyCode = optInteger(o, "globalShortcutKeyCode", at);
    block.globalShortcutModifiers = optInteger(o, "globalShortcutModifiers", at);
    return block;
}

std::vector<LinkItem> readLinks(const ojson& value, DateSource source, LinkCoding::ReadReport* report)
{
    if (!value.is_array()) {
        fail("links", "expected an array of links");
    }
    LinkListReader::Result read =
        LinkListReader::read(value.get_ref<const ojson::array_t&>(), DateStyle::Iso8601, report, source);
    if (!read.ok()) {
        // The failure is placed by the index the list reader gives, as in `links[3]: ...`, since a
        // link has no key of its own in the document.
        throw ReadError("links[" + std::to_string(*read.failedIndex) + "]: " + read.failure);
    }
    // `links` is a member of a local, which a return statement does not move by itself; without
    // the move the whole list would be copied.
    return std::move(read.links);
}

std::vector<std::optional<BriskLaunchApp>> readSlots(const ojson& value)
{
    if (!value.is_array()) {
        fail("briskLaunchApps", "expected an array of slots");
    }
    std::vector<std::optional<BriskLaunchApp>> slots;
    const auto& elements = value.get_ref<const ojson::array_t&>();
    for (size_t i = 0; i < elements.size(); ++i) {
        // A null is an empty slot and must keep its place: `[null, {...}]` gives two slots with
        // the app at index 1. Skipping it would shift every app after it.
        if (elements[i].is_null()) {
            slots.emplace_back();
            continue;
        }
        QString error;
        std::optional<BriskLaunchApp> app = BriskLaunchApp::fromJson(elements[i], &error);
        if (!app) {
            throw ReadError("briskLaunchApps[" + std::to_string(i) + "]: " + utf8(error));
        }
        slots.push_back(std::move(app));
    }
    return slots;
}

// Members are looked up by key, so their order in the file does not matter; the order of the reads
// below only decides which of several errors is reported. `version` must be an integer but is not
// compared with anything here.
ExportData readDocument(const ojson& o, DateSource source, LinkCoding::ReadReport* report)
{
    // Checked before any lookup: a lookup in an array or a number finds nothing, and the error
    // would then be a misleading missing "version".
    if (!o.is_object()) {
        throw ReadError("expected an export document (a JSON object)");
    }
    ExportData document;
    document.version = asInteger(required(o, "version", ""), "version");
    document.appVersion = asString(required(o, "appVersion", ""), "appVersion");
    document.appBuild = asString(required(o, "appBuild", ""), "appBuild");
    document.exportDate = asDate(required(o, "exportDate", ""), "exportDate", source);
    document.links = readLinks(required(o, "links", ""), source, report);
    document.briskLaunchEnabled = optBool(o, "briskLaunchEnabled", "");
    if (const ojson* slots = member(o, "briskLaunchApps")) {
        document.briskLaunchApps = readSlots(*slots);
    }
    // The prefix is empty at the top level, so the block reader gets "weatherSettings" as its path
    // and adds the dot for its own members.
    document.weatherSettings = optionalField(o, "weatherSettings", "", readWeather);
    document.systemInfoSettings =
        optionalField(o, "systemInfoSettings", "", readDisplayBlock<ExportSystemInfoSettings>);
    document.networkSettings =
        optionalField(o, "networkSettings", "", readDisplayBlock<ExportNetworkSettings>);
    document.wifiSettings = optionalField(o, "wifiSettings", "", readWiFi);
    document.clipboardSettings = optionalField(o, "clipboardSettings", "", readClipboard);
    document.calendarSettings = optionalField(o, "calendarSettings", "", readCalendar);
    if (const ojson* order = member(o, "widgetOrder")) {
        if (!order->is_array()) {
            fail("widgetOrder", "expected an array of strings");
        }
        QStringList kinds;
        // The order and any repeated kinds are kept. All elements share one path, so an error says
        // that some element is not a string but not which.
        for (const ojson& kind : order->get_ref<const ojson::array_t&>()) {
            kinds.append(asString(kind, "widgetOrder[]"));
        }
        document.widgetOrder = std::move(kinds);
    }
    document.generalSettings = optionalField(o, "generalSettings", "", readGeneral);
    document.lastModifiedBy = optString(o, "lastModifiedBy", "");
    document.lastModifiedByMachineId = optString(o, "lastModifiedByMachineId", "");
    document.checksum = optString(o, "checksum", "");
    // `optionalField` calls its reader with a value and a path only, so the lambda brings `source`
    // along.
    document.settingsModifiedAt =
        optionalField(o, "settingsModifiedAt", "",
                      [source](const ojson& v, const std::string& at) { return asDate(v, at, source); });
    if (const ojson* tombstones = member(o, "deletedTombstones")) {
        const ojson& object = asObject(*tombstones, "deletedTombstones");
        std::map<QString, QDateTime> dates;
        for (const auto& [key, date] : object.get_ref<const ojson::object_t&>()) {
            // A duplicate key keeps its last value, as the parser does.
            dates[qstring(key)] = asDate(date, "deletedTombstones." + key, source);
        }
        document.deletedTombstones = std::move(dates);
    }
    return document;
}

// Pretty text of a value nested one level deep: every line break is structural (strings
// escape theirs), so indenting after each one moves the whole value.
QByteArray nested(const ojson& value, const LinkCoding::Coder& coder)
{
    QByteArray text = LinkCoding::dump(value, coder);
    if (coder.pretty) {
        // The first line is left alone because it follows the key on the same line; the closing
        // bracket ends up two spaces in, level with the key.
        text.replace('\n', QByteArrayLiteral("\n  "));
    }
    return text;
}

} // namespace

// Unset fields are left out, not written as null, in this and the other block writers. The fields
// written without a test are the ones the matching reader requires, so the two sides must change
// together.
ojson toJson(const ExportWeatherSettings& block)
{
    ojson o = ojson::object();
    o["locationMode"] = utf8(block.locationMode);
    o["manualCity"] = utf8(block.manualCity);
    if (block.temperatureUnit) {
        o["temperatureUnit"] = utf8(*block.temperatureUnit);
    }
    if (block.menuBarOnly) {
        o["menuBarOnly"] = *block.menuBarOnly;
    }
    if (block.displayStyle) {
        o["displayStyle"] = utf8(*block.displayStyle);
    }
    return o;
}

ojson toJson(const ExportSystemInfoSettings& block)
{
    ojson o = ojson::object();
    o["displayMode"] = utf8(block.displayMode);
    if (block.menuBarOnly) {
        o["menuBarOnly"] = *block.menuBarOnly;
    }
    return o;
}

ojson toJson(const ExportNetworkSettings& block)
{
    ojson o = ojson::object();
    o["displayMode"] = utf8(block.displayMode);
    if (block.menuBarOnly) {
        o["menuBarOnly"] = *block.menuBarOnly;
    }
    return o;
}

ojson toJson(const ExportWiFiSettings& block)
{
    ojson o = ojson::object();
    o["isEnabled"] = block.isEnabled;
    // An empty map is written as `{}` and not dropped, so it reads back as set.
    if (block.apNames) {
        ojson names = ojson::object();
        for (auto it = block.apNames->cbegin(); it != block.apNames->cend(); ++it) {
            names[utf8(it.key())] = utf8(it.value());
        }
        o["apNames"] = std::move(names);
    }
    return o;
}

ojson toJson(const ExportClipboardSettings& block)
{
    ojson o = ojson::object();
    o["isEnabled"] = block.isEnabled;
    if (block.menuBarOnly) {
        o["menuBarOnly"] = *block.menuBarOnly;
    }
    if (block.iconColor) {
        o["iconColor"] = utf8(*block.iconColor);
    }
    return o;
}

ojson toJson(const ExportCalendarSettings& block)
{
    ojson o = ojson::object();
    o["isEnabled"] = block.isEnabled;
    if (block.menuBarOnly) {
        o["menuBarOnly"] = *block.menuBarOnly;
    }
    if (block.iconColor) {
        o["iconColor"] = utf8(*block.iconColor);
    }
    if (block.maxEvents) {
        o["maxEvents"] = *block.maxEvents;
    }
    if (block.displayScope) {
        o["displayScope"] = *block.displayScope;
    }
    return o;
}

// With nothing set this gives `{}`, which reads back as a block that is present but empty.
ojson toJson(const ExportGeneralSettings& block)
{
    ojson o = ojson::object();
    if (block.confirmBeforeQuit) {
        o["confirmBeforeQuit"] = *block.confirmBeforeQuit;
    }
    if (block.menuletIcon) {
        o["menuletIcon"] = utf8(*block.menuletIcon);
    }
    if (block.globalShortcutEnabled) {
        o["globalShortcutEnabled"] = *block.globalShortcutEnabled;
    }
    if (block.globalShortcutKeyCode) {
        o["globalShortcutKeyCode"] = *block.globalShortcutKeyCode;
    }
    if (block.globalShortcutModifiers) {
        o["globalShortcutModifiers"] = *block.globalShortcutModifiers;
    }
    return o;
}

// Empty slots are written as null so that the others keep their index: app, empty, app gives three
// elements, as `readSlots` expects.
ojson slotsToJson(const std::vector<std::optional<BriskLaunchApp>>& slots)
{
    ojson list = ojson::array();
    for (const auto& slot : slots) {
        list.push_back(slot ? slot->toJson() : ojson(nullptr));
    }
    return list;
}

ojson toJson(const std::map<QString, QDateTime>& tombstones)
{
    // Appended, not looked up: an ordered object finds a key by walking its members, and a
    // replace of a large tree leaves tens of thousands of tombstones. Two ids give one key
    // only when text that is no UTF-16 is replaced; the later date then takes its place, as
    // an assignment by key does.
    ojson o = ojson::object();
    // The ordered object stores its members as a vector of pairs, which allows reserving and
    // appending. Appending does not look for an equal key, so the index kept in `at` is what
    // prevents duplicates.
    auto& members = o.get_ref<ojson::object_t&>();
    members.reserve(tombstones.size());
    std::unordered_map<std::string, size_t> at;
    at.reserve(tombstones.size());
    for (const auto& [stableId, date] : tombstones) {
        std::string key = utf8(stableId);
        ojson value = LinkCoding::encodeDate(date, DateStyle::Iso8601);
        // The index stored is the one the member is about to get, so this must come before the
        // append. If the key is already known at index 4, the value there is replaced and nothing
        // is appended, which keeps later indexes right. `try_emplace` copies the key, leaving it
        // whole for the move below.
        if (const auto [place, added] = at.try_emplace(key, members.size()); !added) {
            (members.begin() + qsizetype(place->second))->second = std::move(value);
            continue;
        }
        members.emplace_back(std::move(key), std::move(value));
    }
    return o;
}

// `compactPieces` may be null. When the pieces are used, `d.links` is not read and nothing
// compares the two, so the caller must pass the pieces of exactly those links.
QByteArray encode(const ExportData& d, const LinkCoding::Coder& coder,
                  const std::vector<QByteArray>* compactPieces)
{
    // Every member but the links as a JSON value; the links (most of the bytes) go through
    // the record writer at their place. std::map orders keys by their bytes.
    std::map<std::string, ojson> members;
    members["version"] = d.version;
    members["appVersion"] = utf8(d.appVersion);
    members["appBuild"] = utf8(d.appBuild);
    members["exportDate"] = LinkCoding::encodeDate(d.exportDate, DateStyle::Iso8601);
    // Only holds the place of the links in the key order; the loop below handles this key apart
    // and never writes the null.
    members["links"] = nullptr;
    if (d.briskLaunchEnabled) {
        members["briskLaunchEnabled"] = *d.briskLaunchEnabled;
    }
    if (d.briskLaunchApps) {
        members["briskLaunchApps"] = slotsToJson(*d.briskLaunchApps);
    }
    if (d.weatherSettings) {
        members["weatherSettings"] = toJson(*d.weatherSettings);
    }
    if (d.systemInfoSettings) {
        members["systemInfoSettings"] = toJson(*d.systemInfoSettings);
    }
    if (d.networkSettings) {
        members["networkSettings"] = toJson(*d.networkSettings);
    }
    if (d.wifiSettings) {
        members["wifiSettings"] = toJson(*d.wifiSettings);
    }
    if (d.clipboardSettings) {
        members["clipboardSettings"] = toJson(*d.clipboardSettings);
    }
    if (d.calendarSettings) {
        members["calendarSettings"] = toJson(*d.calendarSettings);
    }
    if (d.widgetOrder) {
        ojson order = ojson::array();
        for (const QString& kind : *d.widgetOrder) {
            order.push_back(utf8(kind));
        }
        members["widgetOrder"] = std::move(order);
    }
    if (d.generalSettings) {
        members["generalSettings"] = toJson(*d.generalSettings);
    }
    if (d.lastModifiedBy) {
        members["lastModifiedBy"] = utf8(*d.lastModifiedBy);
    }
    if (d.lastModifiedByMachineId) {
        members["lastModifiedByMachineId"] = utf8(*d.lastModifiedByMachineId);
    }
    if (d.checksum) {
        members["checksum"] = utf8(*d.checksum);
    }
    if (d.settingsModifiedAt) {
        members["settingsModifiedAt"] = LinkCoding::encodeDate(*d.settingsModifiedAt, DateStyle::Iso8601);
    }
    if (d.deletedTombstones) {
        members["deletedTombstones"] = toJson(*d.deletedTombstones);
    }

    QByteArray out;
    // The links are nearly all of the document: room for them (indented) at once.
    qsizetype compactSize = 0;
    if (compactPieces) {
        for (const QByteArray& piece : *compactPieces) {
            compactSize += piece.size();
        }
    }
    // An estimate, not a limit: pieces of 1,000,000 bytes reserve 1,000,000 + 500,000 + 65,536 =
    // 1,565,536, and appending more still grows the array. Without pieces nothing is reserved.
    if (compactSize > 0) {
        out.reserve(compactSize + compactSize / 2 + 64 * 1024);
    }
    out.append('{');
    bool first = true;
    // The map gives the top level in key order whatever `coder.sortedKeys` says, so a compact
    // document starts with `{"appBuild":`.
    for (const auto& [key, value] : members) {
        if (!first) {
            out.append(',');
        }
        first = false;
        if (coder.pretty) {
            out.append("\n  ");
        }
        // The keys of the document are plain ASCII.
        out.append('"')
            .append(key.data(), static_cast<qsizetype>(key.size()))
            .append(coder.pretty ? "\": " : "\":");
        // The pieces fit only a coder that sorts keys and writes ISO 8601 dates; for another one
        // the links are encoded afresh from `d.links`. The layout is no obstacle, as the pretty
        // branch indents the compact pieces while it copies them.
        if (key == "links" && compactPieces && coder.sortedKeys && coder.dates == DateStyle::Iso8601) {
            if (coder.pretty) {
                JsonWriter::appendIndentedPieces(out, *compactPieces, 1);
            } else {
                out.append(LinkCoding::joinLinkPieces(*compactPieces));
            }
        } else if (key == "links") {
            LinkCoding::LinkRecordWriter writer(coder);
            // The level 1 matches the one given to `appendIndentedPieces` above: the list sits one
            // level inside the document on either path.
            writer.list(d.links, 1);
            out.append(writer.take());
        } else {
            out.append(nested(value, coder));
        }
    }
    if (coder.pretty) {
        out.append('\n');
    }
    out.append('}');
    return out;
}

// Joins the parts by position, with no names or separators between them. Reordering, adding or
// dropping a part changes the bytes of unchanged settings, so they no longer equal those made
// before. The links, tombstones, dates, version and the last modifier are left out, so a change to
// those alone does not show here.
QByteArray settingsEncoding(const ExportData& d)
{
    // A fixed coder, not one from the caller, so equal settings give equal bytes whatever layout a
    // document is written in.
    const LinkCoding::Coder& coder = LinkCoding::checksumEncoder();
    QByteArray out;
    auto part = [&out, &coder](const auto& value) {
        if (value) {
            out.append(LinkCoding::dump(toJson(*value), coder));
        } else {
            // An unset block still fills its place. Otherwise system information alone and network
            // settings alone, which have the same fields, could give the same bytes.
            out.append("null");
        }
    };
    part(d.weatherSettings);
    part(d.systemInfoSettings);
    part(d.networkSettings);
    part(d.wifiSettings);
    part(d.clipboardSettings);
    part(d.calendarSettings);
    // The global shortcut is written but never applied: each machine keeps its own. Compared,
    // two machines with different shortcuts would each find the other's file different from
    // their own and rewrite it forever.
    std::optional<ExportGeneralSettings> general = d.generalSettings;
    // Works on the copy, since `d` must stay as it is. A block that held only the shortcut becomes
    // `{}`, which still differs from the `null` of an absent block.
    if (general) {
        general->globalShortcutEnabled.reset();
        general->globalShortcutKeyCode.reset();
        general->globalShortcutModifiers.reset();
    }
    part(general);
    // Three states are kept apart: unset gives `null`, which is not the same as `false`.
    out.append(d.briskLaunchEnabled ? (*d.briskLaunchEnabled ? "true" : "false") : "null");
    out.append(d.briskLaunchApps ? LinkCoding::dump(slotsToJson(*d.briskLaunchApps), coder)
                                 : QByteArray("null"));
    // The order counts: the same kinds arranged differently give different bytes, and an empty
    // list gives `[]`, not `null`.
    if (d.widgetOrder) {
        ojson order = ojson::array();
        for (const QString& kind : *d.widgetOrder) {
            order.push_back(utf8(kind));
        }
        out.append(LinkCoding::dump(order, coder));
    } else {
        out.append("null");
    }
    return out;
}

// `error` and `report` may both be null. The error is set only on failure and the report only on
// success, so the returned optional is what tells which of them to read.
std::optional<ExportData> decode(const QByteArray& bytes, QString* error, LinkCoding::DateSource dates,
                                 LinkCoding::ReadReport* report)
{
    auto failWith = [error](const QString& why) -> std::optional<ExportData> {
        if (error) {
            *error = why;
        }
        return std::nullopt;
    };
    // Checked before the parse, so an oversized document is refused without building its tree. A
    // document of exactly `maxDocumentBytes` still passes.
    if (bytes.size() > maxDocumentBytes) {
        return failWith(QStringLiteral("the document is larger than %1 bytes").arg(maxDocumentBytes));
    }
    QString parseError;
    const std::optional<ojson> document = LinkCoding::parseJson(bytes, &parseError, LinkCoding::maxJsonDepth);
    if (!document) {
        return failWith(parseError);
    }
    return fromJson(*document, error, dates, report);
}

std::optional<ExportData> fromJson(const ojson& value, QString* error, LinkCoding::DateSource dates,
                                   LinkCoding::ReadReport* report)
{
    // Only ReadError becomes an error text; any other exception, such as std::bad_alloc, goes on
    // to the caller.
    try {
        // Collected in a local and handed over once the whole document is read. If a member after
        // the links fails, the caller's report keeps what it held before.
        LinkCoding::ReadReport read;
        ExportData document = readDocument(value, dates, &read);
        if (report) {
            *report = std::move(read);
        }
        return document;
    } catch (const ReadError& e) {
        // The message can contain a key from the document, such as a tombstone id, which is UTF-8;
        // hence the decoding as UTF-8.
        if (error) {
            *error = QString::fromUtf8(e.what());
        }
        return std::nullopt;
    }
}

} // namespace marbletray::ExportCoding
