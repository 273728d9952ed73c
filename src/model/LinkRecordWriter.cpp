/*
 * Writes link items as JSON text straight into one output buffer, without building a document
 * first. `list` and `record` call each other through the children field, passing the depth along
 * for indentation, while `record` asks `present` about each field before `value` writes it. The
 * coder settles key order, whitespace and date form, and `take` hands over the collected text once
 * the writing is done.
 */
#include "model/LinkRecordWriter.h"

#include "model/LinkDates.h"

#include <nlohmann/json.hpp>

#include <charconv>

namespace marbletray::LinkCoding {
namespace {

// A date that is set but invalid counts as missing, so its key is left out altogether.
bool validDate(const std::optional<QDateTime>& date)
{
    return date && date->isValid();
}

} // namespace

LinkRecordWriter::LinkRecordWriter(const Coder& coder)
    : m_coder(coder)
    , m_out(true) // every coder writes '/' as "\/"
{}

QByteArray LinkRecordWriter::take()
{
    return m_out.take();
}

void LinkRecordWriter::list(const std::vector<LinkItem>& items, int depth)
{
    list(std::span<const LinkItem>(items), depth);
}

void LinkRecordWriter::list(std::span<const LinkItem> items, int depth)
{
    // An empty list stays on one line even in pretty output.
    if (items.empty()) {
        m_out.raw("[]");
        return;
    }
    m_out.raw('[');
    for (size_t i = 0; i < items.size(); ++i) {
        if (i > 0) {
            m_out.raw(',');
        }
        newline(depth + 1);
        record(items[i], depth + 1);
    }
    newline(depth);
    m_out.raw(']');
}

void LinkRecordWriter::record(const LinkItem& item, int depth)
{
    // Field order, or the keys' byte order for sorting coders.
    static constexpr Key fieldOrder[] = {
        Key::Id,
        Key::Name,
        Key::Path,
        Key::Type,
        Key::Children,
        Key::BookmarkData,
        Key::CustomIconName,
        Key::CustomIconColor,
        Key::StableId,
        Key::CreatedAt,
        Key::ModifiedAt,
        Key::NoteContent,
        Key::NoteRTFData,
        Key::NoteColoredInMenu,
        Key::ContentModifiedAt,
    };
    // Upper-case letters sort before lower-case ones, and comparison goes on to the first
    // difference: `noteColoredInMenu` precedes `noteContent` because 'l' comes before 'n'. A new
    // key must be placed by hand here and in the array above.
    static constexpr Key sortedOrder[] = {
        Key::BookmarkData,
        Key::Children,
        Key::ContentModifiedAt,
        Key::CreatedAt,
        Key::CustomIconColor,
        Key::CustomIconName,
        Key::Id,
        Key::ModifiedAt,
        Key::Name,
        Key::NoteColoredInMenu,
        Key::NoteContent,
        Key::NoteRTFData,
        Key::Path,
        Key::StableId,
        Key::Type,
    };
    m_out.raw('{');
    bool first = true;
    // Both arrays need the same length, or the conditional would decay to a pointer that the loop
    // cannot walk.
    for (Key key : m_coder.sortedKeys ? sortedOrder : fieldOrder) {
        if (!present(item, key)) {
            continue;
        }
        // The comma depends on what was already written, not on the loop position, since absent
        // fields are skipped.
        if (!first) {
            m_out.raw(',');
        }
        first = false;
        newline(depth + 1);
        // Key names are plain ASCII.
        m_out.raw('"');
        m_out.raw(keyText(key));
        m_out.raw(m_coder.pretty ? "\": " : "\":");
        value(item, key, depth + 1);
    }
    if (!first) {
        newline(depth);
    }
    m_out.raw('}');
}

// Guards the dereferences in `value`: a new optional field needs a case here, or the default would
// let an empty optional through. Id, name, path, type and stable id take the default and are
// written even when empty.
bool LinkRecordWriter::present(const LinkItem& item, Key key)
{
    switch (key) {
    case Key::Children:
        return item.children.has_value();
    case Key::BookmarkData:
        return item.bookmarkData.has_value();
    case Key::CustomIconName:
        return item.customIconName.has_value();
    case Key::CustomIconColor:
        return item.customIconColor.has_value();
    case Key::CreatedAt:
        return validDate(item.createdAt);
    case Key::ModifiedAt:
        return validDate(item.modifiedAt);
    case Key::NoteContent:
        return item.noteContent.has_value();
    case Key::NoteRTFData:
        return item.noteRTFData.has_value();
    case Key::NoteColoredInMenu:
        return item.noteColoredInMenu.has_value();
    case Key::ContentModifiedAt:
        return validDate(item.contentModifiedAt);
    default:
        return true;
    }
}

void LinkRecordWriter::value(const LinkItem& item, Key key, int depth)
{
    switch (key) {
    case Key::Id:
        uuid(item.id);
        break;
    case Key::Name:
        m_out.string(item.name);
        break;
    case Key::Path:
        m_out.string(item.path);
        break;
    case Key::Type:
        m_out.string(rawValue(item.type));
        break;
    case Key::Children:
        // Children that exist but are empty give `[]`, while an item without children has no such
        // key.
        list(item.children->items(), depth);
        break;
    case Key::BookmarkData:
        m_out.base64String(*item.bookmarkData);
        break;
    case Key::CustomIconName:
        m_out.string(*item.customIconName);
        break;
    case Key::CustomIconColor:
        m_out.string(*item.customIconColor);
        break;
    case Key::StableId:
        m_out.string(item.stableId);
        break;
    case Key::CreatedAt:
        date(*item.createdAt);
        break;
    case Key::ModifiedAt:
        date(*item.modifiedAt);
        break;
    case Key::NoteContent:
        m_out.string(*item.noteContent);
        break;
    case Key::NoteRTFData:
        m_out.base64String(*item.noteRTFData);
        break;
    case Key::NoteColoredInMenu:
        m_out.boolean(*item.noteColoredInMenu);
        break;
    case Key::ContentModifiedAt:
        date(*item.contentModifiedAt);
        break;
    case Key::Unknown:
        break;
    }
}

void LinkRecordWriter::newline(int depth)
{
    if (m_coder.pretty) {
        m_out.newline(depth);
    }
}

// Writes the upper-case form without braces: 32 digits, 4 hyphens and 2 quotes make the 38
// characters requested.
void LinkRecordWriter::uuid(const QUuid& id)
{
    static constexpr char hex[] = "0123456789ABCDEF";
    char* o = m_out.tail(38);
    *o++ = '"';
    auto put = [&o](quint64 value, int digits) {
        // Highest digit first: 0xAB with two digits gives 'A' from the shift by 4, then 'B'.
        for (int i = digits - 1; i >= 0; --i) {
            *o++ = hex[(value >> (i * 4)) & 0xF];
        }
    };
    put(id.data1, 8);
    *o++ = '-';
    put(id.data2, 4);
    *o++ = '-';
    put(id.data3, 4);
    *o++ = '-';
    // The first two bytes form the fourth group, so 0x12 and 0x34 give "1234"; the other six
    // follow the last hyphen.
    put((quint64(id.data4[0]) << 8) | id.data4[1], 4);
    *o++ = '-';
    for (int i = 2; i < 8; ++i) {
        put(id.data4[i], 2);
    }
    *o++ = '"';
    m_out.finish(o);
}

void LinkRecordWriter::date(const QDateTime& date)
{
    const qint64 ms = date.toMSecsSinceEpoch();
    if (m_coder.dates == DateStyle::Iso8601) {
        // The extra two characters are for the quotes.
        char* o = m_out.tail(isoDateLength + 2);
        *o++ = '"';
        o = writeIsoDate(o, ms);
        *o++ = '"';
        m_out.finish(o);
        return;
    }
    const qint64 referenceMs = ms - referenceDateOffsetSeconds * 1000;
    // Whole seconds go out as integers, others as fractions: 5000 ms after the reference date
    // gives 5, and 5250 ms gives 5.25. Earlier dates come out negative.
    if (referenceMs % 1000 == 0) {
        m_out.number(static_cast<qint64>(referenceMs / 1000));
    } else {
        // The document path's own number formatting, so both paths write the same text.
        m_out.number(static_cast<double>(referenceMs) / 1000.0);
    }
}

} // namespace marbletray::LinkCoding
